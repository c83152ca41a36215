/*
 * Builds a two-page invoice list widget: a "Liste" page with the sort bar and the grid, and a
 * "Grafik" page whose chart is made only when needed. The constructor opens the connection,
 * creates the query's fields, and wires the grid's sorter, footer totals and status label. Open
 * then lists once and hands the form to the general component. List rebuilds the SQL from the
 * fixed select, the picked-rows filter and the chosen order, reopens the query and marks the chart
 * stale, so RefreshChart refills the chart when its page is current or is next shown.
 */
#include "InvoiceListForm.h"

#include "DemoFields.h"
#include "DemoProgram.h"
#include "SampleGraphReports.h"

#include "OYRXDBGrid.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
#include "OyGridGrfRapor.h"
#include "OyLangComboBox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace platform;
using griddemo::CreateDesignedFields;

namespace {

// The always-true WHERE gives appended filter text a condition to follow, so List can add to it
// without checking whether a WHERE clause exists.
const QString kSelect = QStringLiteral(
    "SELECT I.ID, I.INVOICE_DATE, I.CUSTOMER, I.AMOUNT, I.VAT, I.PAID FROM INVOICES I WHERE 1 = 1");
// The same group name is given to the grid here and to GetSelectedFilterCode in List, so both
// refer to one filter group.
const QString kFilterGroup = QStringLiteral("FATURA");

} // namespace

