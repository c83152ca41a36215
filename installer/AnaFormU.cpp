/*
 * The installer's main window: a fixed-size form with a title bar, a hidden search bar, column
 * titles, a scrolling area of product rows and a bottom bar, with a wait panel laid over the
 * middle while the program list loads. The constructor loads the skin, the language file and
 * settings.ini, then starts a timer whose handler runs the start-up road: ask for an install kind
 * if none is stored, load the list, then show the rows or a failure panel. Busy() (a road in
 * progress or a running list) gates every handler, and FinishBusyStep re-enables the controls and
 * carries out a close that was put off. The free helpers give other installer dialogs the same
 * header, translation and sizing.
 */
#include "AnaFormU.h"

#include "App.Global.h"
#include "HelperOyDrawing.h"
#include "HelperOyUtils.h"
#include "HelperOyWebApi.h"
#include "ImageList.h"
#include "K_ControlPanelBilgiU.h"
#include "K_KurulumTipU.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OYAbout.h"
#include "OYFormHeader.h"
#include "OyGenelU.h"
#include "OyStorage.h"
#include "SkinManager.h"
#include "SystemMessageBox.h"
#include "YardimPopupU.h"
#include "YardimU.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace {

// The window's fixed client size; ArrangeBottomBar and FitWaitPanel measure their layouts against
// these same bounds.
constexpr int kClientWidth = 739;
constexpr int kClientHeight = 621;
// Pixels the rows move for one wheel notch; ScrollRows multiplies the notch count by this.
constexpr int kWheelStep = 24;

// A transparent picture of the size, drawn by paint with smooth edges.
QPixmap drawnImage(int width, int height, const std::function<void(QPainter &)> &paint)
{
    QPixmap image(width, height);
    // A new QPixmap's pixels are undefined, so it is cleared first; the corners outside the
    // drawing stay see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

// The rows' status images: 0 the program is current, 1 something is to be done.
QPixmap statusImage(bool actionNeeded)
{
    // The order matters: BuildWindow adds false then true to ImgList_x24, so the image index
    // equals actionNeeded.
    return drawnImage(24, 24, [actionNeeded](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionNeeded ? QColor(0xE6, 0x8A, 0x00) : QColor(0x2E, 0x9E, 0x48));
        painter.drawEllipse(QRectF(1, 1, 22, 22));
        painter.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The attention mark is a vertical stroke with a dot under it; it returns before the tick
        // is drawn.
        if (actionNeeded) {
            painter.drawLine(QPointF(12, 6), QPointF(12, 13.5));
            painter.drawPoint(QPointF(12, 17.5));
            return;
        }
        QPainterPath tick;
        tick.moveTo(6.5, 12.5);
        tick.lineTo(10.5, 16.5);
        tick.lineTo(17.5, 8);
        // The circle's brush is dropped, so the open tick path is stroked only and not filled.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    });
}

// The wait panel's picture: two computers joined by a line.
QPixmap connectionImage()
{
    return drawnImage(96, 64, [](QPainter &painter) {
        const QColor screen(0x3D, 0x6F, 0xA8);
        painter.setPen(QPen(screen, 2));
        painter.setBrush(QColor(0xDC, 0xE7, 0xF3));
        painter.drawRoundedRect(QRectF(4, 10, 30, 22), 3, 3);
        painter.drawRoundedRect(QRectF(62, 10, 30, 22), 3, 3);
        painter.drawLine(QPointF(19, 32), QPointF(19, 40));
        painter.drawLine(QPointF(77, 32), QPointF(77, 40));
        painter.drawLine(QPointF(10, 40), QPointF(28, 40));
        painter.drawLine(QPointF(68, 40), QPointF(86, 40));
        painter.setPen(QPen(screen, 2, Qt::DashLine));
        painter.drawLine(QPointF(34, 21), QPointF(62, 21));
    });
}

// The maker's mark in the title bar.
QPixmap makerImage()
{
    return drawnImage(150, 40, [](QPainter &painter) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(1, 1, 148, 38), 6, 6);
        QFont font = InstallerFont();
        font.setPixelSize(17);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 150, 40), Qt::AlignCenter, QStringLiteral("VELMORAN"));
    });
}

QToolButton *waitButton(QWidget *parent, const char *name, const QString &text)
{
    // The fixed size policy keeps the buttons from stretching across the row; FitWaitPanel sets
    // their minimum widths from their texts.
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

TAnaFormF *AnaFormF()
{
    // qobject_cast gives nullptr when no main form is registered or the registered one is of
    // another type.
    return qobject_cast<TAnaFormF *>(platform::MainForm());
}

// The dialog copies the main window's title and gets a 50-pixel header at the top; the header
// comes back through the out-parameter and the layout is returned for the caller to fill.
// FinishInstallerDialog must follow once the content is in.
QVBoxLayout *SetUpInstallerDialog(QDialog *dialog, TAnaFormF *form, const QString &name, const QString &title,
                                  TOYFormHeader **header)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(form->windowTitle());
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(dialog);
    // Only a bottom margin, so the header runs from edge to edge.
    layout->setContentsMargins(0, 0, 0, 12);
    *header = new TOYFormHeader(dialog);
    (*header)->setObjectName(QStringLiteral("OYFormHeader1"));
    (*header)->SetTitle(title);
    (*header)->setFixedHeight(50);
    layout->addWidget(*header);
    return layout;
}

