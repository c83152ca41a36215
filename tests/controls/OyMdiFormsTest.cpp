// Child forms in the main form's MDI client: a form larger than the client opens with
// its top left corner in view and the client scrolls to every edge of it; smaller forms
// open wholly inside.

#include "MdiTestSupport.h"

#include <QScrollBar>

namespace {

using testsupport::MdiMain;

struct LargeFormCase
{
    const char *what;
    QSize form;        // the form's own size; the client's viewport is about 900 x 480
    bool areaShown;    // the main window is shown before the form comes
    bool wider, higher; // larger than the client that way
};

std::ostream &operator<<(std::ostream &os, const LargeFormCase &c) { return os << c.what; }

class LargeForm : public ::testing::TestWithParam<LargeFormCase>
{
};

TEST_P(LargeForm, OpensAtTheTopLeftAndTheClientScrollsToEveryEdge)
{
    const LargeFormCase &c = GetParam();
    MdiMain main;
    if (c.areaShown)
        ASSERT_TRUE(main.ShowActive());
    // Laid out for more room than the client has: it cannot be made smaller.
    auto *form = new QWidget;
    form->setMinimumSize(c.form);
    form->resize(c.form);
    QMdiSubWindow *sub = oymdi::AddMdiForm(form);
    ASSERT_NE(sub, nullptr);
    sub->show();
    if (!c.areaShown)
        ASSERT_TRUE(main.ShowActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *view = main.Area->viewport();
    ASSERT_TRUE(testsupport::Eventually([&] { return sub->isVisible(); }));

    EXPECT_EQ(sub->pos(), QPoint(0, 0)) << "title bar and left edge in view";
    QScrollBar *across = main.Area->horizontalScrollBar();
    QScrollBar *down = main.Area->verticalScrollBar();
    ASSERT_TRUE(testsupport::Eventually([&] { return across->isVisible() == c.wider && down->isVisible() == c.higher; }))
        << "scroll bars: across " << across->isVisible() << ", down " << down->isVisible();

    // To the far ends: the form's right and bottom edges come into view.
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    EXPECT_LE(sub->geometry().right(), view->rect().right());
    EXPECT_LE(sub->geometry().bottom(), view->rect().bottom());
    EXPECT_EQ(sub->width(), c.form.width() + sub->contentsMargins().left() + sub->contentsMargins().right())
        << "the form keeps its size";
    // And back: its top left corner again.
    across->setValue(across->minimum());
    down->setValue(down->minimum());
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeForm,
                         ::testing::Values(LargeFormCase{"WiderAndHigher", {1400, 900}, true, true, true},
                                           LargeFormCase{"WiderAndHigherBeforeTheWindowShows", {1400, 900}, false, true,
                                                         true},
                                           LargeFormCase{"OnlyHigher", {400, 900}, true, false, true},
                                           LargeFormCase{"OnlyWider", {1400, 200}, true, true, false}),
                         [](const ::testing::TestParamInfo<LargeFormCase> &info) { return std::string(info.param.what); });

// Forms that fit open wholly inside the client, which then shows no scroll bars.
TEST(SmallForms, OpenWhollyInside)
{
    MdiMain main;
    ASSERT_TRUE(main.ShowActive());
    QWidget *view = main.Area->viewport();
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < 3; ++i) {
        auto *form = new QWidget;
        form->resize(300, 200);
        subs << oymdi::AddMdiForm(form);
        ASSERT_NE(subs.last(), nullptr);
        subs.last()->show();
    }
    QCoreApplication::processEvents();
    for (QMdiSubWindow *sub : subs)
        EXPECT_TRUE(view->rect().contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
    EXPECT_FALSE(main.Area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(main.Area->verticalScrollBar()->isVisible());
}

} // namespace
