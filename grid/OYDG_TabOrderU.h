#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QListWidget;
class TOYRXDBGrid;
class TsBitBtnOY;

/// "Tab Sıralaması": which field the Enter key moves to next in a grid. The fields of
/// the grid's visible columns not yet in the order stand on the left, the order on the
/// right; the check box switches the custom order on.
class TOYDG_TabOrderF : public QDialog
{
    Q_OBJECT

public:
    explicit TOYDG_TabOrderF(QWidget *parent = nullptr);

    /// The grid whose fields are ordered.
    TOYRXDBGrid *DBGrid() const { return m_grid; }
    void SetDBGrid(TOYRXDBGrid *v) { m_grid = v; }

    QListWidget *ListKaynak() const { return m_source; }
    QListWidget *ListHedef() const { return m_target; }
    QCheckBox *CheckCUST() const { return m_custom; }
    QGroupBox *GroupLIST() const { return m_group; }
    TsBitBtnOY *IncBtn() const { return m_inc; }
    TsBitBtnOY *IncAllBtn() const { return m_incAll; }
    TsBitBtnOY *ExclBtn() const { return m_excl; }
    TsBitBtnOY *ExclAllBtn() const { return m_exclAll; }
    TsBitBtnOY *BtnMoveUp() const { return m_up; }
    TsBitBtnOY *BtnMoveDown() const { return m_down; }
    TsBitBtnOY *BtnOK() const { return m_ok; }

    /// Enables each button by the lists' items, selections and the check box.
    void SetButtons();

protected:
    /// Fills the source list from the grid's visible columns, ticks the box from the
    /// grid's custom order, translates the form.
    void showEvent(QShowEvent *e) override;

private:
    void MoveSelected(QListWidget *from, QListWidget *to);
    void MoveAll(QListWidget *from, QListWidget *to);
    void MoveTarget(int by);
    void CustomClicked();

    QPointer<TOYRXDBGrid> m_grid;
    QGroupBox *m_group;
    QListWidget *m_source, *m_target;
    QCheckBox *m_custom;
    TsBitBtnOY *m_inc, *m_incAll, *m_excl, *m_exclAll, *m_up, *m_down, *m_ok, *m_cancel;
};
