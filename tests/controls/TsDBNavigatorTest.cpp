/*
 * Checks TsDBNavigator, a row of ten buttons bound through a TDataSource to an in-memory table.
 * Bound fills the table with rows whose IDs count from 1, and Enabled renders each button's
 * enabled state as a 1 or 0 in Buttons() order. The parameterised suite sets up a data-set state
 * and compares that string with the expected one. Other tests click buttons to move and edit,
 * confirm deletes, report a failed post through OnError, set images and hints, lay out visible
 * buttons, and save a screenshot whose buttons must all show painted content.
 */
#include "TsDBNavigator.h"

#include "ControlsTestSupport.h"
#include "ImageList.h"
#include "MemTable.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

// A three-row table behind a navigator in a shown window.
struct Bound : testsupport::TestWindow
{
    TMemTable table;
    TDataSource source;
    // Created through the test window's Add so that it is shown and clicked inside that window.
    TsDBNavigator *nav = Add(new TsDBNavigator);

    explicit Bound(int rows = 3)
    {
        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("AD"), ftString, 20);
        table.Open();
        for (int i = 1; i <= rows; ++i)
            table.AppendRecord({i, QStringLiteral("Kayıt %1").arg(i)});
        // Each test starts on the first record, ID 1.
        table.First();
        source.SetDataSet(&table);
        nav->SetDataSource(&source);
        // 250 pixels gives each of the ten buttons exactly 25, which the layout test relies on.
        nav->setFixedSize(250, 25);
    }
    int Id() { return table.FieldByName(QStringLiteral("ID"))->AsInteger(); }
    void Click(TNavigateBtn b) { QTest::mouseClick(nav->Button(b), Qt::LeftButton); }
    // One character per button, for example "0011111001" at the first record: first and prior off,
    // post and cancel off because nothing is being edited.
    QString Enabled() const
    {
        QString out;
        for (TsNavButton *button : nav->Buttons())
            out += button->isEnabled() ? u'1' : u'0';
        return out;
    }
};

struct StateCase
{
    const char *what;
    std::function<void(Bound &)> arrange;
    const char *enabled; // first prior next last insert delete edit post cancel refresh
};

// Arrange runs after construction. Read-only and a disabled data source are followed by
// UpdateButtons, so the string is read after a recompute. An X marks a button whose state the case
// does not check; inserting leaves the four moves open.
const StateCase kStateCases[] = {
    {"at the first record", [](Bound &) {}, "0011111001"},
    {"in the middle", [](Bound &b) { b.table.Next(); }, "1111111001"},
    {"past the last record", [](Bound &b) { b.table.Last(); }, "1100111001"},
    {"editing", [](Bound &b) { b.table.Next(); b.table.Edit(); }, "1111100110"},
    {"inserting", [](Bound &b) { b.table.Insert(); }, "XXXX100110"},
    {"read-only", [](Bound &b) { b.table.SetReadOnly(true); b.nav->UpdateButtons(); }, "0011000001"},
    {"closed", [](Bound &b) { b.table.Close(); }, "0000000000"},
    {"no data source", [](Bound &b) { b.nav->SetDataSource(nullptr); }, "0000000000"},
    {"data source switched off", [](Bound &b) { b.source.SetEnabled(false); b.nav->UpdateButtons(); }, "0000000000"},
};

class NavigatorStates : public testing::TestWithParam<StateCase>
{
};

TEST_P(NavigatorStates, ButtonsFollowTheDataSet)
{
    const StateCase &c = GetParam();
    Bound b;
    c.arrange(b);
    const QString expected = QString::fromLatin1(c.enabled);
    const QString actual = b.Enabled();
    // Characters marked X are skipped; all others must match, and a failure prints the whole
    // actual string.
    for (int i = 0; i < expected.size(); ++i)
        if (expected[i] != u'X')
            EXPECT_EQ(actual[i], expected[i]) << c.what << " button " << i << " (" << actual.toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigatorStates, testing::ValuesIn(kStateCases));

