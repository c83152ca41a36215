/*
 * Builds the skin settings dialog, fills it from the skin manager on first show and sends each
 * edit straight to that manager. The constructor creates the controls, lays them out in a
 * fixed-size form and connects their handlers. showEvent runs LoadFromManager once;
 * LoadFromManager and TemaYukle raise m_filling while they set control values, so the combo and
 * slider handlers do not push those values back. Slider moves go through ApplyTrackBar, which
 * skips unchanged values and applies hue or saturation with the skin-changing animation off.
 * "Tamam" runs Save, which writes the shown values to the SKIN section of the manager's settings
 * file, while "Kapat" calls the manager's AyarYukle.
 */
#include "OySkinSetting.h"

#include "ComboEdit.h"
#include "IniFile.h"
#include "MainForm.h"
#include "OYAlphaControl.h"
#include "OYFormHeader.h"
#include "sComboBox.h"
#include "sSkinManagerOY.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Horizontal slider over minimum..maximum with a tick every 36 units below it; for the hue range
// 0..360 that gives 11 marks, at 0, 36, ..., 360.
QSlider *TrackBar(const char *name, int minimum, int maximum, QWidget *parent)
{
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(minimum, maximum);
    bar->setTickInterval(36);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

// Wraps a slider and its value label in one margin-free row. The slider takes all spare width
// (stretch 1), and the label is kept at least 32 pixels wide, which leaves room for values such as
// "-100".
QWidget *WithLabel(QSlider *bar, QLabel *label, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar, 1);
    label->setMinimumWidth(32);
    layout->addWidget(label);
    return row;
}

} // namespace

