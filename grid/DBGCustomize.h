#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStatusBar;
class TOYRXDBGrid;
class TOyGenelCmp;

/// The check list of the customisation dialog: an item dragged onto another moves there
/// (the dialog moves the field name and working column with it); a drop beside the
/// items does nothing.
class TCustomizeCheckList : public QListWidget
{
    Q_OBJECT

public:
    explicit TCustomizeCheckList(QWidget *parent = nullptr);
    /// The item picked at mouse-down; -1 for none.
    int MovingIndex() const { return m_movingIndex; }

signals:
    void ItemDropped(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    int m_movingIndex = -1;
};

/// "Tablo Özelleştirme": which columns a grid shows, their order, fonts and colours,
/// the fixed column count and the row height. The changes are made on a hidden copy of
/// the grid's columns and reach the grid on OK.
class TCustomizeForm : public QDialog
{
    Q_OBJECT

public:
    TCustomizeForm(TOYRXDBGrid *grid, TOyGenelCmp *oyGenel, QWidget *parent = nullptr);

    TOYRXDBGrid *Grid() const;
    TOyGenelCmp *OyGenel() const;
    TCustomizeCheckList *CheckListBox1() const { return m_list; }
    QPushButton *BitBtn1() const { return m_ok; }
    QPushButton *BitBtn2() const { return m_cancel; }
    QPushButton *BitBtn3() const { return m_up; }
    QPushButton *BitBtn4() const { return m_down; }
    QPushButton *BitBtn5() const { return m_font; }
    QPushButton *BitBtn6() const { return m_color; }
    /// The working copy of the grid's columns (hidden).
    TOYRXDBGrid *RxDBGrid1() const { return m_work; }
    QSpinBox *RxCalcEdit1() const { return m_fixedCols; }
    QSpinBox *CalcEditSYukseklik() const { return m_rowHeight; }
    QCheckBox *CheckBox1() const { return m_all; }
    QStatusBar *StatusBar1() const { return m_status; }
    /// The count panel of the status bar.
    QLabel *CountPanel() const { return m_countPanel; }
    /// The field name of each list item, in list order.
    const QStringList &FieldNameList() const { return m_fieldNames; }

    /// Moves the list item from to to, with its field name and working column; the
    /// moved item stays selected. Out-of-range indexes do nothing.
    void MoveItem(int from, int to);
    /// Applies the list to the grid and closes; with nothing ticked it tells the user and
    /// stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Fill();
    void UpdateButtons();
    void AllToggled(bool on);
    void EditFont();
    void EditColor();

    QPointer<TOYRXDBGrid> m_grid;
    QPointer<TOyGenelCmp> m_oyGenel;
    TCustomizeCheckList *m_list;
    QPushButton *m_ok, *m_cancel, *m_up, *m_down, *m_font, *m_color;
    TOYRXDBGrid *m_work;
    QSpinBox *m_fixedCols, *m_rowHeight;
    QCheckBox *m_all;
    QStatusBar *m_status;
    QLabel *m_countPanel;
    QStringList m_fieldNames;
};