TEST(TsDBNavigatorTest, EmptyTableOffersOnlyInsertAndRefresh)
{
    Bound b(0);
    // With no rows, nothing can be moved to, edited or deleted; only insert and refresh remain.
    EXPECT_EQ(b.Enabled(), QStringLiteral("0000100001"));
}

TEST(TsDBNavigatorTest, ClicksMoveAndEdit)
{
    Bound b;
    // The window must be shown and active for mouse clicks to reach the buttons.
    ASSERT_TRUE(b.ShowActive());
    b.Click(nbNext);
    EXPECT_EQ(b.Id(), 2);
    b.Click(nbLast);
    EXPECT_EQ(b.Id(), 3);
    b.Click(nbPrior);
    EXPECT_EQ(b.Id(), 2);
    b.Click(nbFirst);
    EXPECT_EQ(b.Id(), 1);

    // Inserting and posting with ID 9 adds a fourth record and returns the table to browse.
    b.Click(nbInsert);
    EXPECT_EQ(b.table.State(), dsInsert);
    b.table.FieldByName(QStringLiteral("ID"))->SetValue(9);
    b.Click(nbPost);
    EXPECT_EQ(b.table.State(), dsBrowse);
    EXPECT_EQ(b.table.RecordCount(), 4);

    b.Click(nbEdit);
    EXPECT_EQ(b.table.State(), dsEdit);
    b.table.FieldByName(QStringLiteral("AD"))->SetValue(QStringLiteral("değişti"));
    // Cancel discards the changed name, so the field no longer reads the new value.
    b.Click(nbCancel);
    EXPECT_EQ(b.table.State(), dsBrowse);
    EXPECT_NE(b.table.FieldByName(QStringLiteral("AD"))->AsString(), QStringLiteral("değişti"));
}

TEST(TsDBNavigatorTest, DeleteAsksFirst)
{
    Bound b;
    ASSERT_TRUE(b.ShowActive());
    int asked = 0;
    bool answer = false;
    // The callback's return value decides: false keeps the record, true lets it go. With
    // SetConfirmDelete(false) the callback is skipped altogether. OnClick still fires for all
    // three clicks, the refused one included.
    b.nav->SetOnConfirmDelete([&](QObject *) {
        ++asked;
        return answer;
    });
    QList<TNavigateBtn> clicked;
    b.nav->SetOnClick([&](QObject *, TNavigateBtn button) { clicked << button; });
    b.Click(nbDelete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(b.table.RecordCount(), 3) << "refused: nothing deleted";
    answer = true;
    b.Click(nbDelete);
    EXPECT_EQ(b.table.RecordCount(), 2);
    b.nav->SetConfirmDelete(false);
    b.Click(nbDelete);
    EXPECT_EQ(asked, 2) << "without confirmation nobody is asked";
    EXPECT_EQ(b.table.RecordCount(), 1);
    EXPECT_EQ(clicked, (QList<TNavigateBtn>{nbDelete, nbDelete, nbDelete}));
}

TEST(TsDBNavigatorTest, AFailedPostIsToldAndLeavesTheRecordInEdit)
{
    Bound b;
    ASSERT_TRUE(b.ShowActive());
    QStringList errors;
    b.nav->SetOnError([&](QObject *, const QString &message) { errors << message; });
    // The exception thrown before posting reaches OnError as the message text, and the table stays
    // in edit with post still enabled, so the user can retry.
    b.table.SetBeforePost([](TDataSet *) { throw std::runtime_error("ID boş olamaz"); });
    b.Click(nbEdit);
    b.Click(nbPost);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("ID boş olamaz"));
    EXPECT_EQ(b.table.State(), dsEdit) << "the edit is not lost";
    EXPECT_TRUE(b.nav->Button(nbPost)->isEnabled());
}

