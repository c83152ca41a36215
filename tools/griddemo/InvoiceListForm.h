#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include <memory>

class QTabWidget;
class TOyAdConnection;
class TOyGridGrfRapor;
class TOyAdQuery;
class TOyGenelCmp;
class TOyLangComboBox;
class TOYRXDBGrid;
namespace platform { class TDataSource; }

/// The demo's list form of invoices: the sort selector (field, descending, "Listele")
/// bound to the grid's title clicks, a check box listing only the picked rows, and the
/// grid with alternate rows, one frozen column, multi-select and the totals footer. The
/// user's layout is kept per login user through the general component and written when
/// the form closes. Named "f_..." as the family's list forms are, so its grid menu offers
/// graph reports; the "Grafik" page embeds the monthly turnover chart of the listed rows.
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
    /// The pages "Liste" (the grid) and "Grafik" (the embedded chart).
    QTabWidget *Pages() const { return m_pages; }
    /// The "Grafik" page's control that holds the embedded chart.
    QWidget *ChartHost() const { return m_chartHost; }
    /// The embedded chart's report; null until the "Grafik" page was first shown.
    TOyGridGrfRapor *ChartReport() const { return m_chartReport.get(); }

    /// The name of the embedded chart's report.
    static QString ChartReportName();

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
    /// Builds the embedded chart on first use and fills it with the listed rows.
    void RefreshChart();

    // The pages, holding the grid, are the form's first child, so the grid goes before
    // the dataset it hooks.
    QTabWidget *m_pages;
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
    QWidget *m_chartHost;
    std::unique_ptr<TOyGridGrfRapor> m_chartReport;
    /// The rows were listed again since the chart was filled.
    bool m_chartStale = true;
};
