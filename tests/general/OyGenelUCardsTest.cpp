/*
 * Tests TOyGenelCmp's record navigation for a card query that shows one STOK row chosen by key.
 * DsPriorNextSQL builds the one-key query for each move, and the test also checks that text after
 * conversion to the SQL Server dialect. DsPriorNext moves the card either through the STOK table
 * in key order or through a list dataset in that list's own order, and the list's cursor follows
 * the card. The fixture fills STOK, points the card at the Firebird connection and keeps every
 * hook message. Each move clears the kept messages first, so a case sees only what its own move
 * produced.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "data/DataTestSupport.h"
#include "OyAdQuery.h"
#include "OyAdQueryDialect.h"
#include "OyMemoryData.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

using namespace platform;

namespace {

// Move codes 0 to 3 are first, last, prior and next, as the case names give them. The expected
// texts keep the double blank before ORDER BY and the trailing blank, because the comparison is on
// exact text.
TEST(CardMoves, KeyQueriesInBothDialects)
{
    const struct
    {
        const char *name;
        int move;
        const char *ekSart;
        const char *firebird;
        const char *sqlServer;
    } cases[] = {
        {"first", 0, "", "SELECT FIRST 1 BLKODU FROM STOK WHERE 1=1  ORDER BY BLKODU ",
         "SELECT TOP 1 BLKODU FROM STOK WHERE 1=1  ORDER BY BLKODU "},
        {"last", 1, " AND AKTIF=1", "SELECT FIRST 1 BLKODU FROM STOK WHERE 1=1  AND AKTIF=1 ORDER BY BLKODU DESC",
         "SELECT TOP 1 BLKODU FROM STOK WHERE 1=1  AND AKTIF=1 ORDER BY BLKODU DESC"},
        {"prior", 2, "", "SELECT FIRST 1 BLKODU FROM STOK WHERE BLKODU<9000000000  ORDER BY BLKODU DESC",
         "SELECT TOP 1 BLKODU FROM STOK WHERE BLKODU<9000000000  ORDER BY BLKODU DESC"},
        {"next", 3, "", "SELECT FIRST 1 BLKODU FROM STOK WHERE BLKODU>120  ORDER BY BLKODU",
         "SELECT TOP 1 BLKODU FROM STOK WHERE BLKODU>120  ORDER BY BLKODU"},
    };
    for (const auto &c : cases) {
        // Prior uses 9000000000, which does not fit in 32 bits, so its expected text checks that
        // the key is written in full. The first and last queries do not contain the key at all, so
        // 120 does not matter for them.
        const qint64 key = c.move == 2 ? 9000000000LL : 120;
        const QString firebird =
            TOyGenelCmp::DsPriorNextSQL(c.move, QStringLiteral("STOK"), QStringLiteral("BLKODU"), key, QLatin1String(c.ekSart));
        EXPECT_EQ(firebird, QLatin1String(c.firebird)) << c.name;
        // Each expected pair differs only where FIRST 1 becomes TOP 1; the WHERE, the extra
        // condition and the ORDER BY pass through unchanged.
        EXPECT_EQ(OyAdQueryDialect::ConvertSQLDialect(QStringLiteral("MSSQL"), firebird), QLatin1String(c.sqlServer))
            << c.name;
    }
}

// STOK rows 1..9 in the Firebird fixture, a card query by key on it, the four moves
// and their buttons; messages are answered by the hook and kept.
class CardTest : public testsupport::FirebirdConnectionTest<>
{
protected:
    // When the Firebird fixture is unavailable, the base SetUp marks the test skipped, and the
    // early return keeps the connection untouched.
    void SetUp() override
    {
        FirebirdConnectionTest::SetUp();
        if (IsSkipped())
            return;
        // Odd keys get names starting "Tek" and even keys names starting "Cift". The
        // extra-condition cases filter on these prefixes.
        for (int key = 1; key <= 9; ++key)
            connection.ExecSQL(QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (:K, :A)"),
                               {key, key % 2 ? QStringLiteral("Tek %1").arg(key) : QStringLiteral("Cift %1").arg(key)});
        card.SetConnection(&connection);
        card.SetSQLText(QStringLiteral("SELECT * FROM STOK WHERE BLKODU = :BLKODU"));
        // The hook accepts every message and records its text, which is what the cases compare
        // against.
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            messages << text;
            accept = true;
        });
    }

    // Reopens the card with the key as its only parameter value, so the card holds that one row or
    // none.
    void Open(qint64 key) { genel.DataSetAcInt(&card, {key}); }
    // On an empty card this reads 0, as the empty-table case expects.
    qint64 Key() const { return card.FieldByName(QStringLiteral("BLKODU"))->AsLargeInt(); }

    // The sender picks the move by matching one of the first, last, prior or next buttons. The
    // "another sender" case shows that priorButton, although it is passed, moves nothing when it
    // is the sender.
    void Move(TDataSet *list, QObject *sender, const QString &ekSart = QString())
    {
        messages.clear();
        genel.DsPriorNext(list, &card, sender, &first, &last, &prior, &next, &priorButton, &nextButton,
                          QStringLiteral("STOK"), QStringLiteral("BLKODU"), ekSart);
    }

    // The buttons need the application before they are made.
    QApplication &m_app = testsupport::Application();
    TOyAdQuery card;
    TOyGenelCmp genel;
    QStringList messages;
    // Only the buttons' addresses are used here, as senders; none of them is shown or clicked.
    QPushButton first, last, prior, next, priorButton, nextButton;
};

// These are the exact texts the hook receives when a move is refused at either end.
const QString kFirst = QStringLiteral("Şu an ilk kayıttasınız.");
const QString kLast = QStringLiteral("Şu an son kayıttasınız.");

TEST_F(CardTest, ListMovesSkipDeletedKeysInTheListsOrder)
{
    // The list form's order, not the key order; 3 and 7 are deleted after it was read.
    QObject listForm;
    // Giving the list an owner is what makes DsPriorNext treat it as a list form; an ownerless
    // list falls back to the table, as the later orphan case shows.
    auto *list = new TOyMemoryData(&listForm);
    list->FieldDefs().Add(QStringLiteral("BLKODU"), ftLargeint);
    list->CreateDataSet();
    const QList<qint64> order{7, 5, 3, 9, 1, 6, 4};
    for (qint64 key : order)
        list->AppendRecord({key});
    // The deletion happens after the list is filled, so the list still holds 3 and 7 while the
    // table no longer does.
    connection.ExecSQL(QStringLiteral("DELETE FROM STOK WHERE BLKODU IN (3, 7)"));

    const struct
    {
        const char *name;
        qint64 from;  // the list's record and the card
        QObject *sender;
        qint64 expected;
        QString message;
    } cases[] = {
        {"next over a deleted key", 5, &next, 9, QString()},
        {"prior over a deleted key", 9, &prior, 5, QString()},
        {"prior with only deleted keys before", 5, &prior, 5, kFirst},
        {"next on the last", 4, &next, 4, kLast},
        {"first in the list's order, the deleted one skipped", 9, &first, 5, QString()},
        {"last in the list's order", 5, &last, 4, QString()},
        {"another sender: no move", 9, &priorButton, 9, QString()},
    };
    for (const auto &c : cases) {
        // The list and the card are both put on the starting key so that they agree before the
        // move.
        ASSERT_TRUE(list->Locate(QStringLiteral("BLKODU"), c.from)) << c.name;
        Open(c.from);
        Move(list, c.sender);
        EXPECT_EQ(Key(), c.expected) << c.name;
        EXPECT_EQ(list->FieldByName(QStringLiteral("BLKODU"))->AsLargeInt(), c.expected) << c.name << ": the list follows";
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    }
    // The first record of the list, reached by Next and Prior rather than First.
    ASSERT_TRUE(list->Locate(QStringLiteral("BLKODU"), 9));
    // The first prior goes from 9 past 3 to 5 without a message. The second finds only deleted 7,
    // so it stays on 5 and sends kFirst once, because Move cleared the earlier messages.
    Open(9);
    Move(list, &prior);
    Move(list, &prior);
    EXPECT_EQ(Key(), 5);
    EXPECT_EQ(messages, QStringList{kFirst});
}

TEST_F(CardTest, TableMovesFollowTheKeyAndTheExtraCondition)
{
    const struct
    {
        const char *name;
        qint64 from;
        QObject *sender;
        const char *ekSart;
        qint64 expected;
        QString message;
    } cases[] = {
        {"first", 5, &first, "", 1, QString()},
        {"last", 5, &last, "", 9, QString()},
        {"prior", 5, &prior, "", 4, QString()},
        {"next", 5, &next, "", 6, QString()},
        {"prior on the first", 1, &prior, "", 1, kFirst},
        {"next on the last", 9, &next, "", 9, kLast},
        {"next among the even ones", 4, &next, " AND STOKADI STARTING WITH 'Cift'", 6, QString()},
        {"last among the even ones", 2, &last, " AND STOKADI STARTING WITH 'Cift'", 8, QString()},
        {"first among the odd ones", 9, &first, " AND STOKADI STARTING WITH 'Tek'", 1, QString()},
    };
    for (const auto &c : cases) {
        Open(c.from);
        // A null list makes every move follow the table's key order.
        Move(nullptr, c.sender, QLatin1String(c.ekSart));
        EXPECT_EQ(Key(), c.expected) << c.name;
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    }
    // A list without an owner is no list form: the table is used.
    TOyMemoryData orphan;
    orphan.FieldDefs().Add(QStringLiteral("BLKODU"), ftLargeint);
    orphan.CreateDataSet();
    Open(5);
    // The orphan list is empty and has no owner; the move still goes from 5 to 6 in the table, not
    // through the list.
    Move(&orphan, &next);
    EXPECT_EQ(Key(), 6);
}

TEST_F(CardTest, EmptyTableAndCardsBeingEditedStayPut)
{
    Open(5);
    card.Edit();
    // A card in edit state refuses the move, sends one message and keeps both its state and its
    // row.
    Move(nullptr, &next);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Öncelikle kaydı tamamlayınız.")});
    EXPECT_EQ(card.State(), dsEdit);
    EXPECT_EQ(Key(), 5);
    // Cancel takes the card out of edit state before it is reopened below.
    card.Cancel();

    connection.ExecSQL(QStringLiteral("DELETE FROM STOK"));
    Open(5);
    // With STOK emptied, the card opened on 5 has no row. Last finds nothing, so kLast is sent and
    // Key reads 0.
    Move(nullptr, &last);
    EXPECT_EQ(messages, QStringList{kLast});
    EXPECT_EQ(Key(), 0);
}

} // namespace
