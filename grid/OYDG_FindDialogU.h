#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TOYRXDBGrid;
class TOyGenelCmp;

/// "Metin Ara": finds a text in the string cells of a grid's dataset, forwards or
/// backwards from the current cell. Modeless and kept on top; one instance serves every
/// grid of the process.
class TOYDG_FindDialogF : public QDialog
{
    Q_OBJECT

public:
    /// The process-wide dialog, created on first use and kept to the end of the process.
    static TOYDG_FindDialogF *Instance();
    /// Whether the process-wide dialog has been created.
    static bool Created();

    /// The grid searched; cleared when the grid is destroyed (the dialog then closes).
    TOYRXDBGrid *DBGrid() const;
    void SetDBGrid(TOYRXDBGrid *v);

    QLabel *LabelFIND() const { return m_label; }
    QLineEdit *EditFIND() const { return m_edit; }
    QAction *FindPrior() const { return m_findPrior; }
    QAction *FindNext() const { return m_findNext; }
    QAction *Kapat() const { return m_kapat; }
    QToolButton *BtnFindPrior() const { return m_btnPrior; }
    QToolButton *BtnFindNext() const { return m_btnNext; }
    QToolButton *BtnKapat() const { return m_btnKapat; }
    QTimer *Timer1() const { return m_timer; }

    /// The next search restarts at the first record.
    bool FindFirst() const { return m_findFirst; }
    /// A search is running (the Kapat action then stops it).
    bool Finding() const { return m_finding; }
    bool IsStop() const { return m_isStop; }
    /// The column of the last match; -1 for none.
    int LastFoundIndex() const { return m_lastFoundIndex; }

    /// Searches forward (FindNext) or backward (FindPrior) from the selected cell.
    void Search(bool forward);
    /// Stops a running search; otherwise closes the dialog.
    void KapatExecute();

protected:
    explicit TOYDG_FindDialogF(QWidget *parent = nullptr);
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    /// Esc goes through Kapat, so that it stops a running search first.
    void reject() override;

private:
    QString Tr(const QString &text) const;
    TOyGenelCmp *Genel() const;
    void TextChanged();
    void EnableControls(bool on);
    void TimerTick();
    /// The string cell text of column col in the current record contains needle.
    bool Matches(int col, const QString &needle) const;

    QPointer<TOYRXDBGrid> m_grid;
    QMetaObject::Connection m_gridGone;
    QLabel *m_label;
    QLineEdit *m_edit;
    QAction *m_findPrior, *m_findNext, *m_kapat;
    QToolButton *m_btnPrior, *m_btnNext, *m_btnKapat;
    QTimer *m_timer;
    bool m_findFirst = true, m_finding = false, m_isStop = false;
    int m_lastFoundIndex = -1;
};
