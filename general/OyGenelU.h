#pragma once

#include "BalloonHint.h"
#include "FileSearch.h"
#include "OyFiltreEdit.h"
#include "OyGenelServices.h"
#include "OyGenelUTypes.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QAction;
class QCursor;
class TImageList;
class QTimer;
class QWidget;
class TOyAdConnection;
class TOyAdQuery;
class TOyIBQuery;
class TThreadStringList;
namespace platform {
class TFbDataSet;
class TFbDatabase;
class TFbSQL;
class TFbTransaction;
class TField;
class TADConnection;
class TADQuery;
class TDataSet;
class TParam;
class TTimeField;
class HttpClient;
} // namespace platform

/// The database kind of a general-services component.
enum TDatabaseType { dbtFirebird = 0, dbtSQLServer = 1 };

/// The SQL Server generation of a connection; every answer up to msDBEngVrs2008
/// counts as before 2012.
enum TMSSQLDBEnginge {
    msDBEngVrsOther,
    msDBEngVrs2005,
    msDBEngVrs2008,
    msDBEngVrs2012,
    msDBEngVrs2014,
    msDBEngVrs2016,
    msDBEngVrs2017,
    msDBEngVrs2017Over,
};

/// The dialog kinds that ask the message hook before they show.
enum TMesajHookType {
    mhtMesajBilgi = 0,
    mhtMesajBilgiExit = 1,
    mhtMesajBilgiExitF = 2,
    mhtMesajYesNo = 3,
    mhtMesajOnay = 4,
};

/// The two fixed confirmations of MesajGosterONAY.
enum TMesajGosterONAYTipi { mtKayitSil = 0, mtFormClose = 1 };

// TFiltreDateType (dtTimeStamp, dtDateOrTime) comes with the filter controls.

/// The date kind of a SQL date literal: DBDateType's, date and time, or the date alone.
enum TOyGenelDateType { odtDefault, odtTimeStamp, odtDateOrTime };

/// How forms are shown inside the main form.
enum TOyFormGosterimTipi { ofgtNull, ofgtSigdirBaslikGizle, ofgtSigdir, ofgtOrjBoyut };

/// The message hook: a handler that sets AAccept answers the dialog instead of the
/// user; where the dialog answers, ADialogResult is its answer.
using TMesajHook = std::function<void(bool &AAccept, TMesajHookType AMesajTuru, const QString &AMesajAciklama,
                                      int &ADialogResult)>;

/// A callback queued to the component: runs on the component's thread with the
/// sender it was posted with (the component itself when none was given).
using TOyPostedCallback = std::function<void(QObject *Sender)>;

/// The general-services component: translation, message dialogs, the folder layout
/// and the services every form of a family program reaches. The first one created is
/// the process-wide one (GlobalOyGenel) until it is destroyed.
class TOyGenelCmp : public QObject, public IOyGenelServices
{
    Q_OBJECT
    Q_PROPERTY(int DatabaseType READ DatabaseTypeInt WRITE SetDatabaseTypeInt)
    Q_PROPERTY(QString DBUserName READ DBUserName WRITE SetDBUserName)
    Q_PROPERTY(QString DBPassword READ DBPassword WRITE SetDBPassword)
    Q_PROPERTY(QString DBCharSet READ DBCharSet WRITE SetDBCharSet)
    Q_PROPERTY(QString DBCollate READ DBCollate WRITE SetDBCollate)
    Q_PROPERTY(bool DBIsUnicode READ DBIsUnicode WRITE SetDBIsUnicode)
    Q_PROPERTY(QString DBServer READ DBServer WRITE SetDBServer)
    Q_PROPERTY(TFileSearch *FileSearch READ FileSearch WRITE SetFileSearch)
    Q_PROPERTY(platform::BalloonHint *BalloonHint READ BalloonHint WRITE SetBalloonHint)
    Q_PROPERTY(bool Yetkili READ Yetkili WRITE SetYetkili)
    Q_PROPERTY(bool YetkiliDuzeyi READ YetkiliDuzeyi WRITE SetYetkiliDuzeyi)
    Q_PROPERTY(int Cevap READ Cevap WRITE SetCevap)
    Q_PROPERTY(bool SoruSor READ SoruSor WRITE SetSoruSor)
    Q_PROPERTY(int MesajTipi READ MesajTipi WRITE SetMesajTipi)
    Q_PROPERTY(bool Analyzer_Unique READ Analyzer_Unique WRITE SetAnalyzer_Unique)
    Q_PROPERTY(bool Analyzer_Counter READ Analyzer_Counter WRITE SetAnalyzer_Counter)
    // Read by the base form, which must not link this library: it asks by name.
    Q_PROPERTY(int FormGosterimTipi READ FormGosterimTipiInt WRITE SetFormGosterimTipiInt)

public:
    explicit TOyGenelCmp(QObject *owner = nullptr);
    ~TOyGenelCmp() override;

    // --- published properties ------------------------------------------------------

    TDatabaseType DatabaseType() const { return FDatabaseType; }
    void SetDatabaseType(TDatabaseType value) { FDatabaseType = value; }
    QString DBUserName() const { return FDBUserName; }
    void SetDBUserName(const QString &value) { FDBUserName = value; }
    QString DBPassword() const { return FDBPassword; }
    void SetDBPassword(const QString &value) { FDBPassword = value; }
    QString DBCharSet() const { return FDBCharSet; }
    void SetDBCharSet(const QString &value) { FDBCharSet = value; }
    QString DBCollate() const { return FDBCollate; }
    void SetDBCollate(const QString &value) { FDBCollate = value; }
    bool DBIsUnicode() const { return FDBIsUnicode; }
    /// Also sets the process-wide Unicode switch of the SQL Server rewriting.
    void SetDBIsUnicode(bool value);
    QString DBServer() const { return FDBServer; }
    void SetDBServer(const QString &value) { FDBServer = value; }

    /// The attached translator (none by default); it is not owned, and a translator
    /// that is destroyed detaches itself.
    TFileSearch *FileSearch() const;
    void SetFileSearch(TFileSearch *value);
    /// The attached translator, for the controls.
    QObject *Translator() const override { return FileSearch(); }

    /// The balloon-hint component MesajBilgi uses for messages at a control (none by
    /// default; not owned).
    platform::BalloonHint *BalloonHint() const;
    void SetBalloonHint(platform::BalloonHint *value);

    bool Yetkili() const { return FYetkili; }
    void SetYetkili(bool value) { FYetkili = value; }
    bool YetkiliDuzeyi() const { return FYetkiliDuzeyi; }
    void SetYetkiliDuzeyi(bool value) { FYetkiliDuzeyi = value; }
    int Cevap() const { return FCevap; }
    void SetCevap(int value) { FCevap = quint16(value); }
    bool SoruSor() const { return FSoruSor; }
    void SetSoruSor(bool value) { FSoruSor = value; }
    /// The message kind of the "B" variants; 1 means a message box even where a
    /// balloon hint could be shown.
    int MesajTipi() const { return FMesajTipi; }
    void SetMesajTipi(int value) { FMesajTipi = quint16(value); }
    bool Analyzer_Unique() const { return FAnalyzer_Unique; }
    void SetAnalyzer_Unique(bool value) { FAnalyzer_Unique = value; }
    bool Analyzer_Counter() const { return FAnalyzer_Counter; }
    void SetAnalyzer_Counter(bool value) { FAnalyzer_Counter = value; }

    /// The message hook, asked by every dialog but OzelDiyalog and DSAMesajGoster.
    TMesajHook OnMessageHook() const { return FOnMessageHook; }
    void SetOnMessageHook(TMesajHook value) { FOnMessageHook = std::move(value); }

    /// The login user: selects the per-user folders. Throws std::invalid_argument,
    /// changing nothing, for a name that would lead out of the folder layout ("." or
    /// "..", a path separator, a NUL).
    QString LoginUserName() const { return FLoginUserName; }
    void SetLoginUserName(const QString &value);

    // --- component life and settings ------------------------------------------------

    /// Copies the session settings of another component (database, rights, message
    /// kind, login, staff and program fields); not its translator, hook or window.
    virtual void Assign(const TOyGenelCmp *AAsGenel);

    /// For each target and each property name: an object-valued property is copied
    /// into the target's object (its "Assign" method), any other value is copied as it
    /// is. The first failure (a property Source or a target lacks, a refused value)
    /// ends the whole copy; with ShowError the property's name is shown followed by
    /// " property not found.". Answers whether every property was copied.
    Q_INVOKABLE bool AssignObject(QObject *Source, const QList<QObject *> &Targets, const QStringList &PropNames,
                                  bool ShowError);

    Q_INVOKABLE bool YetkilimiFunc() const { return FYetkili || FYetkiliDuzeyi; }

    // --- translation ----------------------------------------------------------------

    /// The translation of a Turkish source text through the attached translator; see
    /// the .cpp for the codings.
    Q_INVOKABLE QString _(const QString &Value) const;
    /// The key coding of _: line breaks to "^M", every "&" dropped, "'" to "^T".
    Q_INVOKABLE static QString LangStrEncode(const QString &Value);
    /// "^M" to CR LF and "^T" to "'"; "^E" stays as it is.
    Q_INVOKABLE static QString LangStrDecode(const QString &Value);
    /// CR LF, then CR, then LF replaced by Seperator; then every "&" removed.
    Q_INVOKABLE static QString EncodeLineBreak(const QString &Value, const QString &Seperator);
    /// Every Seperator replaced by CR LF (an empty Seperator changes nothing).
    Q_INVOKABLE static QString DecodeLineBreak(const QString &Value, const QString &Seperator);

    /// Translates a control and its descendants through the attached translator,
    /// without back-up; nothing without a translator.
    Q_INVOKABLE void ControlDilYukle(QWidget *Control) const;
    /// Whether the interface stays Turkish: no translator, or one whose file is
    /// "türkçe.lng", "turkce.lng" (ASCII letters in any case) or none.
    Q_INVOKABLE bool TurkceAraYuz() const;
    /// First-run hand-over: the "LANGUAGEFILE" value of "SelectedLang.Ini" in the
    /// program folder goes under FieldName into StoredComp (a TOyStorage, saved at
    /// once); then the hand-over file is deleted.
    Q_INVOKABLE void IlkCalistirmaDilAyarla(QObject *StoredComp, const QString &FieldName);

    /// Translators' tool: adds the field origins of Form's sort combo "ComboSIRA2" (in
    /// its frame "FR_FilterSort1", else on the form) that DosyaAdi lacks to that language
    /// file as "ORIGIN= ", and each origin's alias ("ALIAS= ") likewise, for a
    /// translator to fill in; custom fields ("OZELALANTANIM_") are left out. Only on a
    /// translator's computer: when "programci_dil_dosyasi.txt" lies in the parent of
    /// the program folder. A new file starts with its name on the first line, which
    /// the translator never reads as an entry. Throws std::runtime_error when the file
    /// cannot be written.
    Q_INVOKABLE void VeritabaniDilDosyasiCikarTek(const QString &DosyaAdi, QWidget *Form);
    /// Translators' tool over the whole program: opens the form of each main-form menu
    /// command that has a handler, collects its texts (VeritabaniDilDosyasiCikarTek),
    /// closes it, then appends "Database_Ekler.lng" beside DosyaAdi and says "İşlem
    /// tamamlandı.". The commands still to open are kept in "dil_dosyasi_menuler.txt"
    /// beside the marker file, so that an interrupted run goes on where it stopped;
    /// VeritabaniDilIslemi is set meanwhile.
    Q_INVOKABLE void VeritabaniDilDosyasiCikarToplu(const QString &DosyaAdi);

    /// Upper or lower case by the user's locale (Turkish "i"/"İ", "ı"/"I" under a
    /// Turkish locale); the length stays, a conversion that would change it leaves the
    /// text unchanged.
    Q_INVOKABLE static QString OyUpperCase(const QString &Value);
    Q_INVOKABLE static QString OyLowerCase(const QString &Value);
    /// Folds a character for comparisons that ignore case and Turkish letters.
    static QChar CharFUpEng(QChar AStr);
    Q_INVOKABLE static QString FUPEng(const QString &AStr);

