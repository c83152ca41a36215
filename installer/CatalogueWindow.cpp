/*
 * Shows the product family in a read-only table. The constructor builds a four-column table with
 * the code, name, installed version and offered version, makes it the central widget and fills it
 * at once through Reload. Reload loads every product into the shared global list, refreshes each
 * one and writes one row per product.
 */
#include "CatalogueWindow.h"

#include "App.Global.h"
#include "OyAppInfo.h"

#include <QHeaderView>
#include <QTableWidget>

CatalogueWindow::CatalogueWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("CatalogueWindow"));
    // Without a product describing this program, the window keeps its default title.
    if (const TAppInfoPtr self = SelfApp())
        setWindowTitle(self->VersionFull());
    m_table->setObjectName(QStringLiteral("ProductTable"));
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Ürün"),
                                        QStringLiteral("Kurulu Sürüm"), QStringLiteral("Sürüm")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    setCentralWidget(m_table);
    resize(720, 560);
    Reload();
}

void CatalogueWindow::Reload()
{
    TAppInfoList &products = TAppInfoList::Global();
    products.AddAll();
    // Rows are cleared before refilling, so Reload can run again without doubling them; an
    // installed version number of zero leaves its cell empty.
    m_table->setRowCount(0);
    for (const TAppInfoPtr &product : products.List) {
        product->Refresh();
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        const TVersiyonRec *installed = product->vInstalled();
        const QStringList cells = {product->Code(), product->NameApp(),
                                   installed->FVersiyonInt > 0 ? VersiyonText(*installed) : QString(),
                                   VersiyonText(*product->vRelease())};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}
