#pragma once

// Windows for the widget tests: shown and active offscreen, so that focus moves between
// their controls as it does on a desktop.

#include "AppTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

/// Creates the application before anything else of a class that derives from it.
struct ApplicationFirst
{
    ApplicationFirst() { Application(); }
};

/// A window holding the given controls one under the other, shown and active.
class TestWindow : private ApplicationFirst, public QWidget
{
public:
    TestWindow() { new QVBoxLayout(this); }

    /// Adds control to the window (which owns it) and answers it.
    template <typename T>
    T *Add(T *control)
    {
        layout()->addWidget(control);
        return control;
    }

    /// Shows the window and waits until it is active; false when it did not become so.
    bool ShowActive()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};

/// Gives control the focus as a Tab press would; false when it did not arrive.
inline bool FocusByTab(QWidget *control)
{
    control->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([control] { return control->hasFocus(); }, 2000);
}

} // namespace testsupport