    // --- messages ------------------------------------------------------------------

    /// Information message: a balloon hint at Control when there is a balloon-hint
    /// component, a control and MesajTipiA is not 1; otherwise a message box.
    Q_INVOKABLE void MesajBilgi(const QString &Mesaj, int MesajTipiA = 0, QWidget *Control = nullptr);
    Q_INVOKABLE void MesajBilgiB(const QString &Mesaj, QWidget *Control = nullptr);
    /// When Sart holds: shows the message, focuses Control and abandons the operation
    /// with platform::EAbort (unless the hook accepts).
    Q_INVOKABLE void MesajBilgiExit(bool Sart, const QString &Mesaj, int MesajTipiA = 0, QWidget *Control = nullptr);
    void MesajBilgiExitB(bool Sart, const QString &Mesaj, QWidget *Control = nullptr);
    /// As MesajBilgiExit, re-enabling Ds's controls once first when they are disabled;
    /// the message shows only when Mesaj is not empty, the operation is abandoned anyway.
    void MesajBilgiExitDs(platform::TDataSet *Ds, bool Sart, const QString &Mesaj, int MesajTipi = 0,
                          QWidget *Control = nullptr);
    /// As MesajBilgiExit but answers false instead of abandoning; true when Sart does
    /// not hold.
    Q_INVOKABLE bool MesajBilgiExitF(bool Sart, const QString &Mesaj, int MesajTipiA = 0,
                                     QWidget *Control = nullptr);
    /// Yes/no question; answers 6 (yes) or 7 (no), or the hook's answer. Pos and Iconx
    /// are the message-box flags of the default button and the icon.
    Q_INVOKABLE int MesajYESNO(const QString &Mesaj, int Pos = 0, int Iconx = 0);
    /// The delete and save confirmations; 6 yes, 7 no, 2 cancel.
    Q_INVOKABLE int MesajGosterONAY(int MsgDrm, int DefaultButonState = 0);
    /// A dialog with free buttons, one result per caption, shown modally; the clicked
    /// button's result, -1 when it is closed without one. A blank caption becomes the
    /// application title and the translated "Soru". Asks no hook.
    Q_INVOKABLE int OzelDiyalog(QMessageBox::Icon Kind, const QString &Caption, const QString &Mesaj,
                                const QStringList &ButtonCaptions, const QList<int> &ButtonResults,
                                int DefaultResult);
    /// A message the user can switch off ("DSA.ini" in IniDizini).
    Q_INVOKABLE void DSAMesajGoster(const QString &AMesaj, const QString &aDSAName, bool aOtoKapan = false,
                                    int aKapanmaSuresi = 0);
    /// Runs the focused editor's exit validation (it loses and regains the focus).
    Q_INVOKABLE void ControlExitMessage();
    /// Key := 0 and a Tab press is sent to the form's focused control.
    void TabMesaj(QWidget *Form, QChar &Key);
    /// The executable's name and AValue, "%s - %s", to the debug-output channel.
    Q_INVOKABLE void OutputString(const QString &AValue) const;
    /// Appends a dated line to "Error.Log" in IniDizini; never fails outward.
    Q_INVOKABLE void AddError(const QString &Error) const;

    /// Shows the first tab page among Comp's parents, then focuses Comp when it can
    /// take the focus and its window is visible and enabled.
    Q_INVOKABLE void SetFocus(QWidget *Comp) const;

    // --- posted callbacks ------------------------------------------------------------

    /// Queues callback to run on this component's thread after the current event;
    /// it gets Sender, or this component when none is given. A callback whose sender
    /// is destroyed before it runs is dropped. Callable from any thread.
    void ProsedurCalistir(TOyPostedCallback callback, QObject *Sender = nullptr);

    /// Makes a message box taller for touch screens (when TouchScreen is on).
    void DokunmatikMesajBuyut(QWidget *box) const;

    // --- folder layout (each ends with "/") -------------------------------------------

    Q_INVOKABLE QString ProgramDizini() const;
    Q_INVOKABLE QString DataDizini() const;
    Q_INVOKABLE QString IniDizini() const;
    Q_INVOKABLE QString GridDizini() const;
    Q_INVOKABLE QString KisayolDizini() const;
    Q_INVOKABLE QString FormAyarDizini() const;
    Q_INVOKABLE QString RaporIniDizini() const;
    Q_INVOKABLE QString TempDizini() const;
    Q_INVOKABLE QString TempFileDizini() const;
    Q_INVOKABLE QString RaporDizini() const;
    Q_INVOKABLE QString DefDizaynDizini() const;
    Q_INVOKABLE QString UtilsDizini() const;
    Q_INVOKABLE QString CommonDataDizini() const;
    Q_INVOKABLE QString WindowsTempDizini() const;

    // --- services added in OyGenelU<Role>.cpp ---
    // (The members of some roles stand in OyGenelU<Role>.h, read in here.)

    // Analysis periods, identity numbers and formulas (OyGenelUPeriods.cpp).

    /// The label of the analysis period that holds Tarih (Analiz: 0 day, 1 week,
    /// 2 month, 3 quarter, 4 half-year, 5 year), with the period's last day in YilSira.
    /// Empty text for another kind, and for a date that is not positive (YilSira kept).
    QString AnalizGunBul(int Analiz, double Tarih, double &YilSira) const;
    Q_INVOKABLE QString AnalizGunBul(int Analiz, double Tarih) const;
    /// The label of a period code made by the database (kind digit, year, then the
    /// kind's parts: "0YYYYMMDD", "1YYYYWWMM", "2YYYYMM", "3YYYYQ", "4YYYYH", "5YYYY").
    /// Empty text for an empty code, another kind, a month outside 1..12, an impossible
    /// date and a quarter or half out of range. Throws platform::ConvertError where the
    /// code holds no number in the year or month.
    Q_INVOKABLE QString AnalizGunBulDB(const QString &Value) const;
    /// The overlap of two date-time ranges in whole minutes.
    Q_INVOKABLE static int KesisenSureInt(double Baslangic1, double Bitis1, double Baslangic2, double Bitis2);
    /// The overlap of two numeric ranges.
    Q_INVOKABLE static double KesisenSureExt(double Baslangic1, double Bitis1, double Baslangic2, double Bitis2);
    /// Whether the text is a valid Turkish national identity number: 11 digits whose
    /// 10th and 11th are the check digits of the others.
    Q_INVOKABLE static bool CheckTCNoA(const QString &TCNo);
    /// Under a Turkish interface, warns about a non-empty, invalid identity number at
    /// Control (focused first).
    Q_INVOKABLE void CheckTCNoB(const QString &TCNo, QWidget *Control = nullptr);
    /// The value of an arithmetic formula typed by a user (TOyMathEvaluator: + - * /,
    /// parentheses, Ceil Floor Frac Exp Int Power Sqrt), in the number format of the
    /// user's locale. A syntax error shows "Hatalı işlem girişi." and answers ADefault;
    /// an error while computing (division by zero, ...) answers ADefault silently.
    Q_INVOKABLE double ExecuteMathScript(const QString &AScript, double ADefault);
    /// The same without any message: the reason of a failure goes to *AError (emptied
    /// on success) and the answer is ADefault.
    double ExecuteMathScript(const QString &AScript, double ADefault, QString *AError);
    /// Stores a formula's value in MathScriptDeger.
    Q_INVOKABLE void MathScriptSonuc(double AValue);
    /// The digits after the decimal point as a non-negative fraction, nudged 1e-10 away
    /// from zero first so that 0.3 does not come back as 0.29999...
    Q_INVOKABLE static double OyFrac(double Value);
    Q_INVOKABLE static QVariant OyIfThenV(bool AValue, const QVariant &ATrue, const QVariant &AFalse);
    /// Whether Value equals one of InValue exactly; false for an empty list.
    Q_INVOKABLE static bool OyIn(const QString &Value, const QStringList &InValue);
    /// The smaller value (Value2 on a tie); with ZeroCnt a zero does not count as the
    /// minimum when the other value is not zero.
    Q_INVOKABLE static double OyMin(double Value1, double Value2, bool ZeroCnt);
    /// The larger value (Value2 on a tie).
    Q_INVOKABLE static double OyMax(double Value1, double Value2);
    /// DonusTipi 1: the first names of a full name (before its last blank); otherwise
    /// the surname. Empty text for a name without a blank.
    Q_INVOKABLE static QString AdSoyadAyir(const QString &Str, int DonusTipi);

    // System information and processes (OyGenelUSystem.cpp).

    /// The operating-system generations the family's programs tell apart, oldest
    /// first: programs compare them by position.
    enum TWindowsVersion {
        wvOlder, wvNT40, wvWin95, wvWin98, wvWinME, wvServer2000, wvWinXP, wvServer2003, wvWinXP64,
        wvServer2008, wvVista, wvServer2008R2, wvWindows7, wvServer2012, wvWindows8, wvServer2012R2,
        wvWindows81, wvServer2019, wvWindows10, wvNewer
    };
    Q_ENUM(TWindowsVersion)

    /// The computer's name: the registry store's "ComputerName" value under
    /// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName
    /// when it exists, else the host name.
    Q_INVOKABLE QString GetMachine() const;
    /// The signed-in user's login name; empty when the system cannot tell.
    Q_INVOKABLE static QString GetWindowsCurrentUser();
    /// The generation of a version number ("10.0.19045") and an operating-system
    /// caption (a server when it holds "server" in any case).
    static TWindowsVersion WindowsVersionOf(const QString &Version, const QString &Caption);
    /// wvWindows10 here: see the .cpp for why.
    Q_INVOKABLE TWindowsVersion GetWindowsVersion() const;
    /// True when the system is not newer than MaxVers; otherwise tells the user that
    /// ProgramAdi does not support it and answers false.
    Q_INVOKABLE bool ProgramOSControl(TWindowsVersion MaxVers, const QString &ProgramAdi);
    /// Whether the operating system is a 64-bit one.
    Q_INVOKABLE static bool Is64BitOS();
    /// True: the system offers everything the family's programs expect of the NT line.
    Q_INVOKABLE static bool IsOSNT();
    /// The objects of a management class ("Win32_BaseBoard", "Win32_Processor"), as
    /// Linux knows them (TUtils::GetWIN32_WBEM); no value for a class it does not know.
    std::optional<QList<QVariantMap>> GetWIN32_WBEM(const QString &aTable) const;
    /// GetWIN32_WBEM of "CIM_OperatingSystem".
    std::optional<QList<QVariantMap>> GetWIN32_WBEM_Windows() const;
    /// When the operating system was installed, "yyyyMMddhhmmss" in local time (the
    /// creation time of the machine's identity file); empty when unknown.
    Q_INVOKABLE QString GetWindowsInstallDate() const;
    /// The installation's identity (the machine id); empty when unknown.
    Q_INVOKABLE QString GetWindowsSerialNumber() const;
    /// The number of running processes whose program file is named ExeName (case
    /// ignored; Windows programs under wine count by their .exe name); 0 for an empty
    /// name.
    Q_INVOKABLE static int CalisanProgramSay(const QString &ExeName);
    /// In a remote session (SSH or xrdp): the running copies of this program of every
    /// user on the machine; 0 in a local session.
    Q_INVOKABLE static int GetTerServExeCount();
    /// Waits MSec milliseconds (a little more, never less) while the thread's events
    /// keep being processed; returns at once for a negative MSec.
    Q_INVOKABLE static void OyDelay(int MSec);
    /// Starts this program's executable again with the same arguments, then ends this
    /// process at once (ApplicationTerminate).
    Q_INVOKABLE void ApplicationRestart();
    /// Ends this process at once with exit code 0: no window is closed, no clean-up runs.
    Q_INVOKABLE static void ApplicationTerminate();
    /// The family version of the application constants (Sabitler()).
    Q_INVOKABLE static int GetNuvatoVersion();
    /// Opens the file or starts the program with Params (TUtils::ShellExecEx, verb
    /// "open"); whether it started.
    Q_INVOKABLE bool ShellExec(const QString &FileName, const QString &Params = QString()) const;

