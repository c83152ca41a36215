/*
 * Keeps a master grid's list of detail-grid entries, which the grid creates on first use. Each
 * entry finds its position by asking its owning list, and the list holds its entries by unique
 * pointer, so a reference to an entry stays valid until that entry is deleted.
 */
#include "OyDetailGrids.h"

#include "OYRXDBGrid.h"

#include <stdexcept>

TOYRXDBGrid *TDetailGrid::Grid() const
{
    return m_grid.data();
}

void TDetailGrid::SetGrid(TOYRXDBGrid *Grid)
{
    m_grid = Grid;
}

int TDetailGrid::Index() const
{
    // A linear search through the owner's list.
    return m_owner->IndexOf(this);
}

QString TDetailGrid::DisplayName() const
{
    if (!FName.isEmpty())
        return FName;
    if (m_grid && !m_grid->objectName().isEmpty())
        return m_grid->objectName();
    // Example: an entry with no name and no grid, in position 2, shows as "Item 2".
    return QStringLiteral("Item %1").arg(Index());
}

TDetailGrid &TDetailGrids::Add()
{
    return Insert(Count());
}

TDetailGrid &TDetailGrids::Insert(int Index)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("TDetailGrids::Insert: index out of range");
    auto item = std::unique_ptr<TDetailGrid>(new TDetailGrid(this));
    // The reference is taken before the move: the entry's address does not change when the vector
    // shifts or grows.
    TDetailGrid &ref = *item;
    m_items.insert(m_items.begin() + Index, std::move(item));
    return ref;
}

void TDetailGrids::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TDetailGrids::Delete: index out of range");
    m_items.erase(m_items.begin() + Index);
}

void TDetailGrids::Clear()
{
    while (Count() > 0)
        Delete(0);
}

int TDetailGrids::IndexOf(const TDetailGrid *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == Item)
            return i;
    // -1 for an entry not in this list.
    return -1;
}

TDetailGrids &TOYRXDBGrid::OY_DetailGrid() const
{
    // Created on first access, even through a const grid.
    if (!m_detailGrids)
        m_detailGrids = std::make_shared<TDetailGrids>();
    return *m_detailGrids;
}
