/*
 * Checks TOyDualListDialog::Execute, which shows the dual list form as a modal dialog. A
 * DialogAnswerer catches the form when it appears, records what it shows and clicks its buttons.
 * The test then checks Execute's result and the dialog's List1 and List2. Cases cover confirming,
 * cancelling, the button captions, translation through a general-services component, and ordering
 * by the user's locale.
 */
#include "OyDualListDialog.h"

#include "CollationTestSupport.h"
#include "ControlsTestSupport.h"
#include "OYFormHeader.h"
#include "OyDualListBoxU.h"
#include "OyGenelServices.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A general-services component that marks every translated text.
class Marker : public IOyGenelServices
{
public:
    // Wraps each text in brackets, so a translated caption shows as, for example, "[Tamam]".
    QString _(const QString &Value) const override { return u'[' + Value + u']'; }
    // Counts its calls and brackets the text of every push button in the control it is given.
    void ControlDilYukle(QWidget *Control) const override
    {
        ++translated;
        for (QPushButton *b : Control->findChildren<QPushButton *>())
            b->setText(_(b->text()));
    }
    QObject *Translator() const override { return nullptr; }
    QString ProgramDizini() const override { return QStringLiteral("/p/"); }
    QString IniDizini() const override { return QStringLiteral("/i/"); }
    QString FormAyarDizini() const override { return QStringLiteral("/f/"); }
    QString TempDizini() const override { return QStringLiteral("/t/"); }
    // Mutable, because the const ControlDilYukle counts its calls here.
    mutable int translated = 0;
};

// Holds what the answerer saw, since the form no longer exists when Execute returns.
struct Seen
{
    QString title, label1, ok, cancel;
    QStringList left;
};

