/*
 * Builds and runs the version-check dialog: a header, a grid of program name, code, page version,
 * running version and status, the automatic-check settings, and two hidden button rows of which
 * CheckVersion shows one. On its first show the dialog reads the settings file in FormShow, covers
 * itself with a wait panel and starts a 100 ms single-shot timer whose timeout runs
 * CheckVersion(false); a hidden run calls CheckVersion(true) directly. CheckVersion asks the
 * version page over HTTP, parses the reply, fills the labels and then removes the wait panel.
 * Closing goes through done, which writes the automatic-check settings back to the file first.
 */
#include "SurumKontrolU7.h"

#include "HttpClient.h"
#include "HttpText.h"
#include "MessageBox.h"
#include "OYSurumKontrol.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "UThreadStringList.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Bounds of the interval slider in days; kMinInterval is also the value FormShow uses when the
// settings hold no readable ARALIK.
constexpr int kMinInterval = 7;
constexpr int kMaxInterval = 30;

/// The dialog's header: its picture stretched over the whole width, the title centred.
class HeaderPanel : public QWidget
{
public:
    explicit HeaderPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PanelBaslik"));
        setFixedHeight(56);
        title = new QLabel(QStringLiteral("Sürüm Kontrol"), this);
        title->setObjectName(QStringLiteral("LabelBaslik"));
        title->setAlignment(Qt::AlignCenter);
        QFont font = title->font();
        font.setPointSize(14);
        font.setBold(true);
        title->setFont(font);
        auto *layout = new QHBoxLayout(this);
        layout->addWidget(title);
    }

    // Drawn by paintEvent over the whole panel; while it is null nothing is drawn beneath the
    // title.
    QImage picture;
    QLabel *title = nullptr;

protected:
    // Stretches the picture to rect(), so its aspect ratio follows the panel's size, not the
    // image's.
    void paintEvent(QPaintEvent *) override
    {
        if (picture.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), picture);
    }
};

// Makes a blue value label for the information grid; its text stays empty until CheckVersion fills
// it.
QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    return label;
}

// Makes a hidden button row; the stretch added first pushes every later button to the right edge.
// After a successful check exactly one of the two rows is visible.
QWidget *buttonPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *layout = new QHBoxLayout(panel);
    layout->addStretch();
    panel->hide();
    return panel;
}

QPushButton *addButton(QWidget *panel, const QString &name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setToolTip(hint);
    // The cast relies on the panel coming from buttonPanel, whose layout is a QHBoxLayout.
    static_cast<QHBoxLayout *>(panel->layout())->addWidget(button);
    return button;
}

} // namespace

