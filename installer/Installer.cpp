/*
 * Drives the installer's product rows and its install run. TInstallerList, one static list, builds
 * a TAppPanel per product inside the main window's scroll box and links each row to its product
 * through the product's temp object. StartInstall walks the ticked rows in list order. Each row
 * downloads its package into the executable folder's Temp, or reuses or resumes it as the JSON
 * record beside it allows, then either copies it to a chosen download folder or unpacks and runs
 * its setup program. Errors go to the row, the trace and the error log; free functions supply
 * fonts, column widths, setup arguments and the install target.
 */
#include "Installer.h"

#include "AnaFormU.h"
#include "CompactJson.h"
#include "ErrorLog.h"
#include "FontFace.h"
#include "HelperOyCache.h"
#include "HelperOyDrawing.h"
#include "HelperOyUtils.h"
#include "ImageList.h"
#include "OyGenelU.h"
#include "Process.h"
#include "SkinManager.h"
#include "UDownThread.h"
#include "WinePrefix.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The installer's own product code: its row has no info link, never offers a downgrade, and its
// update hands over to its setup and ends the program.
const QString kInstallerCode = QStringLiteral("QAL");
// The rows' list is as wide as the main window.
constexpr int kListWidth = 739;
// Beside each package in "Temp": which address and offered version it was downloaded
// for, and whether it arrived whole.
const QString kPackageRecordSuffix = QStringLiteral(".pkginfo");
// The longest file name the file systems take (NAME_MAX), and the most a package's name
// gets added in "Temp": its record's ending, or the ending of a file being saved.
constexpr qsizetype kLongestFileName = 255;
// With 255 allowed, a package name may have at most 255 - 16 = 239 encoded bytes; Download refuses
// a name of 240 bytes before any file is made.
constexpr qsizetype kLongestPackageEnding = 16;

TOyGenelCmp *generalServices()
{
    TAnaFormF *form = AnaFormF();
    // Prefers the main window's component and falls back to the global one, so rows work before
    // the window exists or after it is gone; callers still check the answer for null.
    return form && form->OyGenel() ? form->OyGenel() : GlobalOyGenel();
}

// The library's translation (`_`).
QString tr_(const QString &text)
{
    TOyGenelCmp *genel = generalServices();
    // With no general-services component the Turkish text is shown unchanged.
    return genel ? genel->_(text) : text;
}

// The main window's translation (`Cevir`).
QString cevir(const QString &text)
{
    TAnaFormF *form = AnaFormF();
    return form ? form->Cevir(text) : text;
}