void FinishInstallerDialog(QDialog *dialog, TOYFormHeader *header, TAnaFormF *form, QSize minimum)
{
    // Order matters: the language file may change the texts and so their sizes, so fitting comes
    // last, after translating.
    header->Loaded();
    if (form->FileSearch1)
        form->FileSearch1->DilDosyasiYukle(dialog, false);
    FitInstallerDialog(dialog, minimum);
}

void FitInstallerDialog(QDialog *dialog, QSize minimum)
{
    // Wide enough for the longest text, then as tall as the wrapped texts need; every
    // nested layout measured afresh.
    QLayout *layout = dialog->layout();
    // Polishing applies the style's fonts and metrics first; invalidate and activate drop cached
    // size hints, so texts changed by translation are measured anew.
    dialog->ensurePolished();
    layout->invalidate();
    layout->activate();
    // Example: minimum 400x300, layout minimum width 450, height-for-width at 450 of 320 gives a
    // fixed size of 450x320, unless the layout's minimum height is larger still.
    const int width = qMax(minimum.width(), layout->minimumSize().width());
    const int height = qMax(minimum.height(), layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                          : layout->sizeHint().height());
    dialog->setFixedSize(width, qMax(height, layout->minimumSize().height()));
    CenterOnScreen(dialog);
}

QString TAnaFormF::MakerSite()
{
    return QStringLiteral("https://www.velmoran.com.tr/");
}

TAnaFormF::TAnaFormF(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AnaFormF"));
    // Registered before anything is built, so AnaFormF() already finds this window from code the
    // constructor reaches.
    platform::SetMainForm(this);
    BuildWindow();

    // The skin beside the executable, whatever the working folder.
    m_exeFolder = TUtils::Folder()->ExeFolder();
    platform::SkinManager::Instance().ActivateIfPresent(m_exeFolder, QStringLiteral("QAL.oyz"));

    const QString languageFile = m_exeFolder + QStringLiteral("language.lng");
    // A present language file marks the run as not Turkish; m_isTurkish later picks the help
    // topics and documents in ButtonYardimClick.
    if (QFileInfo::exists(languageFile)) {
        FileSearch1->SetFilename(languageFile);
        FileSearch1->SetCaseSensitive(true);
        FileSearch1->DilDosyasiYukle(this, false);
        m_isTurkish = false;
    }

    m_oyGenel = new TOyGenelCmp(this);
    m_oyGenel->setObjectName(QStringLiteral("OyGenel"));
    m_oyGenel->SetFileSearch(FileSearch1);

    // SetFileName may throw; the failure is reported as a read failure and the stored values keep
    // their defaults.
    try {
        FsAyar->SetFileName(m_exeFolder + QStringLiteral("settings.ini"));
    } catch (const std::exception &failure) {
        // The defaults stay; the file itself is never written over.
        ReportSettingsFailure(failure, true);
    }

    // Runs after settings.ini is read, so the caption shows the stored kind; the wait panel is
    // sized for the translated texts.
    UpdateInstallTypeButton();
    FitWaitPanel();

    if (const TAppInfoPtr self = SelfApp()) {
        setWindowTitle(self->VersionFull());
        sLabelFX1->setText(self->NameApp());
    }
    CenterOnScreen(this);
    // The road begins from the event loop, after the constructor has returned, not inside it.
    TimerProgramYukle->start();
}

TAnaFormF::~TAnaFormF() = default;

