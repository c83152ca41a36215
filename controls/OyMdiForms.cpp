#include "OyMdiForms.h"

#include "MainForm.h"
#include "OYFormHeader.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

namespace oymdi {

QMdiArea *MdiClient()
{
    QWidget *main = platform::MainForm();
    if (!main)
        return nullptr;
    if (auto *area = qobject_cast<QMdiArea *>(main))
        return area;
    return main->findChild<QMdiArea *>();
}

QMdiSubWindow *SubWindowOf(const QWidget *form)
{
    if (!form)
        return nullptr;
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return sub && sub->widget() == form ? sub : nullptr;
}

QMdiSubWindow *AddMdiForm(QWidget *form)
{
    QMdiArea *area = MdiClient();
    if (!area || !form)
        return nullptr;
    // The client scrolls to a child larger than itself (a form laid out for 100 % on a
    // screen at 150 %), as a desktop's MDI client does; Qt's area has no scroll bars
    // unless asked. Asked before the child comes, so that it may stand past the edges.
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *sub = new QMdiSubWindow;
    // A sub-window that frees itself would take a form that only hides with it.
    sub->setAttribute(Qt::WA_DeleteOnClose, form->testAttribute(Qt::WA_DeleteOnClose));
    const QSize size = form->size();
    sub->setWidget(form);
    area->addSubWindow(sub);
    // The sub-window wraps the form at the size the form was given.
    const QMargins frame = sub->contentsMargins();
    sub->resize(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
    // Where the area placed it (it centres a child larger than itself, its title bar
    // and left part then beyond the edges, where no scroll bar reaches), or, in an area
    // not shown yet, at its top left: the child's top left corner stays in view.
    const QSize room = area->viewport()->size();
    QPoint at = area->isVisible() ? sub->pos() : QPoint();
    at.setX(qMax(0, qMin(at.x(), room.width() - sub->width())));
    at.setY(qMax(0, qMin(at.y(), room.height() - sub->height())));
    sub->move(at);
    return sub;
}

bool IsMinimized(const QWidget *form)
{
    if (!form)
        return false;
    if (const QMdiSubWindow *sub = SubWindowOf(form))
        return sub->isMinimized();
    return form->isMinimized();
}

namespace {

void ActivateNow(QWidget *form)
{
    if (QMdiSubWindow *sub = SubWindowOf(form)) {
        if (sub->isMinimized())
            sub->showNormal();
        // A form closed with the hide action comes back whole.
        if (form->isHidden())
            form->show();
        if (!sub->isVisible())
            sub->show();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        return;
    }
    if (form->isMinimized())
        form->showNormal();
    else if (form->isHidden())
        form->show();
    form->raise();
    form->activateWindow();
}

} // namespace

void PostActivate(QWidget *form)
{
    if (!form)
        return;
    QPointer<QWidget> guard(form);
    QTimer::singleShot(0, form, [guard] {
        if (guard)
            ActivateNow(guard);
    });
}

bool CloseForm(QWidget *form)
{
    if (!form)
        return false;
    QPointer<QMdiSubWindow> sub = SubWindowOf(form);
    const bool frees = form->testAttribute(Qt::WA_DeleteOnClose);
    if (!form->close())
        return false;
    if (sub) {
        if (frees)
            sub->deleteLater();
        else
            sub->hide();
    }
    return true;
}

void PostClose(QWidget *form)
{
    if (!form)
        return;
    QPointer<QWidget> guard(form);
    QTimer::singleShot(0, form, [guard] {
        if (guard)
            CloseForm(guard);
    });
}

TOYFormHeader *FormHeader(const QWidget *form)
{
    return form ? form->findChild<TOYFormHeader *>(QStringLiteral("OyFormHeader1")) : nullptr;
}

QString FormTitle(const QWidget *form)
{
    if (const TOYFormHeader *header = FormHeader(form))
        return header->Title();
    return form ? form->windowTitle() : QString();
}

TFormWatch::TFormWatch(QWidget *form)
    : QObject(form), m_form(form)
{
    form->installEventFilter(this);
    // Several strips may follow one form: each hook chains the title bar's handler.
    if (TOYFormHeader *header = FormHeader(form)) {
        QPointer<TFormWatch> self(this);
        TOYFormHeader::TNotifyEvent previous = header->OnTitleChange();
        header->SetOnTitleChange([self, previous](QObject *sender) {
            if (previous)
                previous(sender);
            if (self)
                self->TitleChanged();
        });
    }
    // A sub-window's activation reaches its widget only as the MDI client's signal.
    if (QMdiArea *area = MdiClient())
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
            if (sub && sub->widget() == m_form)
                FormActivated();
        });
}

TFormWatch::~TFormWatch() = default;

bool TFormWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form)
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_form->isWindow())
            FormActivated();
        break;
    case QEvent::Show:
        FormShown();
        break;
    case QEvent::WindowTitleChange:
        if (!FormHeader(m_form))
            TitleChanged();
        break;
    case QEvent::Close:
        // The form's own handler runs after us and may refuse; an accepted close hides
        // the form within the same call, before this flag is cleared.
        m_closeSeen = true;
        QTimer::singleShot(0, this, [this] { m_closeSeen = false; });
        break;
    case QEvent::Hide:
        if (m_closeSeen) {
            m_closeSeen = false;
            FormClosed();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace oymdi
