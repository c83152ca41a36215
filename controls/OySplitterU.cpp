/*
 * TOySplitter is a QSplitter whose handles, built in createHandle, paint a two-colour gradient
 * with a dotted grip and reach the splitter through Owner. A double click on a handle, or the
 * connected action, runs Toggle, which swaps pane 0 or 1 (picked by Align) between HideMinSize and
 * the size recorded at the first show, handing the rest to the other pane. Toggle sets m_dblClick,
 * which the next handle press consumes without dragging; the grip span written by paintEvent
 * decides the hover cursor.
 */
#include "OySplitterU.h"

#include <QAction>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

TOySplitterHandle::TOySplitterHandle(Qt::Orientation orientation, TOySplitter *parent)
    : QSplitterHandle(orientation, parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

TOySplitter *TOySplitterHandle::Owner() const
{
    // The cast holds because createHandle makes every handle of a TOySplitter, with that splitter
    // as parent.
    return static_cast<TOySplitter *>(splitter());
}

void TOySplitterHandle::paintEvent(QPaintEvent *)
{
    TOySplitter *s = Owner();
    QPainter p(this);
    // A horizontal bar (panes stacked) runs its gradient top to bottom, else left to right.
    const bool horizontalBar = orientation() == Qt::Vertical;
    QLinearGradient g(0, 0, horizontalBar ? 0 : width(), horizontalBar ? height() : 0);
    g.setColorAt(0, s->Oy_ColorA());
    g.setColorAt(1, s->Oy_ColorB());
    p.fillRect(rect(), g);
    const QPoint c = rect().center();
    QPoint dot = horizontalBar ? QPoint(c.x() - 20, c.y() - 1) : QPoint(c.x() - 1, c.y() - 20);
    // Ten dots 4 pixels apart start 20 pixels before the centre: with the centre at 100 the grip
    // runs from 80 to 120, the end read after the loop's last step.
    m_gripStart = horizontalBar ? dot.x() : dot.y();
    const QPoint step = horizontalBar ? QPoint(4, 0) : QPoint(0, 4);
    for (int i = 0; i < 10; ++i, dot += step) {
        // A disabled handle skips only the drawing; the continue still advances dot, so the grip
        // span is recorded the same.
        if (!isEnabled())
            continue;
        p.fillRect(QRect(dot, QSize(2, 2)), palette().color(QPalette::Shadow));
        p.fillRect(QRect(dot + QPoint(1, 1), QSize(2, 2)), Qt::white);
        p.fillRect(QRect(dot + QPoint(1, 1), QSize(1, 1)), s->Oy_ColorA());
    }
    m_gripEnd = horizontalBar ? dot.x() : dot.y();
}

void TOySplitterHandle::mousePressEvent(QMouseEvent *event)
{
    TOySplitter *s = Owner();
    // The press that belongs to a double click starts no drag.
    const bool afterToggle = s->m_dblClick;
    s->m_dblClick = false;
    if (afterToggle) {
        event->accept();
        return;
    }
    // Only a left-button press arms forwarding of the moves and the release to QSplitterHandle.
    m_dragging = event->button() == Qt::LeftButton;
    QSplitterHandle::mousePressEvent(event);
}

void TOySplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    TOySplitter *s = Owner();
    // The cursor is chosen only while AutoResize is on and the left button is up, so a drag keeps
    // its cursor.
    if (s->Oy_AutoResize && !(event->buttons() & Qt::LeftButton)) {
        const bool horizontalBar = orientation() == Qt::Vertical;
        const int along = horizontalBar ? event->position().toPoint().x() : event->position().toPoint().y();
        if (along >= m_gripStart && along <= m_gripEnd)
            setCursor(horizontalBar ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else
            setCursor(Qt::PointingHandCursor);
    }
    if (m_dragging)
        QSplitterHandle::mouseMoveEvent(event);
}

void TOySplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging)
        QSplitterHandle::mouseReleaseEvent(event);
    m_dragging = false;
}

void TOySplitterHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_dragging = false;
    Owner()->Toggle();
    // This event is the double click's second press: it took the toggle's flag and
    // starts no drag; the next press drags again.
    Owner()->m_dblClick = false;
    event->accept();
}

TOySplitter::TOySplitter(TAlign align, QWidget *parent)
    : QSplitter(parent)
{
    // Dragging cannot collapse a pane; Toggle shrinks it to HideMinSize instead.
    setChildrenCollapsible(false);
    SetAlign(align);
    setHandleWidth(7);
}

