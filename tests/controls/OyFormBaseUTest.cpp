#include "OyFormBaseU.h"

#include "AppTestSupport.h"
#include "OyLangComboBox.h"

#include <QFrame>

#include <gtest/gtest.h>

#include <memory>

// Stand-ins for the general-services component as the base form sees it: an object
// with a display mode property, as a number or as a named enumeration.
class NumberModeComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int FormGosterimTipi MEMBER m_mode)

public:
    explicit NumberModeComponent(int mode) : m_mode(mode) {}
    int m_mode;
};

class NamedModeComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Mode FormGosterimTipi MEMBER m_mode)

public:
    // Enumerators number from zero, so ofgtSigdirBaslikGizle is 1, the same value the numeric
    // component uses for fit without caption.
    enum Mode { ofgtNull, ofgtSigdirBaslikGizle, ofgtSigdir, ofgtOrjBoyut };
    Q_ENUM(Mode)
    explicit NamedModeComponent(Mode mode) : m_mode(mode) {}
    Mode m_mode;
};

// A descendant that counts its notifications.
class CountingForm : public TOyFormBaseF
{
public:
    int durumChanges = 0;
    int prefixChanges = 0;

protected:
    // Each override only bumps its counter, so the tests can count how often the base form calls
    // it.
    void DurumKoduChange() override { ++durumChanges; }
    void PrefixChange() override { ++prefixChanges; }
};

namespace {

class TOyFormBaseFTest : public ::testing::Test
{
protected:
    // Sets up the shared test application before each test, since every test builds widgets.
    void SetUp() override { testsupport::Application(); }
};

TEST_F(TOyFormBaseFTest, CreatedAsTheStoredForm)
{
    TOyFormBaseF form;
    EXPECT_EQ(form.FormDurumKodu(), -1);
    EXPECT_FALSE(form.OyFormLoaded);
    EXPECT_FALSE(form.property("NesneOzellestirmeYuklendi").toBool());
    EXPECT_EQ(form.size(), QSize(535, 397));
    EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.OyGenelB, nullptr);
}

TEST_F(TOyFormBaseFTest, StateCodeAndPrefixNotify)
{
    CountingForm form;
    form.SetFormDurumKodu(5);
    // Repeating the same code must not notify again, so durumChanges stays at 1.
    form.SetFormDurumKodu(5);
    EXPECT_EQ(form.durumChanges, 1) << "the same code calls DurumKoduChange no second time";
    // The property write goes through the same notifying setter, which takes the count to 2.
    form.setProperty("FormDurumKodu", 7);
    EXPECT_EQ(form.durumChanges, 2);
    EXPECT_EQ(form.property("FormDurumKodu").toInt(), 7);
    form.SetFormPrefix(QStringLiteral("CARI"));
    // Unlike the state code, an unchanged prefix still notifies, which gives two calls.
    form.setProperty("FormPrefix", QStringLiteral("CARI"));
    EXPECT_EQ(form.prefixChanges, 2) << "setting the prefix always calls PrefixChange";
    EXPECT_EQ(form.FormPrefix(), QStringLiteral("CARI"));
    form.setProperty("NesneOzellestirmeYuklendi", true);
    EXPECT_TRUE(form.FNesneOzellestirmeYuklendi);
}

TEST_F(TOyFormBaseFTest, SortComboOfTheFrameOrTheForm)
{
    TOyFormBaseF form;
    EXPECT_EQ(form.GetComboSIRA(), nullptr);
    auto *onForm = new TOyLangComboBox(&form);
    onForm->setObjectName(QStringLiteral("ComboSIRA1"));
    EXPECT_EQ(form.GetComboSIRA(), onForm);
    auto *frame = new QFrame(&form);
    frame->setObjectName(QStringLiteral("FR_FilterSort1"));
    // Once a FR_FilterSort1 frame exists, the combo placed directly on the form is no longer
    // returned.
    EXPECT_EQ(form.GetComboSIRA(), nullptr) << "with a sort frame only the frame's combo counts";
    auto *inFrame = new TOyLangComboBox(frame);
    inFrame->setObjectName(QStringLiteral("ComboSIRA1"));
    EXPECT_EQ(form.GetComboSIRA(), inFrame);
}

TEST_F(TOyFormBaseFTest, CaptionHiddenInTheFitWithoutCaptionMode)
{
    const struct
    {
        const char *what;
        std::function<QObject *()> component;
        bool hidden;
    } cases[] = {
        {"no component", [] { return nullptr; }, false},
        {"mode as a number: fit without caption", [] { return new NumberModeComponent(1); }, true},
        {"mode as a number: fit with caption", [] { return new NumberModeComponent(2); }, false},
        {"mode by name", [] { return new NamedModeComponent(NamedModeComponent::ofgtSigdirBaslikGizle); }, true},
        {"mode by name: original size", [] { return new NamedModeComponent(NamedModeComponent::ofgtOrjBoyut); },
         false},
        {"a component without the mode", [] { return new QObject; }, false},
    };
    for (const auto &c : cases) {
        // The component is declared before the form, so each iteration destroys the form first and
        // the component after it.
        std::unique_ptr<QObject> component(c.component());
        TOyFormBaseF form;
        form.OyGenelB = component.get();
        EXPECT_EQ(form.HidesCaption(), c.hidden) << c.what;
        form.show();
        // Once the form is shown, the title hint must be absent exactly when the caption is
        // expected to be hidden.
        EXPECT_EQ(!form.windowFlags().testFlag(Qt::WindowTitleHint), c.hidden) << c.what;
        EXPECT_TRUE(form.isVisible()) << c.what;
    }
}

TEST_F(TOyFormBaseFTest, AGoneComponentIsForgotten)
{
    auto component = std::make_unique<NumberModeComponent>(1);
    TOyFormBaseF form;
    form.OyGenelB = component.get();
    EXPECT_TRUE(form.HidesCaption());
    // After the component is deleted, the form is expected to null its pointer and show the
    // caption again.
    component.reset();
    EXPECT_EQ(form.OyGenelB, nullptr);
    EXPECT_FALSE(form.HidesCaption());
}

} // namespace

#include "OyFormBaseUTest.moc"