    // HTTP, web and network helpers (OyGenelUHttp.cpp).

    /// The body of a GET of AUrl as text. ATimeOut (ms) limits the connection and each
    /// wait for data (30 s when not above 0); https is always TLS with verified
    /// certificates, so ATLS changes nothing. Throws platform::HttpError when no answer
    /// comes or its status is not 2xx.
    Q_INVOKABLE QString HTTPGetData(const QString &AUrl, bool ATLS, int ATimeOut) const;
    /// The body of a POST of ABody (UTF-8, no content type) to AUrl; as HTTPGetData.
    Q_INVOKABLE QString HTTPPostData(const QString &AUrl, const QString &ABody, bool ATLS, int ATimeOut) const;
    /// A multipart form POST of the name=value items (a name holding "file_" sends the
    /// file named by the value, when it exists). The answer's body with "<br>" as CR LF,
    /// or "CONNECTIONERROR" followed by the error's message.
    Q_INVOKABLE QString PostDataToServer(const QString &AAdres, const QStringList &AItems, bool ATLS) const;
    /// The value that AName (a member name; "a.b" and "a[0]" go deeper) finds in the
    /// JSON text, as text (objects and arrays as compact JSON); empty when missing.
    Q_INVOKABLE static QString JsonValue(const QString &AJsonValue, const QString &AName);
    /// A flat JSON object as name=value lines ("{", "}" and quotes dropped, ":" to "=",
    /// "," to a line break).
    Q_INVOKABLE static QStringList ParseSimpleJson(const QString &JsonStr);
    /// Form coding of the text's bytes in the ANSI code page (blank as "+").
    Q_INVOKABLE static QString HttpEncode(const QString &Text);
    /// The reverse of HttpEncode; throws platform::ConvertError for a bad "%" sequence.
    Q_INVOKABLE static QString HttpDecode(const QString &Text);
    /// Percent coding of the text's UTF-8 bytes (only ASCII letters, digits and "."
    /// stay).
    Q_INVOKABLE static QString UrlEncode(const QString &Text);
    /// "+" to a blank and "%XX" to its byte; the bytes read as UTF-8 when they are,
    /// else in the ANSI code page.
    Q_INVOKABLE static QString UrlDecode(const QString &Text);
    /// Asks the virtual PBX of ApiUrl to call Numara; the call's id, or empty text.
    /// Tells the user (at HintCtrl) that the call was asked for, or why it failed.
    Q_INVOKABLE QString SanalSantralCagri(const QString &ApiUrl, const QString &Numara, QWidget *HintCtrl = nullptr);
    /// The host name that marks a Kobikom virtual-PBX link.
    static QString KobikomApiHost();
    static void SetKobikomApiHost(const QString &Host);
    /// The e-invoice integrator code of the index (0 empty, 1 "DTP" .. 5 "SUPER");
    /// AUnchanged for any other index.
    Q_INVOKABLE static QString EDevletEntegratorStr(int AIntegratorIndex, const QString &AUnchanged = QString());
    /// The dotted IPv4 address of the last address the host name resolves to; empty
    /// when it does not.
    Q_INVOKABLE static QString GetLocalIP();
    /// The hardware address of the first network adapter ("00-1a-2b-3c-4d-5e"); empty
    /// when there is none.
    Q_INVOKABLE static QString GetMACAddress();
    /// DBServer without its instance name ("SERVER\SQLEXPRESS": "SERVER").
    Q_INVOKABLE QString KPServer() const;
    /// Opens the web address in the desktop's browser; whether it was handed over.
    Q_INVOKABLE static bool WebTo(const QString &Adress);
    /// Runs the version check of a product without showing anything unless a newer
    /// version exists; whether one does.
    Q_INVOKABLE bool WebdeSurumKontrol(const QString &aProgKodu, const QString &aProgAdi, const QString &aVersiyon);

    // Text helpers (OyGenelUText.cpp).

    /// true when Str equals TrueStr, false when it equals FalseStr, else Default
    /// (case matters).
    Q_INVOKABLE static bool StrToBoolean(const QString &Str, const QString &TrueStr, const QString &FalseStr,
                                         bool Default);
    /// Default for a null value or one whose text is blank; otherwise the value as a
    /// whole number (fractions round to even, true is -1). Throws platform::ConvertError
    /// for a value that is no number or does not fit.
    Q_INVOKABLE static int VarToInteger(const QVariant &Value, int Default);
    /// Named blocks: a line "<[name]>", content lines, and the first line "</[name]>"
    /// after it (names and lines compared whole, case ignored). The content joined
    /// with CR LF; empty without such a block.
    Q_INVOKABLE static QString StringGetPart(const QString &Value, const QString &BlockName);
    /// Value without the block (nothing removed when there is none), each line ending
    /// in CR LF.
    Q_INVOKABLE static QString StringDeletePart(const QString &Value, const QString &BlockName);
    /// OldValue without the block, then the block with BlockValue at the end; each line
    /// ending in CR LF.
    Q_INVOKABLE static QString StringSetPart(const QString &OldValue, const QString &BlockName,
                                             const QString &BlockValue);

    // Database error explanations (OyGenelUDBErrors.cpp).

    /// The Turkish explanation (problem, solution, note) of a database error message.
    /// A lost server closes MasterDB and the main form; a missing database file
    /// disconnects MasterDB. A unique-key violation is explained from MasterDB's
    /// catalogue (UNIQUEMesajBul); anything else gets the generic text and the message.
    /// A failing catalogue query throws.
    QString HataMesajBul(platform::TADConnection *MasterDB, const QString &Mesaj);
    /// The same for a failure: the table reads the failure's own (engine) text; the
    /// generic explanation shows the failure as a person reads it (UserErrorText).
    QString HataMesajBul(platform::TADConnection *MasterDB, const std::exception &Error);
    /// The text a person reads for a failure: a database failure that the data layer
    /// words for a person gives its Turkish text through this component's translation
    /// (_), any other its own text. The failure's own text goes to the debug trace and
    /// to "Error.Log".
    QString UserErrorText(const std::exception &Error) const;
    /// The explanation of a unique-key violation naming its table and field, looked up
    /// in MasterDB's catalogue; empty for any other message.
    QString UNIQUEMesajBul(platform::TADConnection *MasterDB, const QString &Mesaj);

    // Generators, new codes and record counts (OyGenelUGenerators.cpp). Codes and
    // generator values are 64-bit; -1 means that drawing a code failed.

    /// A new code from the generator: NewKoduFB on Firebird, NewKoduMSSQL on SQL Server.
    Q_INVOKABLE qint64 NewKodu(platform::TADConnection *Connection, const QString &GeneratorName, int Step);
    Q_INVOKABLE qint64 NewKoduFB(platform::TADConnection *Connection, int Step, const QString &GenName);
    /// Draws through the databases' SP_GEN_ID; an application may draw otherwise.
    Q_INVOKABLE virtual qint64 NewKoduMSSQL(platform::TADConnection *Connection, int Step, const QString &GenName);
    /// On the Firebird transaction (started and committed here when it was not active).
    qint64 NewKoduFBIB(platform::TFbDatabase *DataBase, platform::TFbTransaction *Transaction, int Step,
                       const QString &GenName);
    /// Gives a null Field a new code; a field with a value stays as it is.
    Q_INVOKABLE void NewKoduField(platform::TADConnection *Connection, platform::TField *Field,
                                  const QString &GeneratorName);
    void NewKoduFieldIB(platform::TFbTransaction *Transaction, platform::TField *Field, const QString &GeneratorName);
    /// The number as text with "0"s in front up to BasSay characters.
    Q_INVOKABLE static QString NumaraUret(double Numara, int BasSay);
    /// The generator's current value; raises the statement's error.
    Q_INVOKABLE qint64 GeneratorGetValue(platform::TADConnection *aConnection, const QString &aGenName);
    /// Sets the generator; aNewValue must be a whole number (else EDatabaseError and
    /// nothing runs). Raises the statement's error.
    Q_INVOKABLE void GeneratorSetValue(platform::TADConnection *aConnection, const QString &aGenName,
                                       const QString &aNewValue);
    /// The statement that levels SQL Server's emulated generator (before 2012) with the
    /// table's highest key; empty otherwise.
    Q_INVOKABLE QString GeneratorSetValueStr(TOyAdConnection *aConnection, const QString &aTable,
                                             const QString &aBlKodu, const QString &aGenName);
    Q_INVOKABLE static bool IsSQLFirst(const QString &SQLStr);
    /// Counts the rows of Ds's statement; -1 on failure.
    Q_INVOKABLE qint64 KayitSayisiAl1(TOyAdQuery *Ds, const QString &TableName, const QString &Kod);
    Q_INVOKABLE qint64 KayitSayisiAl2(platform::TADConnection *Connection, const QString &TableName,
                                      const QString &BlKoduName, const QString &Sart, qint64 ResultDefault);
    /// A statement counting the rows of the select SQLText by BlKoduField.
    Q_INVOKABLE QString KayitSayisiAlBase(const QString &SQLText, const QString &BlKoduField) const;
    qint64 KayitSayisiAlIB1(platform::TDataSet *Ds, const QString &TableName, const QString &Kod);
    qint64 KayitSayisiAlIB2(platform::TFbSQL *IBSQL, const QString &TableName, const QString &BlKoduName,
                            const QString &Sart, qint64 ResultDefault);
    qint64 KayitSayisiAlIB3(platform::TDataSet *Ds, const QString &BlKodu);

    // Database servers (OyGenelUServers.cpp).

    /// The engine version of a TOyAdConnection or a Firebird database; empty otherwise.
    Q_INVOKABLE QString GetDBEngineVersion(QObject *Connection);
    Q_INVOKABLE int GetMSSQLEngineVersionInt(QObject *aConnection);
    TMSSQLDBEnginge GetMSSQLEngineVersion(QObject *aConnection);
    /// SQL Server instances answering the browser protocol (one byte 0x02 to UDP port
    /// SQLBrowserPort); names in upper case, a default instance of this machine as
    /// "(local)". The first silence of SQLBrowserTimeoutMs ends the search.
    void FindSQLServers(QStringList &aList, bool OnlyLocalMachine);
    /// Where FindSQLServers asks: empty for the broadcast (or this machine's address).
    QString SQLBrowserHost;
    quint16 SQLBrowserPort = 1434;
    int SQLBrowserTimeoutMs = 5000;
    /// Refreshes every index's statistics on Firebird; false on SQL Server or on error.
    Q_INVOKABLE bool ReBuildIndexInFB(platform::TADConnection *Connection);
    /// The statement DBIndexSetEnabled runs for the database kind.
    QString DBIndexSetEnabledSQL(bool IndexEnabled) const;
    /// Switches every non-unique user index on or off (rebuilds or disables every
    /// non-clustered index on SQL Server).
    Q_INVOKABLE void DBIndexSetEnabled(QObject *ConnectionOrIBSQL, bool IndexEnabled);
    /// DDL written for Firebird in the database kind's words.
    Q_INVOKABLE QString UpdateSQLReplaceStr(const QString &ASql) const;
    /// Whether the Firebird client library (FirebirdClientLibrary, or the one in use)
    /// is 2.0.3, 2.1, 2.5 or 3.0; otherwise says which version it is, opens
    /// FIREBIRD2KURULUM.TXT of the program's folder and answers false.
    Q_INVOKABLE bool FirebirdSurumKontrol();
    /// The local server's root folder with a trailing "/", from its services manager
    /// as "sysdba". Throws the server's error.
    Q_INVOKABLE QString GetFirebirdPath(const QString &FBPassword);
    /// Attaches to the local services manager up to MaxTryNumber times, TryDelayMSec
    /// apart, while the server is still starting (it refuses the port or cannot attach
    /// yet); any other error ends at once. False on failure, or throws with ShowError.
    Q_INVOKABLE bool WaitForFirebird(const QString &FBPassword, int MaxTryNumber, int TryDelayMSec, bool ShowError);
    /// Installs the function libraries Files into the server's "UDF/" folder when the
    /// installed first one's version differs (stopping and starting the server around
    /// the copy when one was installed). Aborts silently when the user declines or the
    /// copy is not confirmed, after showing how to copy by hand.
    Q_INVOKABLE void FirebirdUDFKopyala(const QStringList &Files, const QString &FBPassword);
    /// The client library FirebirdSurumKontrol checks; empty for the one in use.
    QString FirebirdClientLibrary;
    /// Where the services manager is asked; a port of 0 is Firebird's own.
    QString FirebirdServiceHost = QStringLiteral("127.0.0.1");
    int FirebirdServicePort = 0;
    /// The commands that stop and start the local server around a library copy (split
    /// into words at blanks outside double quotes; run and waited for).
    QString FirebirdStopCommand = QStringLiteral("systemctl stop firebird3.0");
    QString FirebirdStartCommand = QStringLiteral("systemctl start firebird3.0");

