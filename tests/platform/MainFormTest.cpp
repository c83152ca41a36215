/*
 * Checks that the form set by SetMainForm is answered only while that widget lives: destroying it
 * makes MainForm() answer null without any reset call.
 */
#include "MainForm.h"

#include "AppTestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MainFormTest, IsGuarded)
{
    testsupport::Application();
    EXPECT_EQ(platform::MainForm(), nullptr);
    auto form = std::make_unique<QWidget>();
    platform::SetMainForm(form.get());
    EXPECT_EQ(platform::MainForm(), form.get());
    form.reset();
    EXPECT_EQ(platform::MainForm(), nullptr) << "a destroyed main form is no longer answered";
    platform::SetMainForm(nullptr);
    EXPECT_EQ(platform::MainForm(), nullptr);
}

} // namespace
