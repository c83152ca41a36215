#pragma once

#include <QObject>
#include <QImage>
#include <QPointer>
#include <QString>

class TOyGenelCmp;

/// The version check of a program: asks the maker's version page for the newest
/// version (GET WebServicePage + "?prg=" + ProgKod; "name=value" lines with SURUM and
/// DOWNLOADLINK), compares it with ProgVers and offers the update, in a dialog or
/// silently; OtoKontrolYap repeats it every few days (settings file AyarDosyasi).
class TOYSurumKontrol : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(QString Host READ Host WRITE SetHost)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(QString GetFileName READ GetFileName WRITE SetGetFileName)
    Q_PROPERTY(QString SaveFileName READ SaveFileName WRITE SetSaveFileName)
    Q_PROPERTY(QString ProgName READ ProgName WRITE SetProgName)
    Q_PROPERTY(QString ProgKod READ ProgKod WRITE SetProgKod)
    Q_PROPERTY(QString ProgVers READ ProgVers WRITE SetProgVers)
    Q_PROPERTY(QString LCompany READ LCompany WRITE SetLCompany)
    Q_PROPERTY(QString Abuout READ Abuout)
    Q_PROPERTY(QString DwnlAdres READ DwnlAdres WRITE SetDwnlAdres)
    Q_PROPERTY(QString WebServicePage READ WebServicePage WRITE SetWebServicePage)
    Q_PROPERTY(bool OtoKontrol READ OtoKontrol WRITE SetOtoKontrol)
    Q_PROPERTY(bool UpdateButtonVisible READ UpdateButtonVisible WRITE SetUpdateButtonVisible)
    Q_PROPERTY(QString UpdateMessageText READ UpdateMessageText WRITE SetUpdateMessageText)
    Q_PROPERTY(int RequestTimeout READ RequestTimeout WRITE SetRequestTimeout)

public:
    explicit TOYSurumKontrol(QObject *AOwner = nullptr);
    ~TOYSurumKontrol() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value) { FCaption = value; }
    /// The picture of the dialog's header; assigning copies it.
    QImage Picture() const { return FPicture; }
    void SetPicture(const QImage &value) { FPicture = value; }
    QString Host() const { return FHost; }
    void SetHost(const QString &value) { FHost = value; }
    QString UserName() const { return FUserName; }
    void SetUserName(const QString &value) { FUserName = value; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString &value) { FPassword = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    QString GetFileName() const { return FGetFileName; }
    void SetGetFileName(const QString &value) { FGetFileName = value; }
    QString SaveFileName() const { return FSaveFileName; }
    void SetSaveFileName(const QString &value) { FSaveFileName = value; }
    QString ProgName() const { return FProgName; }
    void SetProgName(const QString &value) { FProgName = value; }
    QString ProgKod() const { return FProgKod; }
    void SetProgKod(const QString &value) { FProgKod = value; }
    /// The running version in the version record's text form ("s26.02.01").
    QString ProgVers() const { return FProgVers; }
    void SetProgVers(const QString &value) { FProgVers = value; }
    QString LCompany() const { return FLCompany; }
    void SetLCompany(const QString &value) { FLCompany = value; }
    QString Abuout() const { return QStringLiteral("s1.05"); }
    QString DwnlAdres() const { return FDwnlAdres; }
    void SetDwnlAdres(const QString &value) { FDwnlAdres = value; }
    QString WebServicePage() const { return FWebServicePage; }
    void SetWebServicePage(const QString &value) { FWebServicePage = value; }
    /// Whether the dialog offers the automatic-check settings.
    bool OtoKontrol() const { return FOtoKontrol; }
    void SetOtoKontrol(bool value) { FOtoKontrol = value; }
    bool UpdateButtonVisible() const { return FUpdateButtonVisible; }
    void SetUpdateButtonVisible(bool value) { FUpdateButtonVisible = value; }
    QString UpdateMessageText() const { return FUpdateMessageText; }
    void SetUpdateMessageText(const QString &value) { FUpdateMessageText = value; }
    /// How long the version page has to connect and to send each piece of its answer,
    /// in ms (15000).
    int RequestTimeout() const { return FRequestTimeout; }
    void SetRequestTimeout(int value) { FRequestTimeout = value; }

    /// The settings file of the automatic check: "guncellemeayar_<computer>.ini" in
    /// the user's settings folder.
    Q_INVOKABLE QString AyarDosyasi() const;

    /// Runs the check. Visible (GizliKontrol false): the dialog shows at once and tells
    /// the outcome, a failure included. Hidden: the dialog shows only when a newer
    /// version exists. Answers whether one does.
    Q_INVOKABLE bool Execute(bool GizliKontrol);

    /// The automatic check: a hidden Execute when it is switched on and its interval
    /// has passed since the last successful check.
    Q_INVOKABLE void OtoKontrolYap();

    /// Whether the last Execute got a version from the version page.
    bool LastCheckSucceeded() const { return FLastCheckSucceeded; }

    /// The general-services component that translates, shows messages and knows the
    /// folders; the process-wide one when not set.
    QPointer<TOyGenelCmp> OyGenel;

    /// The component to work with: OyGenel, else the process-wide one (may be null).
    TOyGenelCmp *Genel() const;

private:
    QString FCaption;
    QImage FPicture;
    QString FHost;
    QString FUserName = QStringLiteral("vemtu");
    QString FPassword = QStringLiteral("vemtu");
    int FPort = 21;
    QString FGetFileName = QStringLiteral("version.dll");
    QString FSaveFileName;
    QString FProgName, FProgKod, FProgVers;
    QString FLCompany = QStringLiteral("VELMORAN Yazılım");
    QString FDwnlAdres;
    QString FWebServicePage;
    bool FOtoKontrol = false;
    bool FUpdateButtonVisible = true;
    QString FUpdateMessageText;
    int FRequestTimeout = 15000;
    bool FLastCheckSucceeded = false;
};

/// What the version page answered.
struct TVersionPageReply
{
    bool ok = false;          ///< a version came
    QString version;          ///< SURUM: dotted numbers
    QString downloadLink;     ///< DOWNLOADLINK; may be empty
    QString error;            ///< why the check failed, when not ok
};

namespace SurumKontrol {

/// The maker's web address ("https://host"), where the version page and the update
/// news live; components made afterwards take their version page from it.
QString MakerWebHost();
/// Points the version checks at another web address (a mirror, a test server); an
/// empty text restores the maker's.
void SetMakerWebHost(const QString &address);

/// Reads the version page's text ("<br>" as line breaks, name=value lines). A reply
/// without SURUM, or whose SURUM is not dotted numbers, is a failed check.
TVersionPageReply ParseReply(const QString &text);

/// Whether webVersion is newer than runningVersion (both dotted, without the leading
/// letter): the running text is cut to the web text's length, corrected for a major
/// part of another width, and the digits compared as numbers.
bool IsNewer(const QString &runningVersion, const QString &webVersion);

/// Whether link may be opened for an update: an http or https address with a host.
bool IsWebLink(const QString &link);

} // namespace SurumKontrol
