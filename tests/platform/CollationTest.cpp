#include "Collation.h"

#include "AppTestSupport.h"
#include "CollationTestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;
using collationtest::Joined;

namespace {

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

class Collation : public collationtest::CollationTest
{
};

TEST_P(Collation, SortsTheTableInTheLocalesOrder)
{
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        QStringList names = collationtest::Shuffled();
        CollateSort(names, cs);
        EXPECT_EQ(Joined(names), Joined(GetParam().Expected())) << "case sensitivity " << int(cs);
    }
}

TEST_P(Collation, KeysOrderAsTheComparisonDoes)
{
    const QStringList names = collationtest::Shuffled() + QStringList{QStringLiteral("ali"), QStringLiteral("ALİ"),
                                                                      QStringLiteral("ılık"), QStringLiteral("ILIK")};
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const QString &a : names)
            for (const QString &b : names)
                EXPECT_EQ(Sign(CollateSortKey(a, cs).compare(CollateSortKey(b, cs))), Sign(CollateCompare(a, b, cs)))
                    << a.toStdString() << " / " << b.toStdString() << ", case sensitivity " << int(cs);
}

// Texts equal but for letter case keep their order when case does not count. Qt's own
// keys under C ignore the case setting; a local index without regard to case then put
// "a" after "B".
TEST_P(Collation, WithoutRegardToCaseEqualTextsKeepTheirOrder)
{
    QStringList texts{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("B"),
                      QStringLiteral("a")};
    CollateSort(texts, Qt::CaseInsensitive);
    EXPECT_EQ(Joined(texts), "A, a, b, B, c");
    EXPECT_EQ(CollateCompare(u"kemal", u"KEMAL", Qt::CaseInsensitive), 0);
    EXPECT_NE(CollateCompare(u"kemal", u"KEMAL", Qt::CaseSensitive), 0);
}

// Turkish pairs its letters by case as i/İ and ı/I; C knows only the ASCII pairs.
TEST_P(Collation, TurkishCasePairs)
{
    const struct
    {
        const char *what;
        const char16_t *a, *b;
        int turkish, c; // sign of the comparison without regard to case
    } cases[] = {
        {"dotless ı is the small I", u"ılık", u"ILIK", 0, 1},
        {"dotted İ is the capital i", u"istanbul", u"İSTANBUL", 0, -1},
        {"ı comes before i", u"ırmak", u"iğne", -1, 1},
        {"Ş after S, before T", u"şeker", u"Tarık", -1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sign(CollateCompare(QStringView(c.a), QStringView(c.b), Qt::CaseInsensitive)),
                  GetParam().turkish ? c.turkish : c.c)
            << c.what;
}

TEST_P(Collation, ASortedListWidgetPutsEachEntryInPlace)
{
    testsupport::Application();
    QListWidget list;
    list.setSortingEnabled(true);
    AddCollatedItems(&list, collationtest::Shuffled());
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.item(i)->text();
    EXPECT_EQ(Joined(shown), Joined(GetParam().Expected()));
    // One more, added alone, also finds its place; a copy sorts the same way.
    auto *extra = new TCollatedListItem(QStringLiteral("Çağla"), &list);
    const int at = list.row(extra);
    ASSERT_GT(at, 0);
    EXPECT_LT(CollateCompare(list.item(at - 1)->text(), extra->text(), Qt::CaseInsensitive), 0);
    if (at + 1 < list.count())
        EXPECT_GT(CollateCompare(list.item(at + 1)->text(), extra->text(), Qt::CaseInsensitive), 0);
    const std::unique_ptr<QListWidgetItem> copy(extra->clone());
    EXPECT_NE(dynamic_cast<TCollatedListItem *>(copy.get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, Collation, ::testing::ValuesIn(collationtest::Locales()), collationtest::LocaleName);

// The collators are made per thread and follow a change of the default locale.
TEST(CollationCache, FollowsTheDefaultLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    QStringList names = collationtest::Shuffled();
    CollateSort(names, Qt::CaseInsensitive);
    EXPECT_EQ(Joined(names), Joined(collationtest::CodePointOrder()));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    CollateSort(names, Qt::CaseInsensitive);
    EXPECT_EQ(Joined(names), Joined(collationtest::TurkishOrder()));
    QLocale::setDefault(previous);
}

TEST(CollationCache, ThreadsSortAtOnceEachWithItsOwnCollator)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const std::string expected = Joined(collationtest::TurkishOrder());
    std::atomic<int> wrong{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    const int count = 6;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            // Start together, so that the threads' first collators are made at once.
            ++ready;
            while (ready.load() < count)
                std::this_thread::yield();
            for (int round = 0; round < 50; ++round) {
                QStringList names = collationtest::Shuffled();
                CollateSort(names, (round + t) % 2 ? Qt::CaseInsensitive : Qt::CaseSensitive);
                if (Joined(names) != expected)
                    ++wrong;
                if (CollateCompare(u"Çınar", u"Dost", Qt::CaseInsensitive) >= 0)
                    ++wrong;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    QLocale::setDefault(previous);
}

} // namespace
