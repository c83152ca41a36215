/*
 * Checks the component walks around TFrame on a form built by FramedForm. ComponentsInOrder lists
 * children in creation order, stops at a frame without listing its contents, yet goes into a
 * scroll area's content. ComponentsInOrderWithFrames puts each frame's own components right after
 * the frame, nested frames included. FindComponentInOrder finds components inside frames but never
 * returns a frame itself; with its third argument false it matches frames and no longer reaches
 * their contents. NewFormInstance builds a frame from its meta-object, parented to the given
 * owner.
 */
#include "TFrame.h"

#include "AppTestSupport.h"
#include "FormClass.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Names are returned in the same order as the objects, so list comparisons also check order.
QStringList Names(const QList<QObject *> &objects)
{
    QStringList names;
    for (QObject *o : objects)
        names << o->objectName();
    return names;
}

// Sets the name and returns the same pointer, so a widget can be created, named and kept in one
// expression.
template <typename T>
T *Named(T *o, const char *name)
{
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

// A form: an edit, a frame holding two edits and a nested frame, a scroll box with a
// criterion box, then an edit.
struct FramedForm
{
    QWidget form;
    FramedForm()
    {
        Named(new QLineEdit(&form), "Edit1");
        auto *frame = Named(new TFrame(&form), "FR_Siralama");
        Named(new QLineEdit(frame), "FrameEdit1");
        auto *inner = Named(new TFrame(frame), "FR_Inner");
        Named(new QLineEdit(inner), "InnerEdit");
        Named(new QLineEdit(frame), "FrameEdit2");
        auto *scroll = Named(new QScrollArea(&form), "ScrollBox1");
        // Created without a parent; setWidget makes the scroll area its owner.
        auto *content = Named(new QWidget, "ScrollContent");
        scroll->setWidget(content);
        auto *box = Named(new QGroupBox(content), "Criterion");
        platform::SetTag(box, 1111);
        Named(new QLineEdit(box), "OyFiltre_AD_1");
        Named(new QLineEdit(&form), "Edit2");
    }
};

TEST(TFrameTest, FrameHoldsItsOwnComponents)
{
    testsupport::Application();
    FramedForm f;
    // The frame's own edits are absent here, while the scroll area's content and the box inside it
    // are listed in place.
    EXPECT_EQ(Names(platform::ComponentsInOrder(&f.form)),
              (QStringList{"Edit1", "FR_Siralama", "ScrollBox1", "ScrollContent", "Criterion", "OyFiltre_AD_1", "Edit2"}));
    auto *frame = f.form.findChild<TFrame *>(QStringLiteral("FR_Siralama"));
    // Walking the frame itself lists its direct components; the nested frame's edit stays out.
    EXPECT_EQ(Names(platform::ComponentsInOrder(frame)), (QStringList{"FrameEdit1", "FR_Inner", "FrameEdit2"}));
}

TEST(TFrameTest, WholeFormWalkEntersFramesAtTheirPlace)
{
    testsupport::Application();
    FramedForm f;
    EXPECT_EQ(Names(platform::ComponentsInOrderWithFrames(&f.form)),
              (QStringList{"Edit1", "FR_Siralama", "FrameEdit1", "FR_Inner", "InnerEdit", "FrameEdit2", "ScrollBox1",
                           "ScrollContent", "Criterion", "OyFiltre_AD_1", "Edit2"}));
}

TEST(TFrameTest, FindComponentSearchesFramesButNeverMatchesOne)
{
    testsupport::Application();
    FramedForm f;
    QObject *inner = platform::FindComponentInOrder(&f.form, QStringLiteral("InnerEdit"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->objectName(), QStringLiteral("InnerEdit"));
    // By default a frame is never a match, even by its exact name; passing false allows the frame
    // but hides InnerEdit, which lies inside one.
    EXPECT_EQ(platform::FindComponentInOrder(&f.form, QStringLiteral("FR_Siralama")), nullptr);
    EXPECT_NE(platform::FindComponentInOrder(&f.form, QStringLiteral("FR_Siralama"), false), nullptr);
    EXPECT_EQ(platform::FindComponentInOrder(&f.form, QStringLiteral("InnerEdit"), false), nullptr);
    EXPECT_TRUE(platform::IsFrame(f.form.findChild<TFrame *>()));
    EXPECT_FALSE(platform::IsFrame(&f.form));
}

TEST(TFrameTest, FrameIsMadeByClass)
{
    testsupport::Application();
    QWidget owner;
    QObject *made = platform::NewFormInstance(&TFrame::staticMetaObject, &owner);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(platform::IsFrame(made));
    EXPECT_EQ(made->parent(), &owner);
}

} // namespace
