/*
 * Holds the shared pop-up menu with the edit commands and "Görünüm Ayarı", and a hidden panel with
 * a font button, two colour selectors, a default-look button and OK/Cancel. The panel is shown as
 * a dialog through PanelFormGoster. PopupFor records the edit, its section and its current look
 * before showing the menu. ActionGorunumAyariExecute then writes the chosen look to that section,
 * saves the file and applies the look again. TOyEditLook reads and applies an edit's look, and
 * keeps the colour values as dynamic properties beside the palette, which holds only QColors.
 */
#include "F_CCMenuU.h"

#include "CustomContextMenuU.h"
#include "FamilyColor.h"
#include "IniFile.h"
#include "OYAlphaControl.h"
#include "OyGenelServices.h"

#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

using platform::kClWindow;
using platform::kClWindowText;
// These properties hold the colour values exactly as last applied, so Of reads them back
// unchanged.
const char *const kColorProperty = "OyColor";
const char *const kFontColorProperty = "OyFontColor";

QString Translated(const QString &text)
{
    // Without the services the text stays as written.
    return OyGenelServices() ? OyGenelServices()->_(text) : text;
}

// Runs an edit command on whichever edit kind the menu was opened on.
void RunEditCommand(QWidget *edit, const char *slot)
{
    if (!edit)
        return;
    // "delete" is handled per edit kind; the other names are invoked by name as slots of the edit.
    if (qstrcmp(slot, "delete") == 0) {
        if (auto *line = qobject_cast<QLineEdit *>(edit))
            line->del();
        else if (auto *text = qobject_cast<QTextEdit *>(edit))
            text->textCursor().removeSelectedText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit))
            plain->textCursor().removeSelectedText();
        return;
    }
    // invokeMethod returns false and does nothing for a missing slot; the result is not checked.
    QMetaObject::invokeMethod(edit, slot);
}

} // namespace

TOyEditLook TOyEditLook::Of(const QWidget *control)
{
    TOyEditLook look;
    const QPalette app = QGuiApplication::palette();
    const QPalette own = control->palette();
    const QVariant color = control->property(kColorProperty);
    // A stored property wins; otherwise a Base colour equal to the application's reads as
    // kClWindow, and any other colour is converted.
    look.color = color.isValid() ? color.toInt()
                 : own.color(QPalette::Base) == app.color(QPalette::Base)
                     ? kClWindow
                     : platform::QColorToFamilyColor(own.color(QPalette::Base));
    const QVariant fontColor = control->property(kFontColorProperty);
    look.fontColor = fontColor.isValid() ? fontColor.toInt()
                     : own.color(QPalette::Text) == app.color(QPalette::Text)
                         ? kClWindowText
                         : platform::QColorToFamilyColor(own.color(QPalette::Text));
    look.font = control->font();
    return look;
}

void TOyEditLook::ApplyTo(QWidget *control) const
{
    QPalette palette = control->palette();
    const QColor base = platform::FamilyColorToQColor(color);
    const QColor text = platform::FamilyColorToQColor(fontColor);
    // A value that converts to an invalid QColor leaves that palette role as it was.
    if (base.isValid())
        palette.setColor(QPalette::Base, base);
    if (text.isValid())
        palette.setColor(QPalette::Text, text);
    control->setPalette(palette);
    control->setProperty(kColorProperty, color);
    control->setProperty(kFontColorProperty, fontColor);
    control->setFont(font);
}

int TOyEditLook::StyleBits() const
{
    // Bold 1, italic 2, underline 4, strike-out 8; for example bold and underline give 5, which
    // FONT_STYLE stores.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

void TOyEditLook::SetStyleBits(int bits)
{
    // Only these four attributes change; size and family stay as they are.
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

TsColorSelect::TsColorSelect(QWidget *parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(32, 16));
    connect(this, &QToolButton::clicked, this, [this] {
        // The dialog opens on the current colour and changes it only when accepted.
        QColorDialog dialog(platform::FamilyColorToQColor(m_colorValue), this);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted)
            SetColorValue(platform::QColorToFamilyColor(dialog.selectedColor()));
    });
    // Draws the first swatch; the value is reset at each popup anyway.
    SetColorValue(0);
}

void TsColorSelect::SetColorValue(qint32 value)
{
    m_colorValue = value;
    QPixmap swatch(iconSize());
    swatch.fill(platform::FamilyColorToQColor(value));
    // The rectangle is shrunk by one pixel so its outline falls inside the pixmap.
    QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    setIcon(QIcon(swatch));
}

