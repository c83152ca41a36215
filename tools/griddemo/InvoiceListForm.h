#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>

class TOyAdConnection;
class TOyAdQuery;
class TOyGenelCmp;
class TOyLangComboBox;
class TOYRXDBGrid;
namespace platform { class TDataSource; }

/// The demo's list form of invoices: the sort selector (field, descending, "Listele")
/// bound to the grid's title clicks, a check box listing only the picked rows, and the
/// grid with alternate rows, one frozen column, multi-select and the totals footer. The
/// user's layout is kept per login user through the general component and written when
/// the form closes.
class InvoiceListForm : public QWidget
{
    Q_OBJECT

public:
    /// Connects with the data layer's parameter lines; Open lists.
    InvoiceListForm(const QStringList &connectionParams, TOyGenelCmp *genel, QWidget *parent = nullptr);
    ~InvoiceListForm() override;

    TOYRXDBGrid *Grid() const { return m_grid; }
    TOyAdQuery *Query() const { return m_query; }
    TOyLangComboBox *SortCombo() const { return m_sortCombo; }
    QCheckBox *DescCheck() const { return m_descCheck; }
    QCheckBox *PickedOnlyCheck() const { return m_pickedOnly; }
    QAction *ListAction() const { return m_listAction; }

    /// Lists the invoices in the chosen order, then gives the grid the general component
    /// (the designed layout is kept, the user's applied).
    void Open();
    /// Runs the list query again: the chosen order, and only the picked rows while that
    /// box is ticked.
    void List();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateFields();
    void UpdateStatus();

    // The grid is the form's first child, so it goes before the dataset it hooks.
    TOYRXDBGrid *m_grid;
    TOyAdConnection *m_connection;
    TOyAdQuery *m_query;
    platform::TDataSource *m_source;
    TOyGenelCmp *m_genel;
    TOyLangComboBox *m_sortCombo;
    QCheckBox *m_descCheck;
    QCheckBox *m_pickedOnly;
    QAction *m_listAction;
    QLabel *m_status;
};