// The window flags give a title bar with a system menu and a close box but no minimize or maximize
// box; with setFixedSize below, the dialog cannot be resized.
TOySkinSettingF::TOySkinSettingF(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("OySkinSettingF"));
    OyFormHeader1 = new TOYFormHeader(this);
    OyFormHeader1->setObjectName(QStringLiteral("OyFormHeader1"));
    OyFormHeader1->SetTitle(QStringLiteral("Tema Ayarları"));
    CheckTema = new QCheckBox(QStringLiteral("Tema Kullan"), this);
    CheckTema->setObjectName(QStringLiteral("CheckTema"));
    DirEditTEMA = new TsComboEdit(this);
    DirEditTEMA->setObjectName(QStringLiteral("DirEditTEMA"));
    // The folder text can only change through the button's folder dialog, which ends in
    // DirEditTEMAAfterDialog.
    DirEditTEMA->SetReadOnly(true);
    DirEditTEMA->setMaxLength(255);
    ComboTEMA = new TsComboBox(this);
    ComboTEMA->setObjectName(QStringLiteral("ComboTEMA"));
    ComboTEMA->setEditable(false);
    // Hue runs 0..360 and saturation -100..100. Both labels start at "0" and are rewritten by
    // LoadFromManager and ApplyTrackBar.
    sTrackBar1 = TrackBar("sTrackBar1", 0, 360, this);
    sLabel1 = new QLabel(QStringLiteral("0"), this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sTrackBar2 = TrackBar("sTrackBar2", -100, 100, this);
    sLabel2 = new QLabel(QStringLiteral("0"), this);
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    CheckAnimation = new QCheckBox(QStringLiteral("Pencere Animasyonlarını Kullan"), this);
    CheckAnimation->setObjectName(QStringLiteral("CheckAnimation"));
    CheckBoxExtendedBorder = new QCheckBox(QStringLiteral("Pencere Kenarlıklarında Gölge Göster"), this);
    CheckBoxExtendedBorder->setObjectName(QStringLiteral("CheckBoxExtendedBorder"));
    sBitBtn1 = new TsBitBtnOY(QStringLiteral("Tamam"), this);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->setDefault(true);
    sBitBtn2 = new TsBitBtnOY(QStringLiteral("Kapat"), this);
    sBitBtn2->setObjectName(QStringLiteral("sBitBtn2"));
    sBitBtn2->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QString(), CheckTema);
    form->addRow(QStringLiteral("Tema Dizini"), DirEditTEMA);
    form->addRow(QStringLiteral("Tema"), ComboTEMA);
    form->addRow(QStringLiteral("Renk"), WithLabel(sTrackBar1, sLabel1, this));
    form->addRow(QStringLiteral("Renk Doygunluğu"), WithLabel(sTrackBar2, sLabel2, this));
    form->addRow(QString(), CheckAnimation);
    form->addRow(QString(), CheckBoxExtendedBorder);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(sBitBtn1);
    buttons->addWidget(sBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(OyFormHeader1);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addLayout(form);
    body->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    setFixedSize(398, 300);

    // clicked fires only on user clicks and not on setChecked, so filling the form in
    // LoadFromManager never toggles the manager.
    connect(CheckTema, &QCheckBox::clicked, this, [this](bool checked) {
        if (SkinManager)
            SkinManager->SetActive(checked);
    });
    // Skipped while m_filling is set, so clearing and refilling the list in TemaYukle does not
    // hand the manager an interim skin name. A user's choice sets the name and then re-applies the
    // active state from the check box.
    connect(ComboTEMA, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling || !SkinManager)
            return;
        SkinManager->SetSkinName(ComboTEMA->currentText());
        SkinManager->SetActive(CheckTema->isChecked());
    });
    // Opens a non-native, folders-only dialog at the current folder text; only an accepted dialog
    // with a selection changes the folder.
    DirEditTEMA->SetOnButtonClick([this](QObject *) {
        QFileDialog dialog(this, QStringLiteral("Tema Dizini"), DirEditTEMA->text());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            DirEditTEMAAfterDialog(dialog.selectedFiles().constFirst());
    });
    // A release ends a drag; any other move (keys, wheel, a click on the groove) comes
    // while the slider is not down and applies at once, so "Tamam" never stores a
    // value the skin does not show.
    for (QSlider *bar : {sTrackBar1, sTrackBar2}) {
        connect(bar, &QSlider::sliderReleased, this, [this, bar] { ApplyTrackBar(bar); });
        connect(bar, &QSlider::valueChanged, this, [this, bar] {
            if (!bar->isSliderDown() && !m_filling)
                ApplyTrackBar(bar);
        });
    }
    connect(CheckAnimation, &QCheckBox::clicked, this, [this](bool checked) {
        if (SkinManager)
            SkinManager->SetWindowAnimations(checked);
    });
    connect(CheckBoxExtendedBorder, &QCheckBox::clicked, this, [this](bool checked) {
        if (SkinManager)
            SkinManager->SetExtendedBorders(checked);
    });
    // The dialog is accepted even when Save returns false; Save only logs the failure.
    connect(sBitBtn1, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    // This button also closes with accept, after calling the manager's AyarYukle.
    connect(sBitBtn2, &QPushButton::clicked, this, [this] {
        if (SkinManager)
            SkinManager->AyarYukle();
        accept();
    });
}

void TOySkinSettingF::showEvent(QShowEvent *event)
{
    // The load runs on the first show only, so later shows of the same dialog keep the values it
    // already holds. The title is copied from the main form when one exists.
    if (!m_loaded) {
        m_loaded = true;
        if (QWidget *main = platform::MainForm())
            setWindowTitle(main->windowTitle());
        LoadFromManager();
    }
    QDialog::showEvent(event);
}