TF_CCMenuF::TF_CCMenuF(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_CCMenuF"));
    CustomPopupMenu = new QMenu(this);
    CustomPopupMenu->setObjectName(QStringLiteral("CustomPopupMenu"));
    const auto action = [this](const char *name, const QString &caption, const char *slot,
                               QKeySequence::StandardKey key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        // The edit is read when the action fires, so a command goes to the edit the menu was last
        // opened on.
        connect(a, &QAction::triggered, this, [this, slot] { RunEditCommand(FCustomEdit, slot); });
        return a;
    };
    EditUndo1 = action("EditUndo1", QStringLiteral("Geri Al"), "undo", QKeySequence::Undo);
    EditCut1 = action("EditCut1", QStringLiteral("Kes"), "cut", QKeySequence::Cut);
    EditCopy1 = action("EditCopy1", QStringLiteral("Kopyala"), "copy", QKeySequence::Copy);
    EditPaste1 = action("EditPaste1", QStringLiteral("Yapıştır"), "paste", QKeySequence::Paste);
    EditDelete1 = action("EditDelete1", QStringLiteral("Sil"), "delete", QKeySequence::Delete);
    EditSelectAll1 = action("EditSelectAll1", QStringLiteral("Tümünü Seç"), "selectAll", QKeySequence::SelectAll);
    ActionGorunumAyari = new QAction(QStringLiteral("Görünüm Ayarı"), this);
    ActionGorunumAyari->setObjectName(QStringLiteral("ActionGorunumAyari"));
    connect(ActionGorunumAyari, &QAction::triggered, this, [this] { ActionGorunumAyariExecute(); });
    CustomPopupMenu->addAction(EditUndo1);
    CustomPopupMenu->addSeparator();
    CustomPopupMenu->addActions({EditCut1, EditCopy1, EditPaste1, EditDelete1});
    CustomPopupMenu->addSeparator();
    CustomPopupMenu->addAction(EditSelectAll1);
    CustomPopupMenu->addSeparator();
    CustomPopupMenu->addAction(ActionGorunumAyari);

    // Kept hidden inside this form until PanelFormGoster shows it; EndPanelDialog finds the dialog
    // through the panel's window().
    PanelFontStyle = new QWidget(this);
    PanelFontStyle->setObjectName(QStringLiteral("PanelFontStyle"));
    PanelFontStyle->resize(353, 217);
    PanelFontStyle->hide();
    sBitBtnOY5 = new TsBitBtnOY(QStringLiteral("Yazı Görünümü"), PanelFontStyle);
    sBitBtnOY5->setObjectName(QStringLiteral("sBitBtnOY5"));
    ColorSelectYazi = new TsColorSelect(PanelFontStyle);
    ColorSelectYazi->setObjectName(QStringLiteral("ColorSelectYazi"));
    ColorSelectYazi->setText(QStringLiteral("Yazı Rengi"));
    ColorSelectArkaPlan = new TsColorSelect(PanelFontStyle);
    ColorSelectArkaPlan->setObjectName(QStringLiteral("ColorSelectArkaPlan"));
    ColorSelectArkaPlan->setText(QStringLiteral("Arka Plan Rengi"));
    sBitBtnOY1 = new TsBitBtnOY(QStringLiteral("Varsayılan Görünümü Yükle"), PanelFontStyle);
    sBitBtnOY1->setObjectName(QStringLiteral("sBitBtnOY1"));
    auto *grid = new QWidget(PanelFontStyle);
    grid->setObjectName(QStringLiteral("GridPanel1"));
    grid->setFixedHeight(40);
    OyWinButton12 = new TsBitBtnOY(QStringLiteral("Tamam"), grid);
    OyWinButton12->setObjectName(QStringLiteral("OyWinButton12"));
    OyWinButton13 = new TsBitBtnOY(QStringLiteral("İptal"), grid);
    OyWinButton13->setObjectName(QStringLiteral("OyWinButton13"));
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(OyWinButton12, 0, 0);
    gridLayout->addWidget(OyWinButton13, 0, 1);
    auto *layout = new QVBoxLayout(PanelFontStyle);
    for (QWidget *w : std::initializer_list<QWidget *>{sBitBtnOY5, ColorSelectYazi, ColorSelectArkaPlan, sBitBtnOY1}) {
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(w);
    }
    layout->addStretch(1);
    layout->addWidget(grid);

    connect(sBitBtnOY5, &QPushButton::clicked, this, [this] { sBitBtnOY5Click(); });
    connect(sBitBtnOY1, &QPushButton::clicked, this, [this] { sBitBtnOY1Click(); });
    connect(OyWinButton12, &QPushButton::clicked, this, [this] { EndPanelDialog(true); });
    connect(OyWinButton13, &QPushButton::clicked, this, [this] { EndPanelDialog(false); });
}

