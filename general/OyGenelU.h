#pragma once

#include "BalloonHint.h"
#include "FileSearch.h"

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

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

/// Date columns of date filters: date and time, or a date or a time alone.
enum TFiltreDateType { dtTimeStamp, dtDateOrTime };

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
class TOyGenelCmp : public QObject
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
    void SetDBIsUnicode(bool value) { FDBIsUnicode = value; }
    QString DBServer() const { return FDBServer; }
    void SetDBServer(const QString &value) { FDBServer = value; }

    /// The attached translator (none by default); it is not owned, and a translator
    /// that is destroyed detaches itself.
    TFileSearch *FileSearch() const;
    void SetFileSearch(TFileSearch *value);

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
    void MesajBilgiExit(bool Sart, const QString &Mesaj, int MesajTipiA = 0, QWidget *Control = nullptr);
    void MesajBilgiExitB(bool Sart, const QString &Mesaj, QWidget *Control = nullptr);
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

private:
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
};

/// The process-wide general-services component: the first one created, until it is
/// destroyed; nullptr before and after.
TOyGenelCmp *GlobalOyGenel();