    // The wait panel of a list form (OyGenelUFilters.cpp); neither raises.

    /// Puts the "PanelFILTRE" wait panel with Mesaj (empty: "Lütfen Bekleyiniz...") in
    /// the middle of Form (one panel however often called; an existing one keeps its
    /// text), or shows K_FiltreForm with it when that is set; disables the form and the
    /// actions of ActList.
    Q_INVOKABLE void FFormFiltreBasla(QWidget *Form, QObject *ActList = nullptr, const QString &Mesaj = QString());
    /// Removes every "PanelFILTRE" panel of Form (or closes K_FiltreForm), enables the
    /// actions of ActList and the form again.
    Q_INVOKABLE void FFormFiltreBitir(QWidget *Form, QObject *ActList = nullptr);
    /// A form of the program's own that stands in for the wait panel; its label
    /// "RxLabel1" shows the message.
    QPointer<QWidget> K_FiltreForm;
    /// Abandons a list-form operation: ends Form's filter run (when a form is given),
    /// enables Ds's controls as often as they were disabled, then aborts silently
    /// (platform::EAbort).
    [[noreturn]] void OyAbort(QWidget *Form, QObject *ActionList, platform::TDataSet *Ds);

    // The list-form filter framework (OyGenelUFilters.cpp). A walk over a form visits
    // its components in order, frames entered at their place; properties are read by
    // name through the meta-object.

    /// Whether Component takes part in FiltreGrubu: a TOyFiltreCustom always; a control
    /// with the published group property ("F_FilterGroup" of a data grid, else
    /// "F_FiltreGrubu") when the group is blank or equals it exactly.
    Q_INVOKABLE static bool CompFiltreGrubuKontrol(QObject *Component, const QString &FiltreGrubu);
    /// The condition a filter control, data grid (its picked rows) or custom filter
    /// answers for the group; empty for anything else.
    Q_INVOKABLE static QString CompFiltreKodu(QObject *AComp, const QString &AFiltreGrubu);
    /// Appends the non-blank conditions of Form's components of the group, one line
    /// each in form order, to Ds's SQL (TOyAdQuery and TOyIBQuery; other datasets get
    /// nothing). With Ds null it answers them instead, each line ended by CR LF.
    QString FFormSQLKodAktar(platform::TDataSet *Ds, QWidget *Form, const QString &FiltreGrubu);
    /// The operator and the quoted Value (apostrophes doubled) to write after a field
    /// name; the null tests ignore Value.
    static QString SQLFiltreKodOlustur(const QString &Value, TSQLFilterTypeA SQLT);
    /// Whether Control has the published "F_Customized" and it is set.
    Q_INVOKABLE static bool OyFiltreCompCustomized(QObject *Control);
    /// Empties the enabled filter controls of the group in Form (a dropping-down list
    /// filter to one blank, the others to their first item).
    Q_INVOKABLE static void FFormTemizle(QWidget *Form, const QString &FiltreGrubu);
    /// Adds a criterion box (Tag 1111) captioned GoruntuAdi for the field to the scroll
    /// box ParentC: one text editor, or a lower ("_1", Tag 1112) and an upper ("_2")
    /// bound row of number, date and/or time editors by the field's type. Nothing when
    /// the field's editor exists already; an empty box for other kinds of field.
    void FFormOzelFiltreCreate(const QString &GoruntuAdi, const QString &FieldName, platform::TFieldType FieldTyp,
                               QWidget *ParentC, const std::function<void(QObject *, QChar &)> &KeyPress,
                               const QString &FiltreGrubu);
    /// Frees the criterion boxes of Form (frames left alone), the last one first.
    Q_INVOKABLE static void FFormFiltreFree(QWidget *Form);
    /// Fills Form's own filter controls with sample values (text "123", a number from 1
    /// to 99, a day of the last 100 before today).
    Q_INVOKABLE static void FFormRasgeleVeriDoldur(QWidget *AForm);
    /// Shows TabSheet's tab only with Yetki_KaydDegs; without it hides the audit
    /// columns of Grid (KAYDEDEN, KAYIT_TARIHI, DEGISTIREN, DEGISTIRME_TARIHI), or with
    /// the A form removes them; the page's form shows "CheckSHOWDELETE", "OyBtnYET1"
    /// and "OyBtnYET2" only with Yetki_VT_Islem.
    Q_INVOKABLE void FFormYetkiliDuzenle(QWidget *TabSheet, QWidget *Grid);
    Q_INVOKABLE void FFormYetkiliDuzenleA(QWidget *TabSheet, QWidget *Grid);

    // SQL text builders (OyGenelUSQL.cpp). Literals follow DatabaseType: Firebird
    // writes times with ".", SQL Server with ":".

    /// "D.Mon.Y", with the time "h.m.s" or "h:m:s" for date and time (odtDefault follows
    /// DBDateType); NullValue for a date that is not above 0.
    Q_INVOKABLE QString SQLTarihCevir(double Tarih, const QString &NullValue,
                                      TOyGenelDateType FilterType = odtDefault) const;
    /// SQLTarihCevir quoted; NULL unquoted for no date.
    Q_INVOKABLE QString SQLTarihCevirQ(double Tarih, TOyGenelDateType FilterType = odtDefault) const;
    /// The time of day as "h.m.s" or "h:m:s"; empty for the empty time 1.0.
    Q_INVOKABLE QString SQLSaatCevir1(double Saat) const;
    /// NULL for a null field, else SQLSaatCevir1 of its value.
    QString SQLSaatCevir2(const platform::TTimeField *Field) const;
    /// NULL for a null field, else SQLSaatCevir1 of its value quoted.
    QString SQLSaatCevirIns1(const platform::TTimeField *Field) const;
    /// Empty for the empty time 1.0, else SQLSaatCevir1 quoted.
    Q_INVOKABLE QString SQLSaatCevirIns2(double Saat) const;
    /// The shortest general text of the number with "." as decimal point.
    Q_INVOKABLE static QString SQLSayiCevir(double Value);
    /// DefaultValue for 0, else SQLSayiCevir quoted.
    Q_INVOKABLE static QString SQLSayiCevirIns(double Value, const QString &DefaultValue);
    /// A number written with "." (or the user's separator); DefaultValue when it is no
    /// number. Never throws.
    Q_INVOKABLE static double SQLdenSayiCevir(const QString &Value, double DefaultValue);
    /// The date-time of a literal "D.Mon.Y[ h.m.s]" (month names of either case, times
    /// with "." or ":"). Throws platform::ConvertError for a text that is no such date.
    Q_INVOKABLE static double SQLDateStrToDate(const QString &Tarih);
    /// The engine's SUBSTRING of SQLCode (quoted first with AddQuoted).
    Q_INVOKABLE QString SQLSubStr(const QString &SQLCode, int Start, int Count, bool AddQuoted) const;
    /// DefaultValue for a blank value or NULL (any case); else Value, quoted with
    /// TirnakEkle.
    Q_INVOKABLE static QString SQLGetStr(const QString &Value, bool TirnakEkle, const QString &DefaultValue);
    /// The items of AValue cut at ASeperator, each quoted, joined with ","; '' for a
    /// blank AValue.
    Q_INVOKABLE static QString SQLInOlustur(const QString &AValue, QChar ASeperator);
    /// Appends "INSERT INTO table(fields) VALUES(values);" to List; the values are
    /// literals already.
    Q_INVOKABLE static void SQLInsertEkle(QStringList &List, const QString &TableName, const QStringList &Fields,
                                          const QStringList &Values);
    /// The parameter of Proc named ParamName ("@" + name on SQL Server). Throws
    /// platform::EDatabaseError when there is none.
    platform::TParam &ParamByName(platform::TADQuery *Proc, const QString &ParamName) const;
    /// Rewrites a list query's lines so that it can be summed. A row-limited query
    /// (FIRST or ROWS on Firebird, TOP on SQL Server) is wrapped as "SELECT * FROM ( ...
    /// ) MTH", on SQL Server without a last line that starts with ORDER BY. Any other
    /// query loses its first line starting with GROUP BY and its sort: the first line
    /// starting with ORDER BY and the lines after it that go on with its list or carry
    /// its direction ("DESC", "NULLS LAST", "COLLATE"), never a condition or another
    /// clause. Answers the new text, every line ended with CR LF.
    Q_INVOKABLE QString QueryMathAyarlaBase(QStringList &SQLList) const;
    void QueryMathAyarla(platform::TADQuery *Query) const;
    void QueryMathAyarlaIB(TOyIBQuery *Query) const;
    /// SumQ runs FilterQ's query and parameters summed: SelectSQL as its first line,
    /// EkSQL added when not blank; then opened. Raises what opening raises.
    void SQLSUM(platform::TADQuery *SumQ, platform::TADQuery *FilterQ, const QString &SelectSQL,
                const QString &EkSQL) const;
    void SQLSUMIB(TOyIBQuery *SumQ, TOyIBQuery *FilterQ, const QString &SelectSQL, const QString &EkSQL) const;
    /// The select list of the query's data fields that have an origin ("S.ADI AS
    /// STOK_ADI" where the name differs).
    static QString GetQuerySelectSQL(const platform::TDataSet *aQuery);
    /// The distinct texts of the field over the records (at most 1,300, case ignored),
    /// joined with ","; -1 when there are none. With AddQuoted every value is quoted,
    /// without it every value that is not a plain number. The position is kept.
    static QString OySQLListFunc(platform::TDataSet *Ds, const QString &FieldName, bool AddQuoted);
    /// AText with each "[FIELD]" replaced by the field's display text (a blob's whole
    /// text) and each "[#format;FIELD]" by its value formatted; missing fields stay.
    static QString StringToDataSetReplace(const QString &AText, const platform::TDataSet *ADataSet);

    // Text helpers, further (OyGenelUText.cpp).

    Q_INVOKABLE static QString BooleanToStr(bool Bool, const QString &TrueStr, const QString &FalseStr)
    {
        return Bool ? TrueStr : FalseStr;
    }
    Q_INVOKABLE static int BooleanToInt(bool Bool, int TrueValue, int FalseValue)
    {
        return Bool ? TrueValue : FalseValue;
    }
    /// true when Bool is TrueValue, false when it is FalseValue, else Default.
    Q_INVOKABLE static bool IntToBoolean(int Bool, int TrueValue, int FalseValue, bool Default);
    /// Default for a null value or one that is no number (the failure is swallowed).
    Q_INVOKABLE static double VarToFloat(const QVariant &Value, double Default);
    /// Default for a null value; throws platform::ConvertError for one that is no
    /// 64-bit whole number.
    Q_INVOKABLE static qint64 VarToLargeint(const QVariant &Value, qint64 Default);
    /// Whether the whole text is a 64-bit integer (leading blanks, a sign, "$" hex).
    Q_INVOKABLE static bool IsNumeric(const QString &AValue);
    /// Whether the text is empty once blanks and control characters are trimmed.
    Q_INVOKABLE static bool StringEmpty(const QString &Text);
    /// S cut at every character of Delimiters, empty parts kept; none for an empty S.
    Q_INVOKABLE static QStringList SplitString(const QString &S, const QString &Delimiters);
    /// The bytes decoded as UTF-8, or with the named encoding ("ISO-8859-9", ...);
    /// throws platform::ConvertError for an encoding Qt does not know.
    Q_INVOKABLE static QString BytesToString(const QByteArray &AValue, const QString &AByteEncoding = QString());
    /// "#RRGGBB" of a family colour integer ($00BBGGRR; system colours cut the same way).
    Q_INVOKABLE static QString ColorToHTML(qint64 aColor);
    /// Empties all slots first when Clear, then puts each value into the first free
    /// slot; values without a free slot are dropped.
    static void SetStringArrayYuz(TStringArrayYuz &Array, const QStringList &Values, bool Clear);
    /// Sorts by the items' numeric values, ascending (equal values keep their order);
    /// throws platform::ConvertError for an item that is no number.
    Q_INVOKABLE static void StringListExtendedSort(QStringList &SList);
    /// How well aSearchStr matches aSourceStr as a subsequence (100 for an empty search
    /// text; bonuses at word starts can pass 100).
    Q_INVOKABLE static double StringSearchScoreBase(const QString &aSourceStr, const QString &aSearchStr);
    /// aDestList := the items of aSourceList ranked by score, best first (ties in source
    /// order), those below aMinScore percent of max(best, 100) dropped, at most
    /// aFirstLine of them when above 0. The items come back whole. aSourceObjects (one
    /// per item, when given) follow their items into aDestObjects.
    static void StringSearchScoreList(const QStringList &aSourceList, QStringList &aDestList,
                                      const QString &aSearchSt, double aMinScore, int aFirstLine,
                                      const QVariantList *aSourceObjects = nullptr,
                                      QVariantList *aDestObjects = nullptr);
    Q_INVOKABLE static QStringList StringSearchScoreList(const QStringList &aSourceList, const QString &aSearchSt,
                                                         double aMinScore, int aFirstLine);

