/*
 * Checks a link that binds one named field of a dataset through a data source and reports scrolls,
 * edit-state changes and write-backs through three callbacks. Every test builds a Linked fixture.
 * It then drives the table (Next, Post, Cancel, Close) and the link (Edit, Modified,
 * UpdateRecord), and checks the counters, the resolved field and the table state. The update
 * callback writes `written` into the linked field, so a changed NAME shows that a write-back
 * happened.
 */
#include "FieldDataLink.h"

#include "MemTable.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// A table of two names and a data source, with a link to NAME counting its notices.
struct Linked
{
    // Declared before source and link, so the link is destroyed first, while the source and table
    // it refers to still exist.
    TMemTable table;
    // Held by pointer so a test can destroy the source with reset while the link lives on.
    std::unique_ptr<TDataSource> source = std::make_unique<TDataSource>();
    TFieldDataLink link;
    int dataChanges = 0, editingChanges = 0, updates = 0;
    QString written = QStringLiteral("edited");

    Linked()
    {
        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        table.Open();
        table.AppendRecord({1, QStringLiteral("Ali")});
        table.AppendRecord({2, QStringLiteral("Veli")});
        table.First();
        source->SetDataSet(&table);
        link.SetOnDataChange([this](QObject *) { ++dataChanges; });
        link.SetOnEditingChange([this](QObject *) { ++editingChanges; });
        link.SetOnUpdateData([this](QObject *) {
            ++updates;
            link.Field()->SetAsString(written);
        });
        link.SetDataSource(source.get());
        // Given in lower case, yet the tests expect the NAME field to be resolved, so the lookup
        // ignores case.
        link.SetFieldName(QStringLiteral("name"));
        // Drops notices raised by the setup itself, so tests count only what their own steps
        // cause.
        dataChanges = 0;
    }
};

TEST(FieldDataLink, FindsTheFieldAndTellsOfScrolls)
{
    Linked l;
    ASSERT_NE(l.link.Field(), nullptr);
    EXPECT_EQ(l.link.Field()->AsString(), QStringLiteral("Ali"));
    l.table.Next();
    EXPECT_GE(l.dataChanges, 1);
    EXPECT_EQ(l.link.Field()->AsString(), QStringLiteral("Veli"));
    l.table.Close();
    EXPECT_EQ(l.link.Field(), nullptr);
    EXPECT_FALSE(l.link.Active());
}

TEST(FieldDataLink, EditingFollowsTheStateAndUpdateWritesOnlyAModifiedControl)
{
    Linked l;
    EXPECT_FALSE(l.link.Editing());
    EXPECT_TRUE(l.link.Edit());
    EXPECT_TRUE(l.link.Editing());
    EXPECT_EQ(l.editingChanges, 1);
    // Posting an unmodified edit ends editing, which raises the second editing notice, without
    // calling the update callback.
    l.table.Post();
    EXPECT_EQ(l.updates, 0) << "nothing was modified";
    EXPECT_FALSE(l.link.Editing());
    EXPECT_EQ(l.editingChanges, 2);

    l.link.Edit();
    // Marking the control modified is what makes the next Post call the update callback, which
    // writes "edited" into NAME.
    l.link.Modified();
    l.table.Post();
    EXPECT_EQ(l.updates, 1);
    EXPECT_EQ(l.table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("edited"));
    EXPECT_FALSE(l.link.IsModified());
}

TEST(FieldDataLink, AReadOnlyLinkNeverEdits)
{
    Linked l;
    l.link.SetReadOnly(true);
    EXPECT_FALSE(l.link.CanModify());
    EXPECT_FALSE(l.link.Edit());
    EXPECT_EQ(l.table.State(), dsBrowse);
    l.table.FieldByName(QStringLiteral("NAME"))->SetReadOnly(true);
    l.link.SetReadOnly(false);
    EXPECT_FALSE(l.link.Edit()) << "a read-only field is not edited either";
}

TEST(FieldDataLink, AChangeOfTheRecordDropsTheControlsChange)
{
    Linked l;
    l.link.Edit();
    l.link.Modified();
    // Cancel drops the pending change, so a later UpdateRecord has nothing to write.
    l.table.Cancel();
    EXPECT_FALSE(l.link.IsModified());
    l.link.UpdateRecord();
    EXPECT_EQ(l.updates, 0) << "the dropped change is not written";
}

TEST(FieldDataLink, ADestroyedDataSourceDropsOut)
{
    Linked l;
    l.source.reset();
    EXPECT_EQ(l.link.DataSource(), nullptr);
    EXPECT_EQ(l.link.Field(), nullptr);
    EXPECT_FALSE(l.link.Edit());
}

TEST(FieldDataLink, AnUnknownFieldLinksNothing)
{
    Linked l;
    l.link.SetFieldName(QStringLiteral("NOPE"));
    EXPECT_EQ(l.link.Field(), nullptr);
    EXPECT_FALSE(l.link.CanModify());
}

} // namespace