void TAnaFormF::BuildWindow()
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Fixed size: the layouts below are arranged against kClientWidth and kClientHeight rather
    // than a resizable window.
    setFixedSize(kClientWidth, kClientHeight);

    FsAyar = new TOyStorage(this);
    FsAyar->setObjectName(QStringLiteral("FsAyar"));
    // The stored value list is filled before anything reads from FsAyar.
    AddInstallerStoredValues(*FsAyar->StoredValues());

    FileSearch1 = new TFileSearch(this);
    FileSearch1->setObjectName(QStringLiteral("FileSearch1"));
    FileSearch1->SetAyirac(u'=');
    FileSearch1->SetLngFontName(QStringLiteral("Tahoma"));
    FileSearch1->SetLngFontCharSet(1);

    OYAbout1 = new TOYAbout(this);
    OYAbout1->setObjectName(QStringLiteral("OYAbout1"));

    // Index 0 is the "current" picture and index 1 the "action needed" one.
    ImgList_x24 = new TImageList(24, 24, this);
    ImgList_x24->setObjectName(QStringLiteral("ImgList_x24"));
    ImgList_x24->Add(statusImage(false));
    ImgList_x24->Add(statusImage(true));

    TimerProgramYukle = new QTimer(this);
    TimerProgramYukle->setObjectName(QStringLiteral("TimerProgramYukle"));
    TimerProgramYukle->setInterval(150);
    // The timer repeats, but ProgramYukle stops it on entry, so each start() gives one run.
    connect(TimerProgramYukle, &QTimer::timeout, this, &TAnaFormF::ProgramYukle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar: the program's name and the maker's mark.
    OYFormHeader1 = new TOYFormHeader(this);
    OYFormHeader1->setObjectName(QStringLiteral("OYFormHeader1"));
    OYFormHeader1->setFixedHeight(70);
    sLabelFX1 = new QLabel(OYFormHeader1);
    sLabelFX1->setObjectName(QStringLiteral("sLabelFX1"));
    QFont titleFont = InstallerFont();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    sLabelFX1->setFont(titleFont);
    QPalette titlePalette = sLabelFX1->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    sLabelFX1->setPalette(titlePalette);
    Image2 = new QLabel(OYFormHeader1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(makerImage());
    Image2->setFixedSize(150, 40);
    Image2->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal; eventFilter turns a release on the mark into Image2Click.
    Image2->installEventFilter(this);
    auto *headerLayout = new QHBoxLayout(OYFormHeader1);
    headerLayout->setContentsMargins(20, 0, 20, 0);
    headerLayout->addWidget(sLabelFX1, 1);
    headerLayout->addWidget(Image2);
    layout->addWidget(OYFormHeader1);

    // The search bar, which the installer keeps hidden.
    sPanel3 = new QFrame(this);
    sPanel3->setObjectName(QStringLiteral("sPanel3"));
    sPanel3->setFixedHeight(34);
    auto *searchLayout = new QHBoxLayout(sPanel3);
    searchLayout->setContentsMargins(8, 4, 8, 4);
    Arama = new QLineEdit(sPanel3);
    Arama->setObjectName(QStringLiteral("Arama"));
    Arama->setPlaceholderText(QStringLiteral("Hızlı arama..."));
    Arama->setToolTip(QStringLiteral("Hızlı arama..."));
    sSpeedButton1 = new QToolButton(sPanel3);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton2 = new QToolButton(sPanel3);
    sSpeedButton2->setObjectName(QStringLiteral("sSpeedButton2"));
    sSpeedButton2->setText(QStringLiteral("X"));
    searchLayout->addWidget(Arama);
    searchLayout->addWidget(sSpeedButton1);
    searchLayout->addWidget(sSpeedButton2);
    // Built but hidden; its actions still work through the window shortcut.
    sPanel3->hide();
    layout->addWidget(sPanel3);

    ActAramaTemizle = new QAction(QStringLiteral("Temizle"), this);
    ActAramaTemizle->setObjectName(QStringLiteral("ActAramaTemizle"));
    ActAramaTemizle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // WindowShortcut context lets Ctrl+T clear the search from any widget of this window.
    ActAramaTemizle->setShortcutContext(Qt::WindowShortcut);
    addAction(ActAramaTemizle);
    sSpeedButton1->setDefaultAction(ActAramaTemizle);
    connect(ActAramaTemizle, &QAction::triggered, this, &TAnaFormF::ActAramaTemizleExecute);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TAnaFormF::ActAramaTemizleExecute);
    // Each change of the text filters the rows at once through InstallerList().Arama.
    connect(Arama, &QLineEdit::textChanged, this, [](const QString &text) { InstallerList().Arama(text); });

    // Column titles, over the rows' columns.
    sPanel2 = new QFrame(this);
    sPanel2->setObjectName(QStringLiteral("sPanel2"));
    sPanel2->setFrameShape(QFrame::StyledPanel);
    sPanel2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const TRowColumns columns = RowColumns();
    auto *titles = new QHBoxLayout(sPanel2);
    // The titles stand over the rows' columns: the rows' margins, and the scroll bar's
    // width on the right.
    titles->setContentsMargins(columns.leftMargin, 4,
                               columns.rightMargin + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 4);
    titles->setSpacing(columns.spacing);
    // Each entry is the object name, the text and a fixed width; a width of 0 marks the program
    // name column, which stretches.
    const std::tuple<const char *, QString, int> titleTexts[] = {
        {"LabelBaslikProgram", QStringLiteral("Program Adı"), 0},
        {"LabelBaslikYuklu", QStringLiteral("Yüklü Sürüm"), columns.installed},
        {"LabelBaslikGuncel", QStringLiteral("Güncel Sürüm"), columns.offered},
    };
    for (const auto &[name, text, width] : titleTexts) {
        auto *label = new QLabel(text, sPanel2);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(RowTitleFont());
        if (width > 0)
            label->setFixedWidth(width);
        titles->addWidget(label, width > 0 ? 0 : 1);
    }
    // The action and status columns have no title.
    titles->addSpacing(columns.spacing + columns.action + columns.spacing + columns.image);
    layout->addWidget(sPanel2);

    // The rows.
    sScrollBox1 = new QScrollArea(this);
    sScrollBox1->setObjectName(QStringLiteral("sScrollBox1"));
    sScrollBox1->setWidgetResizable(true);
    sScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column titles allow for the scroll bar: it is always there.
    sScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sScrollBox1->setFrameShape(QFrame::NoFrame);
    // No parent here: setWidget makes the scroll area its owner.
    RowsHost = new QWidget;
    RowsHost->setObjectName(QStringLiteral("RowsHost"));
    auto *rowsLayout = new QVBoxLayout(RowsHost);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // Top alignment keeps a short list at the top instead of spreading the rows down.
    rowsLayout->setAlignment(Qt::AlignTop);
    sScrollBox1->setWidget(RowsHost);
    // Wheel events over the rows are caught at the viewport in eventFilter and scrolled in
    // kWheelStep steps.
    sScrollBox1->viewport()->installEventFilter(this);
    // Hidden while the wait panel shows, the rows keep their place: the bars above and
    // below them stay where they are.
    QSizePolicy keepPlace = sScrollBox1->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    sScrollBox1->setSizePolicy(keepPlace);
    // Stays hidden until SetWaitPanel(false) after the list loads.
    sScrollBox1->hide();
    layout->addWidget(sScrollBox1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    TumunuSec = PopupMenu1->addAction(QStringLiteral("Tümünü Seç"));
    TumunuSec->setObjectName(QStringLiteral("TumunuSec"));
    platform::SetTag(TumunuSec, 1);
    TumunuIptalEt = PopupMenu1->addAction(QStringLiteral("Seçimleri İptal Et"));
    TumunuIptalEt->setObjectName(QStringLiteral("TumunuIptalEt"));
    platform::SetTag(TumunuIptalEt, 2);
    connect(TumunuSec, &QAction::triggered, this, [this] { TickRows(true); });
    connect(TumunuIptalEt, &QAction::triggered, this, [this] { TickRows(false); });
    // A right click on the rows opens PopupMenu1 at the cursor, mapped from viewport to screen
    // coordinates.
    sScrollBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sScrollBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(sScrollBox1->mapToGlobal(at)); });

    // The bottom bar.
    sPanel1 = new QFrame(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    sPanel1->setFrameShape(QFrame::StyledPanel);
    sPanel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sPanel1->setMinimumHeight(56);
    ButtonIslem = new QPushButton(QStringLiteral("İşleme Başla"), sPanel1);
    ButtonIslem->setObjectName(QStringLiteral("ButtonIslem"));
    ButtonIslem->setMinimumHeight(34);
    // Tag 1 marks the start state; StartEvent sets 2 while a run goes on, and ButtonIslemClick
    // reads it to choose cancel or start.
    platform::SetTag(ButtonIslem, 1);
    CheckBoxHizli = new QCheckBox(QStringLiteral("Hızlı Kurulum Yap"), sPanel1);
    CheckBoxHizli->setObjectName(QStringLiteral("CheckBoxHizli"));
    CheckBoxDownload = new QCheckBox(QStringLiteral("Sadece Dosyaları İndir"), sPanel1);
    CheckBoxDownload->setObjectName(QStringLiteral("CheckBoxDownload"));
    ButtonYardim = new QPushButton(QStringLiteral("Yardım"), sPanel1);
    ButtonYardim->setObjectName(QStringLiteral("ButtonYardim"));
    ButtonYardim->setMinimumHeight(34);
    ButtonInstallType = new QPushButton(sPanel1);
    ButtonInstallType->setObjectName(QStringLiteral("ButtonInstallType"));
    ButtonInstallType->setToolTip(QStringLiteral("Kurulum tipini değiştirmek için tıklayınız"));
    ButtonInstallType->setMinimumHeight(34);
    auto *bar = new QGridLayout(sPanel1);
    bar->setContentsMargins(10, 4, 10, 4);
    bar->setHorizontalSpacing(12);
    bar->setVerticalSpacing(0);
    // The start button spans both rows of column 0 and the check boxes stack in column 1; column 3
    // stretches, pushing column 4 right. ArrangeBottomBar fills columns 2 and 4.
    bar->addWidget(ButtonIslem, 0, 0, 2, 1);
    bar->addWidget(CheckBoxHizli, 0, 1);
    bar->addWidget(CheckBoxDownload, 1, 1);
    bar->setColumnStretch(3, 1);
    // All of the bar's controls start hidden and keep their places; SetWaitPanel and
    // StartWebKontrol show them once the rows load.
    for (QWidget *control : std::initializer_list<QWidget *>{ButtonIslem, CheckBoxHizli, ButtonYardim, CheckBoxDownload,
                                                             ButtonInstallType}) {
        // Shown and hidden with the wait panel, the controls keep their places.
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
        control->hide();
    }
    connect(ButtonIslem, &QPushButton::clicked, this, &TAnaFormF::ButtonIslemClick);
    connect(ButtonYardim, &QPushButton::clicked, this, &TAnaFormF::ButtonYardimClick);
    connect(CheckBoxDownload, &QCheckBox::clicked, this, &TAnaFormF::CheckBoxDownloadClick);
    connect(ButtonInstallType, &QPushButton::clicked, this, &TAnaFormF::ButtonInstallTypeClick);
    layout->addWidget(sPanel1);

    // Built last, so the panel is the window's last child and lies over the rows.
    BuildWaitPanel();
    OYFormHeader1->Loaded();
}

