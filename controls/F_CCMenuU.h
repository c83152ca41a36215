#pragma once

#include <QFont>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QAction;
class QMenu;
class TsBitBtnOY;

/// A control's look as the appearance file keeps it: background and text colour as
/// the family's colour integers, and the font.
struct TOyEditLook
{
    qint32 color = 0;
    qint32 fontColor = 0;
    QFont font;

    /// The look control shows now; a colour it got from the application palette is the
    /// system colour (clWindow, clWindowText), else the one last applied.
    static TOyEditLook Of(const QWidget *control);
    /// Gives control this look.
    void ApplyTo(QWidget *control) const;
    /// Font style as bits: bold 1, italic 2, underline 4, strike-out 8.
    int StyleBits() const;
    void SetStyleBits(int bits);
};

/// A button that shows and picks a colour, kept as a family colour integer.
class TsColorSelect : public QToolButton
{
    Q_OBJECT

public:
    explicit TsColorSelect(QWidget *parent = nullptr);

    qint32 ColorValue() const { return m_colorValue; }
    void SetColorValue(qint32 value);

private:
    qint32 m_colorValue = 0;
};

/// The appearance menu's shared form (never shown itself): the pop-up menu every edit
/// gets and the panel of the appearance command.
class TF_CCMenuF : public QWidget
{
    Q_OBJECT

public:
    explicit TF_CCMenuF(QWidget *parent = nullptr);

    QMenu *CustomPopupMenu;
    QAction *EditUndo1, *EditCut1, *EditCopy1, *EditPaste1, *EditDelete1, *EditSelectAll1;
    QAction *ActionGorunumAyari;
    QWidget *PanelFontStyle;
    TsBitBtnOY *sBitBtnOY5;
    TsColorSelect *ColorSelectArkaPlan;
    TsColorSelect *ColorSelectYazi;
    TsBitBtnOY *sBitBtnOY1;
    TsBitBtnOY *OyWinButton12;
    TsBitBtnOY *OyWinButton13;

    /// The font the font dialog holds (its colour is ColorSelectYazi's).
    QFont FontDialogFont;

    /// Prepares the menu for edit (translation, the edit, its section, the font and
    /// colours it shows) and pops it up at globalPos.
    void PopupFor(QWidget *edit, const QPoint &globalPos);
    /// The preparation alone.
    void CustomPopupMenuPopup(QWidget *edit);

    /// "Görünüm Ayarı": the panel in a dialog; stores and applies a changed look.
    void ActionGorunumAyariExecute();
    /// "Yazı Görünümü": the font dialog.
    void sBitBtnOY5Click();
    /// "Varsayılan Görünümü Yükle": forgets the stored look and closes the dialog.
    void sBitBtnOY1Click();

    QWidget *CustomEdit() const { return FCustomEdit; }
    QString SectionName() const { return FSectionName; }

private:
    void EndPanelDialog(bool accepted);

    QPointer<QWidget> FCustomEdit;
    QString FSectionName;
};
