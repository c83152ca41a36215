/*
 * Checks a program's version against a version page. The free functions in SurumKontrol keep the
 * shared web address under a mutex, parse the page's name=value reply, compare dotted versions and
 * vet links. Execute hands its settings to a TSurumKontrolF that runs the check, and OtoKontrolYap
 * spaces out hidden checks through a per-computer settings file.
 */
#include "OYSurumKontrol.h"

#include "OyGenelU.h"
#include "SurumKontrolU7.h"
#include "UThreadStringList.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace SurumKontrol {

namespace {

// Guards webHost, which SetMakerWebHost may write while others read it; an empty webHost means the
// built-in address.
QMutex webHostLock;
QString webHost;

} // namespace

QString MakerWebHost()
{
    QMutexLocker lock(&webHostLock);
    return webHost.isEmpty() ? QStringLiteral("https://www.velmoran.com.tr") : webHost;
}

void SetMakerWebHost(const QString &address)
{
    QMutexLocker lock(&webHostLock);
    webHost = address;
}

TVersionPageReply ParseReply(const QString &text)
{
    TVersionPageReply reply;
    TStringList lines;
    // Each <br> becomes a line break, so every name=value pair sits on its own line for Values.
    lines.SetText(QString(text).replace(QStringLiteral("<br>"), QStringLiteral("\r\n")));
    reply.version = lines.Values(QStringLiteral("SURUM")).trimmed();
    reply.downloadLink = lines.Values(QStringLiteral("DOWNLOADLINK")).trimmed();
    // Without a version there is nothing to compare: that is no answer, never "the
    // newest version is in use".
    static const QRegularExpression dotted(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    // 26.02.01 passes; s26.02.01, 26..02, a trailing dot or an empty value fail.
    if (!dotted.match(reply.version).hasMatch()) {
        reply.error = QStringLiteral("The version page gave no version (SURUM).");
        return reply;
    }
    reply.ok = true;
    return reply;
}

namespace {

/// The digits of text read as one number; 0 when there are none or too many.
qint64 digitsValue(const QString &text)
{
    bool ok = false;
    // 26.02.01 reads as 260201; a letter, no digits at all or a number beyond qint64 gives 0.
    const qint64 value = QString(text).remove(u'.').toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

bool IsNewer(const QString &runningVersion, const QString &webVersion)
{
    qsizetype length = webVersion.size();
    const qsizetype webMajor = webVersion.indexOf(u'.') < 0 ? webVersion.size() : webVersion.indexOf(u'.');
    const qsizetype runningMajor =
        runningVersion.indexOf(u'.') < 0 ? runningVersion.size() : runningVersion.indexOf(u'.');
    // 9.05.07 against 10.00.01: the running text is one character shorter for the same
    // parts, and its five digits must stay a smaller number than the web's six.
    if (runningMajor < webMajor)
        --length;
    else if (runningMajor > webMajor)
        ++length;
    // 10.00.01 against 9.05.07: the wider running major keeps all eight characters, and 100001 <
    // 90507 fails. Equal versions are never newer.
    return digitsValue(runningVersion.left(length)) < digitsValue(webVersion);
}

bool IsWebLink(const QString &link)
{
    // The scheme is compared in lower case; an address without a host, such as http:/path, is
    // refused.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace SurumKontrol

// The page address is read from MakerWebHost once, here; a later SetMakerWebHost reaches only
// components made after it.
TOYSurumKontrol::TOYSurumKontrol(QObject *AOwner)
    : QObject(AOwner),
      FHost(QStringLiteral("ftp.velmoran.com.tr")),
      FWebServicePage(SurumKontrol::MakerWebHost() + QStringLiteral("/musteri/dorvanixinterface/versiyonkontrol.php"))
{
}

TOYSurumKontrol::~TOYSurumKontrol() = default;

TOyGenelCmp *TOYSurumKontrol::Genel() const
{
    return OyGenel ? OyGenel.data() : GlobalOyGenel();
}

QString TOYSurumKontrol::AyarDosyasi() const
{
    const TOyGenelCmp *genel = Genel();
    if (!genel)
        return QString();
    // Empty without a general component, which makes OtoKontrolYap do nothing.
    return QStringLiteral("%1guncellemeayar_%2.ini").arg(genel->IniDizini(), genel->GetMachine());
}

bool TOYSurumKontrol::Execute(bool GizliKontrol)
{
    QWidget *owner = qobject_cast<QWidget *>(parent());
    if (!owner && qobject_cast<QApplication *>(QCoreApplication::instance()))
        owner = QApplication::activeWindow();
    auto form = std::make_unique<TSurumKontrolF>(owner);
    form->ASurumKontrol = this;
    form->SetAutoCheckPanelVisible(FOtoKontrol);
    form->setWindowTitle(FCaption);
    form->SetHeaderPicture(FPicture);
    form->ProgName = FProgName;
    form->ProgKod = FProgKod;
    form->ProgVers = FProgVers;
    form->DwnlAdres = FDwnlAdres;
    form->WebServicePage = FWebServicePage;
    form->RequestTimeout = FRequestTimeout;
    form->AyarDosyasi = AyarDosyasi();
    form->FUpdateButtonVisible = FUpdateButtonVisible;
    form->FUpdateMessageText = FUpdateMessageText;

    if (!GizliKontrol) {
        form->exec();
    } else {
        // FormShow and CheckVersion(true) run the check without exec; the dialog goes modal only
        // when YeniSurumVar is set.
        form->FormShow();
        form->CheckVersion(true);
        if (form->YeniSurumVar)
            form->exec();
    }
    // Read after either branch, so OtoKontrolYap can tell a failed request from a current version.
    FLastCheckSucceeded = form->CheckSucceeded();
    return form->YeniSurumVar;
}

void TOYSurumKontrol::OtoKontrolYap()
{
    const QString fileName = AyarDosyasi();
    if (fileName.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    auto stampToday = [&today](TStringList &settings) {
        settings.SetValues(QStringLiteral("SONKONTROLGUN"), QString::number(today.day()));
        settings.SetValues(QStringLiteral("SONKONTROLAY"), QString::number(today.month()));
        settings.SetValues(QStringLiteral("SONKONTROLYIL"), QString::number(today.year()));
    };
    auto number = [](const TStringList &settings, const char *name, int fallback) {
        bool ok = false;
        const int value = settings.Values(QLatin1String(name)).toInt(&ok);
        return ok ? value : fallback;
    };
    try {
        TStringList settings;
        // A first run writes defaults stamped with today's date, so the first automatic check
        // comes seven days later.
        if (QFile::exists(fileName)) {
            settings.LoadFromFile(fileName);
        } else {
            settings.Add(QStringLiteral("OTOKONTROL=True"));
            settings.Add(QStringLiteral("ARALIK=7"));
            stampToday(settings);
            settings.SaveToFile(fileName);
        }
        // Only the exact text True switches it on; true or 1 count as off.
        if (settings.Values(QStringLiteral("OTOKONTROL")) != u"True")
            return;
        // Missing parts fall back to year 1980, month 1, day 1. An impossible date such as day 31
        // of month 2 is replaced the same way, so the check runs.
        QDate last(number(settings, "SONKONTROLYIL", 1980), number(settings, "SONKONTROLAY", 1),
                   number(settings, "SONKONTROLGUN", 1));
        if (!last.isValid())
            last = QDate(1980, 1, 1);
        // A check stamped six days ago with ARALIK 7 gives 6 < 7, so no check runs. A last date in
        // the future gives a negative count and also waits.
        if (last.daysTo(today) < number(settings, "ARALIK", 7))
            return;
        Execute(true);
        // A check that got no answer is tried again next time; the dialog may have
        // changed the settings meanwhile, so the file is read again.
        if (!FLastCheckSucceeded)
            return;
        TStringList current;
        // Reread so the dialog's changes survive; if the file vanished, the settings read above
        // are written back.
        if (QFile::exists(fileName))
            current.LoadFromFile(fileName);
        else
            current.AddStrings(settings);
        stampToday(current);
        current.SaveToFile(fileName);
    } catch (const std::exception &error) {
        if (TOyGenelCmp *genel = Genel())
            genel->AddError(QStringLiteral("Automatic version check: %1").arg(QString::fromUtf8(error.what())));
    }
}
