/*
 * Tests TJvFormStorage saving and restoring a form's left, top, width, height and window state in
 * the K_StokF section of an INI file, reached through a TJvAppIniFileStorage pointed at a
 * temporary file. Each test binds a form with Bind and may seed the file with Write. It then reads
 * the file back through IniFile to see what was written. Both plain top-level widgets and child
 * forms inside the subwindows of a shown QMdiArea are covered, as is a file path that cannot be
 * created.
 */
#include "FormStorage.h"

#include "IniFile.h"

#include "AppTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using platform::IniFile;
using platform::TJvAppIniFileStorage;
using platform::TJvFormStorage;

namespace {

// Every fixture calls this before creating any widget.
QApplication &App()
{
    return testsupport::Application();
}

class FormStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir.isValid());
        // Only a name: the file does not exist until something saves to it, which the first test
        // relies on to see a restore fail.
        file = dir.filePath(QStringLiteral("TK_StokF.ini"));
    }

    // A form with its placement store bound to the test's file, section "K_StokF".
    TJvFormStorage *Bind(QWidget &form)
    {
        // Both objects are parented to the form, so they are destroyed with it and the tests never
        // delete them.
        auto *storage = new TJvFormStorage(&form);
        auto *ini = new TJvAppIniFileStorage(&form);
        ini->SetLocation(TJvAppIniFileStorage::flCustom);
        ini->SetFileName(file);
        // The storage reads and writes through this ini object.
        storage->SetAppStorage(ini);
        // With the trailing backslash included, SectionName reports just K_StokF, as the first
        // test checks.
        storage->SetAppStoragePath(QStringLiteral("K_StokF\\"));
        return storage;
    }

    // Replaces the file with a stored placement plus an unrelated Other section, so a later save
    // can be checked for keeping sections it does not own.
    void Write(const QRect &r, int state)
    {
        IniFile ini;
        ini.writeString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("1"));
        ini.writeInteger(QStringLiteral("K_StokF"), QStringLiteral("Left"), r.left());
        ini.writeInteger(QStringLiteral("K_StokF"), QStringLiteral("Top"), r.top());
        ini.writeInteger(QStringLiteral("K_StokF"), QStringLiteral("Width"), r.width());
        ini.writeInteger(QStringLiteral("K_StokF"), QStringLiteral("Height"), r.height());
        ini.writeInteger(QStringLiteral("K_StokF"), QStringLiteral("WindowState"), state);
        ini.save(file);
    }

    // The main window with an MDI area of 900 x 700, shown.
    static QMdiArea *ShowMdiWindow(QMainWindow &main)
    {
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(900, 700);
        main.show();
        return area;
    }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(FormStorageTest, NothingStoredLeavesTheFormAsDesigned)
{
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    TJvFormStorage *storage = Bind(form);
    EXPECT_EQ(storage->SectionName(), QStringLiteral("K_StokF"));
    // With no file at all, restoring reports false.
    EXPECT_FALSE(storage->RestoreFormPlacement()) << "no file";
    IniFile other;
    other.writeInteger(QStringLiteral("Baska"), QStringLiteral("Width"), 50);
    other.save(file);
    // A file that only has another section also reports false, and the geometry set above stays
    // untouched.
    EXPECT_FALSE(storage->RestoreFormPlacement()) << "no section of the form";
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
}

TEST_F(FormStorageTest, ClosingWritesThePlacementAndOpeningReadsItBack)
{
    {
        QWidget form;
        Bind(form);
        form.setGeometry(60, 70, 330, 220);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Closing the form writes its placement; the block then ends, so the form and its storage
        // are gone before the file is read.
        form.close();
    }
    const IniFile saved(file);
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"Width", -1), 330);
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"Height", -1), 220);
    // A normally shown form stores window state 0.
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"WindowState", -1), 0);

    QWidget again;
    again.resize(100, 100);
    TJvFormStorage *storage = Bind(again);
    EXPECT_TRUE(storage->RestoreFormPlacement());
    EXPECT_EQ(again.size(), QSize(330, 220));
    // The position is compared with whatever was saved, not with the numbers set before showing.
    EXPECT_EQ(again.pos(), QPoint(saved.readInteger(u"K_StokF", u"Left", -1), saved.readInteger(u"K_StokF", u"Top", -1)));
}

TEST_F(FormStorageTest, OtherSectionsOfTheFileStay)
{
    Write(QRect(1, 2, 300, 200), 0);
    QWidget form;
    TJvFormStorage *storage = Bind(form);
    form.resize(250, 150);
    // Saving works without closing the form; only the K_StokF keys change.
    storage->SaveFormPlacement();
    const IniFile saved(file);
    EXPECT_EQ(saved.readString(u"Other", u"Keep"), QStringLiteral("1"));
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"Width", -1), 250);
}

TEST_F(FormStorageTest, AChildFormIsPlacedThroughItsSubWindowOnceShown)
{
    QMainWindow main;
    QMdiArea *area = ShowMdiWindow(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Write(QRect(30, 40, 420, 260), 0);

    auto *form = new QWidget;
    form->resize(200, 100);
    TJvFormStorage *storage = Bind(*form);
    // Restoring succeeds before the form has a subwindow; the test expects the stored geometry to
    // be applied to the subwindow when it is shown, overriding the resize below.
    ASSERT_TRUE(storage->RestoreFormPlacement());
    QMdiSubWindow *sub = area->addSubWindow(form);
    sub->resize(150, 90); // what the area would do: the stored placement wins on show
    sub->show();
    EXPECT_EQ(sub->geometry(), QRect(30, 40, 420, 260));

    sub->setGeometry(50, 60, 380, 240);
    // While maximised, the stored size and position are the normal geometry set just before (380
    // wide at left 50), with window state 2.
    sub->showMaximized();
    storage->SaveFormPlacement();
    const IniFile saved(file);
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"WindowState", -1), 2);
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"Width", -1), 380) << "the size it comes back to";
    EXPECT_EQ(saved.readInteger(u"K_StokF", u"Left", -1), 50);
}

TEST_F(FormStorageTest, AMaximisedPlacementComesBackMaximised)
{
    QMainWindow main;
    QMdiArea *area = ShowMdiWindow(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Write(QRect(30, 40, 420, 260), 2);
    auto *form = new QWidget;
    TJvFormStorage *storage = Bind(*form);
    QMdiSubWindow *sub = area->addSubWindow(form);
    sub->show();
    // Restoring after the subwindow is already shown applies the stored state 2 at once and
    // maximises it.
    ASSERT_TRUE(storage->RestoreFormPlacement());
    EXPECT_TRUE(sub->isMaximized());
}

TEST_F(FormStorageTest, AFileThatCannotBeWrittenLeavesTheFormAlone)
{
    // A plain file named blocker stands where a directory is needed, so the ini path under it
    // cannot be created.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QWidget form;
    TJvFormStorage *storage = Bind(form);
    storage->AppStorage()->SetFileName(dir.filePath(QStringLiteral("blocker/TK_StokF.ini")));
    form.resize(120, 80);
    // Saving to that path must not throw and must not create the file.
    EXPECT_NO_THROW(storage->SaveFormPlacement());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("blocker/TK_StokF.ini"))));
    EXPECT_EQ(form.size(), QSize(120, 80));
}
