/*
 * Describes each product from a fixed table and keeps one shared record per product code in the
 * process-wide list; other lists share records from it. A record is built from its table row and
 * registered in the global list. AfterConstruction then clears the gathered versions, and Refresh
 * finds the executable, beside the installer or in wine's prefix, and reads its version. Offered
 * versions come from the web service reply, the control-panel server's setup list and AddVersions;
 * CheckVersiyon, IsUsable and IsLastVersiyon compare them, and Update installs the largest one.
 */
#include "OyAppInfo.h"

#include "App.Global.h"
#include "HelperOyUtils.h"
#include "HelperOyWebApi.h"
#include "OyTask.h"
#include "ReleaseVersion.h"
#include "WinePrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>

namespace {

const QString kCompany = QStringLiteral("VELMORAN");
const QString kSoftwareGroup = QStringLiteral("Nuvato");
constexpr char kQcdefVersion[] = "1.02.12";

// Case-insensitive lookup in the product table; nullptr for an unknown code, which leaves a
// constructed record with empty names.
const TProductTableRow *findRow(const QString &code)
{
    for (const TProductTableRow &row : ProductTable()) {
        if (code.compare(QString::fromUtf16(row.code), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

bool isProductCode(const QString &code)
{
    return ProductCodes().contains(code, Qt::CaseInsensitive);
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A JSON value as the text a loader stores: strings as they are, numbers and
// Booleans written out, anything else empty.
QString appInfoText(const nlohmann::ordered_json &value)
{
    // Integers are tested before other numbers, so a version sent as 12 becomes "12" rather than a
    // floating-point text. Other numbers keep up to 15 significant digits; null, arrays and
    // objects give an empty text.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number())
        return QString::number(value.get<double>(), 'g', 15);
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

} // namespace

const std::vector<TProductTableRow> &ProductTable()
{
    // The order differs from ProductCodes at the end (QCDEF before QDE). QCDEF alone uses
    // kQcdefVersion, and QLM alone has no executable stem.
    static const std::vector<TProductTableRow> table = {
        {u"QAL", u"Installer", u"ninstl", u"Installer", kReleaseVersion, kReleaseVersion},
        {u"QBE", u"ControlPanel", u"controlpanel", u"Control Panel", kReleaseVersion, kReleaseVersion},
        {u"QCR", u"Erp", u"nerpapp", u"ERP", kReleaseVersion, kReleaseVersion},
        {u"QDM", u"StoreAutomation", u"ncashregister", u"Cash Register Automation", kReleaseVersion, kReleaseVersion},
        {u"QEF", u"Visitors", u"nvisitors", u"Visitor Tracking", kReleaseVersion, kReleaseVersion},
        {u"QFG", u"webgateway", u"webgateway", u"WebGateway", kReleaseVersion, kReleaseVersion},
        {u"QGH", u"WebIntegration", u"nwebint", u"Web Integration", kReleaseVersion, kReleaseVersion},
        {u"QHJ", u"NuvatoDataTransfer", u"ndatatransfer", u"Data Transfer", kReleaseVersion, kReleaseVersion},
        {u"QJK", u"Restaurant", u"nrestaurant", u"Restaurant", kReleaseVersion, kReleaseVersion},
        {u"QKL", u"Hospitality", u"nhospitality", u"Hospitality", kReleaseVersion, kReleaseVersion},
        {u"QLM", u"NOnlineBC", u"", u"Online Business Centre", kReleaseVersion, kReleaseVersion},
        {u"QMN", u"MobileServer", u"nmobileserver", u"Mobile Sales (Server)", kReleaseVersion, kReleaseVersion},
        {u"QNP", u"StoreAutomation", u"nscales", u"Scale Automation", kReleaseVersion, kReleaseVersion},
        {u"QPR", u"doorscreen", u"ndoorscreen", u"Door Screen", kReleaseVersion, kReleaseVersion},
        {u"QRS", u"HumanRes", u"nhumanres", u"Human Resources", kReleaseVersion, kReleaseVersion},
        {u"QST", u"FastSales", u"nfastsales", u"Fast Sales", kReleaseVersion, kReleaseVersion},
        {u"QTU", u"GeneralAccounting", u"ngaccounting", u"General Accounting", kReleaseVersion, kReleaseVersion},
        {u"QUV", u"PriceChecker", u"npricechecker", u"PriceChecker", kReleaseVersion, kReleaseVersion},
        {u"QVX", u"E-Ledger", u"neledger", u"E-Ledger", kReleaseVersion, kReleaseVersion},
        {u"QXY", u"FixedAssets", u"nfixedassets", u"Fixed Assets", kReleaseVersion, kReleaseVersion},
        {u"QYZ", u"PumpStation", u"nPumpStation", u"Fuel Data Transfer", kReleaseVersion, kReleaseVersion},
        {u"QZA", u"Declaration", u"ntaxdecl", u"Declaration", kReleaseVersion, kReleaseVersion},
        {u"QAB", u"ecommerce", u"necommerce", u"E-Commerce", kReleaseVersion, kReleaseVersion},
        {u"QBC", u"nxmltransfer", u"nxmltransfer", u"XML Transfer", kReleaseVersion, kReleaseVersion},
        {u"QCDEF", u"Hospitality", u"InstantIdentityNotice", u"Instant Identity Notification System", kQcdefVersion, kQcdefVersion},
        {u"QDE", u"ControlPanel", u"nupgrader", u"Updater", kReleaseVersion, kReleaseVersion},
    };
    return table;
}

const QStringList &ProductCodes()
{
    static const QStringList codes = {
        QStringLiteral("QAL"), QStringLiteral("QBE"), QStringLiteral("QCR"), QStringLiteral("QDM"),
        QStringLiteral("QEF"), QStringLiteral("QFG"), QStringLiteral("QGH"), QStringLiteral("QHJ"),
        QStringLiteral("QJK"), QStringLiteral("QKL"), QStringLiteral("QLM"), QStringLiteral("QMN"),
        QStringLiteral("QNP"), QStringLiteral("QPR"), QStringLiteral("QRS"), QStringLiteral("QST"),
        QStringLiteral("QTU"), QStringLiteral("QUV"), QStringLiteral("QVX"), QStringLiteral("QXY"),
        QStringLiteral("QYZ"), QStringLiteral("QZA"), QStringLiteral("QAB"), QStringLiteral("QBC"),
        QStringLiteral("QDE"), QStringLiteral("QCDEF"),
    };
    return codes;
}

// --- TAppInfo ----------------------------------------------------------------------

TAppInfo::TAppInfo(const QString &code, quint8 nuvatoVersion)
    : FNuvatoVersion(nuvatoVersion)
{
    // Codes from a server may come in any case; the table's own spelling wins.
    if (const TProductTableRow *row = findRow(code)) {
        m_code = QString::fromUtf16(row->code).toUpper();
        m_folderName = QString::fromUtf16(row->folder);
        const QString stem = QString::fromUtf16(row->exeStem);
        // Family version 9 keeps the bare stem, and another version is appended: stem "nerpapp"
        // with version 8 gives "nerpapp8". An empty stem stays empty.
        m_exeName = (nuvatoVersion == 9 || stem.isEmpty()) ? stem : stem + QString::number(nuvatoVersion);
        m_nameOrg = QString::fromUtf16(row->name);
        ParseVersiyon(FvMin, QString::fromLatin1(row->minimum));
        ParseVersiyon(FvRelease, QString::fromLatin1(row->release));
    }
}

TAppInfoPtr TAppInfo::News(const QString &code, quint8 nuvatoVersion)
{
    // The global list is asked first, so a known code keeps its one record even when nuvatoVersion
    // differs; "QAL9" also finds the QAL record.
    if (TAppInfoPtr found = TAppInfoList::Global().Find(code))
        return found;
    if (!isProductCode(code))
        return nullptr;
    return Create(code, nuvatoVersion);
}

TAppInfoPtr TAppInfo::Create(const QString &code, quint8 nuvatoVersion)
{
    auto record = std::make_shared<TAppInfo>(code, nuvatoVersion);
    TAppInfoList &global = TAppInfoList::Global();
    // Only a code the global list does not know is registered; otherwise the new record is
    // returned without being registered.
    if (!global.Find(code))
        global.List.push_back(record);
    record->AfterConstruction();
    return record;
}

void TAppInfo::AfterConstruction()
{
    // Drops the web, control-panel and installed versions before Refresh, so a repeated call
    // (MarkAsSelf) keeps only the table's release and minimum.
    ClearVersiyon(FvWeb);
    ClearVersiyon(FvKP);
    ClearVersiyon(FvInstalled);
    Refresh();
}

QString TAppInfo::WineInstalledExe() const
{
    // Nothing is searched in wine's prefix for the running program, for a product without an
    // executable, or when the executable exists in its folder beside the installer.
    if (FIsSelf || m_exeName.isEmpty()
        || QFileInfo::exists(TUtils::Folder()->ParentFolder() + m_folderName + QLatin1Char('/') + m_exeName + m_exeSuffix))
        return QString();
    // A Windows setup run through wine installs into the family folder of a drive of
    // wine's prefix (SetupTarget); any drive counts, as the chosen one may have changed.
    const QString inFamily = kCompany + u'\\' + kSoftwareGroup + QString::number(FNuvatoVersion) + u'\\' + m_folderName
        + u'\\' + m_exeName + QStringLiteral(".exe");
    for (const QString &drive : platform::wineInstallDrives()) {
        const QString exe = platform::wineLocalPath(drive + QStringLiteral(":\\") + inFamily);
        if (!exe.isEmpty() && QFileInfo(exe).isFile())
            return exe;
    }
    return QString();
}

bool TAppInfo::Refresh()
{
    // Set first, because AppFolder, ExeName and ExeFile (GetInfo 8 to 10) name the wine executable
    // whenever this is not empty.
    m_wineExe = WineInstalledExe();
    // A product without an executable always answers false; only QLM takes an installed version
    // from the registry, and an empty answer leaves it cleared.
    if (m_exeName.isEmpty()) {
        ClearVersiyon(FvInstalled);
        if (m_code == QLatin1String("QLM")) {
            const QString version =
                TUtils::ExeVersionRegistry(QStringLiteral("VELMORAN Nuvato Online Business Centre 9_is1"));
            if (!version.isEmpty())
                ParseVersiyon(FvInstalled, version);
        }
        return false;
    }
    if (IsInstall()) {
        ClearVersiyon(FvInstalled);
        ParseVersiyon(FvInstalled, TUtils::ExeVersion(ExeFile(), QStringLiteral("ProductVersion")));
        return FvInstalled.FVersiyonInt > 0;
    }
    // Only the installer looks for an executable of an older family generation.
    const TAppInfoPtr self = SelfApp();
    if (self && self->_Code() == QLatin1String("QAL")) {
        // Tries "nerpapp9.exe", then 8, then 7 in AppFolder. The first one found sets the
        // installed version; IsInstallOldVersion ends false when none exists, and the answer stays
        // false.
        for (int generation = 9; generation >= 7; --generation) {
            const QString oldExe = AppFolder() + m_exeName + QString::number(generation) + QStringLiteral(".exe");
            IsInstallOldVersion = QFileInfo::exists(oldExe);
            if (IsInstallOldVersion) {
                ParseVersiyon(FvInstalled, TUtils::ExeVersion(oldExe, QStringLiteral("ProductVersion")));
                break;
            }
        }
    }
    return false;
}

bool TAppInfo::IsInstall() const
{
    return FIsSelf || QFileInfo::exists(ExeFile());
}

bool TAppInfo::IsLastVersiyon()
{
    if (!TAppInfoList::Global().IsLoadLastVersions())
        TAppInfoList::Global().LoadWebLastVersiyon();
    // vInstalled is the release version for the running program, so that program is compared as
    // shipped.
    return GetVersiyon(1)->FVersiyonInt >= FvWeb.FVersiyonInt;
}

qint16 TAppInfo::IsUsable(const QString &version) const
{
    TVersiyonRec judged;
    // The argument is judged when given, else the installed version when positive; with neither,
    // the answer is 0. Each bound counts only when positive: with minimum 100 and maximum 120, 90
    // gives -1, 130 gives 1 and 110 gives 0.
    if (!version.isEmpty())
        ParseVersiyon(judged, version);
    else if (FvInstalled.FVersiyonInt > 0)
        judged = *GetVersiyon(1);
    else
        return 0;
    const TVersiyonRec *minimum = GetVersiyon(4);
    const TVersiyonRec *maximum = GetVersiyon(-1);
    if (minimum->FVersiyonInt > 0 && judged.FVersiyonInt < minimum->FVersiyonInt)
        return -1;
    if (maximum->FVersiyonInt > 0 && judged.FVersiyonInt > maximum->FVersiyonInt)
        return 1;
    return 0;
}

qint16 TAppInfo::CheckVersiyon(const QString &version)
{
    Refresh();
    // Unlike IsUsable, a product that is not installed is judged by its release, and zero bounds
    // still apply. With minimum 100, maximum 120 and release 110: 95 gives -1, 125 gives -2, 105
    // gives 1 and 110 gives 0.
    TVersiyonRec judged;
    if (!version.isEmpty())
        ParseVersiyon(judged, version);
    else if (IsInstall())
        judged = *GetVersiyon(1);
    else
        judged = FvRelease;
    if (judged.FVersiyonInt < GetVersiyon(4)->FVersiyonInt)
        return -1;
    if (judged.FVersiyonInt > GetVersiyon(-1)->FVersiyonInt)
        return -2;
    if (judged.FVersiyonInt != FvRelease.FVersiyonInt)
        return 1;
    return 0;
}

void TAppInfo::AddVersions(const QString &version, const QString &url)
{
    auto added = std::make_unique<TVersiyonRec>();
    SetVersiyon(*added, version, url);
    // Scans from the smallest end. On [30, 20, 10], adding 25 meets 30 at index 0 and goes to
    // index 1, giving [30, 25, 20, 10]. Adding 20 only fills an empty address, and adding 40 goes
    // to the front.
    for (auto i = m_allVersions.size(); i-- > 0;) {
        TVersiyonRec &entry = *m_allVersions[i];
        if (entry.FVersiyonInt == added->FVersiyonInt) {
            if (entry.FURL.isEmpty())
                entry.FURL = url;
            return;
        }
        if (entry.FVersiyonInt > added->FVersiyonInt) {
            m_allVersions.insert(m_allVersions.begin() + qsizetype(i) + 1, std::move(added));
            return;
        }
    }
    m_allVersions.insert(m_allVersions.begin(), std::move(added));
}

TAppInfo &TAppInfo::TranslateApp()
{
    // Translated once and cached here; Name (GetInfo 3) translates again on every call and does
    // not read this cache.
    if (m_nameTranslate.isEmpty())
        m_nameTranslate = TranslateText(m_nameOrg);
    return *this;
}

void TAppInfo::MarkAsSelf(bool value)
{
    FIsSelf = value;
    // Our own executable has no ".exe" on Linux: keep the running program's real
    // file name, so ExeName and ExeFile name it.
    const QFileInfo self(TUtils::Folder()->ExeFileName());
    m_exeName = self.completeBaseName();
    m_exeSuffix = self.suffix().isEmpty() ? QString() : QLatin1Char('.') + self.suffix();
    // Marking QBE as the running program fills the process-wide list with every product code
    // before the record is refreshed.
    if (m_code == QLatin1String("QBE"))
        TAppInfoList::Global().AddAll();
    AfterConstruction();
}

QString TAppInfo::GetInfo(int index) const
{
    switch (index) {
    case 0:
        return kCompany;
    case 1:
        return kSoftwareGroup;
    case 2:
        return m_code + QString::number(FNuvatoVersion);
    case 3:
        return TranslateText(m_nameOrg);
    case 4:
        return SoftwareGroup() + QLatin1Char(' ') + Name();
    case 5:
        return Company() + QLatin1Char(' ') + NameApp();
    case 6:
        return NameApp() + QLatin1Char(' ') + VersiyonText(FvRelease);
    case 7:
        return Company() + QLatin1Char(' ') + VersionApp();
    case 8:
        if (!m_wineExe.isEmpty())
            return QFileInfo(m_wineExe).path() + QLatin1Char('/');
        return TUtils::Folder()->ParentFolder() + m_folderName + QLatin1Char('/');
    case 9:
        return m_wineExe.isEmpty() ? m_exeName + m_exeSuffix : QFileInfo(m_wineExe).fileName();
    case 10:
        return AppFolder() + ExeName();
    case 11:
        // Uses the code without the family version, e.g. "qcrsetup.exe" for QCR, which FindSetup
        // matches after removing a "9" before "setup".
        return m_code.toLower() + QStringLiteral("setup.exe");
    case 12:
        return TUtils::Folder()->SetupFolder() + SetupName();
    default:
        return QString();
    }
}

const TVersiyonRec *TAppInfo::GetVersiyon(int index) const
{
    switch (index) {
    case -1:
        // AddVersions keeps m_allVersions largest first, so its front is the maximum; with no
        // offered versions, the release version is answered.
        return m_allVersions.empty() ? &FvRelease : m_allVersions.front().get();
    case 0:
        return &FvRelease;
    case 1:
        return FIsSelf ? &FvRelease : &FvInstalled;
    case 2:
        return &FvWeb;
    case 3:
        return &FvKP;
    case 4:
        // Once the installed version reaches the minimum, it becomes the lower bound, so nothing
        // older than what is installed passes; minimum 100 and installed 105 give 105.
        return (IsInstall() && FvMin.FVersiyonInt <= FvInstalled.FVersiyonInt) ? GetVersiyon(1) : &FvMin;
    default:
        return nullptr;
    }
}

TVersiyonRec *TAppInfo::GetVersiyon(int index)
{
    return const_cast<TVersiyonRec *>(std::as_const(*this).GetVersiyon(index));
}

qint16 TAppInfo::Update(bool afterRun)
{
    Q_UNUSED(afterRun);
    if (!IsInstall())
        return 0;
    if (IsLastVersiyon())
        return 1;
    const TVersiyonRec latest = *vMax();
    if (latest.FURL.isEmpty())
        return -1;

    // Named after the version it holds, so that a package of another version lying
    // there is never taken for this one.
    const QString package = AppFolder() + QStringLiteral("Updates/") + Code() + VersiyonText(latest) + QStringLiteral(".zip");
    // An existing package is used without a new download. A download exception is logged and
    // answers -3; a false answer from DownloadFile answers -2.
    if (!QFileInfo::exists(package)) {
        QDir().mkpath(QFileInfo(package).absolutePath());
        try {
            if (!TUtils::DownloadFile(latest.FURL, package))
                return -2;
        } catch (const std::exception &error) {
            qWarning("TAppInfo::Update: the download failed: %s", error.what());
            return -3;
        }
    }
    if (!QFileInfo::exists(package))
        return -3;

    const TUtils::ZipExtractOptions options = TUtils::ZipKeepFolderNames | TUtils::ZipOverwrite;
    {
        // A package that does not unpack whole must not cost the installed program.
        QTemporaryDir trial(AppFolder() + QStringLiteral("Updates/unpack-XXXXXX"));
        if (!trial.isValid() || !TUtils::ZipUnpack(package, trial.path(), options))
            return -4;
    }
    const QString exe = ExeFile();
    const QString aside = exe + QStringLiteral(".old");
    bool movedAside = false;
    // Only the running program's executable is moved aside; other products' files are overwritten
    // in place through ZipOverwrite.
    if (IsSelf()) {
        QFile::remove(aside);
        movedAside = QFile::rename(exe, aside);
    }
    const bool unpacked = TUtils::ZipUnpack(package, AppFolder(), options);
    // A failed unpack, or a package without the program, must not leave it missing.
    if (movedAside && (!unpacked || !QFileInfo::exists(exe))) {
        std::error_code ignored;
        // std::filesystem::rename replaces an existing target where QFile::rename would refuse, so
        // a partly written executable is overwritten by the saved one; the error_code overload
        // does not throw.
        std::filesystem::rename(QFile::encodeName(aside).toStdString(), QFile::encodeName(exe).toStdString(), ignored);
    }
    if (!unpacked)
        return -4;
    QFile::remove(aside);
    return 0;
}

// --- TAppInfoList -------------------------------------------------------------------

TAppInfoList::TAppInfoList(bool isGlobal)
    : IsGlobal(isGlobal)
{
}

TAppInfoList &TAppInfoList::Global()
{
    static TAppInfoList global(true);
    return global;
}

bool TAppInfoList::Add(const QStringList &codes)
{
    for (const QString &code : codes)
        AddOrGet(code);
    return true;
}

void TAppInfoList::AddAll()
{
    // Always fills the process-wide list, whichever list it is called on.
    Global().Add(ProductCodes());
}

TAppInfoPtr TAppInfoList::AddOrGet(const QString &code)
{
    if (TAppInfoPtr found = Find(code))
        return found;
    // Every new record gets family version 9. News may return a record the global list already
    // holds, which a non-global list then shares; an unknown code gives nullptr and adds nothing.
    TAppInfoPtr record = TAppInfo::News(code, 9);
    if (record && !IsGlobal)
        List.push_back(record);
    return record;
}

TAppInfoList &TAppInfoList::AddVersions(const QString &code, const QString &version, const QString &url)
{
    // Only a record already in the process-wide list gets the version; an unknown code is ignored,
    // and this list is answered for chaining.
    if (TAppInfoPtr record = Global().Find(code))
        record->AddVersions(version, url);
    return *this;
}

TAppInfoPtr TAppInfoList::Find(const QString &code) const
{
    // The whole code first (the one five-letter code), then a three-letter code with
    // the family version after it ("QAL9").
    for (const TAppInfoPtr &record : List) {
        if (!record->_Code().isEmpty() && record->_Code().compare(code, Qt::CaseInsensitive) == 0)
            return record;
    }
    // "qal9" matches no record whole, then splits into "qal" and "9" and finds QAL. "QCDEF" has
    // tail "EF" and is found only whole; a code of three letters or fewer finds nothing here.
    const QString head = code.left(3);
    const QString tail = code.mid(3);
    bool tailIsVersion = true;
    for (QChar c : tail)
        tailIsVersion = tailIsVersion && c.isDigit();
    if (code.size() <= 3 || !tailIsVersion)
        return nullptr;
    for (const TAppInfoPtr &record : List) {
        if (record->_Code().compare(head, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

TAppInfoPtr TAppInfoList::FindExe(const QString &fileName) const
{
    // Each "9.exe" is replaced without regard to case, so "/opt/x/nerpapp9.exe" becomes
    // "nerpapp.exe", which is compared with ExeName.
    const QString name = fileNameOf(fileName).replace(QStringLiteral("9.exe"), QStringLiteral(".exe"), Qt::CaseInsensitive);
    for (const TAppInfoPtr &record : List) {
        if (record->ExeName().compare(name, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

TAppInfoPtr TAppInfoList::FindSetup(const QString &fileName) const
{
    // "C:/Setup/QCR9Setup.exe" gives base "qcr9setup", then "qcrsetup.exe", which is compared with
    // SetupName.
    const QString name = QFileInfo(fileName).completeBaseName().toLower()
                             .replace(QStringLiteral("9setup"), QStringLiteral("setup"))
                         + QStringLiteral(".exe");
    for (const TAppInfoPtr &record : List) {
        if (record->SetupName().compare(name, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

bool TAppInfoList::ApplyKPVersiyon(const QString &baseUrl, const QString &setupFilesJson)
{
    if (setupFilesJson.isEmpty() || setupFilesJson.at(0) != QLatin1Char('{'))
        return false;
    const auto document = nlohmann::ordered_json::parse(setupFilesJson.toStdString(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return false;

    // A reload (retry, another install kind) starts from nothing offered.
    for (const TAppInfoPtr &record : List)
        ClearVersiyon(*record->vKpSetup());
    for (const TAppInfoPtr &record : Global().List)
        ClearVersiyon(*record->vKpSetup());

    for (const auto &[name, value] : document.items()) {
        const QString setupName = QString::fromStdString(name);
        // Keys are setup names without ".exe", so "qcrsetup" is looked up as "qcrsetup.exe" in the
        // process-wide list; names of no product are skipped.
        const TAppInfoPtr record = Global().FindSetup(setupName + QStringLiteral(".exe"));
        if (!record)
            continue;
        SetVersiyon(*record->vKpSetup(), appInfoText(value), baseUrl + QLatin1Char('/') + setupName + QStringLiteral(".exe"));
        // Each product takes its place in the server's order, once.
        std::erase(List, record);
        List.push_back(record);
    }
    return true;
}

bool TAppInfoList::ApplyWebLastVersiyon(const nlohmann::ordered_json &reply)
{
    TAppInfoList &global = Global();
    // A missing or false "success" changes nothing and answers the earlier load state, so the web
    // versions of a previous load stay.
    if (!reply.is_object() || !reply.contains("success") || !reply["success"].is_boolean()
        || !reply["success"].get<bool>())
        return global.IsLoadLastVersions();

    // Every web version is cleared before the new list is applied, so a product the reply leaves
    // out ends with no offered web version.
    for (const TAppInfoPtr &record : global.List)
        ClearVersiyon(*record->vWeb());
    if (reply.contains("data") && reply["data"].is_array()) {
        for (const auto &element : reply["data"]) {
            if (!element.is_object())
                continue;
            const auto text = [&element](const char *key) {
                return element.contains(key) ? appInfoText(element[key]) : QString();
            };
            // AddOrGet on the global list creates a record for a product code not seen yet; codes
            // that are no product code give nullptr and are skipped.
            if (TAppInfoPtr record = global.AddOrGet(text("PROG_KODU")))
                SetVersiyon(*record->vWeb(), text("VERSIYON"), text("DOWNLOAD_URL"));
        }
    }
    // Set even when "data" is missing or empty, so later LoadWebLastVersiyon calls return at once
    // unless the flag is cleared again.
    global.SetIsLoadLastVersions(true);
    return true;
}

bool TAppInfoList::LoadKPVersiyon(const QString &baseUrl)
{
    return ApplyKPVersiyon(baseUrl, TUtils::StrGetHttp(baseUrl + QStringLiteral("/setupfiles.json")));
}

bool TAppInfoList::LoadWebLastVersiyon()
{
    TAppInfoList &global = Global();
    if (global.IsLoadLastVersions())
        return true;
    // The task and the terminate handler share the client, so it lives as long as either of them.
    auto client = std::make_shared<TNuvatoApiClient>();
    TOyTask *task = TOyTask::Run([client](TOyTask &self) {
        // On the worker, a failed request is recorded, and any reply, even of a failed request, is
        // stored as the task's JSON; ApplyWebLastVersiyon checks its "success" itself.
        const TNuvatoApiResult result = client->NuvatoApiAppVersiyonlar();
        if (!result.Success())
            RecordRequestFailure(QStringLiteral("the web service's version list: %1 %2")
                                     .arg(result.Error.ErrorNo)
                                     .arg(result.Error.Message));
        if (result.Reply)
            self.SetJson(*result.Reply);
    });
    // A wait given up (the application quits) must not leave the request running.
    QObject::connect(task, &TOyTask::TerminateRequested, task, [client] { client->Cancel(); }, Qt::DirectConnection);
    const WaitingRequest waiting(task);
    task->SetName(QStringLiteral("TAppList.LoadWebLastVersiyon"))
        .OnSuccess([](TOyTask &self) { Global().ApplyWebLastVersiyon(self.Json()); })
        .OnException([](TOyTask &, const std::exception &) { Global().SetIsLoadLastVersions(false); })
        .StartWait(true);
    // OnException clears the flag so the next call asks again; the answer is the flag as it stands
    // after the wait.
    return global.IsLoadLastVersions();
}
