/*
 * A frameless, always-on-top tool window that borrows a panel, shows it under a title bar and
 * returns it when it closes. HostPanel records the panel and its old parent in guarded pointers
 * and moves the panel into the layout. GiveBack hides the panel and returns it, with Closed making
 * sure that closing, losing activation and the destructor together run it once. The window deletes
 * itself when closed.
 */
#include "K_PanelPopupFormU.h"

#include "OYFormHeader.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

TK_PanelPopupFormF::TK_PanelPopupFormF(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("K_PanelPopupFormF"));
    // Deleted on close, so the destructor also calls GiveBack; the Closed flag makes that second
    // call do nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    OYFormHeader1 = new TOYFormHeader(this);
    OYFormHeader1->setObjectName(QStringLiteral("OYFormHeader1"));
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setBold(true);
    OYFormHeader1->SetTitleFont(titleFont);
    layout->addWidget(OYFormHeader1);
    Kapat = new QAction(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    Kapat->setShortcut(QKeySequence(Qt::Key_Escape));
    // Added to the window, so the Esc shortcut works while any child of the window has the focus.
    addAction(Kapat);
    connect(Kapat, &QAction::triggered, this, &QWidget::close);
}

TK_PanelPopupFormF::~TK_PanelPopupFormF()
{
    GiveBack();
}

void TK_PanelPopupFormF::HostPanel(QWidget *panel, const QString &title)
{
    if (!panel)
        return;
    ExTsPanel = panel;
    ExTsPanelOldParent = panel->parentWidget();
    OYFormHeader1->SetTitle(title);
    panel->setParent(this);
    layout()->addWidget(panel);
    panel->show();
    // The width is at least 100 pixels, and the height is the panel's plus the title bar's hint:
    // an 80x120 panel under a 20-pixel bar gives 100x140.
    resize(qMax(panel->width(), 100), panel->height() + OYFormHeader1->sizeHint().height());
}

void TK_PanelPopupFormF::GiveBack()
{
    if (Closed)
        return;
    Closed = true;
    if (QWidget *panel = ExTsPanel) {
        panel->hide();
        // Without its old parent the panel goes with this window.
        if (ExTsPanelOldParent)
            panel->setParent(ExTsPanelOldParent);
    }
}

void TK_PanelPopupFormF::closeEvent(QCloseEvent *event)
{
    GiveBack();
    event->accept();
}

void TK_PanelPopupFormF::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The checks keep a hidden or already closed window from being closed a second time by a later
    // deactivation.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !Closed)
        close();
}