void TAnaFormF::BuildWaitPanel()
{
    PanelWait = new QFrame(this);
    PanelWait->setObjectName(QStringLiteral("PanelWait"));
    PanelWait->setFrameShape(QFrame::StyledPanel);
    PanelWait->setAutoFillBackground(true);
    PanelWait->resize(321, 246);
    auto *layout = new QVBoxLayout(PanelWait);
    layout->setContentsMargins(16, 20, 16, 16);
    Image1 = new QLabel(PanelWait);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(connectionImage());
    Image1->setAlignment(Qt::AlignCenter);
    WaitLabel = new QLabel(QStringLiteral("Sunucuya Bağlanıyor..."), PanelWait);
    WaitLabel->setObjectName(QStringLiteral("WaitLabel"));
    WaitLabel->setAlignment(Qt::AlignCenter);
    WaitLabel->setWordWrap(true);
    QFont waitFont = InstallerFont();
    waitFont.setPixelSize(15);
    WaitLabel->setFont(waitFont);
    SpeedButtonConnectCancel = waitButton(PanelWait, "SpeedButtonConnectCancel", QStringLiteral("İptal"));
    SpeedButtonRetry = waitButton(PanelWait, "SpeedButtonRetry", QStringLiteral("Tekrar Dene"));
    SpeedButtonChangeKind = waitButton(PanelWait, "SpeedButtonChangeKind", QStringLiteral("Kurulum Tipini Değiştir"));
    SpeedButtonRetry->hide();
    SpeedButtonChangeKind->hide();
    layout->addWidget(Image1);
    layout->addWidget(WaitLabel, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButtonRetry);
    buttons->addWidget(SpeedButtonChangeKind);
    buttons->addWidget(SpeedButtonConnectCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    PanelWait->hide();

    connect(SpeedButtonConnectCancel, &QToolButton::clicked, this, &QWidget::close);
    connect(SpeedButtonRetry, &QToolButton::clicked, this, [this] {
        if (!Busy())
            RunRoad();
    });
    connect(SpeedButtonChangeKind, &QToolButton::clicked, this, &TAnaFormF::ButtonInstallTypeClick);
}

// --- properties ------------------------------------------------------------------------

TInstallType TAnaFormF::InstallType() const
{
    // Text is trimmed, then parsed; a blank or unparsable value, or a number other than the three
    // kinds, gives itNone, which makes the road ask for a kind.
    bool ok = false;
    const int stored = FsAyar->ReadStoredValue(QStringLiteral("INSTALLTYPE")).toString().trimmed().toInt(&ok);
    if (ok && (stored == itServer || stored == itClient || stored == itServerClient))
        return TInstallType(stored);
    return itNone;
}

void TAnaFormF::SetInstallType(TInstallType value)
{
    // Stored as decimal text; the button caption is refreshed at once.
    FsAyar->WriteStoredValue(QStringLiteral("INSTALLTYPE"), QString::number(int(value)));
    UpdateInstallTypeButton();
}

QString TAnaFormF::Surucu() const
{
    return FsAyar->ReadStoredValue(QStringLiteral("SURUCU")).toString();
}

QString TAnaFormF::KPAdres() const
{
    QString host = FsAyar->ReadStoredValue(QStringLiteral("KPIP")).toString();
    // An IPv6 address stands in brackets in an address with a port.
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    return QStringLiteral("http://") + host + u':' + FsAyar->ReadStoredValue(QStringLiteral("KPGUNCELLEMEPORT")).toString();
}

QString TAnaFormF::Cevir(const QString &text) const
{
    // Line breaks are written as "^M" so that multi-line texts match one-line keys in the language
    // file; the found text is decoded back and CRLF turned into LF.
    const QString key = TUtils::EncodeLineBreak(text, QStringLiteral("^M"));
    const QString found = FileSearch1->Find(key, true);
    return TUtils::DecodeLineBreak(found, QStringLiteral("^M")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString TAnaFormF::InstallTypeCaption(TInstallType kind) const
{
    switch (kind) {
    case itServer:
        return Cevir(QStringLiteral("Sunucu"));
    case itClient:
        return Cevir(QStringLiteral("İstemci"));
    case itServerClient:
        return Cevir(QStringLiteral("Sunucu - İstemci"));
    default:
        // itNone gives an empty caption, so the button then shows only a space and the translated
        // "Kurulumu".
        return QString();
    }
}

void TAnaFormF::UpdateInstallTypeButton()
{
    ButtonInstallType->setText(InstallTypeCaption(InstallType()) + u' ' + Cevir(QStringLiteral("Kurulumu")));
    ArrangeBottomBar();
}

void TAnaFormF::ArrangeBottomBar()
{
    // "Yardım" stands beside the start button; where the texts are too wide for one
    // line (large text), it goes above the install-kind button at the right.
    auto *bar = static_cast<QGridLayout *>(sPanel1->layout());
    // Both are taken out each call so they can be placed afresh, in one row or in two.
    bar->removeWidget(ButtonYardim);
    bar->removeWidget(ButtonInstallType);
    // The designed widths, wider where a text needs it.
    const std::pair<QWidget *, int> designed[] = {{ButtonIslem, 140}, {ButtonYardim, 100}, {ButtonInstallType, 240}};
    for (const auto &[control, width] : designed) {
        // The minimum is cleared before measuring, so each call starts from the designed width and
        // not from a width left by an earlier, longer text.
        control->setMinimumWidth(0);
        control->setMinimumWidth(qMax(width, control->sizeHint().width()));
    }
    const auto widthOf = [](QWidget *control) { return qMax(control->minimumWidth(), control->sizeHint().width()); };
    const QMargins margins = bar->contentsMargins();
    // Three spacings: between columns 0 and 1, 1 and 2, 2 and 4. Example: margins 10+10, widths
    // 140, 160, 100 and 240, spacings 36 sum to 696, which fits in 739, so one line is used.
    const int oneLine = margins.left() + widthOf(ButtonIslem) + qMax(widthOf(CheckBoxHizli), widthOf(CheckBoxDownload))
                        + widthOf(ButtonYardim) + widthOf(ButtonInstallType) + 3 * bar->horizontalSpacing()
                        + margins.right();
    if (oneLine <= kClientWidth) {
        bar->addWidget(ButtonYardim, 0, 2, 2, 1);
        bar->addWidget(ButtonInstallType, 0, 4, 2, 1);
        return;
    }
    // The two-line layout: "Yardım" right-aligned on the top row of column 4, the install-kind
    // button under it.
    bar->addWidget(ButtonYardim, 0, 4, Qt::AlignRight);
    bar->addWidget(ButtonInstallType, 1, 4);
}

bool TAnaFormF::Busy() const
{
    return m_loading || InstallerList().Running();
}

// --- panels and the start button ---------------------------------------------------------

void TAnaFormF::SetWaitPanel(bool show, const QString &text)
{
    // A null text leaves the label as it is; an empty but non-null one clears it.
    if (!text.isNull())
        WaitLabel->setText(text);
    if (show) {
        // Fitted and raised before it is shown, so it is centred with the current text.
        FitWaitPanel();
        PanelWait->raise();
    }
    PanelWait->setVisible(show);
    SpeedButtonConnectCancel->setVisible(show);
    // ButtonInstallType is not in this list; it keeps its own visibility, and StartWebKontrol
    // shows it.
    for (QWidget *control : std::initializer_list<QWidget *>{ButtonIslem, CheckBoxHizli, CheckBoxDownload, ButtonYardim,
                                                             sScrollBox1})
        control->setVisible(!show);
}

void TAnaFormF::StartEvent(bool IsStart)
{
    // Starting turns the start button into a cancel button (tag 2) and locks the controls that
    // would restart the road.
    if (IsStart) {
        ButtonIslem->setText(Cevir(QStringLiteral("İptal Et")));
        platform::SetTag(ButtonIslem, 2);
        // What would start the road again waits for the run's end.
        ButtonInstallType->setEnabled(false);
        CheckBoxDownload->setEnabled(false);
        return;
    }
    ButtonIslem->setText(Cevir(QStringLiteral("İşleme Başla")));
    platform::SetTag(ButtonIslem, 1);
    ButtonIslem->setEnabled(true);
    // After a run, the wait panel goes and the rows return; FinishBusyStep re-enables the controls
    // only if nothing is busy, and carries out a close asked for meanwhile.
    SetWaitPanel(false);
    FinishBusyStep();
}

void TAnaFormF::StartWebKontrol()
{
    // The rows are built under RowsHost from the loaded list.
    InstallerList().LoadPanel(RowsHost);
    // A mode switched on before the rows were built applies to the new rows too.
    if (InstallerList().IndirmeModu())
        InstallerList().SetIndirmeModu(true);
    SetWaitPanel(false);
    UpdateInstallTypeButton();
    ButtonInstallType->show();
}

// --- the start-up road -----------------------------------------------------------------------

void TAnaFormF::ProgramYukle()
{
    // Stopped first so the timer fires once; a road or a run already under way is not entered
    // twice.
    TimerProgramYukle->stop();
    if (Busy())
        return;
    RunRoad();
}

void TAnaFormF::RunRoad()
{
    // m_loading keeps Busy() true for the whole road; the scope guard clears it on every return
    // path and calls FinishBusyStep, so the controls come back and a pending close is done.
    m_loading = true;
    ButtonInstallType->setEnabled(false);
    CheckBoxDownload->setEnabled(false);
    SpeedButtonRetry->hide();
    SpeedButtonChangeKind->hide();
    const auto done = qScopeGuard([this] {
        m_loading = false;
        FinishBusyStep();
    });
    // Each pass either loads with the stored kind or asks for one; only a client kind that fails
    // to load comes round to the kind dialog again.
    for (;;) {
        if (InstallType() != itNone) {
            SetWaitPanel(true, Cevir(QStringLiteral("Sunucuya Bağlanıyor...")));
            // A failure left over from before is discarded here, so the one taken after the load
            // belongs to this attempt.
            TakeRequestFailure();
            const bool loaded = ProgramListesiYukle();
            // A close during the load sets m_closeRequested (closeEvent), and the road then ends
            // without messages.
            if (m_closeRequested)
                return;
            if (loaded) {
                StartWebKontrol();
                return;
            }
            const QString cause = TakeRequestFailure();
            m_oyGenel->AddError(QStringLiteral("Sürüm listesi yüklenemedi: ")
                                + (cause.isEmpty() ? QStringLiteral("sunucunun yanıtı okunamadı") : cause));
            platform::SystemMessageBox(
                Cevir(QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz.")), windowTitle(),
                platform::MbOk | platform::MbIconWarning);
            // The message box can also let a close come in before it returns.
            if (m_closeRequested)
                return;
            // Server kinds stay on the failure panel with retry and change-kind buttons; a client
            // kind falls through to the kind dialog.
            if (InstallType() != itClient) {
                ShowLoadFailure();
                return;
            }
        }
        // With onTheRoad set, itNone comes only from a cancelled kind dialog, never from the
        // control panel dialog.
        if (AskInstallKind(true) == itNone) {
            // The user gave up before any kind was chosen: the program ends.
            m_closeRequested = true;
            return;
        }
    }
}

// On the road the kind and drive are stored before the control panel dialog, so cancelling that
// dialog loops back to the kind dialog; off the road they are stored only after every dialog is
// accepted, so cancelling keeps the previous kind. InstallRes 0 means no kind was chosen.
TInstallType TAnaFormF::AskInstallKind(bool onTheRoad)
{
    for (;;) {
        // A fresh dialog on every pass, so no choice carries over from the previous one.
        TK_KurulumTipF kindDialog(this);
        kindDialog.exec();
        if (kindDialog.InstallRes == 0)
            return itNone;
        const TInstallType kind = TInstallType(kindDialog.InstallRes);
        if (onTheRoad) {
            SetInstallType(kind);
            FsAyar->WriteStoredValue(QStringLiteral("SURUCU"), kindDialog.SelectedDrive);
        }
        if (kind == itClient) {
            TK_ControlPanelBilgiF panelDialog(this);
            if (panelDialog.exec() != QDialog::Accepted) {
                if (onTheRoad)
                    continue;
                return itNone;
            }
        }
        if (!onTheRoad) {
            SetInstallType(kind);
            FsAyar->WriteStoredValue(QStringLiteral("SURUCU"), kindDialog.SelectedDrive);
        }
        // A failed save is reported as a write failure, but the chosen kind is still returned and
        // used for this run.
        try {
            FsAyar->SaveValues();
        } catch (const std::exception &failure) {
            ReportSettingsFailure(failure, false);
        }
        return kind;
    }
}

void TAnaFormF::ShowLoadFailure()
{
    // The wait panel stays, saying why, with the ways on: load again or choose another
    // kind; "İptal" still ends the program.
    WaitLabel->setText(Cevir(QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz.")));
    // Showing these two makes FitWaitPanel count them, so the panel widens to fit all three
    // buttons.
    SpeedButtonRetry->show();
    SpeedButtonChangeKind->show();
    FitWaitPanel();
}

void TAnaFormF::FitWaitPanel()
{
    // The buttons are never narrower than their texts (translated or not): the panel
    // grows instead, from its designed size up to the window's.
    auto *layout = static_cast<QVBoxLayout *>(PanelWait->layout());
    const QMargins margins = layout->contentsMargins();
    // qMax keeps a negative reported spacing from shrinking the sums.
    const int spacing = qMax(0, layout->spacing());
    int buttonsWidth = 0;
    int buttonsHeight = 0;
    for (QToolButton *button : {SpeedButtonRetry, SpeedButtonChangeKind, SpeedButtonConnectCancel}) {
        button->setMinimumWidth(0);
        const QSize hint = button->sizeHint();
        button->setMinimumWidth(qMax(90, hint.width()));
        // isHidden, not isVisible, so the count is right while the panel itself is hidden; the
        // cancel button is always counted.
        if (button == SpeedButtonConnectCancel || !button->isHidden()) {
            buttonsWidth += button->minimumWidth() + (buttonsWidth > 0 ? spacing : 0);
            buttonsHeight = qMax(buttonsHeight, hint.height());
        }
    }
    // Example: button widths 100, 180 and 90 with spacing 6 are 382, plus margins 32 gives 414,
    // inside 321 to 719, so the panel is 414 wide.
    const int width = qBound(321, buttonsWidth + margins.left() + margins.right(), kClientWidth - 20);
    const int textWidth = width - margins.left() - margins.right();
    // Height is image, label wrapped at the text width, and button row, with the margins and two
    // spacings; it is then held between 246 and kClientHeight - 20.
    const int height = margins.top() + Image1->sizeHint().height() + spacing + WaitLabel->heightForWidth(textWidth)
                       + spacing + buttonsHeight + margins.bottom();
    PanelWait->resize(width, qBound(246, height, kClientHeight - 20));
    layout->invalidate();
    // Centred over the window after every resize, so a wider panel stays in the middle.
    CenterControl(PanelWait, this);
}

void TAnaFormF::FinishBusyStep()
{
    // While a step or run still goes on, the controls stay locked and a pending close waits for
    // it.
    if (Busy())
        return;
    ButtonInstallType->setEnabled(true);
    CheckBoxDownload->setEnabled(true);
    // A close put off by closeEvent is done here, once, after the last busy step.
    if (m_closeRequested && !m_closed) {
        close();
        // A window hidden before may not see its close event again.
        ReportClosed();
    }
}

void TAnaFormF::ReportClosed()
{
    // Closed is emitted at most once, whether the close came through closeEvent or through
    // FinishBusyStep.
    if (m_closed)
        return;
    m_closed = true;
    emit Closed();
}

void TAnaFormF::ReportSettingsFailure(const std::exception &failure, bool reading)
{
    const QString file = m_exeFolder + QStringLiteral("settings.ini");
    // The cause is logged and, when the general component exists, added to its errors.
    const QString cause = file + QStringLiteral(": ") + QString::fromUtf8(failure.what());
    qWarning("%s", qUtf8Printable(cause));
    if (m_oyGenel)
        m_oyGenel->AddError(cause);
    const QString text = reading ? Cevir(QStringLiteral("Ayar dosyası (settings.ini) okunamadı; bu çalışmada "
                                                        "varsayılan ayarlar kullanılacak, dosya değiştirilmeyecek."))
                                 : Cevir(QStringLiteral("Ayarlar kaydedilemedi: ayar dosyası (settings.ini) "
                                                        "yazılamadı."));
    // A read failure, or one before m_oyGenel exists, gets a message box; a save failure goes
    // through MesajBilgi.
    if (reading || !m_oyGenel)
        platform::ShowMessageBox(text, windowTitle());
    else
        m_oyGenel->MesajBilgi(text, 1);
}

// --- handlers ----------------------------------------------------------------------------------

void TAnaFormF::ButtonInstallTypeClick()
{
    // Ignored while busy; a chosen kind restarts the road through the timer and ProgramYukle,
    // after the dialogs have closed.
    if (Busy())
        return;
    if (AskInstallKind(false) == itNone)
        return;
    TimerProgramYukle->start();
}

void TAnaFormF::ButtonIslemClick()
{
    // Tag 2 means a run goes on: only the cancel flag is set here, and the run's end is left to
    // StartEvent(false).
    if (platform::Tag(ButtonIslem) == 2) {
        InstallerList().Iptal = true;
        SpeedButtonConnectCancel->hide();
        return;
    }
    if (Busy())
        return;
    // Starting is refused while busy.
    InstallerList().StartInstall();
}

void TAnaFormF::ButtonYardimClick()
{
    TYardimPopup popup(this);
    popup.SetTurkishTopicsVisible(m_isTurkish);
    popup.exec();
    // Durum picks the action; m_isTurkish chooses the language of the help window, document and
    // web pages, and any other value does nothing.
    switch (popup.Durum) {
    case 1: {
        TYardimF help(this);
        if (!m_isTurkish)
            help.ShowEnglish();
        help.exec();
        break;
    }
    case 2:
        TUtils::ShellExecEx(MakerSite() + QStringLiteral("bilgi-bankasi/nuvato-9-programlari-nasil-indirilir-ve-kurulur"));
        break;
    case 3:
        TUtils::ShellExecEx(m_exeFolder
                            + (m_isTurkish ? QStringLiteral("nuvatokurulum.pdf") : QStringLiteral("nuvatoinstallation.pdf")));
        break;
    case 4:
        TUtils::ShellExecEx(MakerSite() + (m_isTurkish ? QStringLiteral("bilgi-bankasi/") : QStringLiteral("en/knowledge-base/")));
        break;
    case 5:
        OYAbout1->SetCaption(windowTitle());
        if (const TAppInfoPtr self = SelfApp()) {
            OYAbout1->SetProgramName(self->NameApp());
            // The version shown in the about box is the release version formatted by VersiyonText.
            OYAbout1->SetProgramVersion(VersiyonText(*self->vRelease()));
        }
        OYAbout1->OyGenel = m_oyGenel;
        OYAbout1->Execute();
        break;
    case 6:
        TUtils::ShellExecEx(MakerSite() + QStringLiteral("bilgi-bankasi/nuvato-8-den-nuvato-9-a-nasil-gecilir"));
        break;
    default:
        break;
    }
}

void TAnaFormF::CheckBoxDownloadClick()
{
    // The mode follows the box; StartWebKontrol applies it again to rows built later.
    InstallerList().SetIndirmeModu(CheckBoxDownload->isChecked());
}

void TAnaFormF::ActAramaTemizleExecute()
{
    // The blocker keeps textChanged quiet, so the filter is cleared once, by the explicit call
    // below.
    const QSignalBlocker quiet(Arama);
    Arama->clear();
    InstallerList().Arama(QString());
}

void TAnaFormF::Image2Click()
{
    TOyGenelCmp::WebTo(MakerSite());
}

void TAnaFormF::TickRows(bool tick)
{
    // Only rows whose check box is shown and enabled change; products without a row are skipped.
    for (const TAppInfoPtr &product : InstallerList().List) {
        TAppPanel *row = TInstallerList::RowOf(product);
        if (row && !row->CheckProcess->isHidden() && row->CheckProcess->isEnabled())
            row->CheckProcess->setChecked(tick);
    }
}

void TAnaFormF::ScrollRows(int steps)
{
    QScrollBar *bar = sScrollBox1->verticalScrollBar();
    // Positive y (wheel turned away) lowers the value and scrolls up; one notch of 120 moves 24
    // pixels. QScrollBar clamps the value to its range.
    bar->setValue(bar->value() - steps * kWheelStep);
}

void TAnaFormF::closeEvent(QCloseEvent *event)
{
    // The cancel flag is set on every close attempt, busy or not.
    InstallerList().Iptal = true;
    if (Busy()) {
        // The step in progress (a download being stopped, a setup that runs) ends
        // first, a list that loads is given up; then the window closes by itself and
        // the program ends.
        m_closeRequested = true;
        // Ignoring keeps the window alive; hiding it makes the program look closed until the step
        // ends.
        event->ignore();
        hide();
        // Only a list that is loading is given up at once; a running install stops through the
        // cancel flag.
        if (m_loading)
            CancelWaitingRequests();
        return;
    }
    event->accept();
    ReportClosed();
}

bool TAnaFormF::eventFilter(QObject *watched, QEvent *event)
{
    // The maker's mark acts on release, as a button does.
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease) {
        Image2Click();
        return true;
    }
    // Wheel events over the rows reach the viewport on their way up.
    if (event->type() == QEvent::Wheel && watched == sScrollBox1->viewport()) {
        // angleDelta is in eighths of a degree, 120 per notch; integer division counts whole
        // notches only, so 240 scrolls two steps and 60 none.
        ScrollRows(static_cast<QWheelEvent *>(event)->angleDelta().y() / 120);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TAnaFormF::wheelEvent(QWheelEvent *event)
{
    // A wheel turned anywhere else over the window scrolls the rows the same way.
    ScrollRows(event->angleDelta().y() / 120);
    event->accept();
}