void TOySkinSettingF::keyPressEvent(QKeyEvent *event)
{
    // Esc presses "Tamam", as Enter does; only the close box leaves without storing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() runs the same Save-then-accept handler as the button. The event is not passed
        // on, so QDialog's own Esc handling (reject) is never reached.
        sBitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TOySkinSettingF::LoadFromManager()
{
    if (!SkinManager)
        return;
    m_filling = true;
    DirEditTEMA->setText(SkinManager->SkinDirectory());
    CheckTema->setChecked(SkinManager->Active());
    // TemaYukle sets and clears m_filling itself and leaves it false. The flag is therefore
    // dropped before the call and raised again after it for the sliders.
    m_filling = false;
    TemaYukle();
    m_filling = true;
    // setValue emits valueChanged, and m_filling keeps that signal from reaching ApplyTrackBar, so
    // the labels are set here directly.
    sTrackBar1->setValue(SkinManager->HueOffset());
    sLabel1->setText(QString::number(sTrackBar1->value()));
    sTrackBar2->setValue(SkinManager->Saturation());
    sLabel2->setText(QString::number(sTrackBar2->value()));
    // The check box shows only the form-show animation flag, while clicking it sets the manager's
    // window animations as a whole.
    CheckAnimation->setChecked(SkinManager->AnimationActive(TsSkinManagerOY::Animation::FormShow));
    CheckBoxExtendedBorder->setChecked(SkinManager->ExtendedBorders());
    m_filling = false;
}

void TOySkinSettingF::TemaYukle()
{
    if (!SkinManager)
        return;
    m_filling = true;
    ComboTEMA->clear();
    // findText gives -1 when the manager's skin is not in the folder, which leaves no selection;
    // Save then writes an empty NAME.
    ComboTEMA->addItems(platform::SkinManager::SkinNames(SkinManager->SkinDirectory()));
    ComboTEMA->setCurrentIndex(ComboTEMA->findText(SkinManager->SkinName()));
    m_filling = false;
}

void TOySkinSettingF::DirEditTEMAAfterDialog(const QString &folder)
{
    DirEditTEMA->setText(folder);
    if (SkinManager)
        SkinManager->SetSkinDirectory(folder);
    TemaYukle();
}

void TOySkinSettingF::ApplyTrackBar(QSlider *bar)
{
    // Nothing happens while the platform skin manager reports a skin change in progress, and the
    // label is not updated either.
    if (!SkinManager || platform::SkinManager::Instance().SkinChanging())
        return;
    const bool hue = bar == sTrackBar1;
    const int now = hue ? SkinManager->HueOffset() : SkinManager->Saturation();
    // A value equal to the manager's current one is skipped, for instance a drag released where it
    // began.
    if (bar->value() == now)
        return;
    (hue ? sLabel1 : sLabel2)->setText(QString::number(bar->value()));
    using Animation = TsSkinManagerOY::Animation;
    // The skin-changing animation is turned off around the change and then set back to what it
    // was, so slider-driven changes apply without it.
    const bool animation = SkinManager->AnimationActive(Animation::SkinChanging);
    SkinManager->SetAnimationActive(Animation::SkinChanging, false);
    if (hue)
        SkinManager->SetHueOffset(bar->value());
    else
        SkinManager->SetSaturation(bar->value());
    SkinManager->SetAnimationActive(Animation::SkinChanging, animation);
}

bool TOySkinSettingF::Save()
{
    if (!SkinManager)
        return false;
    // Example: a settings file "/cfg/oy.ini" gives the folder "/cfg/", which is created first if
    // it is missing.
    const QString fileName = SkinManager->GetFileName();
    const QString folder = QFileInfo(fileName).path() + u'/';
    try {
        QDir().mkpath(folder);
        platform::IniFile ini(fileName);
        const QString section = QStringLiteral("SKIN");
        ini.writeBool(section, QStringLiteral("ACTIVE"), CheckTema->isChecked());
        // With no selection (index -1), an empty name is written rather than any text the combo
        // holds.
        ini.writeString(section, QStringLiteral("NAME"), ComboTEMA->currentIndex() >= 0 ? ComboTEMA->currentText() : QString());
        ini.writeInteger(section, QStringLiteral("HUE"), sTrackBar1->value());
        ini.writeInteger(section, QStringLiteral("SATURATION"), sTrackBar2->value());
        ini.writeString(section, QStringLiteral("SKINDIR"), DirEditTEMA->text());
        ini.writeBool(section, QStringLiteral("WINDOWANIMATION"), CheckAnimation->isChecked());
        ini.writeBool(section, QStringLiteral("EXTENDEDBORDERS"), CheckBoxExtendedBorder->isChecked());
        ini.save();
    } catch (const std::exception &error) {
        // An unreadable file stays as it is: writing it anew would lose what it held.
        OyLogSettingsError(folder, QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(error.what())));
        return false;
    }
    return true;
}
