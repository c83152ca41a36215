/*
 * Tests two TUtils helpers against real Qt widgets: FindComponentRecursive, which looks up an
 * object by name under an owner, and SelectFolder, which shows a folder picker and answers the
 * choice. The Form fixture builds a tree whose child order is arranged so that each search rule
 * gives a different answer. whenPickerShows drives the picker from a polling timer, because the
 * test thread sits inside SelectFolder while the picker is open. Each SelectFolder case checks the
 * answer and also the title and starting folder the picker was shown with.
 */
#include "HelperOyUtils.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

// A form as the family's forms are built: controls on the form, frames holding their own
// controls and frames, and a non-visual helper object that owns objects of its own.
struct Form
{
    // form is declared first, so it is built before the members below create their objects with it
    // as parent. It owns them all and deletes them with itself, so no member is deleted by hand.
    QWidget form;
    QPushButton *button = new QPushButton(&form);
    QFrame *frameA = new QFrame(&form);
    QFrame *frameA1 = new QFrame(frameA);
    // This control is two levels deep under frameA, yet it wins over inB, which is one level deep
    // under the later frameB. Frames are searched depth-first in child order, not breadth-first.
    QLineEdit *deepInA1 = new QLineEdit(frameA1);
    QFrame *frameB = new QFrame(&form);
    QLineEdit *inB = new QLineEdit(frameB);
    // This is a direct child of the form with the same name as nestedTwin. Expecting this one for
    // EditTwin shows that every direct child is checked before any frame is entered.
    QLineEdit *directTwin = new QLineEdit(&form);
    QLineEdit *nestedTwin = new QLineEdit(frameB);  // its frame precedes directTwin
    QObject *helper = new QObject(&form);
    // The search finds the helper itself but not this object inside it, so it descends into frames
    // and not into a plain QObject.
    QObject *insideHelper = new QObject(helper);

    Form()
    {
        form.setObjectName(QStringLiteral("FormAna"));
        button->setObjectName(QStringLiteral("ButtonTamam"));
        frameA->setObjectName(QStringLiteral("FrameA"));
        frameA1->setObjectName(QStringLiteral("FrameA1"));
        deepInA1->setObjectName(QStringLiteral("EditAd"));
        frameB->setObjectName(QStringLiteral("FrameB"));
        inB->setObjectName(QStringLiteral("EditAd"));  // the same name later in child order
        nestedTwin->setObjectName(QStringLiteral("EditTwin"));
        directTwin->setObjectName(QStringLiteral("EditTwin"));
        helper->setObjectName(QStringLiteral("Yardimci"));
        insideHelper->setObjectName(QStringLiteral("Gizli"));
    }
};

TEST(FindComponentRecursiveTest, SearchesChildrenThenFramesDepthFirst)
{
    testsupport::Application();
    Form f;
    struct Case
    {
        const char *what;
        QString name;
        QObject *expected;
    };
    const Case cases[] = {
        {"a control on the form", QStringLiteral("ButtonTamam"), f.button},
        {"a frame on the form", QStringLiteral("FrameA"), f.frameA},
        {"a control in a frame inside a frame, before a later frame's", QStringLiteral("EditAd"), f.deepInA1},
        {"a frame inside a frame", QStringLiteral("FrameA1"), f.frameA1},
        {"a direct child before a nested one", QStringLiteral("EditTwin"), f.directTwin},
        {"names match without regard to case", QStringLiteral("buttontamam"), f.button},
        {"a non-visual object on the form", QStringLiteral("Yardimci"), f.helper},
        {"objects of a non-visual object are not searched", QStringLiteral("Gizli"), nullptr},
        {"the owner itself is not among its components", QStringLiteral("FormAna"), nullptr},
        {"a missing name", QStringLiteral("Yok"), nullptr},
        {"an empty name", QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::FindComponentRecursive(&f.form, c.name), c.expected);
    }
    // Searching from frameB as owner reaches inB, the second EditAd that the whole-form search
    // hides. A null owner answers null.
    EXPECT_EQ(TUtils::FindComponentRecursive(f.frameB, QStringLiteral("EditAd")), f.inB);
    EXPECT_EQ(TUtils::FindComponentRecursive(nullptr, QStringLiteral("EditAd")), nullptr);
}

// Acts on the folder picker once it shows, as a user would.
void whenPickerShows(const std::function<void(QFileDialog *)> &act)
{
    // The timer is parented to the application, so it lives until it finds a visible QFileDialog
    // among the top-level widgets, polling every 10 ms.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible()) {
                // The timer is stopped before act runs, so a later poll cannot act on the same
                // dialog or on the next case's dialog.
                poll->stop();
                poll->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    poll->start(10);
}

TEST(SelectFolderTest, AnswersAChosenFolderOnlyWhenItExists)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("Kurulum"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // This folder exists when the picker is pointed at it and is removed before the picker closes.
    const QString vanished = dir.filePath(QStringLiteral("Silinecek"));
    ASSERT_TRUE(QDir().mkpath(vanished));
    struct Case
    {
        const char *what;
        std::function<void(QFileDialog *)> act;
        QString expected;
    };
    const Case cases[] = {
        {"a folder chosen",
         [&](QFileDialog *d) {
             d->setDirectory(chosen);
             static_cast<QDialog *>(d)->accept();
         },
         chosen},
        {"the picker cancelled", [](QFileDialog *d) { d->reject(); }, QString()},
        {"a folder that is gone when the picker closes",
         [&](QFileDialog *d) {
             d->setDirectory(vanished);
             QDir(vanished).removeRecursively();
             // done(Accepted) closes the picker as accepted. The empty expected answer then rests
             // on SelectFolder's own check that the folder still exists.
             static_cast<QDialog *>(d)->done(QDialog::Accepted);
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString title;
        QString startFolder;
        // The timer is armed before SelectFolder is called and only finds the dialog once it
        // shows. The title and starting folder are captured before act closes it.
        whenPickerShows([&](QFileDialog *d) {
            title = d->windowTitle();
            startFolder = d->directory().absolutePath();
            c.act(d);
        });
        EXPECT_EQ(TUtils::SelectFolder(QStringLiteral("Kurulum klasörünü seçin"), dir.path()), c.expected);
        EXPECT_EQ(title, QStringLiteral("Kurulum klasörünü seçin"));
        // Both sides go through QDir absolutePath, so the check does not depend on how the path
        // was spelled.
        EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
    }
}

} // namespace