    // Amounts in words, rounding and tax (OyGenelUCalc.cpp). Numbers are read in the
    // family's Turkish form whatever the process locale.

    /// GelSayi rounded to Hassasiyet places (see the .cpp for the kinds).
    static double SayiYuvarla(double GelSayi, double Hassasiyet, TSayiYuvarlaDrmA YuvarlamaTuru);
    Q_INVOKABLE static double SayiYuvarla(double GelSayi, double Hassasiyet, int YuvarlamaTuru)
    {
        return SayiYuvarla(GelSayi, Hassasiyet, TSayiYuvarlaDrmA(YuvarlamaTuru));
    }
    Q_INVOKABLE static double OyABS(double Value, int Ondalik);
    Q_INVOKABLE static double KDVTutariHesapla(double Matrah, double KDVOrani, int Ondalik);
    /// "9/10" into 9 and 10; a part that is no integer gives 0.
    static void StringToTevkifat(const QString &Str, int &Tev1, int &Tev2);
    Q_INVOKABLE static double TevkifatHesaplaAlis(double KDVTutari, int Tev1, int Tev2, int Ondalik);
    Q_INVOKABLE static double TevkifatHesaplaSatis(double KDVTutari, int Tev1, int Tev2, int Ondalik);
    /// AlacakStr when Deg1 < Deg2 after rounding, BorcStr when above, SifirStr when
    /// equal; an empty text is the translated "Alacak", "Borç" or "Sıfır".
    Q_INVOKABLE QString BorcAlacakHesapla(double Deg1, double Deg2, int Ondalik, const QString &BorcStr,
                                          const QString &AlacakStr, const QString &SifirStr) const;
    /// The amount in Turkish words ("Binİkiyüz . TL Elli . Kr "). Throws
    /// platform::ConvertError for integer parts of 10^15 and more.
    Q_INVOKABLE QString SayiyiYaziyaCevir(double Sayi, int ParaOran, const QString &ParaSimge,
                                          const QString &KurusSimge) const;
    /// The amount in Azerbaijani words; throws as SayiyiYaziyaCevir.
    Q_INVOKABLE static QString SayiyiYaziyaCevirAzr(double Sayi, int ParaOran, const QString &ParaSimge,
                                                    const QString &KurusSimge);
    /// The amount in English words ("one dollar and fifty cents."); "ERROR:" for
    /// integer parts of 18 digits or more.
    Q_INVOKABLE static QString SayiyiYaziyaCevirEng(double Sayi, int ParaOran, const QString &ParaSimge,
                                                    const QString &KurusSimge);
    /// "1 Gün 1 Saat 1 Dk."; seconds below a minute are dropped.
    Q_INVOKABLE QString SureyiYaziyaCevir(int aSaniye) const;

    // Files, pictures and codecs (OyGenelUFiles.cpp).
#include "OyGenelUFiles.h"

    // Mail and SMS (OyGenelUMail.cpp).
#include "OyGenelUMail.h"

    // The ERP server's web API (OyGenelUWebApi.cpp). Each call is one form POST of
    // "DATA=" and the request's base64 to http://KPServer:Server_UpdatePort/ through
    // the caller's client; the reply is base64 too. A failed exchange (no answer, a
    // time-out, a status other than 2xx, a reply that is no base64) answers empty
    // text and leaves its reason in SDK_LastError.
#include "OyGenelUWebApi.h"

    // Connections, statements, scripts and transactions (OyGenelUDB.cpp). Commits and
    // rollbacks keep a Firebird transaction going (retaining); SQL Server's commit ends
    // it. Statement lists are QStringList objects of the caller.
    Q_MOC_INCLUDE("OyAdConnection.h")
    Q_MOC_INCLUDE("OyAdQuery.h")
    Q_MOC_INCLUDE("OyIBQuery.h")
    Q_MOC_INCLUDE("FbClient.h")

    /// DestDB takes SourceDB's parameters and driver, with Database = DatabaseName, and
    /// is connected or disconnected; its default transaction is started after a
    /// connect. A failed connect throws platform::EDatabaseError worded "Veritabanı :
    /// <name> Bağlantısı Başarısız!", CR LF and the engine's message.
    Q_INVOKABLE void ConnectDatabase(platform::TADConnection *SourceDB, platform::TADConnection *DestDB,
                                     const QString &DatabaseName, bool Connected);
    /// The same for worker threads, under ThreadCriticalSec: the parameters come as
    /// text, the driver from the "DriverName" value of StrParams; errors keep their
    /// own words.
    void ConnectDatabaseT(TThreadStringList *SourceDBParams, TThreadStringList *StrParams,
                          platform::TADConnection *DestDB, const QString &DatabaseName, bool Connected);
    /// Whether ErrorMsg says the server connection was lost (Firebird's and FreeTDS's
    /// texts); then the user is told and the program ends (ApplicationTerminate).
    Q_INVOKABLE bool ConnectionLost(platform::TADConnection *Connection, const QString &ErrorMsg);
    /// A new query on Connection and its default transaction, opened when Sql is not
    /// blank. Owned by AOwner; by nobody (the caller) when AOwner is this component;
    /// by the application object when AOwner is nullptr.
    Q_INVOKABLE TOyAdQuery *QueryCreate(platform::TADConnection *Connection, const QString &Sql, bool UniDirectional,
                                        QObject *AOwner = nullptr);
    /// QueryCreate owned by the caller, under ThreadCriticalSec.
    std::unique_ptr<TOyAdQuery> QueryCreateT(platform::TADConnection *Connection, const QString &Sql,
                                             bool UniDirectional);
    /// A Firebird query on Connection and its default transaction, owned by the
    /// application object; opened when Sql is not blank.
    TOyIBQuery *QueryCreateIB(platform::TFbDatabase *Connection, const QString &Sql, bool UniDirectional);
    /// A transaction of aConnection ("read_committed", "rec_version", "nowait"), owned
    /// by the database's owner.
    platform::TFbTransaction *CreateTransactionIB(platform::TFbDatabase *aConnection);
    /// Executes Query in its connection's transaction (started when needed); on SQL
    /// Server the transaction is committed.
    Q_INVOKABLE void ExecProc(TOyAdQuery *Query);
    /// Runs one statement (executed or opened by its text) and commits; the first
    /// column of the result, DefaultValue for none or null. An error is swallowed
    /// (DefaultValue) unless ShowException, which commits and throws its message.
    Q_INVOKABLE QVariant SQLCalistir1(platform::TADConnection *Connection, const QString &SQLStr,
                                      const QVariant &DefaultValue, bool ShowException = false, bool AExecSQL = false);
    /// Reopens Query with SQLStr; whether it has a record.
    Q_INVOKABLE bool SQLCalistir2(TOyAdQuery *Query, const QString &SQLStr);
    /// Runs SQLStr on the statement, every error ignored; the first column, else
    /// DefaultValue. Commits (retaining) with Commit; closes the statement with
    /// SonucuKapat.
    QVariant SQLCalistirIB1(platform::TFbSQL *IBSQL, const QString &SQLStr, const QVariant &DefaultValue,
                            bool SonucuKapat, bool Commit);
    /// Reopens Query with SQLStr; whether it has a record.
    bool SQLCalistirIB2(TOyIBQuery *Query, const QString &SQLStr);
    /// SQLCalistirIB1 on a statement of its own on Trs.
    QVariant SQLCalistirIB3(platform::TFbTransaction *Trs, const QString &SQLStr, const QVariant &DefaultValue,
                            bool Commit);
    /// Reopens DataSet with SQLStr; whether it has a record.
    bool SQLCalistirIB4(platform::TFbDataSet *DataSet, const QString &SQLStr);
    /// Runs every line of the lists, each ended by CommandEndChar, as one script in the
    /// connection's transaction, rewritten for its engine; the lists are emptied. Each
    /// statement goes to the server on its own; on SQL Server each declares the
    /// rewriting's variables it uses. Stops at the first failing statement and throws
    /// its message followed by its line and text; commits with Commit. False when not
    /// connected or without lists.
    Q_INVOKABLE bool SQLCalistirScr(platform::TADConnection *Connection, const QList<QStringList *> &List, bool Commit,
                                    const QString &CommandEndChar, bool CursorChange);
    /// The same on a Firebird transaction, without rewriting; rolls back (retaining)
    /// on failure and commits (retaining) on success when Commit.
    bool SQLCalistirScrIB(platform::TFbTransaction *Trs, const QList<QStringList *> &List, bool Commit,
                          const QString &CommandEndChar, bool CursorChange);
    Q_INVOKABLE void TrsCommit(platform::TADConnection *Connection);
    Q_INVOKABLE void TrsRollBack(platform::TADConnection *Connection);
    void TrsCommitIB(platform::TFbTransaction *Trs);
    void TrsRollbackIB(platform::TFbTransaction *Trs);
    /// Drops the pending cached updates of every active query.
    Q_INVOKABLE void TrsRollbackA(const QList<TOyAdQuery *> &Query);
    /// Applies the queries' cached updates and the statement lists in one transaction;
    /// on an error rolls back, puts the first query back in edit state and throws.
    Q_INVOKABLE void TrsCommitA(platform::TADConnection *Connection, const QList<TOyAdQuery *> &Query,
                                const QList<QStringList *> &SQLList, bool CursorChange, bool Commit);
    /// TrsCommitA, then the lists are destroyed (also when it throws): it takes them over.
    Q_INVOKABLE void TrsCommitA1(platform::TADConnection *Connection, const QList<TOyAdQuery *> &Query,
                                 const QList<QStringList *> &SQLList, bool CursorChange, bool Commit);
    /// TrsCommitA on Connection and, when given and connected, MhList on MhConnection;
    /// both committed, or rolled back on an error (Connection fully).
    Q_INVOKABLE void TrsCommitB(platform::TADConnection *Connection, const QList<TOyAdQuery *> &Query,
                                const QList<QStringList *> &SQLList, platform::TADConnection *MhConnection,
                                QStringList *MhList);
    /// Each "old." becomes "new." (no word boundary); "PTMP_" becomes "##" on SQL Server.
    Q_INVOKABLE QString AliasReplaceStr(const QString &SQLStr, const QStringList &TableName,
                                        const QStringList &AliasName) const;
    /// AliasReplaceStr on the SQL of a TOyAdQuery or TOyIBQuery; the query's AliasList
    /// gets the pairs.
    Q_INVOKABLE void AliasReplace(platform::TDataSet *Ds, const QStringList &TableName,
                                  const QStringList &AliasName) const;
    /// Puts ASart before the statement's GROUP BY (else ORDER BY) line; last when
    /// there is none.
    static void SqlSartEkle(QStringList &ASList, const QString &ASart);
    /// Tags the server-side connection with LoginUserName for audit triggers (bound,
    /// never pasted into SQL).
    void CreateAuditConstsOnDB(TOyAdConnection *aConnection);
    /// The server's current timestamp as a day serial (a TADConnection or a
    /// TFbDatabase); 0 when it cannot be read.
    Q_INVOKABLE double GetServerDate(QObject *Connection);
    /// Starts the running copy of the server clock in ServerDate (1 s steps).
    void ServerTarihCreate();
    void ServerTarihSet(double ADateTime);
    Q_INVOKABLE static double GetDate(double Tarih);
    Q_INVOKABLE static double GetTime(double Tarih);
    /// 23:59:59.059.
    Q_INVOKABLE static double GetLastTime();
    Q_INVOKABLE QString GetTableSuffix(qint64 UserId) const;
    Q_INVOKABLE void EmptyTempTable(platform::TADConnection *Connection, const QString &TableName, qint64 UserId);
    /// The database function ENDECRYPT of Value (bound) and Index; Value when it fails.
    Q_INVOKABLE QString EnDeCryptDB(TOyAdConnection *Connection, const QString &Value, int Index);
    /// The screen cursor of the family's numbers (0 normal, 1 busy); one accessor.
    static QCursor OyScreenCursor(int Index);
    /// Sets the application's cursor to cursor Index (0 gives the normal one back).
    static void SetScreenCursor(int Index);
    static int ScreenCursor();

