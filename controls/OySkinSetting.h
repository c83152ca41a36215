#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QSlider;
class TOYFormHeader;
class TsBitBtnOY;
class TsComboBox;
class TsComboEdit;
class TsSkinManagerOY;

/// The skin settings form: skinning on or off, the skin folder and skin, hue and
/// saturation, window animations and shadowed borders. Every change applies to the
/// skin manager at once; "Tamam" (also Enter and Esc) stores what the form shows,
/// "Kapat" goes back to the stored settings; the close box keeps the changes unstored.
class TOySkinSettingF : public QDialog
{
    Q_OBJECT

public:
    explicit TOySkinSettingF(QWidget *parent = nullptr);

    /// The manager the form edits; not owned, set before the form is shown.
    QPointer<TsSkinManagerOY> SkinManager;

    TOYFormHeader *OyFormHeader1;
    QCheckBox *CheckTema;
    TsComboEdit *DirEditTEMA;
    TsComboBox *ComboTEMA;
    QSlider *sTrackBar1;
    QLabel *sLabel1;
    QSlider *sTrackBar2;
    QLabel *sLabel2;
    QCheckBox *CheckAnimation;
    QCheckBox *CheckBoxExtendedBorder;
    TsBitBtnOY *sBitBtn1;
    TsBitBtnOY *sBitBtn2;

    /// Fills the skin list from the folder and selects the manager's skin.
    void TemaYukle();

    /// What the folder dialog does after a folder was chosen.
    void DirEditTEMAAfterDialog(const QString &folder);

    /// Writes what the form shows to the settings file; false (logged, file left as it
    /// was) when the file cannot be read or written.
    bool Save();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LoadFromManager();
    void ApplyTrackBar(QSlider *bar);

    bool m_filling = false;
    bool m_loaded = false;
};