InvoiceListForm::InvoiceListForm(const QStringList &connectionParams, TOyGenelCmp *genel, QWidget *parent)
    : QWidget(parent), m_pages(new QTabWidget(this)), m_grid(new TOYRXDBGrid(this)),
      m_connection(new TOyAdConnection(this)), m_query(new TOyAdQuery(this)), m_source(new TDataSource(this)),
      m_genel(genel)
{
    // A list form's name: the general component gives its grids graph reports.
    setObjectName(QStringLiteral("f_FaturaListe"));
    setWindowTitle(QStringLiteral("Faturalar"));
    m_grid->setObjectName(QStringLiteral("grdFatura"));

    // The connection is opened before the query receives it, and the fields are created before the
    // data source is bound, so the grid bound later meets the designed fields.
    m_connection->SetParams(connectionParams);
    m_connection->Open();
    m_query->SetConnection(m_connection);
    CreateFields();
    m_source->SetDataSet(m_query);

    m_sortCombo = new TOyLangComboBox(this);
    // Each pair is a caption and its SQL expression, appended in the same loop so item index and
    // FieldList index stay aligned; for example, choosing "Tutar" (index 3) gives List "I.AMOUNT".
    const char *const choices[][2] = {{"Fatura No", "I.ID"}, {"Tarih", "I.INVOICE_DATE"},
                                      {"Müşteri", "I.CUSTOMER"}, {"Tutar", "I.AMOUNT"}, {"KDV", "I.VAT"}};
    for (const auto &c : choices) {
        m_sortCombo->addItem(QString::fromUtf8(c[0]));
        m_sortCombo->FieldList() << QString::fromUtf8(c[1]);
    }
    m_descCheck = new QCheckBox(QStringLiteral("Azalan"), this);
    m_pickedOnly = new QCheckBox(QStringLiteral("Sadece seçili satırlar"), this);
    m_listAction = new QAction(QStringLiteral("Listele"), this);
    m_listAction->setShortcut(Qt::Key_F5);
    connect(m_listAction, &QAction::triggered, this, &InvoiceListForm::List);
    // Adding the action to the form lets F5 work while the form's window is active, not only
    // through the button.
    addAction(m_listAction);
    auto *listButton = new QToolButton(this);
    listButton->setDefaultAction(m_listAction);
    auto *fullScreen = new QAction(QStringLiteral("Tam ekran"), this);
    fullScreen->setShortcut(Qt::Key_F11);
    connect(fullScreen, &QAction::triggered, this, [this] { m_genel->GridTamEkran(m_grid); });
    addAction(fullScreen);
    auto *fullScreenButton = new QToolButton(this);
    fullScreenButton->setDefaultAction(fullScreen);
    m_status = new QLabel(this);

    // Multi-select is added to the existing options; the picked-rows filter and the selected count
    // in the status line depend on it.
    m_grid->SetOptions(m_grid->Options() | dgMultiSelect);
    m_grid->SetF_FieldOrigin(QStringLiteral("I.ID"));
    m_grid->SetF_FilterGroup(kFilterGroup);
    m_grid->SetBoolControlsList({QStringLiteral("PAID")});
    m_grid->Oy_Sorter().SetFilterAction(m_listAction);
    m_grid->Oy_Sorter().SetSortCombo(m_sortCombo);
    m_grid->Oy_Sorter().SetDescCheck(m_descCheck);
    m_grid->SetDataSource(m_source);
    const std::pair<const char *, TMathType> totals[] = {{"ID", mtsayisi}, {"AMOUNT", mttoplami}, {"VAT", mttoplami}};
    for (const auto &[field, kind] : totals) {
        TOy_SummaryFooterCollectionItem *item = m_grid->Oy_SummaryFooterMT().Add();
        item->SetFieldName(QLatin1String(field));
        item->SetMathType(kind);
    }
    // Only a signal without a field refreshes the status; signals that name a field skip it.
    connect(m_source, &TDataSource::dataChanged, this, [this](TField *field) {
        if (!field)
            UpdateStatus();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateStatus(); });

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Sıralama:"), this));
    bar->addWidget(m_sortCombo);
    bar->addWidget(m_descCheck);
    bar->addSpacing(16);
    bar->addWidget(m_pickedOnly);
    bar->addWidget(listButton);
    bar->addStretch();
    bar->addWidget(fullScreenButton);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto *listPage = new QWidget;
    listPage->setObjectName(QStringLiteral("TabSheetListe"));
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->addLayout(bar);
    listLayout->addWidget(m_grid, 1);
    m_pages->addTab(listPage, QStringLiteral("Liste"));
    auto *chartPage = new QWidget;
    chartPage->setObjectName(QStringLiteral("TabSheetGrafik"));
    m_chartHost = new QWidget(chartPage);
    m_chartHost->setObjectName(QStringLiteral("PanelGrafik"));
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(m_chartHost);
    m_pages->addTab(chartPage, QStringLiteral("Grafik"));
    // The chart is built when its page is first shown, and filled again after a new list.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        // The "Grafik" page is the chart host's parent, so this test recognises that page; the
        // stale flag stops the chart being refilled on every switch back to the page.
        if (m_pages->currentWidget() == m_chartHost->parentWidget() && m_chartStale)
            RefreshChart();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_status);

    // As a loaded form: the grid takes its hooks and shows its footer.
    m_grid->Loaded();
    m_grid->SetOy_SummaryFooter(true);
    // The status is refreshed again once the grid has counted its records.
    griddemo::WhenRecordsCounted(m_grid, this, [this] { UpdateStatus(); });
    resize(860, 560);
}

void InvoiceListForm::Open()
{
    // The list is run first, so the general component prepares a grid that already holds rows.
    List();
    // Then the general component keeps the designed layout and applies the user's, as
    // the form display prepares a new form's components.
    m_grid->SetFixedCols(1);
    // Ctrl+End reaches the last invoice, also at 100,000 rows.
    m_genel->PrepareFormComponents(this, true, false);
}

InvoiceListForm::~InvoiceListForm()
{
    // The chart saves its options and gives its panel back while the host is there.
    m_chartReport.reset();
    m_query->Close();
}

QString InvoiceListForm::ChartReportName()
{
    // The name comes from the same design that RefreshChart builds, so it always matches the
    // embedded chart.
    return griddemo::MonthlyTurnoverReport().name;
}

