#pragma once

#include "HelperOyLock.h"
#include "HelperOyVersion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class TAppInfo;
using TAppInfoPtr = std::shared_ptr<TAppInfo>;

/// One row of the family's product table.
struct TProductTableRow
{
    const char16_t *code;
    const char16_t *folder;
    const char16_t *exeStem;    // empty for a product without an executable
    const char16_t *name;       // display name, translated through TranslateText
    const char *release;
    const char *minimum;
};

/// The product table, in the table's own order.
const std::vector<TProductTableRow> &ProductTable();

/// The 26 product codes in the code list's order (QDE before QCDEF); only these
/// get a product record.
const QStringList &ProductCodes();

/// Hands out the indexed string properties of a product record.
class IAppInfoText
{
public:
    virtual ~IAppInfoText() = default;
    virtual QString GetInfo(int index) const = 0;
};

/// One product of the family: names, install folder and executable, and its
/// versions (release, installed, offered by the web service and by the
/// control-panel server, minimum). Records are created on first demand, kept by
/// the process-wide list, and live for the whole run.
class TAppInfo : public TAbstractLockable, public IAppInfoText
{
public:
    /// The record for code: the one the process-wide list finds, else nothing when
    /// the code is not a product code (compared without regard to case), else a new
    /// record.
    static TAppInfoPtr News(const QString &code, quint8 nuvatoVersion);

    /// A new record from the product table row of code (without regard to case),
    /// appended to the process-wide list when that does not know the code yet.
    static TAppInfoPtr Create(const QString &code, quint8 nuvatoVersion);

    /// Clears the offered and installed versions and reads the installed one.
    void AfterConstruction();

    /// Finds where the product is installed and reads the installed version; answers
    /// whether one was found on disk. A product is installed in its folder below the
    /// family folder beside the installer, or, put there by a Windows setup run through
    /// wine, below "VELMORAN\Nuvato9" on a drive of wine's prefix; AppFolder, ExeName and
    /// ExeFile name what was found.
    bool Refresh();

    /// The running program counts as installed; any other product when its
    /// executable exists.
    bool IsInstall() const;

    /// Whether the installed version is at least the one the web service offers.
    /// Loads the web service's version list first when the process-wide list has not
    /// loaded it (TAppInfoList::LoadWebLastVersiyon).
    bool IsLastVersiyon();

    /// -1 below the minimum, 1 above the maximum offered version, 0 otherwise.
    qint16 IsUsable(const QString &version = QString()) const;

    /// -1 below the minimum, -2 above the maximum, 1 when different from the
    /// release, 0 when equal to it. Refreshes first.
    qint16 CheckVersiyon(const QString &version = QString());

    /// Adds an offered version to AllVersions, kept in descending order without
    /// duplicates.
    void AddVersions(const QString &version, const QString &url);

    /// Fills the cached translated name when it is empty.
    TAppInfo &TranslateApp();

    /// Installs the largest offered version (vMax) from its zip package, kept as
    /// AppFolder + "Updates/" + Code + the version's text + ".zip" and downloaded when
    /// missing. The package must unpack before anything is replaced; the running
    /// program's executable is moved aside to ExeFile + ".old" only then, and put back
    /// when unpacking into AppFolder fails. Answers 0 when the product is not installed
    /// or the update went through, 1 when the installed version is the latest
    /// (IsLastVersiyon), -1 without a download address, -2
    /// when the download failed, -3 when no package is there, -4 when it does not
    /// unpack. afterRun is not used.
    qint16 Update(bool afterRun = false);

    /// Marks the record as the running program (the setter of IsSelf).
    void MarkAsSelf(bool value);
    bool IsSelf() const { return FIsSelf; }
    void SetIsSelf(bool value) { MarkAsSelf(value); }

    QObject *TempObject() const { return FTempObject; }
    void SetTempObject(QObject *object) { FTempObject = object; }

