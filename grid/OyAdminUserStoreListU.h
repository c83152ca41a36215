#pragma once

#include "OyAdminUserU.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TJvCalcEdit;
class TOYRXDBGrid;
class TOyMemoryData;
class TOyPopup;
namespace platform {
class TActionList;
class TDataSource;
} // namespace platform

/// The editor of an administrator-settings component: one row per setting (name,
/// description, value, type) in a data grid; the value column opens a pop-up editor of
/// the setting's type. "Tamam" applies and stores the values, "Varsayılan Değerleri
/// Yükle" deletes the file.
class TK_AdminUserStoreListF : public QDialog
{
    Q_OBJECT

public:
    explicit TK_AdminUserStoreListF(TOyAdminUser *AdminUser, QWidget *parent = nullptr);
    ~TK_AdminUserStoreListF() override;

    /// Makes this the editor every administrator-settings component opens.
    static void Register();

    TOyAdminUser *OyAdminUser() const { return m_admin; }
    TOYRXDBGrid *Grid() const { return DBGrid1; }
    TOyMemoryData *Ayar_M() const { return m_table; }
    TOyPopup *OyPopup1() const { return m_popup; }

    QGroupBox *GroupBox1 = nullptr;
    TOYRXDBGrid *DBGrid1 = nullptr;
    QWidget *PanelString = nullptr;
    QPlainTextEdit *MemoString = nullptr;
    QPushButton *BtnStringTamam = nullptr;
    QWidget *PanelBoolean = nullptr;
    QRadioButton *RadioTrue = nullptr;
    QRadioButton *RadioFalse = nullptr;
    QWidget *PanelNumber = nullptr;
    TJvCalcEdit *CalcNumber = nullptr;
    QWidget *PanelBottom = nullptr;
    QPushButton *BtnTamam = nullptr;
    QPushButton *BtnIptal = nullptr;
    QPushButton *BtnVarsayilan = nullptr;

    /// Opens the value editor of the current row's type; Key is the typed character
    /// that starts it (none for a double click or Enter).
    void DegerDuzenle(QChar Key = QChar());
    /// Applies every row's value and stores the file; a value that does not fit its
    /// setting is shown and nothing is closed.
    void Tamam();
    /// After a Yes: the file is deleted and the program must start again.
    void VarsayilanYukle();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Yukle();
    /// The description column takes the width the other three leave in the grid, so
    /// that all four stand whole in view (never narrower than its title).
    void FitColumns();
    bool ValueColumnSelected() const;
    void WriteValue(const QString &value);
    void OnPopupClosed();
    void ClosePopup();

    QPointer<TOyAdminUser> m_admin;
    TOyMemoryData *m_table = nullptr;
    platform::TDataSource *m_source = nullptr;
    TOyPopup *m_popup = nullptr;
    platform::TActionList *m_actions = nullptr;
    int m_editingType = -1;
    bool m_loaded = false;
};