// Builds the widgets only; the settings, the translation and the check itself wait for the first
// show.
TSurumKontrolF::TSurumKontrolF(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("SurumKontrolF"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog is as tall as its visible panels: hidden panels take no room.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FHeader = new HeaderPanel(this);
    // With the fixed-size layout this makes the whole dialog at least 378 pixels wide.
    FHeader->setMinimumWidth(378);
    layout->addWidget(FHeader);

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("PanelBilgi"));
    auto *grid = new QGridLayout(info);
    LabelPAdi = valueLabel(QStringLiteral("LabelPAdi"), info);
    LabelPKodu = valueLabel(QStringLiteral("LabelPKodu"), info);
    LabelPSurum = valueLabel(QStringLiteral("LabelPSurum"), info);
    LabelKSurum = valueLabel(QStringLiteral("LabelKSurum"), info);
    LabelDurum = valueLabel(QStringLiteral("LabelDurum"), info);
    LabelDurum->setWordWrap(true);
    const QString captions[] = {QStringLiteral("Programın Adı"), QStringLiteral("Programın Kodu"),
                                QStringLiteral("Programın Sürümü"), QStringLiteral("Kullanılan Sürüm"),
                                QStringLiteral("Durum")};
    QLabel *values[] = {LabelPAdi, LabelPKodu, LabelPSurum, LabelKSurum, LabelDurum};
    // Each row is a caption, a colon column and the value; only the value column stretches, so a
    // long status text wraps there.
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(captions[row], info), row, 0, Qt::AlignTop);
        grid->addWidget(new QLabel(QStringLiteral(":"), info), row, 1, Qt::AlignTop);
        grid->addWidget(values[row], row, 2);
    }
    grid->setColumnStretch(2, 1);
    layout->addWidget(info);

    PanelOtoKontrol = new QWidget(this);
    PanelOtoKontrol->setObjectName(QStringLiteral("PanelOtoKontrol"));
    auto *autoLayout = new QVBoxLayout(PanelOtoKontrol);
    CheckOtoKontrol = new QCheckBox(QStringLiteral("Güncel Sürümü Otomatik Kontrol Et"), PanelOtoKontrol);
    CheckOtoKontrol->setObjectName(QStringLiteral("CheckOtoKontrol"));
    autoLayout->addWidget(CheckOtoKontrol);
    GroupAralik = new QGroupBox(QStringLiteral("Kontrol Aralığı (Gün)"), PanelOtoKontrol);
    GroupAralik->setObjectName(QStringLiteral("GroupAralik"));
    auto *intervalLayout = new QHBoxLayout(GroupAralik);
    TrackAralik = new QSlider(Qt::Horizontal, GroupAralik);
    TrackAralik->setObjectName(QStringLiteral("TrackAralik"));
    TrackAralik->setRange(kMinInterval, kMaxInterval);
    LabelAralik = new QLabel(GroupAralik);
    LabelAralik->setObjectName(QStringLiteral("LabelAralik"));
    intervalLayout->addWidget(TrackAralik, 1);
    intervalLayout->addWidget(LabelAralik);
    autoLayout->addWidget(GroupAralik);
    layout->addWidget(PanelOtoKontrol);
    // The interval group is visible only while automatic checking is on; FormShow also sets it
    // directly, since setChecked emits no toggled when the state does not change.
    connect(CheckOtoKontrol, &QCheckBox::toggled, GroupAralik, &QWidget::setVisible);
    // FormShow sets this label directly as well, because setValue with the slider's current value
    // emits nothing.
    connect(TrackAralik, &QSlider::valueChanged, this,
            [this](int value) { LabelAralik->setText(QString::number(value)); });

    PanelTamam = buttonPanel(QStringLiteral("PanelTamam"), this);
    // close() on a dialog ends in reject and so in done, which saves the settings before the
    // dialog closes.
    connect(addButton(PanelTamam, QStringLiteral("BtnTamam"), QStringLiteral("Tamam"), QString()),
            &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(PanelTamam);
    PanelGuncel = buttonPanel(QStringLiteral("PanelGuncel"), this);
    connect(addButton(PanelGuncel, QStringLiteral("BtnGuncelle"), QStringLiteral("Güncelle"),
                      QStringLiteral("Güncelleme için siteye bağlan")),
            &QPushButton::clicked, this, &TSurumKontrolF::OpenUpdate);
    connect(addButton(PanelGuncel, QStringLiteral("BtnKapat"), QStringLiteral("Kapat"),
                      QStringLiteral("Pencereyi kapat")),
            &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(PanelGuncel);

    // The wait panel is a child outside the layout, so it takes no room; FormShow and resizeEvent
    // place it by hand over the whole dialog, hiding the content until CheckVersion finishes.
    PanelBekle = new QLabel(QStringLiteral("Lütfen Bekleyiniz..."), this);
    PanelBekle->setObjectName(QStringLiteral("PanelBekle"));
    PanelBekle->setAlignment(Qt::AlignCenter);
    PanelBekle->setAutoFillBackground(true);
    PanelBekle->setStyleSheet(QStringLiteral("background-color: red; color: white; font-weight: bold;"));
    PanelBekle->hide();

    // The request runs on this thread and returns its reply directly; starting it from a timer
    // after the show lets the dialog and its wait panel be drawn before it blocks.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { CheckVersion(false); });
}

TSurumKontrolF::~TSurumKontrolF() = default;

// FHeader is made as a HeaderPanel in the constructor, which the cast relies on.
void TSurumKontrolF::SetHeaderPicture(const QImage &picture)
{
    static_cast<HeaderPanel *>(FHeader)->picture = picture;
    FHeader->update();
}

void TSurumKontrolF::SetAutoCheckPanelVisible(bool visible)
{
    PanelOtoKontrol->setVisible(visible);
}

// Uses the owning component's text service, else the global one, else only decodes the text with
// LangStrDecode.
QString TSurumKontrolF::Translate(const QString &text) const
{
    const TOyGenelCmp *genel = ASurumKontrol ? ASurumKontrol->Genel() : GlobalOyGenel();
    return genel ? genel->_(text) : TOyGenelCmp::LangStrDecode(text);
}

void TSurumKontrolF::FormShow()
{
    // The flag makes a second call do nothing and also keeps showEvent from starting the check
    // again on later shows.
    if (FShowHandled)
        return;
    FShowHandled = true;
    // Without a settings file the defaults are automatic checking on and 7 days; a file that fails
    // to load is only traced, leaving the list empty, so the box comes out unchecked and the
    // interval falls to kMinInterval.
    TStringList settings;
    if (!AyarDosyasi.isEmpty() && QFile::exists(AyarDosyasi)) {
        try {
            settings.LoadFromFile(AyarDosyasi);
        } catch (const std::exception &error) {
            DebugTrace(QStringLiteral("Version check settings: %1").arg(QString::fromUtf8(error.what())));
        }
    } else {
        settings.Add(QStringLiteral("OTOKONTROL=True"));
        settings.Add(QStringLiteral("ARALIK=7"));
    }
    // Only the exact text True checks the box; true or 1 leave it unchecked.
    CheckOtoKontrol->setChecked(settings.Values(QStringLiteral("OTOKONTROL")) == u"True");
    GroupAralik->setVisible(CheckOtoKontrol->isChecked());
    bool ok = false;
    const int interval = settings.Values(QStringLiteral("ARALIK")).toInt(&ok);
    // The slider clamps to its range: ARALIK=45 shows 30 and ARALIK=3 shows 7.
    TrackAralik->setValue(ok ? interval : kMinInterval);
    LabelAralik->setText(QString::number(TrackAralik->value()));

    if (const TOyGenelCmp *genel = ASurumKontrol ? ASurumKontrol->Genel() : GlobalOyGenel())
        genel->ControlDilYukle(this);
    // Raised above every sibling so it covers the header, the grid and the buttons.
    PanelBekle->setGeometry(rect());
    PanelBekle->show();
    PanelBekle->raise();
}

void TSurumKontrolF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show prepares the dialog and starts the check; later shows keep the last
    // outcome.
    if (!FShowHandled) {
        FormShow();
        Timer1->start();
    }
}