void TF_CCMenuF::EndPanelDialog(bool accepted)
{
    // When the panel is not inside a QDialog the buttons do nothing.
    if (auto *dialog = qobject_cast<QDialog *>(PanelFontStyle->window()))
        dialog->done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void TF_CCMenuF::CustomPopupMenuPopup(QWidget *edit)
{
    // The captions are translated again at each popup when a translator is set.
    if (OyGenelServices() && OyGenelServices()->Translator())
        OyGenelServices()->ControlDilYukle(this);
    FCustomEdit = edit;
    // The section is fixed at popup time; ActionGorunumAyariExecute and sBitBtnOY1Click write to
    // it later.
    FSectionName = TCustomContextMenu::SectionOf(edit);
    const TOyEditLook look = TOyEditLook::Of(edit);
    // These seed the panel: the font button and the selectors start from the edit's current look.
    FontDialogFont = look.font;
    ColorSelectYazi->SetColorValue(look.fontColor);
    ColorSelectArkaPlan->SetColorValue(look.color);
}

void TF_CCMenuF::PopupFor(QWidget *edit, const QPoint &globalPos)
{
    CustomPopupMenuPopup(edit);
    CustomPopupMenu->popup(globalPos);
}

void TF_CCMenuF::sBitBtnOY5Click()
{
    // The chosen font is kept only on accept; it reaches the edit only when the panel is accepted.
    QFontDialog dialog(FontDialogFont, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        FontDialogFont = dialog.selectedFont();
}

void TF_CCMenuF::ActionGorunumAyariExecute()
{
    QWidget *edit = FCustomEdit;
    platform::IniFile *ini = TCustomContextMenu::StyleIni();
    if (!edit || !ini || !OyGenelServices())
        return;
    if (OyGenelServices()->PanelFormGoster(PanelFontStyle, Translated(QStringLiteral("Görünüm Ayarı")), true, false,
                                           true) != QDialog::Accepted)
        return;
    // Checked again after the modal panel, because the edit may be gone by then.
    if (!FCustomEdit)
        return; // the edit went away while the dialog was up
    TOyEditLook chosen;
    chosen.color = ColorSelectArkaPlan->ColorValue();
    chosen.fontColor = ColorSelectYazi->ColorValue();
    chosen.font = FontDialogFont;
    const TOyEditLook current = TOyEditLook::Of(edit);
    // Background colours are compared by RGB, so two values with the same RGB count as unchanged;
    // text colours are compared as raw values.
    const bool changed = platform::FamilyColorToRGB(chosen.color) != platform::FamilyColorToRGB(current.color) ||
                         chosen.fontColor != current.fontColor ||
                         chosen.font.pointSize() != current.font.pointSize() ||
                         chosen.font.family() != current.font.family() || chosen.StyleBits() != current.StyleBits();
    // An unchanged look writes nothing, so no section is added for it.
    if (!changed)
        return;
    // All five keys are written, even when only one changed.
    ini->writeInteger(FSectionName, QStringLiteral("COLOR"), chosen.color);
    ini->writeInteger(FSectionName, QStringLiteral("FONT_COLOR"), chosen.fontColor);
    ini->writeInteger(FSectionName, QStringLiteral("FONT_SIZE"), chosen.font.pointSize());
    ini->writeString(FSectionName, QStringLiteral("FONT_NAME"), chosen.font.family());
    ini->writeInteger(FSectionName, QStringLiteral("FONT_STYLE"), chosen.StyleBits());
    // The result is not checked: LoadCompStyle reads the file in memory, so the look appears even
    // when the save was refused.
    TCustomContextMenu::SaveStyleIni();
    TCustomContextMenu::LoadCompStyle(edit);
}

void TF_CCMenuF::sBitBtnOY1Click()
{
    if (platform::IniFile *ini = TCustomContextMenu::StyleIni()) {
        // Erasing the section leaves the edit's current look in place; the information message
        // below asks the user to reopen the form.
        ini->eraseSection(FSectionName);
        TCustomContextMenu::SaveStyleIni();
    }
    if (OyGenelServices())
        OyGenelServices()->MesajBilgi(Translated(QStringLiteral("Ayarların aktif olabilmesi için formu yeniden açınız.")),
                                      1, nullptr);
    // Closes the panel as rejected, so ActionGorunumAyariExecute returns without writing the
    // section back.
    EndPanelDialog(false);
}