    // Dataset utilities (OyGenelUDataSet.cpp).

    enum TDsKontrolStateA { dksEditInsert, dksEdit, dksInsert };
    Q_ENUM(TDsKontrolStateA)
    using TDataSetAfterCopy = std::function<void(platform::TDataSet *Target)>;
    using TDataSetCloneFilter = std::function<void(bool &Accept, platform::TDataSet *Source)>;

    /// Reopens the query with Values as its parameters by position; whether rows came.
    Q_INVOKABLE bool DataSetAcInt(platform::TDataSet *Ds, const QVariantList &Values);
    /// DataSetAcInt unless the open query already shows the key Values[0] (and not
    /// Force); true then.
    Q_INVOKABLE bool DataSetAcIntA(platform::TDataSet *Ds, const QVariantList &Values, bool Force);
    bool DataSetAcIntIB(platform::TFbDataSet *Ds, const QVariantList &Values);
    /// Locates KeyFields = Values (after reopening with Reopen), the after-scroll
    /// handler called once afterwards; whether found.
    Q_INVOKABLE bool DsLocate(platform::TDataSet *Ds, const QString &KeyFields, bool Reopen, const QVariantList &Values);
    /// Reopens and goes back to the record of the same first-field value.
    Q_INVOKABLE void DataSetYenile(platform::TDataSet *UniDataSet);
    Q_INVOKABLE static bool DsKontrol(platform::TDataSet *DataSet, TDsKontrolStateA KontrolDrm);
    Q_INVOKABLE static void DsPost(platform::TDataSet *Ds);
    Q_INVOKABLE static void DsCancel(platform::TDataSet *Ds);
    /// False, after "Öncelikle kaydı tamamlayınız.", while Ds is in edit state.
    Q_INVOKABLE bool DataSetDeleteEditKontrol(platform::TDataSet *Ds, QWidget *Control = nullptr);
    /// Deletes every record of Ds; SoruSor ends up on when SoruSorChange.
    Q_INVOKABLE void DetayDsTemizle(platform::TDataSet *Ds, bool SoruSorChange);
    static void DataSetFirstBasla(platform::TDataSet *Ds, bool IsNilAfterScroll);
    static void DataSetFirstBitir(platform::TDataSet *Ds, const std::function<void(platform::TDataSet *)> &OnAfterScroll,
                                  bool CallAfterScroll);
    /// Every timestamp field replaced by a FieldClass field of the same name and place.
    static void DataSetTimeStampToDate(platform::TDataSet *Ds, const QMetaObject *FieldClass);
    Q_INVOKABLE static QVariant DBDateValueAktar(double Date);
    static void DBDateValueAktar2(platform::TField *Field, double Date);
    static int FieldOldValueInt(const platform::TField *Field, int Default);
    static void HassasiyetBul(QString &DispVar, QString &EditVar, quint16 &DecimalVar, int BasamakSayisi);
    /// Sets the Qt properties DisplayFormat and EditFormat of every object having both.
    Q_INVOKABLE static void FieldHassAyarla(const QList<QObject *> &Field, const QString &DisplayFmt,
                                            const QString &EditFmt);
    static void HassasiyetKopyala(platform::TDataSet *SourceDs, platform::TDataSet *DestDs);
    /// Sets the Qt properties DecimalPlaces and DisplayFormat of each calculator edit.
    Q_INVOKABLE static void JvCalcHassAyarla(const QList<QObject *> &JvCalc, const QString &DisplayFmt, int Decimals);
    /// With DBIsUnicode or ForceChange: the string and memo fields of Form's queries and
    /// empty memory tables become wide fields.
    Q_INVOKABLE void FieldToUnicode(QObject *Form, bool ForceChange);
    void FieldToUnicodeA(QObject *AForm, platform::TField *aSourceField, bool aForceChange);
    /// The field class of a class name (trimmed, any case); nullptr when none.
    Q_INVOKABLE static const QMetaObject *StrToFieldClass(const QString &FieldClass);
    /// Copies Source's fields into the same-named, writable fields of Dest (in edit,
    /// insert or set-key state), leaving NotFieldName out.
    Q_INVOKABLE static void AssignDsRecord(platform::TDataSet *Source, platform::TDataSet *Dest,
                                           const QStringList &NotFieldName);
    Q_INVOKABLE static void DuplicateDsRecord(platform::TDataSet *Ds, const QStringList &NotFieldName);
    /// Appends a record to Ds filled from SQLStr's first row (not posted).
    Q_INVOKABLE void ActiveAssignDsRecord(QObject *Connection, platform::TDataSet *Ds, const QStringList &NotFieldName,
                                          const QString &SQLStr);
    /// Copies the source's records (all, or the current one) into Target, or into a
    /// new memory table owned by the caller when Target is nullptr; answers the target.
    Q_INVOKABLE platform::TDataSet *DataSetClone(platform::TDataSet *Source, platform::TDataSet *Target,
                                                 bool AllRecords, bool PostCurrent, const QStringList &NotFields,
                                                 const TDataSetAfterCopy &AfterCopy = {},
                                                 const TDataSetCloneFilter &Filter = {});
    /// One record per wrapped line of AValue (lines at most MaxSize, the field's size
    /// for 0), broken after a character of aBreakChar.
    static void StringToDataSet(platform::TDataSet *aDs, const QString &aFieldName, const QString &AValue,
                                const QString &aBreakChar, int MaxSize);
    /// Deletes through the statement lists on one or two connections, committed
    /// together; rolled back and thrown on an error. Ds is closed on success.
    void DsKayitSil(TOyAdQuery *Ds, platform::TADConnection *ConDB1, platform::TADConnection *ConDB2,
                    QStringList *SQLListDB1, QStringList *SQLListDB2);
    static QString BlobGetPart(const platform::TField *BlobField, const QString &BlockName);
    static void BlobSetPart(platform::TField *BlobField, const QString &BlockName, const QString &Value);
    /// Copies the focused control's "DataField" to the clipboard and says so.
    Q_INVOKABLE void GetActiveDBField(QObject *Sender = nullptr);
    /// Gives MainActionList the action "ActionDBFieldStr" (Ctrl+Alt+F9, running
    /// GetActiveDBField); once only, so that its shortcut never turns ambiguous.
    Q_INVOKABLE void ActionDBFieldStrOlustur();

    /// The main connection of the program.
    QPointer<platform::TADConnection> Master_DB;
    /// The widget holding the program's main actions (its main window): their
    /// shortcuts work while it or one of its children is active.
    QPointer<QWidget> MainActionList;
    /// The server clock's timer: made by ServerTarihCreate, owned by this component.
    QTimer *ServerTimer = nullptr;

    // Control and menu helpers (OyGenelUControls.cpp).
#include "OyGenelUControls.h"

    // Grid helpers (OyGenelUGridHelpers.cpp): Grid is a data grid (IOyDataGrid); a
    // column is its index, -1 for none.

    /// The first column bound to FieldName (exact case).
    Q_INVOKABLE static int GriddeAlanBulCol(QWidget *Grid, const QString &FieldName);
    /// The first such column that, with VisibleControl, is also visible.
    Q_INVOKABLE static int GriddeAlanBulIndex(QWidget *Grid, const QString &FieldName, bool VisibleControl);
    /// The first column of Alan is shown when Vsb and the user's layout allow, else hidden.
    Q_INVOKABLE static void GriddeAlanSakla(QWidget *Grid, const QString &Alan, bool Vsb);
    /// GriddeAlanSakla for every column whose field is one of Alan.
    Q_INVOKABLE static void GriddeAlanSaklaA(QWidget *Grid, const QStringList &Alan, bool Vsb);
    /// Removes every column whose field is one of Alan.
    Q_INVOKABLE static void GriddeAlanSil(QWidget *Grid, const QStringList &Alan);
    /// Sizes the grid (or with ParentVar its parent, adding the grid's top) to its rows:
    /// (row height + 1) x (records + 1, or 2 for none) + EkDeger + 15, at most MaxHeight
    /// when above 0. A library query fetches all its rows first.
    Q_INVOKABLE static void GridParentYukseklikAyarla(QWidget *Grid, bool ParentVar, int EkDeger, int MaxHeight);
    /// Opens the pick list of the focused grid cell: posts F2, then Alt+Down.
    Q_INVOKABLE static void GridPickListAutoPopup(QWidget *Form);
    /// A title click as a new sort choice: selects Combo's item whose FieldList entry is
    /// Field's origin (a "_C" display field's source field's), and runs Filtrele when the
    /// choice changed.
    Q_INVOKABLE static void GridTitleClick(platform::TDataSet *DataSet, class TOyLangComboBox *Combo,
                                           platform::TField *Field, QAction *Filtrele);
    /// 2 pixels right of the current cell's left and 2 below its top plus a row height:
    /// on the screen, or relative to the grid's parent.
    Q_INVOKABLE static QPoint GridXY(QWidget *Grid, bool ScreenPosition);
    /// Lets the user choose items of SourceList in the two-list dialog; on OK stores them
    /// as "A|B|" in DBField (or its block BlockName). Whether the user confirmed.
    bool DualListAyarla(const QStringList &SourceList, platform::TField *DBField, const QString &BlockName,
                        const QString &Title, const QString &SourceCaption, const QString &DestCaption);

    // Form display (OyGenelUFormDisplay.cpp).

    enum TStepState { ssBeforeCreate, ssAfterCreate, ssLoaded, ssCompleted };
    Q_ENUM(TStepState)
    using TStepStateEvent = std::function<void(QWidget *Form, TStepState State)>;
    /// The rights check: whether the class may open with the state code.
    using TNuvatoFormYetkiKontrol = std::function<bool(const QMetaObject *FClass, qint16 DurumKodu)>;
    using TFormNotifyEvent = std::function<void(QObject *Sender)>;

