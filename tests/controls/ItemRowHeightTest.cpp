/*
 * Checks that KeepMarksAboveCapitals makes rows tall enough for the marks above capital letters.
 * DarkPixels renders a one-row list and counts the first row's pixels darker than mid grey. A row
 * that clips the dots of Ö then counts no more ink than one holding O. The combo test checks the
 * delegate's row height instead.
 */
#include "ItemRowHeight.h"

#include "ControlsTestSupport.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels of a list's first row darker than mid grey.
int DarkPixels(bool tallRows, const QString &text, bool checkable)
{
    QListWidget list;
    auto *item = new QListWidgetItem(text, &list);
    if (checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (tallRows)
        KeepMarksAboveCapitals(&list);
    list.resize(200, 80);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        return -1;
    // Only the item's own rectangle is grabbed, so ink cut off at the row's edge is not counted;
    // the -1 above marks a list that never showed.
    const QImage picture = list.viewport()->grab(list.visualItemRect(item)).toImage();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    return dark;
}

struct MarksCase
{
    const char *what;
    bool checkable;
};

class MarksAboveCapitals : public ::testing::TestWithParam<MarksCase>
{
};

// "Ödendi" shows two more marks of ink than "Odendi": the dots are not clipped.
TEST_P(MarksAboveCapitals, AreDrawnInTheRow)
{
    testsupport::Application();
    const bool checkable = GetParam().checkable;
    const int dotted = DarkPixels(true, QStringLiteral("Ödendi"), checkable);
    const int plain = DarkPixels(true, QStringLiteral("Odendi"), checkable);
    ASSERT_GT(plain, 0);
    // Ö differs from O only by its dots, so two or more extra dark pixels prove they were drawn.
    // plain must be positive so that a blank picture cannot pass.
    EXPECT_GE(dotted - plain, 2) << "the dots of Ö are clipped";

    QListWidget list;
    auto *item = new QListWidgetItem(QStringLiteral("İĞÜŞÖÇ"), &list);
    KeepMarksAboveCapitals(&list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_GE(list.visualItemRect(item).height(), list.fontMetrics().boundingRect(item->text()).height());
}

INSTANTIATE_TEST_SUITE_P(Lists, MarksAboveCapitals,
                         ::testing::Values(MarksCase{"plain", false}, MarksCase{"check_list", true}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(MarksAboveCapitalsInACombo, TheDropDownRowsAreTallEnough)
{
    testsupport::Application();
    QComboBox combo;
    combo.addItems({QStringLiteral("Ödendi"), QStringLiteral("İl")});
    KeepMarksAboveCapitals(&combo);
    QStyleOptionViewItem option;
    option.initFrom(combo.view());
    const QSize row = combo.itemDelegate()->sizeHint(option, combo.model()->index(0, 0));
    // The row must exceed the bounding height of the marked capitals by at least two pixels.
    EXPECT_GE(row.height(), combo.fontMetrics().boundingRect(QStringLiteral("ÖÜİÇŞĞ")).height() + 2);
}

} // namespace