TEST(DualListDialog, ConfirmedListsComeBack)
{
    testsupport::Application();
    TOyDualListDialog dialog;
    dialog.List1 = {QStringLiteral("b"), QStringLiteral("a")};
    dialog.Title = QStringLiteral("Kolonlar");
    Seen seen;
    testsupport::DialogAnswerer<TOyDualListBoxF> answer([&](TOyDualListBoxF *f) {
        seen = {f->OYFormHeader1->Title(), f->Label1->text(), f->OkBtn->text(), f->CancelBtn->text(),
                f->ListBox1->Entries()};
        // After sorting, item 0 is "a", so moving it leaves "b" on the left and puts "a" on the
        // right.
        f->ListBox1->item(0)->setSelected(true);
        f->IncBtn->click();
        f->OkBtn->click();
        return true;
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(seen.title, QStringLiteral("Kolonlar"));
    EXPECT_EQ(seen.label1, QStringLiteral("Tamam"));
    EXPECT_EQ(seen.left, (QStringList{"a", "b"}));
    // On OK the moves are written back into the dialog's lists.
    EXPECT_EQ(dialog.List1, QStringList{"b"});
    EXPECT_EQ(dialog.List2, QStringList{"a"});
}

TEST(DualListDialog, CancelKeepsTheLists)
{
    testsupport::Application();
    TOyDualListDialog dialog;
    dialog.List1 = {QStringLiteral("a")};
    testsupport::DialogAnswerer<TOyDualListBoxF> answer([](TOyDualListBoxF *f) {
        f->IncAllBtn->click();
        f->CancelBtn->click();
        return true;
    });
    // On Cancel Execute returns false and the move of everything to the right is not written back.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.List1, QStringList{"a"});
    EXPECT_TRUE(dialog.List2.isEmpty());
}

struct CaptionCase
{
    const char *name;
    const char16_t *ok, *cancel;
    const char16_t *shownOk, *shownCancel;
};

// Empty captions leave the form's own Tamam and İptal; given captions replace them.
const CaptionCase kCaptionCases[] = {
    {"empty_keeps_the_own_texts", u"", u"", u"Tamam", u"İptal"},
    {"given_texts", u"Seç", u"Vazgeç", u"Seç", u"Vazgeç"},
};

class DualListCaptions : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P(DualListCaptions, ButtonsAreNeverBlank)
{
    testsupport::Application();
    TOyDualListDialog dialog;
    dialog.Caption_BtnOK = QString::fromUtf16(GetParam().ok);
    dialog.Caption_BtnCnc = QString::fromUtf16(GetParam().cancel);
    Seen seen;
    testsupport::DialogAnswerer<TOyDualListBoxF> answer([&](TOyDualListBoxF *f) {
        seen.ok = f->OkBtn->text();
        seen.cancel = f->CancelBtn->text();
        f->reject();
        return true;
    });
    dialog.Execute();
    EXPECT_EQ(seen.ok, QString::fromUtf16(GetParam().shownOk));
    EXPECT_EQ(seen.cancel, QString::fromUtf16(GetParam().shownCancel));
}

INSTANTIATE_TEST_SUITE_P(Cases, DualListCaptions, ::testing::ValuesIn(kCaptionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DualListDialog, TranslatesThroughItsOwnOrTheProcessWideComponent)
{
    testsupport::Application();
    // No process-wide component may exist yet, or the first part would not see the form
    // untranslated.
    ASSERT_EQ(OyGenelServices(), nullptr);
    TOyDualListDialog dialog;
    {
        // Without any component the form stays as it is.
        testsupport::DialogAnswerer<TOyDualListBoxF> answer([](TOyDualListBoxF *f) {
            EXPECT_EQ(f->OkBtn->text(), QStringLiteral("Tamam"));
            f->reject();
            return true;
        });
        dialog.Execute();
    }
    Marker processWide;
    // Constructing a Marker makes it the process-wide component while none exists.
    EXPECT_EQ(OyGenelServices(), &processWide);
    {
        testsupport::DialogAnswerer<TOyDualListBoxF> answer([](TOyDualListBoxF *f) {
            EXPECT_EQ(f->OkBtn->text(), QStringLiteral("[Tamam]"));
            f->reject();
            return true;
        });
        dialog.Execute();
    }
    // One translation per Execute once a process-wide component exists.
    EXPECT_EQ(processWide.translated, 1);
    Marker own;
    // A second Marker does not replace the first as the process-wide one.
    EXPECT_EQ(OyGenelServices(), &processWide) << "the first one stays the process-wide one";
    // The dialog's own component is used in place of the process-wide one, so only own counts the
    // third Execute.
    dialog.OyGenel = &own;
    {
        testsupport::DialogAnswerer<TOyDualListBoxF> answer([](TOyDualListBoxF *f) {
            f->reject();
            return true;
        });
        dialog.Execute();
    }
    EXPECT_EQ(own.translated, 1);
    EXPECT_EQ(processWide.translated, 1);
}

// Both sides keep the user's language order: as the dialog opens, after entries went
// over one by one, and in the lists the dialog gives back.
class DualListCollation : public collationtest::CollationTest
{
};

TEST_P(DualListCollation, BothSidesFollowTheLocalesOrder)
{
    testsupport::Application();
    const QStringList expected = GetParam().Expected();
    QStringList right, left;
    // Every third entry, from index 1 onwards (1, 4, 7, ...), is to move right; the rest stay
    // left.
    for (int i = 0; i < expected.size(); ++i)
        (i % 3 == 1 ? right : left) << expected.at(i);
    TOyDualListDialog dialog;
    dialog.List1 = collationtest::Shuffled();
    QStringList shownLeft;
    testsupport::DialogAnswerer<TOyDualListBoxF> answer([&](TOyDualListBoxF *f) {
        shownLeft = f->ListBox1->Entries();
        // From the last to the first, each alone, so that every one is put in place.
        for (auto it = right.rbegin(); it != right.rend(); ++it) {
            f->ListBox1->clearSelection();
            const QList<QListWidgetItem *> found = f->ListBox1->findItems(*it, Qt::MatchExactly);
            // The answer fails if the entry is missing or appears more than once, since a single
            // item must be moved.
            if (found.size() != 1)
                return false;
            found.first()->setSelected(true);
            f->IncBtn->click();
        }
        f->OkBtn->click();
        return true;
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(collationtest::Joined(shownLeft), collationtest::Joined(expected));
    EXPECT_EQ(collationtest::Joined(dialog.List2), collationtest::Joined(right));
    EXPECT_EQ(collationtest::Joined(dialog.List1), collationtest::Joined(left));
}

// As the desktop's sorted list box, without regard to case: entries that differ only in
// case stay in the order given, beside each other.
TEST_P(DualListCollation, EntriesDifferingOnlyInCaseKeepTheirOrder)
{
    testsupport::Application();
    TOyDualListDialog dialog;
    dialog.List1 = {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("B"),
                    QStringLiteral("a")};
    QStringList shown;
    testsupport::DialogAnswerer<TOyDualListBoxF> answer([&](TOyDualListBoxF *f) {
        shown = f->ListBox1->Entries();
        f->reject();
        return true;
    });
    dialog.Execute();
    // Only the letters' order counts: "A" comes before "a" and "b" before "B" because that is the
    // order in which they were given.
    EXPECT_EQ(collationtest::Joined(shown), "A, a, b, B, c");
}

INSTANTIATE_TEST_SUITE_P(Locales, DualListCollation, ::testing::ValuesIn(collationtest::Locales()),
                         collationtest::LocaleName);

} // namespace
