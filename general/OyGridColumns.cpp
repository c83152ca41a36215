/*
 * Keeps one process-wide full-screen grid factory in a function-local static, stored and read
 * through a setter and getter, and gives IOyDataGrid's default row height and current-cell
 * rectangle by casting the grid to a table view.
 */
#include "OyGridColumns.h"

#include <QDialog>
#include <QHeaderView>
#include <QTableView>

namespace {

TGridFullScreenFactory &RegisteredFactory()
{
    static TGridFullScreenFactory factory;
    return factory;
}

} // namespace

void SetGridFullScreenFactory(TGridFullScreenFactory Factory)
{
    RegisteredFactory() = std::move(Factory);
}

const TGridFullScreenFactory &GridFullScreenFactory()
{
    return RegisteredFactory();
}

// A grid of the grid library is a table view; the defaults read the view.
int IOyDataGrid::GridRowsHeight() const
{
    const auto *view = dynamic_cast<const QTableView *>(this);
    return view ? view->verticalHeader()->defaultSectionSize() : 0;
}

QRect IOyDataGrid::GridCurrentCellRect() const
{
    const auto *view = dynamic_cast<const QTableView *>(this);
    if (!view || !view->currentIndex().isValid())
        return {};
    // visualRect is in viewport coordinates; adding the viewport's position within the view moves
    // the rectangle past the title row into the grid's own coordinates.
    return view->visualRect(view->currentIndex()).translated(view->viewport()->pos());
}
