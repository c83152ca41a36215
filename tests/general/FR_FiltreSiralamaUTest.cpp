// The sort frame: its five named rows, made by its class through the meta-object as
// forms make frames.

#include "AppTestSupport.h"

#include "FR_FiltreSiralamaU.h"
#include "FormClass.h"
#include "OyLangComboBox.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(FR_FiltreSiralama, FiveNamedRowsUnderTheCaption)
{
    testsupport::Application();
    QWidget owner;
    // The form factory builds the frame from its class's meta-object and gives it the owner as
    // parent, the same path forms use to make frames.
    QObject *made = platform::NewFormInstance(&TFR_FiltreSiralama::staticMetaObject, &owner);
    auto *frame = qobject_cast<TFR_FiltreSiralama *>(made);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &owner);
    EXPECT_TRUE(platform::IsFrame(frame));
    EXPECT_EQ(frame->size(), QSize(242, 162));
    EXPECT_EQ(frame->Label1->text(), QStringLiteral("Sıralanacak Alanlar"));
    EXPECT_TRUE(frame->Label1->font().bold());
    // Starting the bar at the caption's bottom makes the first row sit below the caption; each
    // pass then moves the bar to that row's bottom.
    int previousTop = frame->Label1->geometry().bottom();
    for (int i = 0; i < TFR_FiltreSiralama::kSiraSayisi; ++i) {
        TOyLangComboBox *combo = frame->ComboSIRA(i);
        QCheckBox *check = frame->CheckTERS(i);
        // Accessors take a zero-based index while names count from one: i = 0 gives ComboSIRA1 and
        // CheckTERS1.
        EXPECT_EQ(combo->objectName(), QStringLiteral("ComboSIRA%1").arg(i + 1));
        EXPECT_EQ(check->objectName(), QStringLiteral("CheckTERS%1").arg(i + 1));
        // The accessor and a search by name must return the same child.
        EXPECT_EQ(frame->findChild<TOyLangComboBox *>(combo->objectName()), combo);
        EXPECT_FALSE(combo->isEditable()) << "a pick list, no free text";
        EXPECT_TRUE(combo->font().bold());
        EXPECT_EQ(combo->width(), 170);
        EXPECT_EQ(check->text(), QStringLiteral("Ters"));
        EXPECT_GT(combo->y(), previousTop) << "rows go down in order";
        // Both edges are checked against the frame's 242 by 162 size, so no row is clipped.
        EXPECT_LE(combo->geometry().bottom(), frame->height());
        EXPECT_LE(check->geometry().right(), frame->width());
        previousTop = combo->geometry().bottom();
    }
    // A form's walk lists the frame but not its rows: the frame holds its own.
    const QList<QObject *> components = platform::ComponentsInOrder(&owner);
    EXPECT_TRUE(components.contains(frame));
    EXPECT_FALSE(components.contains(frame->ComboSIRA(0)));
}

} // namespace