    /// Shows a form of class FClass in the main form's MDI area: creates, translates and
    /// prepares a new one (reporting each stage to AStepState), or brings the open one
    /// forward (a minimised one restored). Form is the instance in and the shown form
    /// out. A refused rights check does nothing. Throws std::invalid_argument for a class
    /// without a constructor taking the owner.
    void FormGoster(const QMetaObject *FClass, QWidget *&Form, bool Showing = true, bool MultiCreate = false,
                    const TNuvatoFormYetkiKontrol &FormYetkiKontrol = {}, const TFormNotifyEvent &AssignFormHeader = {},
                    QObject *OyTabMenu = nullptr, bool Performans_KSY = false, bool Performans_VKEND = false,
                    QObject *OyExtPopup = nullptr, qint16 MultiCreateDurumKodu = -1, bool SinirsizMultiForm = false,
                    QObject *FormOwner = nullptr, const TStepStateEvent &AStepState = {});
    /// FormGoster of a new or the open form; answers it.
    Q_INVOKABLE QWidget *FormGosterA(const QMetaObject *FClass, bool Showing, bool MultiCreate);
    /// The accelerator of a tab caption: "&" before its first letter that is no blank,
    /// "A"/"a" or Turkish letter and not in Used (the last letter even when used), else
    /// at the end; the letter joins Used for captions longer than one.
    static QString TabSheetAccelerator(const QString &Caption, QStringList &Used);
    /// The title bar's double-click: a maximised form becomes normal, another maximised.
    Q_INVOKABLE void FormMinimizeMaximize(QObject *Sender);
    /// Ctrl+Tab (Shift going back) turns the page of the tab widget holding the active
    /// child form's focus; Handled then becomes true.
    void FormShortCut(class QKeyEvent *Msg, bool &Handled);
    /// Control's first component named ComponentName (exact), frames searched into but
    /// never matched.
    Q_INVOKABLE static QObject *FindComponent(QObject *Control, const QString &ComponentName);
    /// This component's own component named AName, else one inside its frames.
    Q_INVOKABLE QObject *_FindComponent(const QString &AName);
    /// The first MDI child of the main form of class FClass (or derived) whose
    /// "FormDurumKodu" is FormDurumKodu when that is 0 or above.
    Q_INVOKABLE static QWidget *FindFormClass(const QMetaObject *FClass, int FormDurumKodu);
    /// Binds the form's placement store (a platform::TJvFormStorage) to FormAyarDizini +
    /// class name + ".ini", section the class name less its first letter, and restores
    /// the placement kept there.
    Q_INVOKABLE void CreateJvStorage(QWidget *Form, QObject *FormStorage);
    /// Asks whether to save Ds when it is being edited: No cancels, Yes posts, any other
    /// answer aborts (platform::EAbort). True otherwise.
    Q_INVOKABLE bool FormClose_DsKontrol(platform::TDataSet *Ds);
    /// FormClose_DsKontrol for each dataset in order (none skipped); true for none.
    bool FormClose_DsKontrolArray(const QList<platform::TDataSet *> &Ds);
    /// Closes AForm's MDI children one by one, giving up after 20 seconds; whether none
    /// is left.
    Q_INVOKABLE bool ChildFormClose(QWidget *AForm);
    /// Closes AForm's MDI children but those of the given class names.
    Q_INVOKABLE void ChildFormCloseB(QWidget *AForm, const QStringList &KeepClassNames);
    /// Shows Panel in a pop-up below PositionComp (above it when the screen's bottom is
    /// near), with a title bar when ShowTitle; the panel goes back when it closes.
    Q_INVOKABLE void PanelPopupGoster(QWidget *Panel, QWidget *PositionComp, const QString &Title, bool ShowTitle,
                                      bool ActivateForm);
    /// The current pop-up of PanelPopupGoster while it is open.
    QPointer<QWidget> FPanelPopup;
    /// The form-opening log: "TEMP/FormCreateTime.db" in the program folder.
    Q_INVOKABLE QString FormCreateTimeDosyasi() const;
    /// Records stage 0 (START_TIME) or 1 (END_TIME, DIFF_TIME) of the class's row in the
    /// log table FORMCREATE_TIME.
    Q_INVOKABLE void FormAcilisZamaniYaz(const QMetaObject *FClass, int Stage, qint64 Tick);
    /// Called with a new form after FormGoster prepared it.
    TFormNotifyEvent AfterFormCreateTrigger;
    /// Called with the form once for each of its components while FormGoster prepares it.
    TFormNotifyEvent AfterFormComponentCreateTrigger;
    /// Points the administrator store (OyAdminUser) to "AdminUser.oyf" in IniDizini and
    /// registers its switch "FORMCREATE_TIMESTEP" for AU_FormCreateTimeStep (not kept in
    /// an INI file); nothing without a store.
    Q_INVOKABLE void AdminUserAyarla();

    // Files kept in database rows (OyGenelUDBFiles.cpp). The stored form is the file's
    // bytes or one zlib stream of them; ZIPLI_DOSYA (1 compressed) and OZELKODU
    // ("UNZIPPED" plain) tell which, a table without ZIPLI_DOSYA holds zlib streams.

    /// Stores FileName into Field's record (a new one with AddEdit, else the current
    /// one): a BMP as JPEG, a picture but a GIF scaled to ImageMaxWidth when above 0,
    /// compressed with DosyayiZiple; fills DOSYAADI (ASetDosyaAdi), BAGKODU,
    /// DOSYA_KAPASITE and ZIPLI_DOSYA where present and posts. Refuses, with a message
    /// and nothing changed, a new stored form above KapasiteSiniri KB. Whether it stored.
    bool GDBAddEditFile(const QString &FileName, const QString &BagKodu, platform::TField *Field, bool AddEdit,
                        int KapasiteSiniri, bool DosyayiZiple, const QString &DosyaBoyutFIELD, int ImageMaxWidth,
                        bool ASetDosyaAdi);
    /// Loads the stored file of the current record into Image (a QLabel shows a
    /// picture; a blob field takes the bytes of a picture or PDF). With Open the file is
    /// copied to TempFileDizini under FileName's own name and opened with the desktop's
    /// default program; with SaveAfterLoad too, the program is waited for and the copy
    /// is stored back in the form the record had. Every verb opens.
    void GDBFileLoad(const QString &FileName, QObject *Image, platform::TField *Field, bool SaveAfterLoad, bool Open,
                     const QString &ShellCommand);
    /// Writes the stored file to SaveFileName, or to the file picked in a save dialog
    /// (object name "GDBFileSaveAsDialog") when it is empty; whether it wrote.
    bool GDBFileSaveAs(const QString &FileName, platform::TField *Field, const QString &SaveFileName);
    /// A zlib stream (RFC 1950, default level, 15-bit window) of Data.
    static QByteArray ZlibCompress(const QByteArray &Data);
    /// The bytes of a zlib stream; throws std::runtime_error for a damaged or cut one.
    static QByteArray ZlibDecompress(const QByteArray &Stream);

    // Custom field definitions (OyGenelUCustomFields.cpp).

    /// Adds to FDataset a field, and to Grid (when given) a column, for each custom
    /// field of module Modul that FDataset lacks; a definition of an unknown type makes
    /// neither and is written to the debug trace.
    void OzelAlanTanimCreate(platform::TADConnection *Connection, platform::TDataSet *FDataset, const QString &Modul,
                             class IOyGridColumns *Grid);

    // List fillers, record files and XML (OyGenelUFillers.cpp). Combo values, where a
    // combo keeps one per item, are the items' Qt::UserRole data.

    void ComboVeriAktar(platform::TADConnection *Connection, const QString &SQLStr,
                        const QList<class QComboBox *> &Combos, bool AddBlank, QStringList *Values);
    void ComboVeriAktarIB(platform::TFbDatabase *Connection, const QString &SQLStr,
                          const QList<class QComboBox *> &Combos, bool AddBlank, QStringList *Values);
    /// Each combo gets column 0 of every row (after " " with AddBlank); Values gets
    /// column 1 per combo and row. Closes Ds.
    void ComboVeriAktarBase(platform::TDataSet *Ds, const QList<class QComboBox *> &Combos, bool AddBlank,
                            QStringList *Values);
    /// Items column 0, values column 1 (column 0 for a one-column query).
    void ComboVeriAktarB(platform::TADConnection *Connection, const QString &SQLStr,
                         const QList<class QComboBox *> &Combos);
    /// ComboVeriAktarB on a TADConnection or a TFbDatabase, with an empty first item.
    void ComboVeriAktarC(QObject *Connection, const QString &SQLStr, const QList<class QComboBox *> &Combos,
                         bool AddBlank);
    /// List i gets column i of every row (after an empty entry with AddBlank).
    void StringsVeriAktar(QObject *Connection, const QString &SQLStr, const QList<QStringList *> &Lists,
                          bool AddBlank);
    /// The combos get Server_UserList; a TsComboBox also " " first and DBUserName second.
    void PersonelComboYukle(const QList<class QComboBox *> &Combos);
    /// The pick list gets column 0 of every row.
    void PickListVeriAktar(platform::TADConnection *Connection, const QString &SQLStr, QStringList *PickList);
    void PickListVeriAktarIB(platform::TFbDatabase *Connection, const QString &SQLStr, QStringList *PickList);
    /// The record file of MemT (every record, or the current one): one "RecNo<n>"
    /// section per record, a key per field. Written to FileName when it is not blank,
    /// replacing the file atomically; answers the INI text.
    QString JvMemorySaveToFile(platform::TDataSet *MemT, const QString &FileName, bool AllRecords);
    /// Appends the records of the record file FileName, or of Value when it is not
    /// blank; a value that does not convert is skipped.
    void JvMemoryLoadFromFile(platform::TDataSet *MemT, const QString &FileName, const QString &Value,
                              bool AEmptyTable);
    /// ADataSet as an "ITEMS"/"ITEM" XML text in AXmlList; false for an inactive or
    /// empty dataset.
    bool DataSetToXml(platform::TDataSet *ADataSet, QStringList *AXmlList, TDatabaseType ADatabaseType);
    /// DataSet made of the records under ParentNodeName/NodeName of the XML file, one
    /// string field per element name, sized to its longest value. Throws
    /// std::runtime_error for a missing file; other errors go to "Error.Log".
    void CreateXMLToDataSet(class TOyXML *XMLDoc, const QString &XMLName, class TOyMemoryData *DataSet,
                            const QString &ParentNodeName, const QString &NodeName, QString &LastXMLFile);

    // Card-form record navigation (OyGenelUCards.cpp).

    /// Moves the card Ds (opened by its key) to the record Sender asks for: along
    /// FilterDs when it is given and owned, skipping keys that no longer load, else in
    /// Table by the key BlKodu (and EkSart).
    void DsPriorNext(platform::TDataSet *FilterDs, platform::TDataSet *Ds, QObject *Sender, QObject *DsFirst,
                     QObject *DsLast, QObject *DsPrior, QObject *DsNext, QWidget *BtnPrior, QWidget *BtnNext,
                     const QString &Table, const QString &BlKodu, const QString &EkSart);
    /// The key query of a table-mode move (0 first, 1 last, 2 prior, 3 next) in
    /// Firebird's form.
    static QString DsPriorNextSQL(int Move, const QString &Table, const QString &BlKodu, qint64 Key,
                                  const QString &EkSart);

    // Saved filter criteria and sort order of list forms (OyGenelUFilterSort.cpp). The
    // files live in IniDizini, keyed by the form's class name; KeyPress handlers are
    // platform::TKeyPressEvent.