QFont tahoma(int pointSize = 0, bool bold = false)
{
    QFont font = InstallerFont();
    // A size of zero or less keeps the installer font's own size; bold is always set explicitly,
    // so the default call gives a non-bold font.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

struct PackageRecord
{
    // True only when a record file was read and parsed as a JSON object; otherwise every field
    // stays empty or false.
    bool present = false;
    QString url;
    QString version;
    // Set only after a download ended with the file on disk.
    bool complete = false;
};

PackageRecord readPackageRecord(const QString &package)
{
    PackageRecord record;
    // A missing or unreadable record answers present false, which FetchPackage treats as a
    // different package.
    const std::optional<QString> text = TUtils::ReadRecordText(package + kPackageRecordSuffix);
    if (!text)
        return record;
    const std::optional<CompactJson::Json> json = CompactJson::Parse(text->trimmed().toStdString());
    if (!json || !json->is_object())
        return record;
    // A member that is absent or not a string reads as empty, so a damaged record never matches a
    // non-empty address.
    const auto member = [&json](const char *name) {
        const auto it = json->find(name);
        return it != json->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    record.present = true;
    record.url = member("URL");
    record.version = member("Version");
    const auto complete = json->find("Complete");
    // Only a JSON boolean true counts: the string "true" or the number 1 leaves the package
    // incomplete.
    record.complete = complete != json->end() && complete->is_boolean() && complete->get<bool>();
    return record;
}

void writePackageRecord(const QString &package, const QString &url, const QString &version, bool complete)
{
    CompactJson::Json json = CompactJson::Json::object();
    json["URL"] = url.toStdString();
    json["Version"] = version.toStdString();
    json["Complete"] = complete;
    // FetchPackage writes the record twice, incomplete before the download and complete after it,
    // so an interrupted run leaves a record that is not trusted.
    TUtils::StrToFile(package + kPackageRecordSuffix, QString::fromStdString(CompactJson::Write(json)));
}

// The package with its record and the download's partial file and resume record.
void removePackage(const QString &package)
{
    // The empty suffix removes the package itself; files that do not exist are just skipped.
    for (const QString &suffix : {QString(), kPackageRecordSuffix, QStringLiteral(".down"), QStringLiteral(".downinfo")})
        QFile::remove(package + suffix);
}

enum class SetupKind { Native, Windows, Unknown };

// How a setup program runs here. A native one (an ELF file, or a script with its
// interpreter line) gets its run bit: a download or an unpacked file carries none.
SetupKind prepareSetupProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SetupKind::Unknown;
    // Only the first four bytes are read: the ELF magic or a "#!" line marks a native program.
    const QByteArray head = file.read(4);
    file.close();
    if (head == QByteArrayLiteral("\x7f" "ELF") || head.startsWith("#!")) {
        // Execute rights are added to the existing permissions, so reading and writing rights are
        // kept.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
        return SetupKind::Native;
    }
    // Anything neither native nor a PE file is Unknown, which Install refuses.
    if (platform::isPeFile(path))
        return SetupKind::Windows;
    return SetupKind::Unknown;
}

// Why a setup program did not start, in our words: a Windows setup names what it needs.
QString setupStartFailure(const QString &cause)
{
    // Chosen by the cause text; any other cause gets the general message. Both go through the
    // window's translator.
    if (cause.contains(QLatin1String("needs wine")))
        return cevir(QStringLiteral("Kurulum programı başlatılamadı: Windows kurulum programları için wine kurulu "
                                    "olmalıdır."));
    return cevir(QStringLiteral("Kurulum programı başlatılamadı."));
}

void setTextColor(QWidget *widget, const QColor &color)
{
    // An invalid colour, such as a default QColor(), resets the palette rather than setting a
    // colour.
    if (!color.isValid()) {
        // Back to what the window and its skin give.
        widget->setPalette(QPalette());
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

QFont InstallerFont()
{
    // Tahoma where it is installed, else a face of about its width.
    return platform::FaceFont(QStringLiteral("Tahoma"));
}

// The rows' title font, 10 points and bold; RowColumns measures the column headers with it.
QFont RowTitleFont()
{
    QFont font = InstallerFont();
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// Computes the column widths from the current fonts and translated texts so every row lines up.
// Installed is the widest sample version, unknown or not-installed text, or its header. Offered is
// a combo box holding a sample version, or its header. Action is the widest check box among its
// five possible texts.
TRowColumns RowColumns()
{
    TRowColumns columns;
    const QFontMetrics version(tahoma(12));
    const QFontMetrics title(RowTitleFont());
    const auto widest = [](const QFontMetrics &metrics, const QStringList &texts) {
        int width = 0;
        for (const QString &text : texts)
            width = qMax(width, metrics.horizontalAdvance(text));
        // Four pixels of slack beyond the widest measured text.
        return width + 4;
    };
    // std::max keeps the defaults already in TRowColumns as the floor of each width.
    columns.installed =
        std::max({columns.installed,
              widest(version, {QStringLiteral("s88.88.88"), QStringLiteral("Bilinmiyor..."), tr_(QStringLiteral("Yüklü Değil"))}),
              widest(title, {cevir(QStringLiteral("Yüklü Sürüm"))})});
    // A throwaway combo box is measured so its arrow and frame are counted.
    QComboBox list;
    list.setFont(tahoma(12));
    list.addItem(QStringLiteral("s88.88.88"));
    columns.offered = std::max({columns.offered, list.sizeHint().width(), widest(title, {cevir(QStringLiteral("Güncel Sürüm"))})});
    // Measured as a check box so the indicator and its gap are included.
    QCheckBox action;
    for (const QString &text : {tr_(QStringLiteral("Sürüm Uyuşmazlığı.")), tr_(QStringLiteral("Güncelle")),
                                tr_(QStringLiteral("Versiyon Değiştir")), tr_(QStringLiteral("Yükle")),
                                cevir(QStringLiteral("İndir"))}) {
        action.setText(text);
        columns.action = qMax(columns.action, action.sizeHint().width());
    }
    // With large text the columns come closer together rather than push the rows past
    // the list's width: the name column must still hold the longest word of a name.
    const QFontMetrics name(tahoma(12, true));
    int longestWord = 0;
    // Every product name is split at spaces; the widest word plus two pixels is the least the
    // stretching name column may shrink to.
    for (const QString &code : InstallerProductCodes())
        if (const TAppInfoPtr product = TAppInfo::News(code, 9))
            for (const QString &word : product->NameApp().split(u' ', Qt::SkipEmptyParts))
                longestWord = qMax(longestWord, name.horizontalAdvance(word) + 2);
    // The width left for the columns: the list's 739 pixels less a vertical scroll bar and the row
    // margins.
    const int available = kListWidth - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                          - columns.leftMargin - columns.rightMargin;
    const int fixed = columns.installed + columns.offered + columns.action + columns.image + longestWord;
    // Example: with 600 available and 560 fixed, four gaps of the default spacing may not fit, so
    // spacing becomes (600 - 560) / 4 = 10. It never drops below 2, even when the fixed widths
    // alone exceed the space.
    if (fixed + 4 * columns.spacing > available)
        columns.spacing = qMax(2, (available - fixed) / 4);
    return columns;
}

// --- TsWebLabel --------------------------------------------------------------------------

TsWebLabel::TsWebLabel(QWidget *parent)
    : QLabel(parent)
{
}

// An empty address turns the label back into plain text, with no underline and the default cursor.
void TsWebLabel::SetURL(const QString &url)
{
    m_url = url;
    QFont font = this->font();
    font.setUnderline(!url.isEmpty());
    setFont(font);
    if (url.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void TsWebLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Opens the address only when a left button is released inside the label, so dragging off it
    // cancels; everything else goes to QLabel.
    if (!m_url.isEmpty() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        TOyGenelCmp::WebTo(m_url);
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

// --- TAppPanel -----------------------------------------------------------------------------

TAppPanel::TAppPanel(QWidget *owner, TAppInfoPtr app)
    : QFrame(owner)
    , FApp(std::move(app))
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
}

TAppPanel::~TAppPanel()
{
    // The thread is ours: its end is awaited before the row's controls go.
    m_download.reset();
}

// Builds the row's controls and then records the row as the product's temp object, which is how
// TInstallerList::RowOf finds it. As a child of owner, the row is deleted with it unless the list
// deletes it first.
TAppPanel *TAppPanel::New(QWidget *owner, const TAppInfoPtr &app)
{
    auto *row = new TAppPanel(owner, app);
    row->setObjectName(QStringLiteral("Panel_") + app->Code());
    row->setMinimumHeight(kRowHeight);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (owner && owner->layout())
        owner->layout()->addWidget(row);
    row->InitPanel();
    app->SetTempObject(row);
    return row;
}

// Fills the version choices first, because later controls read them through SelectVersiyon. A
// client offers only the control-panel server's version, and a product with fewer than two
// versions offers its web version. Otherwise every version is offered in AllVersions order.
void TAppPanel::InitPanel()
{
    TAnaFormF *form = AnaFormF();
    const bool client = form && form->InstallType() == itClient;
    const bool isInstaller = FApp->_Code() == kInstallerCode;
    // With two or more versions the combo box is shown; otherwise LabelLatest takes the same cell.
    const bool manyVersions = FApp->AllVersions().size() >= 2;
    const TRowColumns columns = RowColumns();

    m_versions.clear();
    if (client)
        m_versions.push_back(*FApp->vKpSetup());
    else if (!manyVersions)
        m_versions.push_back(*FApp->vWeb());
    else
        for (const auto &version : FApp->AllVersions())
            m_versions.push_back(*version);

    // The designed row, in columns: the name with its link below; the installed
    // version; the offered version (or the list of them); the action with the status
    // below; the status image. The download's gauge and texts take a line below.
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(columns.leftMargin, 4, columns.rightMargin, 4);
    m_grid->setHorizontalSpacing(columns.spacing);
    m_grid->setVerticalSpacing(2);
    m_grid->setColumnStretch(0, 1);

    EditGuncel = new QComboBox(this);
    EditGuncel->setObjectName(QStringLiteral("EditGuncel"));
    EditGuncel->setFont(tahoma(12));
    EditGuncel->setFocusPolicy(Qt::StrongFocus);
    // eventFilter passes wheel turns on to the scroll box.
    EditGuncel->installEventFilter(this);
    for (const TVersiyonRec &version : m_versions)
        EditGuncel->addItem(VersiyonText(version));
    // The first entry is chosen, so SelectVersiyon answers the first version until the user picks
    // another.
    EditGuncel->setCurrentIndex(0);
    EditGuncel->setFixedWidth(columns.offered);
    EditGuncel->setVisible(manyVersions);

    LabelProgramAdi = new QLabel(FApp->NameApp(), this);
    LabelProgramAdi->setObjectName(QStringLiteral("LabelProgramAdi"));
    LabelProgramAdi->setFont(tahoma(12, true));
    // A long name goes on two lines rather than being cut.
    LabelProgramAdi->setWordWrap(true);

    LabelInstalled = new QLabel(this);
    LabelInstalled->setObjectName(QStringLiteral("LabelInstalled"));
    LabelInstalled->setFont(tahoma(12));
    LabelInstalled->setFixedWidth(columns.installed);
    ShowInstalled();

    LabelLatest = new QLabel(this);
    LabelLatest->setObjectName(QStringLiteral("LabelLatest"));
    LabelLatest->setFont(tahoma(12));
    LabelLatest->setFixedWidth(columns.offered);
    // With no versions, SelectVersiyon answers null and LabelLatest stays blank.
    if (const TVersiyonRec *chosen = SelectVersiyon())
        LabelLatest->setText(VersiyonText(*chosen));
    LabelLatest->setVisible(!manyVersions);

    if (!isInstaller) {
        LabelBilgi = new TsWebLabel(this);
        LabelBilgi->setObjectName(QStringLiteral("LabelBilgi"));
        LabelBilgi->setFont(tahoma());
        LabelBilgi->setWordWrap(true);
        QString text = tr_(QStringLiteral("Bu program hakkında daha çok bilgi"));
        // The product code is added to the link text when a file of that name lies in TUtils'
        // parent folder.
        if (QFileInfo::exists(TUtils::Folder()->ParentFolder() + QStringLiteral("programci_dil_dosyasi.txt")))
            text += QStringLiteral(" (%1)").arg(FApp->_Code());
        LabelBilgi->setText(text);
        LabelBilgi->SetURL(TAnaFormF::MakerSite() + QStringLiteral("programlar/prg.php?id=") + FApp->Code());
    }

    CheckProcess = new QCheckBox(QStringLiteral("..."), this);
    CheckProcess->setObjectName(QStringLiteral("CheckProcess"));
    CheckProcess->setFixedWidth(columns.action);
    CheckProcess->hide();

    WarningImage = new QLabel(this);
    WarningImage->setObjectName(QStringLiteral("WarningImage"));
    WarningImage->setFixedSize(columns.image, columns.image);
    // Hidden, the action and the image keep their columns: every row's columns line up.
    for (QWidget *control : {static_cast<QWidget *>(CheckProcess), static_cast<QWidget *>(WarningImage)}) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
    }
    SetWarningImageIndex(-1);

    LabelGuncel = new TsWebLabel(this);
    LabelGuncel->setObjectName(QStringLiteral("LabelGuncel"));
    LabelGuncel->setFont(tahoma());
    LabelGuncel->setWordWrap(true);
    LabelGuncel->setFixedWidth(columns.action);
    LabelGuncel->setText(tr_(QStringLiteral("Yapılan güncellemeler")));
    // With no main window the news link points to the Turkish page.
    const bool turkish = !form || form->IsTurkish();
    LabelGuncel->SetURL(TAnaFormF::MakerSite()
                        + (turkish ? QStringLiteral("medya-merkezi/program-haberleri.php")
                                   : QStringLiteral("media-center/program-news.php"))
                        + QStringLiteral("?detay=") + FApp->Code());

    AProgres = new QProgressBar(this);
    AProgres->setObjectName(QStringLiteral("AProgres"));
    AProgres->setFont(tahoma());
    AProgres->setRange(0, 100);
    AProgres->setFormat(cevir(QStringLiteral("İndiriliyor...")) + QStringLiteral(" %p%"));
    // Wide enough for its text at any percentage.
    AProgres->setMinimumWidth(QFontMetrics(AProgres->font()).horizontalAdvance(AProgres->format()) + 40);
    // Capped at 300 pixels unless the text alone needs more.
    AProgres->setMaximumWidth(qMax(300, AProgres->minimumWidth()));
    AProgres->hide();

    LabelHiz = new QLabel(QStringLiteral("..."), this);
    LabelHiz->setObjectName(QStringLiteral("LabelHız"));
    LabelHiz->setFont(tahoma(9));
    LabelHiz->setFixedWidth(columns.offered);
    LabelHiz->hide();

    LabelDownload = new TsWebLabel(this);
    LabelDownload->setObjectName(QStringLiteral("LabelDownload"));
    LabelDownload->setFont(tahoma());
    LabelDownload->setWordWrap(true);
    LabelDownload->setText(tr_(QStringLiteral("Kurulum dosyaları indiriliyor...")));
    LabelDownload->hide();

    // Labels fill their cells (a wrapped text then gets the height it needs) and place
    // their text themselves; the other controls keep their own size.
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (QLabel *label : {LabelProgramAdi, LabelInstalled, LabelLatest, LabelHiz, static_cast<QLabel *>(LabelDownload)})
        label->setAlignment(left);
    // The installer's row has no info link, so its name spans both lines.
    if (isInstaller)
        m_grid->addWidget(LabelProgramAdi, 0, 0, 2, 1);
    else {
        m_grid->addWidget(LabelProgramAdi, 0, 0);
        LabelBilgi->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(LabelBilgi, 1, 0);
    }
    LabelGuncel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_grid->addWidget(LabelInstalled, 0, 1, 2, 1);
    m_grid->addWidget(LabelLatest, 0, 2, 2, 1);
    // The combo box shares column 2 with LabelLatest; only one of them is visible.
    m_grid->addWidget(EditGuncel, 0, 2, 2, 1, left);
    m_grid->addWidget(CheckProcess, 0, 3, left);
    m_grid->addWidget(LabelGuncel, 1, 3);
    m_grid->addWidget(WarningImage, 0, 4, 2, 1, Qt::AlignCenter);
    // Row 2 is the download line, hidden until SetBusy shows it.
    m_grid->addWidget(AProgres, 2, 0, 1, 2);
    m_grid->addWidget(LabelHiz, 2, 2);
    m_grid->addWidget(LabelDownload, 2, 3, 1, 2);

    // Sets up the normal-mode action; its FitHeight also gives the row its first height now that
    // the grid exists.
    ApplyIndirmeModu(false);
}

void TAppPanel::ShowInstalled()
{
    const TVersiyonRec *installed = FApp->vInstalled();
    // A product counts as installed when its installed major version is non-zero or it is marked
    // as an older-version installation; a full version number of zero then shows as unknown.
    if (FApp->IsInstallOldVersion || installed->Major != 0) {
        LabelInstalled->setText(installed->FVersiyonInt == 0 ? QStringLiteral("Bilinmiyor...") : VersiyonText(*installed));
        // An installation of an older generation stands out in red.
        setTextColor(LabelInstalled, installed->Major < FApp->vRelease()->Major ? QColor(Qt::red) : QColor());
    } else {
        LabelInstalled->setText(tr_(QStringLiteral("Yüklü Değil")));
        setTextColor(LabelInstalled, QColor());
    }
    // A beta version's text goes on two lines.
    LabelInstalled->setWordWrap(IsBeta(*installed));
    // FitHeight needs the grid, which InitPanel creates.
    if (m_grid)
        FitHeight();
}

void TAppPanel::FitHeight()
{
    // The designed height, taller where wrapped texts need it at the row's width; at
    // once, as a row's processing goes on without returning to the event loop.
    const int needed = m_grid->hasHeightForWidth() ? m_grid->totalHeightForWidth(width()) : m_grid->totalSizeHint().height();
    const int height = qMax(m_baseHeight, needed);
    // An unchanged height returns early, which also ends the cycle of resize and relayout.
    if (height == minimumHeight())
        return;
    setMinimumHeight(height);
    // Not from within a resize of the row: its layout follows that resize afterwards.
    if (m_resizing)
        return;
    // Activating the content's layout moves the rows below at once.
    if (QWidget *host = parentWidget(); host && host->layout())
        host->layout()->activate();
}

void TAppPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Only a width change can change the height of wrapped text; height-only resizes, such as
    // those FitHeight itself causes, are ignored.
    if (event->oldSize().width() == event->size().width())
        return;
    m_resizing = true;
    FitHeight();
    m_resizing = false;
}

void TAppPanel::SetWarningImageIndex(int index)
{
    m_warningImageIndex = index;
    TAnaFormF *form = AnaFormF();
    // A negative index or no main window clears the image. This file uses index 0 for an
    // up-to-date row and 1 for a row needing action or in error.
    WarningImage->setPixmap(form && index >= 0 ? form->ImgList_x24->Image(index) : QPixmap());
}

void TAppPanel::ApplyIndirmeModu(bool value)
{
    TAnaFormF *form = AnaFormF();
    LockDrawing(form, true);
    // The guard runs on every return, including the early ones, so the height is always refitted
    // and drawing unlocked.
    const auto restore = qScopeGuard([this, form] {
        FitHeight();
        LockDrawing(form, false);
    });
    FIndirmeModu = value;
    // A row hidden by the search keeps its action until it is shown again.
    if (isHidden())
        return;

    // Every call starts from the same neutral state, so an earlier mode leaves nothing behind.
    CheckProcess->setEnabled(true);
    CheckProcess->setChecked(false);
    CheckProcess->hide();
    LabelGuncel->hide();
    WarningImage->hide();

    // A version without a download address is never ticked or locked: a run must not
    // start a download that cannot succeed.
    const TVersiyonRec *chosen = SelectVersiyon();
    const bool hasAddress = chosen && !chosen->FURL.isEmpty();

    // Download-only mode offers each visible row an unticked download action, whatever its
    // installed state.
    if (value) {
        CheckProcess->setText(cevir(QStringLiteral("İndir")));
        CheckProcess->setChecked(false);
        CheckProcess->show();
        return;
    }

    const bool client = form && form->InstallType() == itClient;
    const bool isInstaller = FApp->_Code() == kInstallerCode;
    int state = 0;
    QString stateText;
    if (FApp->IsInstall()) {
        LabelGuncel->show();
        WarningImage->show();
        // A client compares against the control-panel server's version and others against the web
        // version, by the numeric FVersiyonInt.
        const quint32 offered = client ? FApp->vKpSetup()->FVersiyonInt : FApp->vWeb()->FVersiyonInt;
        const quint32 installed = FApp->vInstalled()->FVersiyonInt;
        // state 1: the installed version is newer than the offered one, a mismatch; state 2: the
        // offered one is newer, an update; state 0: they are equal.
        if (offered < installed) {
            state = 1;
            stateText = tr_(QStringLiteral("Sürüm Uyuşmazlığı."));
        } else if (offered > installed) {
            state = 2;
            stateText = tr_(QStringLiteral("Güncelle"));
        } else {
            stateText = tr_(QStringLiteral("Program sürümünüz güncel."));
        }
        // The installer never goes back to an older version of itself.
        if (isInstaller && state == 1)
            state = 0;
        if (state == 1 || state == 2) {
            // Ticked only when the chosen version has an address. A mismatch with an address is
            // also locked, so it cannot be unticked.
            CheckProcess->setChecked(hasAddress);
            CheckProcess->show();
            SetWarningImageIndex(1);
            CheckProcess->setText(stateText);
            if (state == 1 && hasAddress)
                CheckProcess->setEnabled(false);
        } else {
            SetWarningImageIndex(0);
            CheckProcess->setText(stateText);
            // With a version list shown, an up-to-date row hides its action after labelling it.
            if (!EditGuncel->isHidden()) {
                CheckProcess->setText(tr_(QStringLiteral("Versiyon Değiştir")));
                CheckProcess->setChecked(false);
                CheckProcess->hide();
            }
        }
    } else {
        CheckProcess->show();
        CheckProcess->setText(tr_(QStringLiteral("Yükle")));
        CheckProcess->setChecked(false);
        // The control-panel product is always installed on a server.
        if (FApp->_Code() == QLatin1String("QBE") && !client && hasAddress) {
            CheckProcess->setChecked(true);
            CheckProcess->setEnabled(false);
        }
    }

    // A client follows its control-panel server alone.
    if (client && !isInstaller) {
        CheckProcess->show();
        // Any difference from the server's version, older or newer, ticks the row; equality hides
        // the action and shows the up-to-date image.
        if (FApp->vKpSetup()->FVersiyonInt != FApp->vInstalled()->FVersiyonInt) {
            CheckProcess->setChecked(hasAddress);
            SetWarningImageIndex(1);
            if (state == 1)
                LabelGuncel->setText(stateText);
        } else {
            CheckProcess->setChecked(false);
            CheckProcess->hide();
            SetWarningImageIndex(0);
            if (state != 2)
                LabelGuncel->setText(stateText);
        }
        // A client row has no news link.
        LabelGuncel->SetURL(QString());
    }
}

const TVersiyonRec *TAppPanel::SelectVersiyon() const
{
    const int index = EditGuncel ? EditGuncel->currentIndex() : -1;
    // Answers null when nothing is selected or the index lies outside the versions; an empty list
    // gives index -1 and null, so callers must check.
    return index >= 0 && index < int(m_versions.size()) ? &m_versions[size_t(index)] : nullptr;
}

// Index 1 is the chosen version's address. Index 0 is the local package path: Temp/ under the
// executable folder, created on demand, plus the last "/"-part of URL(). Any other index answers
// empty.
QString TAppPanel::StrGet(int index) const
{
    if (index == 1) {
        const TVersiyonRec *chosen = SelectVersiyon();
        return chosen ? chosen->FURL : QString();
    }
    if (index != 0)
        return QString();
    const QString folder = TUtils::Folder()->ExeFolder() + QStringLiteral("Temp/");
    QDir().mkpath(folder);
    return folder + TUtils::ExtractLast(URL(), QStringLiteral("/"));
}

void TAppPanel::ShowRowProgress(qint64 bytesRead, qint64 totalBytes, int percent)
{
    // Two lines: the bytes so far above the total.
    LabelHiz->setText(TUtils::FormatBytes(bytesRead, true) + u'\n' + TUtils::FormatBytes(totalBytes, true));
    // The two lines may need a taller row (large text).
    FitHeight();
    // The percentage is clamped to the bar's 0..100 range.
    AProgres->setValue(qBound(0, percent, 100));
}

// Switches the download line, the busy skin section and the base height together, so FitHeight
// grows the row by kBusyGrowth while it works and shrinks it afterwards.
void TAppPanel::SetBusy(bool busy)
{
    LockDrawing(this, true);
    if (busy) {
        platform::SkinManager::Instance().ApplySection(this, QStringLiteral("DRAGBAR"));
        AProgres->setValue(0);
        LabelHiz->setText(QStringLiteral("..."));
        LabelDownload->setText(tr_(QStringLiteral("Kurulum dosyaları indiriliyor...")));
        LabelDownload->SetURL(QString());
    } else {
        platform::SkinManager::Instance().ApplySection(this, QString());
    }
    AProgres->setVisible(busy);
    LabelHiz->setVisible(busy);
    LabelDownload->setVisible(busy);
    m_baseHeight = busy ? kRowHeight + kBusyGrowth : kRowHeight;
    FitHeight();
    LockDrawing(this, false);
}

void TAppPanel::SetRowError(const QString &text, const QString &cause)
{
    // The code comes first and the technical cause, when given, follows the user's text.
    const QString line = FApp->_Code() + QStringLiteral(": ") + text + (cause.isEmpty() ? QString() : u' ' + cause);
    qWarning("%s", qUtf8Printable(line));
    if (TOyGenelCmp *genel = generalServices())
        genel->AddError(line);
    else
        platform::AppendErrorLog(TUtils::Folder()->ExeFolder() + QStringLiteral("Settings/Ini/Error.Log"), line);
    // Only the first error of a series saves the status label, so ClearRowError brings back the
    // state from before any error, not an earlier error's text.
    if (!m_savedGuncel.saved) {
        m_savedGuncel = {true, LabelGuncel->text(), LabelGuncel->URL(), !LabelGuncel->isHidden()};
    }
    // A non-empty m_rowError marks the row as failed: StartInstall counts it and Install keeps the
    // package.
    m_rowError = text;
    LabelGuncel->SetURL(QString());
    LabelGuncel->setText(text);
    LabelGuncel->setToolTip(text);
    setTextColor(LabelGuncel, QColor(Qt::red));
    LabelGuncel->show();
    SetWarningImageIndex(1);
    WarningImage->show();
    FitHeight();
}

void TAppPanel::ClearRowError()
{
    m_rowError.clear();
    // Without a saved state nothing was replaced, so only the error text is cleared.
    if (!m_savedGuncel.saved)
        return;
    LabelGuncel->setText(m_savedGuncel.text);
    LabelGuncel->SetURL(m_savedGuncel.url);
    LabelGuncel->setVisible(m_savedGuncel.visible);
    LabelGuncel->setToolTip(QString());
    setTextColor(LabelGuncel, QColor());
    m_savedGuncel = {};
    FitHeight();
}

bool TAppPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The version list does not turn with the wheel: the rows scroll instead.
    if (watched == EditGuncel && event->type() == QEvent::Wheel) {
        if (TAnaFormF *form = AnaFormF())
            QCoreApplication::sendEvent(form->sScrollBox1->viewport(), event);
        // The wheel is always consumed, even without a main window, so the version never changes
        // by wheel.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// One row's part of a run: checks the address, fetches the package, then copies it in
// download-only mode or installs it. Each failure goes to SetRowError and returns, and the guard
// always ends the busy look. m_keepTicked starts false; only a failed fetch or a cancelled
// download-only copy sets it.
void TAppPanel::Download()
{
    m_keepTicked = false;
    ClearRowError();
    SetBusy(true);
    const auto idle = qScopeGuard([this] { SetBusy(false); });
    try {
        const QString url = URL();
        const QString name = TUtils::ExtractLast(url, QStringLiteral("/"));
        // The package name is the last "/"-part of the address; an empty name, "." or ".." would
        // name no file in Temp.
        if (url.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            SetRowError(cevir(QStringLiteral("Bu sürüm için indirme adresi yok.")));
            return;
        }
        // Refused before any file is made: a control character (a NUL would cut the
        // file's name short), or a name that no file of "Temp" can carry with the
        // endings its record and a save add.
        const auto control = std::find_if(url.cbegin(), url.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        if (control != url.cend()) {
            SetRowError(cevir(QStringLiteral("Bu sürümün indirme adresi geçersiz karakter içeriyor.")),
                        QStringLiteral("the address holds the control character U+%1")
                            .arg(int(control->unicode()), 4, 16, QLatin1Char('0')));
            return;
        }
        if (QFile::encodeName(name).size() + kLongestPackageEnding > kLongestFileName) {
            SetRowError(cevir(QStringLiteral("Bu sürümün indirme adresindeki dosya adı çok uzun.")),
                        QStringLiteral("the package name \"%1\" has %2 bytes; a file name may have %3 with its endings")
                            .arg(name)
                            .arg(QFile::encodeName(name).size())
                            .arg(kLongestFileName));
            return;
        }
        LabelDownload->SetURL(url);
        const QString file = DownloadFile();
        if (!FetchPackage(url, file)) {
            // The partial file stays; the row stays ticked for the next run to resume.
            m_keepTicked = true;
            return;
        }
        // Download-only mode is read from the list at this moment of the run.
        if (InstallerList().IndirmeModu())
            KeepDownloadOnly(file);
        else
            Install(file);
    } catch (const std::exception &error) {
        SetRowError(cevir(QStringLiteral("Beklenmeyen bir hata oluştu.")), QString::fromUtf8(error.what()));
    }
}

// Answers true when the file is ready. It is reused without downloading only when its record has
// the same address and version text, says complete, and the file exists.
bool TAppPanel::FetchPackage(const QString &url, const QString &file)
{
    TInstallerList &list = InstallerList();
    const QString version = VersiyonText(*SelectVersiyon());
    const PackageRecord record = readPackageRecord(file);
    const bool samePackage = record.present && record.url == url && record.version == version;
    if (samePackage && record.complete && QFileInfo(file).isFile())
        return true;
    if (!samePackage) {
        // Whatever lies there under this name (another version, another address, or a
        // partial download of either) must not become this package.
        removePackage(file);
    } else {
        // Same package but incomplete: only the file goes, and the download's partial file and
        // resume record stay so it can continue.
        QFile::remove(file);
    }
    // Marked incomplete before any byte arrives, so an interrupted download never leaves a record
    // that claims completeness.
    writePackageRecord(file, url, version, false);

    m_download.reset();
    m_download = std::make_unique<TDownloadThread>(url, file);
    m_download->SetProgress([this](qint64 bytesRead, qint64 totalBytes, int percent, TDownloadStatus, const QString &) {
        ShowRowProgress(bytesRead, totalBytes, percent);
    });
    // StartWait blocks this row until the download ends, watching the list's Iptal flag for a
    // cancel; progress arrives through the callback above.
    const TDownloadStatus status = m_download->StartWait(list.Iptal);
    // Success needs both a completed status and the file on disk.
    if (status != dsCompleted || !QFileInfo(file).isFile()) {
        if (list.Iptal)
            SetRowError(cevir(QStringLiteral("İndirme iptal edildi.")));
        else
            SetRowError(cevir(QStringLiteral("İndirme tamamlanamadı. Bağlantıyı kontrol edip tekrar deneyiniz.")),
                        url + QStringLiteral(": ") + m_download->ErrorMsg());
        return false;
    }
    writePackageRecord(file, url, version, true);
    return true;
}

bool TAppPanel::KeepDownloadOnly(const QString &file)
{
    TInstallerList &list = InstallerList();
    const QString target = list.DownloadFolder + QFileInfo(file).fileName();
    // Skipped when the target already is this file, by canonical path. Otherwise any file of that
    // name is removed first, because QFile::copy does not overwrite.
    if (QFileInfo(target).canonicalFilePath() != QFileInfo(file).canonicalFilePath()) {
        QFile::remove(target);
        if (!QFile::copy(file, target)) {
            SetRowError(cevir(QStringLiteral("Dosya indirme klasörüne kopyalanamadı.")), target);
            return false;
        }
    }
    ++list.FTotalDownload;
    // After a cancel the row stays ticked for the next run.
    m_keepTicked = list.Iptal;
    CheckProcess->setChecked(list.Iptal);
    return true;
}

void TAppPanel::Install(const QString &file)
{
    TInstallerList &list = InstallerList();
    TAnaFormF *form = AnaFormF();
    LabelDownload->setText(cevir(QStringLiteral("Kuruluyor...")));
    const QString unpackFolder = QFileInfo(file).absolutePath() + QStringLiteral("/setup/");
    // Temp/setup/ is removed on every return, so unpacked setups never outlive their install.
    const auto cleanup = qScopeGuard([unpackFolder] { QDir(unpackFolder).removeRecursively(); });
    QDir().mkpath(unpackFolder);
    // A cancel before unpacking leaves the package in place.
    if (list.Iptal)
        return;

    QString setup;
    // Any path containing ".zip" anywhere, in any letter case, is treated as a zip package.
    const bool zipPackage = file.contains(QStringLiteral(".zip"), Qt::CaseInsensitive);
    if (zipPackage) {
        // A setup left from an earlier run must never be taken for this package's.
        QDir(unpackFolder).removeRecursively();
        QDir().mkpath(unpackFolder);
        QString cause;
        if (!TUtils::ZipUnpack(file, unpackFolder, 0, QStringLiteral("*.*"), QString(), nullptr, &cause)) {
            const QString message =
                cevir(QStringLiteral("Kur dosyası açılırken hata meydana geldi. Dosya bozulmuş olabilir."));
            // A damaged package is fetched anew by the next run.
            removePackage(file);
            SetRowError(message, cause);
            if (TOyGenelCmp *genel = generalServices())
                genel->MesajBilgi(message);
            return;
        }
        // Only the top level of the unpacked folder is searched.
        setup = FindSetupProgram(unpackFolder);
        if (setup.isEmpty()) {
            SetRowError(cevir(QStringLiteral("Paket içinde kurulum programı (setup.exe) bulunamadı.")));
            return;
        }
    } else {
        setup = file;
    }
    // The row shows the SELECTION skin section while its setup is prepared and runs.
    platform::SkinManager::Instance().ApplySection(this, QStringLiteral("SELECTION"));

    const SetupKind kind = prepareSetupProgram(setup);
    if (kind == SetupKind::Unknown) {
        // A plain file that cannot run is removed, so the next run fetches it again; a zip package
        // stays.
        if (!zipPackage)
            removePackage(file);
        SetRowError(cevir(QStringLiteral("İndirilen dosya bu bilgisayarda çalıştırılabilen bir kurulum programı değil.")));
        return;
    }
    const bool fast = form && form->CheckBoxHizli->isChecked();
    // SetupTarget gives the /DIR value: the installed product's parent folder, or for a new
    // install a drive path (Windows setup) or TUtils' parent folder.
    const QString target = SetupTarget(*FApp, kind == SetupKind::Windows, form ? form->Surucu() : QString());
    const QStringList arguments = SetupArguments(fast, TUtils::FireBirdIsInstall(), target);

    // When the recorded installed version differs from the ProductVersion read from the product's
    // executable, the product is refreshed and the installed label redrawn before the setup runs.
    if (CompareVersiyon(*FApp->vInstalled(), TUtils::ExeVersion(FApp->ExeFile(), QStringLiteral("ProductVersion")))
        != 0) {
        FApp->Refresh();
        ShowInstalled();
    }

    // The installer's own package goes to its setup, which replaces this program;
    // RunInstallerUpdate ends the program once the start succeeds.
    if (FApp->_Code() == kInstallerCode) {
        RunInstallerUpdate(setup, fast);
        return;
    }
    RunSetup(setup, arguments);
    // Only this package goes: the other rows' downloads, partial ones too, stay for
    // their resume. An unpacked package stays for the next install of its version.
    if (!zipPackage && m_rowError.isEmpty())
        removePackage(file);
}

void TAppPanel::RunInstallerUpdate(const QString &setup, bool fast)
{
    if (TOyGenelCmp *genel = generalServices())
        genel->MesajBilgi(
            cevir(QStringLiteral("Tamam butonuna bastıktan sonra Nuvato Installer programı kendisini güncelleyecek.")));
    // The installer's setup gets only the fast-mode switches, with no /DIR or other arguments.
    const QStringList arguments = fast ? QStringList{QStringLiteral("/NOCANCEL"), QStringLiteral("/SILENT")} : QStringList();
    const platform::StartResult started = platform::Start(setup, arguments, QFileInfo(setup).absolutePath());
    if (!started.started) {
        SetRowError(setupStartFailure(started.error), started.error);
        return;
    }
    // The setup replaces this program: end now, leaving it its files.
    ReleaseSettingsCache();
    TOyGenelCmp::ApplicationTerminate();
}

void TAppPanel::RunSetup(const QString &setup, const QStringList &arguments)
{
    TInstallerList &list = InstallerList();
    // Blocks until the setup ends, with the setup's own folder as the working folder.
    const platform::WaitResult result = platform::StartAndWait(setup, arguments, QFileInfo(setup).absolutePath());
    if (result.status == platform::WaitResult::Status::FailedToStart) {
        SetRowError(setupStartFailure(result.error), result.error);
        return;
    }
    // Runs also after an abnormal end, so whatever the setup changed is shown.
    FApp->Refresh();
    const TVersiyonRec *installed = FApp->vInstalled();
    LabelInstalled->setText(installed->FVersiyonInt == 0 ? QStringLiteral("Bilinmiyor...") : VersiyonText(*installed));
    // The action is hidden only when the installed version now equals the chosen one.
    if (const TVersiyonRec *chosen = SelectVersiyon(); chosen && installed->FVersiyonInt == chosen->FVersiyonInt) {
        CheckProcess->hide();
        SetWarningImageIndex(0);
    }
    if (!result.finished()) {
        SetRowError(cevir(QStringLiteral("Kurulum programı beklenmedik şekilde sona erdi.")), result.error);
        return;
    }
    // A finished setup counts as an install even with a non-zero exit code, which is then reported
    // as a row error.
    ++list.FTotalInstall;
    if (result.exitCode != 0)
        SetRowError(cevir(QStringLiteral("Kurulum programı hata koduyla sona erdi:")) + u' ' + QString::number(result.exitCode),
                    setup);
}

// --- TInstallerList --------------------------------------------------------------------------

TInstallerList::TInstallerList()
    : TAppInfoList(false)
{
}

TInstallerList::~TInstallerList() = default;

TAppPanel *TInstallerList::RowOf(const TAppInfoPtr &product)
{
    // The row is found through the product's temp object; another kind of object there, or none,
    // gives null.
    return product ? qobject_cast<TAppPanel *>(product->TempObject()) : nullptr;
}

void TInstallerList::SetIndirmeModu(bool value)
{
    // Stores the mode and passes it to every existing row.
    FDownloadMode = value;
    for (const TAppInfoPtr &product : List)
        if (TAppPanel *row = RowOf(product))
            row->SetIndirmeModu(value);
}

void TInstallerList::Arama(const QString &text)
{
    // The search ignores case and surrounding blanks; an empty or blank text shows every row.
    const QString word = text.trimmed().toUpper();
    TAnaFormF *form = AnaFormF();
    QWidget *box = form ? form->sScrollBox1 : nullptr;
    LockDrawing(box, true);
    const auto restore = qScopeGuard([box] { LockDrawing(box, false); });
    for (const TAppInfoPtr &product : List) {
        TAppPanel *row = RowOf(product);
        if (!row)
            continue;
        row->setVisible(word.isEmpty() || product->NameApp().toUpper().contains(word));
    }
}

void TInstallerList::LoadPanel(QWidget *owner)
{
    TAnaFormF *form = AnaFormF();
    const bool client = form && form->InstallType() == itClient;
    for (const TAppInfoPtr &product : List) {
        // An old row is detached from its product before deletion, so RowOf never answers a
        // deleted row.
        if (TAppPanel *row = RowOf(product)) {
            product->SetTempObject(nullptr);
            delete row;
        }
        // A client shows no row for a product without a control-panel setup address.
        if (client && product->vKpSetup()->FURL.isEmpty())
            continue;
        TAppPanel::New(owner, product);
    }
}

// Deletes every row after detaching it from its product; the products stay in List.
void TInstallerList::_Clear()
{
    TAnaFormF *form = AnaFormF();
    QWidget *box = form ? form->sScrollBox1 : nullptr;
    LockDrawing(box, true);
    for (const TAppInfoPtr &product : List) {
        if (TAppPanel *row = RowOf(product)) {
            product->SetTempObject(nullptr);
            delete row;
        }
    }
    LockDrawing(box, false);
}

void TInstallerList::StartInstall()
{
    TAnaFormF *form = AnaFormF();
    // m_running keeps a second call, e.g. from a nested event loop, from starting another run;
    // with no main window nothing runs.
    if (m_running || !form)
        return;
    m_running = true;
    form->StartEvent(true);
    // The cancel flag, download folder and counters start fresh for each run.
    Iptal = false;
    DownloadFolder.clear();
    FTotalDownload = 0;
    FTotalInstall = 0;
    m_processedRows = 0;
    m_failedRows = 0;
    QScrollBar *scroll = form->sScrollBox1->verticalScrollBar();
    // On every exit the rows scroll back to the top, the flag clears and the start button returns
    // to its start state.
    const auto end = qScopeGuard([this, form, scroll] {
        scroll->setValue(0);
        m_running = false;
        form->StartEvent(false);
    });

    TOyGenelCmp *genel = form->OyGenel();
    const QString nothingToDo = cevir(QStringLiteral("Yapılacak herhangi bir yükleme veya güncelleme işlemi bulunamadı."));
    if (FDownloadMode) {
        // Nothing ticked is nothing to download: no folder to ask for, nothing completed.
        const bool anyTicked = std::any_of(List.begin(), List.end(), [](const TAppInfoPtr &product) {
            TAppPanel *row = RowOf(product);
            return row && row->CheckProcess->isChecked();
        });
        if (!anyTicked) {
            genel->MesajBilgi(nothingToDo);
            return;
        }
        const QString folder = TUtils::SelectFolder(cevir(QStringLiteral("Download Klasörü Seçiniz")), QString());
        if (folder.isEmpty())
            return;
        // The folder always ends with "/", because KeepDownloadOnly appends the file name
        // directly.
        DownloadFolder = folder.endsWith(u'/') ? folder : folder + u'/';
    }

    // Rows run one after the other in list order; a cancel stops the run before the next row.
    for (size_t position = 0; position < List.size(); ++position) {
        if (Iptal)
            break;
        TAppPanel *row = RowOf(List[position]);
        if (!row)
            continue;
        if (row->CheckProcess->isChecked()) {
            ++m_processedRows;
            row->Download();
            if (!row->RowError().isEmpty())
                ++m_failedRows;
        }
        // The value is position times kRowHeight, e.g. the fourth row gives 3 × kRowHeight.
        scroll->setValue(TAppPanel::kRowHeight * int(position));
        // Rows that succeeded are unticked; a failed fetch or cancelled copy stays ticked for the
        // next run.
        if (!row->KeepTicked())
            row->CheckProcess->setChecked(false);
    }
    // A cancelled run shows no closing message.
    if (Iptal)
        return;

    // In install mode a run that processed rows shows no summary here; its errors stay on the
    // rows.
    if (m_processedRows == 0) {
        genel->MesajBilgi(nothingToDo);
    } else if (FDownloadMode) {
        // "Completed" only when something was downloaded and every package arrived.
        if (m_failedRows == 0)
            genel->MesajBilgi(cevir(QStringLiteral("İndirme işlemi tamamlandı.")));
        else
            genel->MesajBilgi(cevir(QStringLiteral("Bazı dosyalar indirilemedi.")));
    }
}

TInstallerList &InstallerList()
{
    // One list for the program's lifetime, made on first use.
    static TInstallerList list;
    return list;
}

const QStringList &InstallerProductCodes()
{
    // The first 22 product codes, computed once.
    static const QStringList codes = ProductCodes().mid(0, 22);
    return codes;
}

// Answers whether the versions loaded: a client's come from its control-panel server at KPAdres,
// everyone else's from the web.
bool ProgramListesiYukle()
{
    TInstallerList &list = InstallerList();
    // Each load starts from the code list's order; a control-panel server's list then
    // moves its products into its own order.
    list.List.clear();
    list.Add(InstallerProductCodes());
    // The rows show what is installed now, also after setups run outside this program.
    for (const TAppInfoPtr &product : list.List)
        product->Refresh();
    TAnaFormF *form = AnaFormF();
    if (form && form->InstallType() == itClient)
        return list.LoadKPVersiyon(form->KPAdres());
    return list.LoadWebLastVersiyon();
}

// Builds the setup's command line in a fixed order, e.g. fast, with FireBirdIsInstall true and
// target "/opt/x/", gives /RUN=false /NOCANCEL /SILENT /MERGETASKS=!fbserver /DIR=/opt/x/.
QStringList SetupArguments(bool fast, bool firebirdInstalled, const QString &target)
{
    QStringList arguments{QStringLiteral("/RUN=false")};
    if (fast)
        arguments << QStringLiteral("/NOCANCEL") << QStringLiteral("/SILENT");
    if (firebirdInstalled)
        arguments << QStringLiteral("/MERGETASKS=!fbserver");
    arguments << QStringLiteral("/DIR=") + target;
    return arguments;
}

// For an installed product, the parent of its folder: "/a/b/App/" loses its trailing "/" to become
// "/a/b/App", whose path "/a/b" is answered as "/a/b/". A Windows setup gets that folder as a wine
// Windows path.
QString SetupTarget(TAppInfo &product, bool windowsSetup, const QString &drive)
{
    if (product.IsInstall()) {
        QString folder = product.AppFolder();
        while (folder.endsWith(u'/') && folder.size() > 1)
            folder.chop(1);
        folder = QFileInfo(folder).path();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        return windowsSetup ? platform::wineWindowsPath(folder) : folder;
    }
    if (windowsSetup) {
        // A new Windows install goes to the upper-cased first letter of drive, or C when drive is
        // blank; e.g. " d " gives D.
        const QString letter = drive.trimmed().isEmpty() ? QStringLiteral("C") : drive.trimmed().left(1).toUpper();
        return letter + QStringLiteral(":\\VELMORAN\\Nuvato9");
    }
    // A new native install goes into TUtils' parent folder.
    return TUtils::Folder()->ParentFolder();
}

QString FindSetupProgram(const QString &folder)
{
    const QDir dir(folder);
    // Files only, sorted by name.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // An exact "setup.exe", in any letter case, wins.
    for (const QString &name : names)
        if (name.compare(QLatin1String("setup.exe"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    // Otherwise the last name-sorted file ending in "setup.exe" is taken, e.g. "b_setup.exe" over
    // "a_setup.exe"; none gives an empty string, which Install reports.
    QString last;
    for (const QString &name : names)
        if (name.endsWith(QLatin1String("setup.exe"), Qt::CaseInsensitive))
            last = name;
    return last.isEmpty() ? QString() : dir.filePath(last);
}