    quint8 _NuvatoVersion() const { return FNuvatoVersion; }
    QString _NameTranslate() const { return m_nameTranslate; }
    QString _Code() const { return m_code; }
    QString _FolderName() const { return m_folderName; }
    QString _ExeName() const { return m_exeName; }
    QString _NameOrg() const { return m_nameOrg; }

    QString GetInfo(int index) const override;
    QString Company() const { return GetInfo(0); }
    QString SoftwareGroup() const { return GetInfo(1); }
    QString Code() const { return GetInfo(2); }
    QString Name() const { return GetInfo(3); }
    QString NameApp() const { return GetInfo(4); }
    QString NameFull() const { return GetInfo(5); }
    QString VersionApp() const { return GetInfo(6); }
    QString VersionFull() const { return GetInfo(7); }
    QString AppFolder() const { return GetInfo(8); }
    QString ExeName() const { return GetInfo(9); }
    QString ExeFile() const { return GetInfo(10); }
    QString SetupName() const { return GetInfo(11); }
    QString SetupFile() const { return GetInfo(12); }

    /// The version records by index: -1 vMax, 0 vRelease, 1 vInstalled, 2 vWeb,
    /// 3 vKpSetup, 4 vMin. Never null for these indexes.
    TVersiyonRec *GetVersiyon(int index);
    const TVersiyonRec *GetVersiyon(int index) const;
    TVersiyonRec *vMax() { return GetVersiyon(-1); }
    TVersiyonRec *vRelease() { return GetVersiyon(0); }
    TVersiyonRec *vInstalled() { return GetVersiyon(1); }
    TVersiyonRec *vWeb() { return GetVersiyon(2); }
    TVersiyonRec *vKpSetup() { return GetVersiyon(3); }
    TVersiyonRec *vMin() { return GetVersiyon(4); }

    /// Further offered versions, largest first.
    const std::vector<std::unique_ptr<TVersiyonRec>> &AllVersions() const { return m_allVersions; }

    /// Whether an executable of an older family generation was found.
    bool IsInstallOldVersion = false;

    TAppInfo(const QString &code, quint8 nuvatoVersion);

private:
    QString WineInstalledExe() const;

    quint8 FNuvatoVersion = 9;
    QString m_nameTranslate;
    QString m_code;
    QString m_folderName;
    QString m_exeName;
    QString m_exeSuffix = QStringLiteral(".exe");
    QString m_nameOrg;
    TVersiyonRec FvRelease;
    TVersiyonRec FvWeb;
    TVersiyonRec FvKP;
    TVersiyonRec FvInstalled;
    TVersiyonRec FvMin;
    /// The executable a Windows setup installed through wine, when the product is
    /// not installed beside the installer; empty otherwise (see Refresh).
    QString m_wineExe;
    QPointer<QObject> FTempObject;
    bool FIsSelf = false;
    std::vector<std::unique_ptr<TVersiyonRec>> m_allVersions;
};

/// A list of product records. The process-wide one (Global) holds every record
/// ever created; the installer's row list is another one.
class TAppInfoList : public TAbstractLockable
{
public:
    explicit TAppInfoList(bool isGlobal = false);

    /// The process-wide product list.
    static TAppInfoList &Global();

    /// AddOrGet for each code in order; answers true.
    bool Add(const QStringList &codes);
    /// The process-wide list adds the whole code list.
    void AddAll();
    /// The record for code; a record new to this (non-global) list is appended.
    TAppInfoPtr AddOrGet(const QString &code);
    /// The process-wide record of code gets the offered version.
    TAppInfoList &AddVersions(const QString &code, const QString &version, const QString &url);

    /// The record of a product code, matched without regard to case. A code may
    /// carry the family version ("QAL9").
    TAppInfoPtr Find(const QString &code) const;
    /// The record whose executable name is the file's name ("nerpapp9.exe" counts
    /// as "nerpapp.exe").
    TAppInfoPtr FindExe(const QString &fileName) const;
    /// The record whose setup name is the file's ("qcr9setup.exe" counts as
    /// "qcrsetup.exe").
    TAppInfoPtr FindSetup(const QString &fileName) const;