void InvoiceListForm::RefreshChart()
{
    // With no open query there are no rows to chart; the chart stays unbuilt and still stale.
    if (!m_query->Active())
        return;
    // The report is built only once; later calls only refilter it.
    if (!m_chartReport) {
        const griddemo::SampleGraphReport design = griddemo::MonthlyTurnoverReport();
        m_chartReport = std::make_unique<TOyGridGrfRapor>();
        m_chartReport->SetOyGenel = m_genel;
        // The stored names are found as the report's own field search finds them.
        m_chartReport->SourceDS = m_query;
        QList<TGrfStnList> values;
        for (const griddemo::SampleGraphValue &value : design.values) {
            TField *field = m_chartReport->AlanBul(QLatin1String(value.field));
            // A stored name that AlanBul cannot find still adds a row, with an empty label and a
            // null field.
            values.append({field ? field->DisplayLabel() : QString(), field, quint8(value.operation), value.color});
        }
        TField *group = m_chartReport->AlanBul(design.groupField);
        m_chartReport->Onizleme(design.name, design.analysis, m_chartHost, values,
                                group ? group->DisplayLabel() : QString(), group);
    }
    try {
        // The stale flag is cleared only when the fill succeeds, so a failed fill is tried again
        // on the next List or page switch.
        m_chartReport->Filtrele();
        m_chartStale = false;
    } catch (const std::exception &e) {
        // The error goes to the general component instead of escaping from the signal handler that
        // called this method.
        m_genel->AddError(QString::fromUtf8(e.what()));
    }
}

void InvoiceListForm::CreateFields()
{
    // Each row gives a field class, a name under the "I." prefix, a caption, a number, and a
    // display format or null; the captions match the sample workbook's titles.
    CreateDesignedFields(m_query, QStringLiteral("I."), {
        {&TIntegerField::staticMetaObject, "ID", "Fatura No", 9, "#,##0"},
        {&TDateField::staticMetaObject, "INVOICE_DATE", "Tarih", 11, "dd.mm.yyyy"},
        {&TStringField::staticMetaObject, "CUSTOMER", "Müşteri", 28, nullptr},
        {&TFloatField::staticMetaObject, "AMOUNT", "Tutar", 19, "#,##0.00"},
        {&TFloatField::staticMetaObject, "VAT", "KDV", 14, "#,##0.00"},
        {&TSmallintField::staticMetaObject, "PAID", "Ödendi", 7, nullptr}});
}

void InvoiceListForm::List()
{
    // Closing lets the grid keep the picked rows' filter before they are gone.
    m_query->Close();
    QString sql = kSelect;
    // When ticked, the filter code for the picked rows is appended after the always-true WHERE.
    if (m_pickedOnly->isChecked())
        sql += m_grid->GetSelectedFilterCode(kFilterGroup);
    // The order comes from the selector's own list, never from typed text.
    const QString origin = m_sortCombo->GetValue();
    // An empty value adds no ORDER BY; for example, "Tutar" with "Azalan" ticked appends " ORDER
    // BY I.AMOUNT DESC".
    if (!origin.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + origin + (m_descCheck->isChecked() ? QStringLiteral(" DESC") : QString());
    m_query->SetSQLText(sql);
    m_query->Open();
    UpdateStatus();
    m_chartStale = true;
    // The chart is refilled at once only while its page is showing; otherwise the stale flag
    // defers the refill to the next page switch.
    if (m_pages->currentWidget() == m_chartHost->parentWidget())
        RefreshChart();
}

void InvoiceListForm::UpdateStatus()
{
    // A closed query leaves an empty label instead of stale counts.
    if (!m_query->Active()) {
        m_status->clear();
        return;
    }
    // The selected count uses the current locale, so 1234 picked rows show as "1,234" in an
    // English locale.
    m_status->setText(QStringLiteral("%1, %2 seçili")
                          .arg(griddemo::RecordCountText(m_grid), QLocale().toString(m_grid->SelectedRows().Count())));
}

void InvoiceListForm::closeEvent(QCloseEvent *event)
{
    // The grid's layout is saved before the base class handles the close.
    m_grid->Save();
    QWidget::closeEvent(event);
}