void TSurumKontrolF::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps the wait panel over the whole dialog while the fixed-size layout changes the dialog's
    // size, for example when a button row appears.
    PanelBekle->setGeometry(rect());
}

void TSurumKontrolF::CheckVersion(bool hiddenRun)
{
    // A direct call also cancels a timed check still waiting, so the page is not asked twice.
    Timer1->stop();
    // The version record's text form starts with a letter ("s26.02.01").
    FRunningVersion = ProgVers;
    if (!FRunningVersion.isEmpty() && !FRunningVersion.at(0).isDigit())
        FRunningVersion.remove(0, 1);
    // After a failed request UpdateAddress() answers DwnlAdres; a successful reply replaces it
    // with the page's download link.
    FUpdateAddress = DwnlAdres;

    // Any exception from building, sending or parsing the request becomes a failed reply, so both
    // paths meet at the test below.
    TVersionPageReply reply;
    try {
        platform::HttpRequest request = platform::HttpRequest::Get(WebServicePage + QStringLiteral("?prg=") + ProgKod);
        request.AddHeader("Accept", "text/html, */*");
        request.AddHeader("Content-Type", "text/html");
        request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
        HttpText::ApplyTimeout(request, RequestTimeout);
        reply = SurumKontrol::ParseReply(HttpText::SendForText(request));
    } catch (const std::exception &error) {
        reply.ok = false;
        reply.error = QString::fromUtf8(error.what());
    }
    FCheckSucceeded = reply.ok;
    if (!reply.ok) {
        DebugTrace(QStringLiteral("Version check of %1 failed: %2").arg(ProgKod, reply.error));
        // A hidden run fails with only the trace; a visible one tells the user and closes, which
        // also saves the settings through done.
        if (!hiddenRun) {
            const QString message =
                Translate(QStringLiteral("İstek zaman aşımına uğradı.^MLütfen internet bağlantınızı kontrol ediniz."));
            if (TOyGenelCmp *genel = ASurumKontrol ? ASurumKontrol->Genel() : GlobalOyGenel())
                genel->MesajBilgi(message, 1);
            else
                platform::ShowMessageBox(message, windowTitle());
            close();
        }
        return;
    }
    FUpdateAddress = reply.downloadLink;

    // Decides which button row shows: the update row when the page's version is newer than the
    // running one, the OK row otherwise.
    YeniSurumVar = SurumKontrol::IsNewer(FRunningVersion, reply.version);
    LabelDurum->setText(YeniSurumVar ? Translate(QStringLiteral("Güncelleme Yapılmalı."))
                                     : Translate(QStringLiteral("Şu anda programın son sürümünü kullanmaktasınız.")));
    PanelGuncel->setVisible(YeniSurumVar);
    PanelTamam->setVisible(!YeniSurumVar);
    LabelPAdi->setText(ProgName);
    // A code ending in 9 is shown without that character: ABC9 shows as ABC.
    LabelPKodu->setText(ProgKod.endsWith(u'9') ? ProgKod.chopped(1) : ProgKod);
    LabelPSurum->setText(reply.version);
    LabelKSurum->setText(FRunningVersion);
    // When the component hides the update button, a newer version still gets the OK row, and
    // FUpdateMessageText is appended to the status after a space.
    if (!FUpdateButtonVisible && YeniSurumVar) {
        PanelGuncel->hide();
        PanelTamam->show();
        if (!FUpdateMessageText.isEmpty())
            LabelDurum->setText(LabelDurum->text() + u' ' + FUpdateMessageText);
    }
    // Removing the wait panel last reveals the filled labels and the chosen row at once.
    PanelBekle->hide();
}