    /// Applies the control-panel server's "/setupfiles.json" text (setup name
    /// without ".exe" to version): each named product gets the offered version with
    /// the address baseUrl + "/" + name + ".exe" and moves to its place in the
    /// server's order. The offered versions of an earlier load are cleared first.
    /// Answers false when the text is not a JSON object.
    bool ApplyKPVersiyon(const QString &baseUrl, const QString &setupFilesJson);

    /// Applies the web service's version-list reply (success callback of the load):
    /// each element of "data" gives PROG_KODU, VERSIYON and DOWNLOAD_URL. Answers
    /// IsLoadLastVersions.
    bool ApplyWebLastVersiyon(const nlohmann::ordered_json &reply);

    /// Fetches baseUrl + "/setupfiles.json" from the control-panel server
    /// (TUtils::StrGetHttp, which shows a failure's message) and applies it
    /// (ApplyKPVersiyon). baseUrl: scheme, host and port, no trailing "/". Answers
    /// false when the request fails or the answer is no JSON object.
    bool LoadKPVersiyon(const QString &baseUrl);

    /// Asks the customer web service for its version list ("VERSIYON_LISTESI") on a
    /// worker task named "TAppList.LoadWebLastVersiyon" and applies the reply in the
    /// main thread (ApplyWebLastVersiyon), which keeps processing its events while it
    /// waits. Does nothing once the process-wide list has loaded it. Answers
    /// IsLoadLastVersions of the process-wide list: false after a failed request (the
    /// failure is logged), so that the next call tries again.
    bool LoadWebLastVersiyon();

    bool IsLoadLastVersions() const { return FIsLoadLastVersions; }
    void SetIsLoadLastVersions(bool value) { FIsLoadLastVersions = value; }

    bool IsGlobal = false;
    std::vector<TAppInfoPtr> List;

#define NUVATO_PRODUCT_PROPERTY(code) \
    TAppInfoPtr _##code() { return AddOrGet(QStringLiteral(#code)); }
    NUVATO_PRODUCT_PROPERTY(QAL)
    NUVATO_PRODUCT_PROPERTY(QBE)
    NUVATO_PRODUCT_PROPERTY(QCR)
    NUVATO_PRODUCT_PROPERTY(QDM)
    NUVATO_PRODUCT_PROPERTY(QEF)
    NUVATO_PRODUCT_PROPERTY(QFG)
    NUVATO_PRODUCT_PROPERTY(QGH)
    NUVATO_PRODUCT_PROPERTY(QHJ)
    NUVATO_PRODUCT_PROPERTY(QJK)
    NUVATO_PRODUCT_PROPERTY(QKL)
    NUVATO_PRODUCT_PROPERTY(QLM)
    NUVATO_PRODUCT_PROPERTY(QMN)
    NUVATO_PRODUCT_PROPERTY(QNP)
    NUVATO_PRODUCT_PROPERTY(QPR)
    NUVATO_PRODUCT_PROPERTY(QRS)
    NUVATO_PRODUCT_PROPERTY(QST)
    NUVATO_PRODUCT_PROPERTY(QTU)
    NUVATO_PRODUCT_PROPERTY(QUV)
    NUVATO_PRODUCT_PROPERTY(QVX)
    NUVATO_PRODUCT_PROPERTY(QXY)
    NUVATO_PRODUCT_PROPERTY(QYZ)
    NUVATO_PRODUCT_PROPERTY(QZA)
    NUVATO_PRODUCT_PROPERTY(QAB)
    NUVATO_PRODUCT_PROPERTY(QBC)
    NUVATO_PRODUCT_PROPERTY(QDE)
#undef NUVATO_PRODUCT_PROPERTY

private:
    bool FIsLoadLastVersions = false;
};
