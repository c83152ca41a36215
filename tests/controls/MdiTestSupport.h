#pragma once

// A main window with an MDI client, named the program's main form, for the tab strip
// tests; child forms that free themselves on close, only hide, or refuse to close.

#include "ControlsTestSupport.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "OyMdiForms.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

namespace testsupport {

/// Runs the event loop until condition holds or the deadline passes; whether it held.
inline bool Eventually(const std::function<bool()> &condition, int deadlineMs = 5000)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// How a child form answers a close.
enum class CloseKind { Free, Hide, Refuse };

class ChildForm : public QWidget
{
public:
    explicit ChildForm(CloseKind kind) : m_kind(kind)
    {
        setAttribute(Qt::WA_DeleteOnClose, kind == CloseKind::Free);
        resize(200, 120);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_kind == CloseKind::Refuse)
            event->ignore();
    }

private:
    CloseKind m_kind;
};

/// The main window: a strip area on top (Top) and the MDI client below it.
class MdiMain : private ApplicationFirst
{
public:
    MdiMain()
    {
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        Top = new QWidget;
        new QVBoxLayout(Top);
        Top->layout()->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Top);
        Area = new QMdiArea;
        layout->addWidget(Area, 1);
        Window.setCentralWidget(central);
        Window.resize(900, 500);
        platform::SetMainForm(&Window);
    }
    ~MdiMain() { platform::SetMainForm(nullptr); }

    bool ShowActive()
    {
        Window.show();
        Window.activateWindow();
        return QTest::qWaitForWindowActive(&Window);
    }

    /// A child form in the MDI client, with a title bar named "OyFormHeader1" when
    /// headerTitle is given, else the window title.
    ChildForm *AddChild(const QString &name, const QString &title, CloseKind kind, bool withHeader = false)
    {
        auto *form = new ChildForm(kind);
        form->setObjectName(name);
        form->setWindowTitle(title);
        if (withHeader) {
            auto *header = new TOYFormHeader(form);
            header->setObjectName(QStringLiteral("OyFormHeader1"));
            header->SetTitle(title);
        }
        QMdiSubWindow *sub = oymdi::AddMdiForm(form);
        sub->show();
        return form;
    }

    QMainWindow Window;
    QWidget *Top = nullptr;
    QMdiArea *Area = nullptr;
};

} // namespace testsupport