    /// Adds the page "TabSIRA" captioned "Sıralama" to Page, moved to PageIndex unless it
    /// is -1, holding the sort frame "FR_FilterSort1"; its combos and check boxes get
    /// KeyPress. Answers the page.
    QWidget *CreateFilterSortPage(class QTabWidget *Page, int PageIndex,
                                  const std::function<void(QObject *, QChar &)> &KeyPress);
    /// Fills the sort combos (TOyLangComboBox, the first one required: throws
    /// std::invalid_argument without it) with Ds's fields that have an origin, blobs and
    /// memos aside, sorted, after the empty choice "Yok"; with two or more table aliases
    /// each caption names its alias.
    void FFormSiralamaComboAktar(platform::TDataSet *Ds, const QList<QObject *> &Combos);
    /// Sorts a TOyLangComboBox's items with their FieldList, or a TOyFiltreComboBox's with
    /// its Values, case ignored, by the user's locale; anything else is left alone.
    Q_INVOKABLE static void FFormSiraComboSirala(QObject *Combo);
    /// Stores or restores the five sort fields and directions of Form's class (after
    /// Prefix) in "FilterSort.Ini"; a missing file is created. Throws std::system_error
    /// when the file cannot be read or written. Restoring a form without a record
    /// selects the empty choice everywhere.
    void FFormSiralamaKaydet(QObject *Form, const QList<QObject *> &Combos, const QList<QObject *> &Checks,
                             const QString &Prefix);
    void FFormSiralamaYukle(QObject *Form, const QList<QObject *> &Combos, const QList<QObject *> &Checks,
                            const QString &Prefix);
    /// "ORDER BY " and the chosen fields of the sort controls named Prefix + "ComboSIRA1"
    /// .. 5 (with " DESC" where "CheckTERSn" is ticked), each field once; appended as a
    /// line to Ds's SQL for the family's queries. Empty when nothing is chosen.
    QString FFormSiralamaSQLAktar(QWidget *Form, platform::TDataSet *Ds, const QString &Prefix);
    /// Stores a list form's sort order, operators and custom criteria, then removes its
    /// custom criterion boxes.
    void FFormAyarKaydet(QWidget *Form, const QString &Prefix);
    /// Fills and restores the sort controls from Ds, restores custom criteria and
    /// operators, then the default criteria sets of the criteria pop-up when one is set.
    /// Aliases and Groups are parallel: the filter group of each table alias.
    void FFormAyarYukle(QWidget *Form, const QStringList &Aliases, const QStringList &Groups, platform::TDataSet *Ds,
                        const std::function<void(QObject *, QChar &)> &KeyPress, const QString &Prefix);
    /// The operators (and separators) of the form's customised filters in
    /// "FilterCustCriter" + FileEkParam + ".ini". Nothing is stored for a form loaded
    /// from a criteria set; a stored number that is no operator of the control is ignored.
    Q_INVOKABLE void FFormOzellestirmeKaydet(QWidget *Form, const QString &FileEkParam);
    Q_INVOKABLE void FFormOzellestirmeYukle(QWidget *Form, const QString &FileEkParam);
    /// The custom criteria of the scroll box "SCRL_OZEL" ("FilterCustField.ini"), or the
    /// field chosen in "ComboOZEL" ("FilterCustCriter.ini").
    Q_INVOKABLE void FFormOzelKriterKaydet(QWidget *Form);
    void FFormOzelKriterYukle(QWidget *Form, class TOyLangComboBox *Combo, const QStringList &Aliases,
                              platform::TDataSet *Ds, const std::function<void(QObject *, QChar &)> &KeyPress,
                              const QStringList &Groups);
    /// Saves the form's filter values as a criteria set of IniFileName: SectionName after
    /// a yes/no question, or a new set whose name the user types (a blank name, or one
    /// holding "]" or a line break, is refused with a message and platform::EAbort).
    Q_INVOKABLE void FFormPopupKriteriKaydet(QWidget *Form, const QString &IniFileName, const QString &SectionName);
    /// Clears the form ("TemizleA"), then restores the set's values and operators and
    /// marks the form "NesneOzellestirmeYuklendi".
    Q_INVOKABLE void FFormPopupKriteriYukle(QWidget *Form, const QString &IniFileName, const QString &SectionName);
    /// "FFormKriter_" + Key + ".ini" in IniDizini: the criteria pop-up's preset file.
    Q_INVOKABLE QString KriterDosyaAdi(const QString &Key) const;
    /// Applies, in file order, every set of the preset file of Key for Form's class whose
    /// "DefaultChecked" is 1.
    Q_INVOKABLE void VarsayilanKriterleriYukle(QWidget *Form, const QString &Key);
    /// The criteria pop-up of list forms: any object that gives a menu; its property
    /// "KriterDosyaKey" (else its object name) keys its preset file. Not owned.
    QPointer<QObject> FOyFFormExtPopup;
    /// The preset-file key of a criteria pop-up.
    static QString KriterDosyaKey(const QObject *Popup);

    // The administrator settings of the program (OyAdminUserU.cpp).

    /// The administrator-settings component the program's switches live in (not owned).
    class TOyAdminUser *OyAdminUser() const;
    /// Sets the component and points its file to "AdminUser.oyf" in IniDizini.
    void SetOyAdminUser(class TOyAdminUser *value);
    QPointer<QObject> FOyAdminUser;

    // Shortcut files, the model navigators and the set-up (OyGenelUShortCuts.cpp).
    // The files live in KisayolDizini: "MainMenu.ini" and "Database.ini" are name=value
    // lines (names in any case, the first line counts), "ShortCuts.ini" has a section
    // per form. A missing file changes nothing; an unreadable one throws.

    /// The menu component of an application that holds four forms (the desktop menu's).
    struct IOyPKF
    {
        static constexpr int FormCount = 4;
        virtual ~IOyPKF();
        /// Form Index (0 .. 3); null when not assigned.
        virtual QWidget *Form(int Index) const = 0;
    };
    /// Gives every item of MainMenu's tree that is visible with all its parents and has
    /// a click handler the shortcut "MainMenu.ini" names for it (none when it names
    /// none); every other item loses its shortcut.
    Q_INVOKABLE void KisayolAktarAnamenu(class QMenuBar *MainMenu);
    /// Applies the section of "ShortCuts.ini" named after the action list's owner to
    /// Action (a platform::TActionList): a key sets, an empty value removes, no key keeps.
    Q_INVOKABLE void KisayolAktarForm(QObject *Action);
    /// Gives the navigator actions of ActList (a platform::TActionList; plain actions
    /// named DsPrior .. DsRefresh) the shortcuts of "Database.ini" (a missing key: none),
    /// or the built-in ones without the file; then writes them into the 32-pixel
    /// navigator's hints.
    Q_INVOKABLE void KisayolAktarNavigator(QObject *ActList);
    /// Copies pictures, hints and captions from the model navigator of DestNav's size
    /// (the 32-pixel one above 32 pixels high) and shows captions only on wide buttons.
    void NavigatorResimAktar(class TsDBNavigator *DestNav);
    /// Captions the menu-type switch item from the stored value FieldName.
    void KisayolMenuCaptionAyarla(class TOyStorage *FsAyar, QAction *KisayolMenuItem, const QString &FieldName);
    /// Switches the stored menu type (1 <-> 2), closes OyPKF's forms, saves FsAyar,
    /// re-captions MenuDegistirItem and runs KisayolClickItem.
    void KisayolCubuguDegistir(class TOyStorage *FsAyar, IOyPKF *OyPKF, QAction *KisayolClickItem,
                               QAction *MenuDegistirItem, const QString &FieldName);
    /// Wires the component to its collaborators once at start-up (any may be null).
    void SetComponent(platform::BalloonHint *BalloonHintA, TFileSearch *FileSearchA,
                      class TsDBNavigator *DBNavigator16A, class TsDBNavigator *DBNavigator32A,
                      platform::TADConnection *MasterDBA, QWidget *AFiltreForm, TOyAdQuery *AOzelAlanQuery,
                      TFiltreDateType DBDateTypeA, QWidget *MainActionListA, class TOyAdminUser *AOyAdminUser);
    /// The model navigators every navigator takes its pictures from (not owned).
    class TsDBNavigator *DBNavigator16() const;
    class TsDBNavigator *DBNavigator32() const;
    QPointer<QObject> FDBNavigator16, FDBNavigator32;
    /// The custom-field query (not owned).
    TOyAdQuery *OzelAlanQuery() const;
    QPointer<QObject> FOzelAlanQuery;
    /// The family's busy cursor (our 32 x 32 picture), the application's cursor number 1.
    static QCursor OyBusyCursor();
    /// The navigators' resize handler: captions show while the first button is wider
    /// than 82 pixels.
    static void NavigatorResize(QObject *Sender);

    // --- end of services added in OyGenelU<Role>.cpp ---

    // --- public fields -------------------------------------------------------------

    QString FUpdateError;
    quint32 BaslangicSure = 0;
    QStringList FileImageIconList;
    long double MathScriptDeger = 0;
    bool AU_FormCreateTimeStep = false;
    QString DBPath;
    QDateTime ServerDate;
    bool ProgramiKapat = false;
    TOyFormGosterimTipi FormGosterimTipi = ofgtNull;
    int FormGosterimTipiInt() const { return int(FormGosterimTipi); }
    void SetFormGosterimTipiInt(int value) { FormGosterimTipi = TOyFormGosterimTipi(value); }
    bool FormMaximized = false;
    bool FilterForm_PSRC = false;
    bool VeritabaniDilIslemi = false;
    TFiltreDateType DBDateType = dtTimeStamp;
    QString LoginUserPass;
    QString PersonelAdi, PersonelSoyadi, PersonelDahili, PersonelBlKodu;
    QString DBInstance;
    bool DBOSAuthent = false;
    QString Server_IP, Server_Port;
    QStringList Server_UserList, Server_ActiveUserList;
    QString Server_ExeSurum;
    QString ProgramTuru;
    quint32 ProgramSurum = 0;
    QString Server_UpdatePort;
    bool IsSetupFileExists = false;
    bool Yetki_SQLLikeYY = true;
    bool Yetki_KaydDegs = false;
    bool Yetki_VT_Islem = false;
    bool TouchScreen = false;
    /// Serialises the thread-safe connect and query creation; re-entrant per thread.
    QRecursiveMutex ThreadCriticalSec;

    // --- panel dialog, skin settings and the appearance menu (OyGenelUForms.cpp) -----

    /// Shows Panel alone in a modal dialog under a title bar titled Title (height 0 and
    /// hidden unless FormHeaderVisible; Esc cancels), then gives it back to its parent:
    /// with OldWH at its old size, else at the dialog's. With AInvaliDate the panel's
    /// form is repainted. Answers the dialog's result.
    int PanelFormGoster(QWidget *Panel, const QString &Title, bool OldWH, bool FormHeaderVisible,
                        bool AInvaliDate) override;
    /// Sets up the appearance menu (TCustomContextMenu::Initalize) and remembers whether
    /// this call created it; then the destructor frees it.
    bool CustomContextMenuInitalize();
    /// Whether CustomContextMenuInitalize created the appearance menu.
    bool CustomContextMenuOwned = false;

protected:
    /// Runs the posted requests addressed to the component (a skin manager's settings
    /// form, event QEvent::User + 5144).
    void customEvent(QEvent *event) override;

public:

private:
    // The explanation HataMesajBul's table gives for a message; empty when none does.
    QString ExplainDatabaseError(platform::TADConnection *MasterDB, const QString &Mesaj);
    int DatabaseTypeInt() const { return int(FDatabaseType); }
    void SetDatabaseTypeInt(int value) { FDatabaseType = TDatabaseType(value); }

    // Calls the hook; whether it answered in the user's place.
    bool MesajHookCalistir(TMesajHookType kind, const QString &text, int &dialogResult) const;
    // A message box captioned caption; answers the button's classic answer code.
    int ShowMessageBoxFlags(const QString &text, const QString &caption, int flags);
    // A folder of the layout, created when asked for; a failure is logged once the
    // log's own folder is known (logFailure false while finding that folder).
    QString LayoutFolder(const QString &path, bool create, bool logFailure = true) const;
    QString UserIniDizini(bool logFailure) const;

    TDatabaseType FDatabaseType = dbtFirebird;
    QString FDBUserName, FDBPassword, FDBCharSet, FDBCollate;
    bool FDBIsUnicode = false;
    QString FDBServer;
    QPointer<TFileSearch> FFileSearch;
    QPointer<platform::BalloonHint> FBalloonHint;
    bool FYetkili = false;
    bool FYetkiliDuzeyi = false;
    quint16 FCevap = 0;
    bool FSoruSor = true;
    quint16 FMesajTipi = 0;
    bool FAnalyzer_Unique = false;
    bool FAnalyzer_Counter = false;
    QString FLoginUserName;
    TMesajHook FOnMessageHook;
    QString FSDK_LastError;
    QStringList FSDK_DevPasswords{QStringLiteral("4E9A2"), QStringLiteral("B71C5"), QStringLiteral("0D3F8")};
    quint8 FSDK_DevPassSelector = 0;
};

/// The process-wide general-services component: the first one created, until it is
/// destroyed; nullptr before and after.
TOyGenelCmp *GlobalOyGenel();

/// UserErrorText of the process-wide general-services component; without one, the
/// Turkish text as it stands, the failure's own text going to the debug trace only.
QString UserErrorText(const std::exception &Error);
