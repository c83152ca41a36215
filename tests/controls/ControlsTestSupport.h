#pragma once

// Windows for the widget tests: shown and active offscreen, so that focus moves between
// their controls as it does on a desktop.

#include "AppTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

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

// Answers the modal dialog of class T that the code under test opens: polls on the
// event loop (which the dialog's own modal loop runs) until it shows, then acts on it
// as a user would. Fails the test when none shows before the deadline.
template <class T>
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(std::function<bool(T *)> action, int deadlineMs = 10000)
        : m_action(std::move(action)), m_deadline(deadlineMs)
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    ~DialogAnswerer() override
    {
        if (!m_done)
            ADD_FAILURE() << "no dialog was answered";
    }
    /// Whether the dialog was answered.
    bool Done() const { return m_done; }

private:
    void Poll()
    {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && m_action(dialog)) {
            m_done = true;
            m_timer.stop();
        } else if (m_deadline.hasExpired()) {
            m_timer.stop();
            if (QWidget *open = QApplication::activeModalWidget())
                open->close();
        }
    }

    std::function<bool(T *)> m_action;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    bool m_done = false;
};

/// Fails the test when any modal dialog shows while it lives, and closes the dialog so
/// the test goes on.
class NoDialog : public QObject
{
public:
    NoDialog()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (QWidget *open = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog showed: " << open->windowTitle().toStdString();
                open->close();
            }
        });
        m_timer.start(1);
    }

private:
    QTimer m_timer;
};

/// Gives control the focus as a Tab press would; false when it did not arrive.
inline bool FocusByTab(QWidget *control)
{
    control->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([control] { return control->hasFocus(); }, 2000);
}

} // namespace testsupport
