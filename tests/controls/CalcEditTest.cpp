/*
 * Tests the calculator engine and the calculator edit. A table of key sequences drives a
 * parameterized test that presses each key on a fresh CalcEngine and compares the value. Two
 * widget tests check the edit's locale-formatted text and its filtering of typed characters, and
 * check that the drop-down calculator's OK key writes its result into the edit and closes the
 * drop-down.
 */
#include "CalcEdit.h"

#include "AppTestSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct CalcCase
{
    const char *name;
    const char *keys;
    double value;
};

// Each keys string is pressed one character at a time, so "\b" acts as Backspace. "2+3*4=" gives
// 20, not 14, because the engine works left to right: 2+3 is 5, then 5*4 is 20.
const CalcCase kCalcCases[] = {
    {"sum", "12+30=", 42},
    {"chain_left_to_right", "2+3*4=", 20},
    {"decimal", "1,5*2=", 3},
    {"division_by_zero_gives_zero", "7/0=", 0},
    {"backspace", "123\b=", 12},
    {"clear", "9C5=", 5},
};

class Calculator : public ::testing::TestWithParam<CalcCase>
{
};

TEST_P(Calculator, WorksOutTheKeys)
{
    // The engine is built with a comma as the decimal separator, so the "1,5" case reads one and a
    // half.
    CalcEngine engine(QLatin1Char(','));
    engine.Reset(0);
    for (const char *k = GetParam().keys; *k; ++k)
        engine.Press(QLatin1Char(*k));
    EXPECT_DOUBLE_EQ(engine.Value(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, Calculator, ::testing::ValuesIn(kCalcCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CalcEdit, ValueInTheLocalesFormat)
{
    testsupport::Application();
    TJvCalcEdit edit;
    edit.SetLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    edit.SetValue(-1234.5);
    EXPECT_EQ(edit.Text(), QStringLiteral("-1234,5"));
    EXPECT_DOUBLE_EQ(edit.Value(), -1234.5);
    edit.SetText(QStringLiteral("abc"));
    EXPECT_EQ(edit.Value(), 0) << "a text that is no number counts 0";
    edit.SetText(QString());
    QTest::keyClicks(&edit, QStringLiteral("1x2,5"));
    EXPECT_EQ(edit.Text(), QStringLiteral("12,5")) << "only what a number is written with";
}

TEST(CalcEdit, TheDropDownCalculatorSetsTheValue)
{
    testsupport::Application();
    TJvCalcEdit edit;
    edit.SetLocale(QLocale::c());
    edit.SetValue(10);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.DropDown();
    ASSERT_TRUE(edit.DroppedDown());
    const auto press = [&](const QString &text) {
        for (QPushButton *b : edit.findChildren<QPushButton *>())
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no key " << text.toStdString();
    };
    press(QStringLiteral("*"));
    press(QStringLiteral("3"));
    press(QStringLiteral("OK"));
    EXPECT_DOUBLE_EQ(edit.Value(), 30);
    EXPECT_FALSE(edit.DroppedDown());
}

} // namespace