TEST(TsDBNavigatorTest, PicturesHintsAndLayout)
{
    Bound b;
    TImageList images(16, 16);
    // Fourteen images of distinct hues, so each button's icon can be told apart by its centre
    // pixel.
    for (int i = 0; i < 14; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(QColor::fromHsv(i * 25, 255, 255));
        images.Add(pixmap);
    }
    b.nav->SetImages(&images);
    // With first index 3, button i shows image 3 + i; the ten buttons use images 3 to 12.
    b.nav->SetFirstImageIndex(3);
    for (int i = 0; i < TsDBNavigator::ButtonCount; ++i) {
        const QImage shown = b.nav->Button(TNavigateBtn(i))->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(shown.pixelColor(8, 8), images.Image(3 + i).toImage().pixelColor(8, 8)) << "button " << i;
    }
    // Hints map to buttons by index: the second hint goes to prior, and buttons past the list's
    // end get an empty tooltip.
    b.nav->SetHints({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(b.nav->Button(nbPrior)->toolTip(), QStringLiteral("b"));
    EXPECT_EQ(b.nav->Button(nbRefresh)->toolTip(), QString()) << "a missing hint leaves none";

    ASSERT_TRUE(b.ShowActive());
    EXPECT_EQ(b.nav->Button(nbFirst)->width(), 25) << "ten equal buttons over 250 pixels";
    EXPECT_EQ(b.nav->Button(nbRefresh)->geometry().right(), 249);
    // With four of ten buttons visible, 250 pixels split four ways gives the first button 63, one
    // of the leftover pixels.
    b.nav->SetVisibleButtons((1 << nbFirst) | (1 << nbPrior) | (1 << nbNext) | (1 << nbLast));
    EXPECT_FALSE(b.nav->Button(nbInsert)->isVisible());
    EXPECT_EQ(b.nav->Button(nbFirst)->width(), 63) << "four buttons share the width";
    int resized = 0;
    // Adds 1 only when the sender is this navigator, so resizes reported from anything else are
    // not counted.
    b.nav->SetOnResize([&](QObject *sender) { resized += sender == b.nav; });
    b.nav->setFixedSize(400, 32);
    EXPECT_GE(resized, 1);
}

// A picture of both navigators, kept in NAVIGATOR_SHOTS_DIR for a look by eye (else in a
// folder of the test's own): it reads back whole, and every button shows in it painted.
TEST(TsDBNavigatorTest, Screenshots)
{
    QTemporaryDir own;
    // An unset or empty NAVIGATOR_SHOTS_DIR falls back to the temporary folder, which is removed
    // when the test ends.
    const QString folder = qEnvironmentVariableIsEmpty("NAVIGATOR_SHOTS_DIR")
                               ? own.path()
                               : qEnvironmentVariable("NAVIGATOR_SHOTS_DIR");
    Bound b;
    b.table.Next();
    b.nav->setFixedSize(300, 25);
    auto *wide = b.Add(new TsDBNavigator);
    wide->SetDataSource(&b.source);
    wide->setFixedSize(900, 40);
    // The wide navigator shows each button's hint as its caption, so captioned buttons are painted
    // too.
    for (TsNavButton *button : wide->Buttons()) {
        button->setText(wide->Hints().at(button->Index()));
        button->SetShowCaption(true);
    }
    ASSERT_TRUE(b.ShowActive());
    const QPixmap shot = b.grab();
    const QString file = QDir(folder).filePath(QStringLiteral("navigators.png"));
    ASSERT_TRUE(shot.save(file));
    const QImage saved(file);
    // The saved file must read back at the grabbed size before its pixels are compared.
    ASSERT_EQ(saved.size(), shot.size());
    int checked = 0;
    for (TsDBNavigator *nav : {b.nav, wide})
        for (TsNavButton *button : nav->Buttons()) {
            if (!button->isVisible())
                continue;
            ++checked;
            // Each visible button's area is cut out of the saved image by mapping its origin into
            // the window.
            const QImage part = saved.copy(QRect(button->mapTo(&b, QPoint(0, 0)), button->size()));
            QSet<QRgb> colours;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    colours.insert(part.pixel(x, y));
            // More than two distinct colours means the button was painted with content rather than
            // left flat.
            EXPECT_GT(colours.size(), 2) << "button " << button->Index() << " of the " << nav->width() << "-pixel navigator";
        }
    // Both navigators show all their buttons, so at least the four visible buttons per navigator
    // times two must have been checked.
    EXPECT_GE(checked, 2 * 4) << "both navigators show their buttons";
}

} // namespace