void TSurumKontrolF::OpenUpdate()
{
    // Only a web address from the server is opened; anything else could start a
    // program or open a local file.
    if (SurumKontrol::IsWebLink(FUpdateAddress)) {
        QDesktopServices::openUrl(QUrl(FUpdateAddress));
    } else {
        // Otherwise the update news page opens with the running version minus its first two
        // characters: 26.02.01 is sent as 02.01.
        QDesktopServices::openUrl(QUrl(SurumKontrol::MakerWebHost()
                                       + QStringLiteral("/programlar/guncelhaber.php?id=%1&surum=%2")
                                             .arg(GuncelProgKodu, FRunningVersion.mid(2))));
    }
    // Goes through done like every close, so the settings are saved.
    close();
}

// Keeps every other line of an existing file and changes only OTOKONTROL and ARALIK; with no file
// name nothing is written.
void TSurumKontrolF::SaveSettings()
{
    if (AyarDosyasi.isEmpty())
        return;
    try {
        TStringList settings;
        if (QFile::exists(AyarDosyasi))
            settings.LoadFromFile(AyarDosyasi);
        settings.SetValues(QStringLiteral("OTOKONTROL"),
                           CheckOtoKontrol->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
        settings.SetValues(QStringLiteral("ARALIK"), QString::number(TrackAralik->value()));
        // A failed write goes to the component's error list, or to the trace when there is no text
        // service; the dialog closes all the same.
        settings.SaveToFile(AyarDosyasi);
    } catch (const std::exception &error) {
        const QString text = QStringLiteral("Version check settings not saved: %1").arg(QString::fromUtf8(error.what()));
        if (const TOyGenelCmp *genel = ASurumKontrol ? ASurumKontrol->Genel() : GlobalOyGenel())
            genel->AddError(text);
        else
            DebugTrace(text);
    }
}

void TSurumKontrolF::done(int result)
{
    // Saving here covers every way out: the buttons, the title bar's close button and Escape all
    // end in done.
    SaveSettings();
    QDialog::done(result);
}