void TOySplitter::SetOy_ColorA(const QColor &c)
{
    m_colorA = c;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void TOySplitter::SetOy_ColorB(const QColor &c)
{
    m_colorB = c;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void TOySplitter::SetMinSize(int size)
{
    m_minSize = qMax(0, size);
    ApplyMinSize();
}

void TOySplitter::ApplyMinSize()
{
    // An explicit minimum lets the panes go down to MinSize (and HideMinSize) rather
    // than to their contents' own minimum.
    for (int i = 0; i < count(); ++i) {
        QWidget *w = widget(i);
        // Panes may shrink to the smaller of MinSize and HideMinSize, but not below 1: MinSize 30
        // with HideMinSize 1 gives 1, so a collapsed pane fits.
        const int least = qMax(1, qMin(m_minSize, HideMinSize));
        if (orientation() == Qt::Vertical)
            w->setMinimumHeight(least);
        else
            w->setMinimumWidth(least);
    }
}

void TOySplitter::SetAlign(TAlign align)
{
    m_align = align;
    setOrientation(align == alTop || align == alBottom ? Qt::Vertical : Qt::Horizontal);
}

void TOySplitter::SetAction(QAction *action)
{
    // Drops every connection from the old action to this splitter, the trigger lambda included.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    // An action that is null or disabled at this moment is stored but not connected and sets no
    // tool tip.
    if (!action || !action->isEnabled())
        return;
    if (!action->shortcut().isEmpty()) {
        // The action's tool tip is used only when it is non-blank and differs from its text: tip
        // "Hide" with shortcut F9 gives "Hide (F9)", no tip gives "(F9)".
        QString hint = action->toolTip().trimmed().isEmpty() || action->toolTip() == action->text()
                           ? QString()
                           : action->toolTip() + u' ';
        const QString tip = hint + QStringLiteral("(%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
        for (int i = 0; i < count(); ++i)
            handle(i)->setToolTip(tip);
        setToolTip(tip);
    }
    connect(action, &QAction::triggered, this, [this] {
        if (m_action && m_action->isEnabled())
            Toggle();
    });
}

int TOySplitter::NeighbourIndex() const
{
    if (!Oy_AutoResize || count() < 2)
        return -1;
    switch (m_align) {
    case alTop:
    case alLeft:
        return 0;
    case alBottom:
    case alRight:
        return 1;
    default:
        return -1;
    }
}

QWidget *TOySplitter::Neighbour() const
{
    const int i = NeighbourIndex();
    return i < 0 ? nullptr : widget(i);
}

QSplitterHandle *TOySplitter::createHandle()
{
    return new TOySplitterHandle(orientation(), this);
}

void TOySplitter::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    // The size is recorded once, at the first show that finds a neighbour; until then each show
    // also reapplies the pane minimums to widgets added since.
    if (m_rememberedOnce)
        return;
    ApplyMinSize();
    if (QWidget *n = Neighbour()) {
        m_remembered = n->size();
        m_rememberedOnce = true;
    }
}

void TOySplitter::Toggle()
{
    m_dblClick = true;
    // OnDblClick runs for every toggle, also one from the action, and even when there is no
    // neighbour.
    if (OnDblClick)
        OnDblClick(this);
    const int i = NeighbourIndex();
    if (i < 0)
        return;
    QList<int> sizes = this->sizes();
    const int total = sizes[0] + sizes[1];
    int target;
    if (orientation() == Qt::Vertical) {
        // Stacked panes collapse unless the neighbour is exactly HideMinSize tall, in which case
        // it returns to the remembered height.
        target = sizes[i] == HideMinSize ? m_remembered.height() : HideMinSize;
    } else {
        // Collapses from around the remembered width (half included, one and a half
        // excluded); from any other width it goes back to the remembered one.
        const double rem = m_remembered.width();
        // Remembered 200: a width from 100 to 299 collapses to HideMinSize, any other width goes
        // back to 200.
        target = (sizes[i] >= rem / 2 && sizes[i] < rem * 1.5) ? HideMinSize : m_remembered.width();
    }
    // Clamped so neither pane gets a negative size.
    target = qBound(0, target, total);
    sizes[i] = target;
    sizes[1 - i] = total - target;
    setSizes(sizes);
}
