/*
 * Checks the detail grid list each TOYRXDBGrid owns: items added, inserted, renumbered and
 * removed, a new item's type, and the names items show. A named item shows its own name, one with
 * a grid shows the grid's object name, and any other shows "Item" with its index. Freeing a grid
 * clears it from its item.
 */
#include "OyDetailGrids.h"

#include "AppTestSupport.h"
#include "OYRXDBGrid.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList Names(const TDetailGrids &list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Items(i).DisplayName();
    return names;
}

TEST(OyDetailGrids, ItemsKeepTheirPlaceAndNameThemselves)
{
    testsupport::Application();
    TOYRXDBGrid master;
    auto detail = std::make_unique<TOYRXDBGrid>();
    detail->setObjectName(QStringLiteral("GridDetay"));
    TDetailGrids &list = master.OY_DetailGrid();
    EXPECT_EQ(&list, &master.OY_DetailGrid()) << "one list per grid";
    ASSERT_EQ(list.Count(), 0);

    TDetailGrid &named = list.Add();
    named.SetDisplayName(QStringLiteral("Başlık"));
    named.SetGridType(dgtHeader);
    TDetailGrid &byGrid = list.Add();
    byGrid.SetGrid(detail.get());
    TDetailGrid &first = list.Insert(0);
    first.SetGridType(dgtSubTotal);
    // Insert(0) shifts the others, so byGrid, still a valid reference, now sits at index 2.
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("Item 0"), QStringLiteral("Başlık"), QStringLiteral("GridDetay")}));
    EXPECT_EQ(byGrid.Index(), 2);
    EXPECT_EQ(list.Items(2).Grid(), detail.get());
    EXPECT_EQ(list.Items(0).GridType(), dgtSubTotal);
    EXPECT_EQ(list.Items(2).GridType(), dgtDetail) << "a new item is a detail";

    // A freed grid leaves its item without a grid instead of a dangling one.
    detail.reset();
    EXPECT_EQ(list.Items(2).Grid(), nullptr);
    EXPECT_EQ(list.Items(2).DisplayName(), QStringLiteral("Item 2"));

    // Insert(5) and Items(3) both lie past the three items and throw.
    EXPECT_THROW(list.Insert(5), std::out_of_range);
    EXPECT_THROW(list.Items(3), std::out_of_range);
    list.Delete(1);
    // Deleting the named item leaves two unnamed ones, whose names follow their new indexes.
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("Item 0"), QStringLiteral("Item 1")}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
