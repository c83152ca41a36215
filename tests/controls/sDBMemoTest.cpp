/*
 * Checks a memo bound to a memo field. The field stores lines separated by CR LF, while the widget
 * shows them with plain line feeds. While browsing, the memo is read-only; typing starts an edit,
 * and leaving or posting writes the text back with CR LF. Esc drops the typed text and still
 * reaches the enclosing dialog. A read-only link takes no keys.
 */
#include "sDBMemo.h"

#include "ControlsTestSupport.h"
#include "FieldDataLink.h"
#include "OyMemoryData.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::FocusByTab;

namespace {

// A memory table with one row whose ACIKLAMA (a memo) holds text, and a memo bound to it
// in a shown window.
struct Bound : testsupport::TestWindow
{
    TOyMemoryData table;
    TDataSource source;
    TsDBMemo *memo = Add(new TsDBMemo);
    // A second widget that Tab can move focus to, which makes the memo write its text.
    QLineEdit *other = Add(new QLineEdit);

    explicit Bound(const QVariant &text)
    {
        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("ACIKLAMA"), ftMemo);
        table.Open();
        table.AppendRecord({1, text});
        table.First();
        source.SetDataSet(&table);
        memo->SetDataSource(&source);
        memo->SetDataField(QStringLiteral("ACIKLAMA"));
    }
    TField *Field() const { return table.FieldByName(QStringLiteral("ACIKLAMA")); }
    // The cursor moves to the end first, so the keys are appended to the stored text.
    void TypeAtEnd(const QString &keys)
    {
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, keys);
    }
};

TEST(DBMemo, ShowsTheFieldsLines)
{
    Bound b(QStringLiteral("birinci\r\nikinci"));
    // The widget's plain text holds "\n", while Text gives the field's form.
    EXPECT_EQ(b.memo->toPlainText(), QStringLiteral("birinci\nikinci"));
    EXPECT_EQ(b.memo->Text(), QStringLiteral("birinci\r\nikinci")) << "CR LF as the field keeps it";
    EXPECT_TRUE(b.memo->isReadOnly()) << "read-only while browsing";
    // The braces stop `Bound none(QVariant())` from being read as a function declaration.
    Bound none{QVariant()};
    EXPECT_TRUE(none.memo->toPlainText().isEmpty());
}

TEST(DBMemo, TypingEditsAndLeavingWritesWithCrLf)
{
    Bound b(QStringLiteral("not"));
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(FocusByTab(b.memo));
    b.TypeAtEnd(QStringLiteral(" 1"));
    // Return inserts a line break in the memo, and the break is written back to the field as
    // "\r\n".
    QTest::keyClick(b.memo, Qt::Key_Return);
    QTest::keyClicks(b.memo, QStringLiteral("ek"));
    EXPECT_EQ(b.table.State(), dsEdit);
    // Moving focus away is what writes the memo's text into the field here.
    ASSERT_TRUE(FocusByTab(b.other));
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("not 1\r\nek"));
    b.table.Post();
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("not 1\r\nek"));
    EXPECT_TRUE(b.memo->isReadOnly());
}

TEST(DBMemo, PostingWritesWithoutLeaving)
{
    Bound b(QStringLiteral("a"));
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(FocusByTab(b.memo));
    b.TypeAtEnd(QStringLiteral("b"));
    b.table.Post();
    EXPECT_EQ(b.Field()->AsString(), QStringLiteral("ab"));
}

TEST(DBMemo, EscDropsTheChangesAndReachesTheDialog)
{
    testsupport::ApplicationFirst app;
    TOyMemoryData table;
    table.FieldDefs().Add(QStringLiteral("ACIKLAMA"), ftMemo);
    table.Open();
    table.AppendRecord({QStringLiteral("eski")});
    TDataSource source;
    source.SetDataSet(&table);
    QDialog dialog;
    auto *memo = new TsDBMemo(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(memo);
    memo->SetDataSource(&source);
    memo->SetDataField(QStringLiteral("ACIKLAMA"));
    dialog.show();
    // The dialog has to be active before setFocus and the simulated keys reach the memo.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("yeni"));
    ASSERT_EQ(memo->toPlainText(), QStringLiteral("eskiyeni"));
    // Esc first restores the stored text and is then passed on, so the dialog rejects and closes.
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("eski")) << "the typed text is dropped";
    EXPECT_FALSE(dialog.isVisible()) << "Esc goes on to the dialog, which closes";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Posting after Esc still stores the old text, which shows that the typed text was dropped
    // from the record too.
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("ACIKLAMA"))->AsString(), QStringLiteral("eski"));
}

TEST(DBMemo, AReadOnlyLinkTakesNoKeys)
{
    Bound b(QStringLiteral("sabit"));
    b.memo->SetReadOnly(true);
    ASSERT_TRUE(b.ShowActive());
    ASSERT_TRUE(FocusByTab(b.memo));
    b.TypeAtEnd(QStringLiteral("x"));
    EXPECT_EQ(b.table.State(), dsBrowse);
    EXPECT_EQ(b.memo->toPlainText(), QStringLiteral("sabit"));
}

} // namespace
