/*
 * Shows a control inside a pop-up TPopupForm: the control is taken from its parent and layout,
 * shown at a screen point, and returned to its place when the pop-up closes. SavePlacement records
 * the parent, the layout slot, the geometry and the visibility. FormPopupClose drops the destroy
 * watches, calls RestorePlacement and schedules the form's deletion. The overloads that take a
 * position control or an item view first compute the point, switching sides when the pop-up would
 * cross the screen edge, and then call the point overload.
 */
#include "OyPopupU.h"

#include "PopupFormU.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QVariantAnimation>

#include <exception>

Q_LOGGING_CATEGORY(lcPopup, "nuvato.controls.popup")

namespace {

// The layout (of parent's layout tree) that holds w directly.
QLayout *LayoutHolding(QLayout *layout, QWidget *w)
{
    if (!layout)
        return nullptr;
    // A direct item of this layout ends the search; otherwise nested layouts are searched
    // depth-first, and the first match wins.
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout())
            if (QLayout *found = LayoutHolding(inner, w))
                return found;
    return nullptr;
}

} // namespace

TOyPopup::TOyPopup(QObject *owner)
    : QObject(owner)
{
}

TOyPopup::~TOyPopup()
{
    // The borrowed control goes home before the pop-up goes.
    TPopupForm *form = m_form;
    // FormPopupClose clears m_form and only schedules deletion, so the pointer is taken beforehand
    // and the form is deleted here directly.
    FormPopupClose();
    delete form;
}

QRect TOyPopup::ScreenRect() const
{
    // Uses the position control's screen when it has one, else the primary screen; with no screen
    // at all the answer is the rectangle 0,0,800,600.
    QScreen *screen = m_positionControl && m_positionControl->screen() ? m_positionControl->screen()
                                                                        : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

void TOyPopup::SavePlacement(QWidget *control)
{
    m_saved = Placement();
    m_saved.parent = control->parentWidget();
    // Visibility is tested relative to the parent, so a control hidden only because its window is
    // not shown yet still counts as visible; a control without a parent is tested against itself.
    m_saved.visible = control->isVisibleTo(control->parentWidget() ? control->parentWidget() : control);
    m_saved.geometry = control->geometry();
    QLayout *layout = m_saved.parent ? LayoutHolding(m_saved.parent->layout(), control) : nullptr;
    m_saved.layout = layout;
    if (!layout)
        return;
    // The index is what insertWidget and getItemPosition need; alignment and stretch (or the grid
    // cell) are saved so that reinsertion rebuilds the same slot.
    m_saved.index = layout->indexOf(control);
    if (QLayoutItem *item = layout->itemAt(m_saved.index))
        m_saved.alignment = item->alignment();
    if (auto *box = qobject_cast<QBoxLayout *>(layout))
        m_saved.stretch = box->stretch(m_saved.index);
    else if (auto *grid = qobject_cast<QGridLayout *>(layout))
        grid->getItemPosition(m_saved.index, &m_saved.row, &m_saved.column, &m_saved.rowSpan, &m_saved.columnSpan);
}

void TOyPopup::RestorePlacement()
{
    QWidget *control = m_control;
    if (!control)
        return;
    if (!m_saved.parent) {
        // The old parent went while the control was borrowed: it goes with the pop-up.
        return;
    }
    control->setParent(m_saved.parent);
    if (QLayout *layout = m_saved.layout) {
        if (auto *box = qobject_cast<QBoxLayout *>(layout))
            box->insertWidget(qMin(m_saved.index, box->count()), control, m_saved.stretch, m_saved.alignment);
        else if (auto *grid = qobject_cast<QGridLayout *>(layout))
            grid->addWidget(control, m_saved.row, m_saved.column, m_saved.rowSpan, m_saved.columnSpan,
                            m_saved.alignment);
        else
            layout->addWidget(control);
    }
    control->setGeometry(m_saved.geometry);
    control->setVisible(m_saved.visible);
}

void TOyPopup::ShowPopup(QWidget *APopupControl, QPoint APoint)
{
    if (!APopupControl)
        return;
    // An earlier pop-up is closed first; if m_form is still set afterwards, FormPopupClose runs
    // here so the earlier control goes home before m_saved is overwritten.
    if (m_form)
        m_form->close();
    if (m_form)
        FormPopupClose();
    // NotClosePopup is raised only around OnPopupActive and is put back to its earlier value on
    // every path, exceptions included.
    const bool wasNotClose = NotClosePopup;
    try {
        SavePlacement(APopupControl);
        m_control = APopupControl;
        // The borrowed control or its home destroyed meanwhile ends the pop-up.
        // (A widget tells of its end from its own destructor, while guards still hold it.)
        m_watch << connect(APopupControl, &QObject::destroyed, this, [this] {
            // m_control is cleared first, so RestorePlacement does not touch the widget that is
            // being destroyed.
            m_control = nullptr;
            FormPopupClose();
        });
        if (m_saved.parent)
            m_watch << connect(m_saved.parent, &QObject::destroyed, this, [this] {
                // Clearing both fields keeps RestorePlacement away from the dying parent and its
                // layout.
                m_saved.parent = nullptr;
                m_saved.layout = nullptr;
                FormPopupClose();
            });

        // A running modal window blocks the input of every window that is not its own.
        auto *form = new TPopupForm(this, QApplication::activeModalWidget());
        m_form = form;
        // The form takes the control's current size at APoint; zero margins let the control fill
        // it exactly.
        form->setGeometry(QRect(APoint, APopupControl->size()));
        auto *layout = new QVBoxLayout(form);
        layout->setContentsMargins(0, 0, 0, 0);
        APopupControl->setParent(form);
        layout->addWidget(APopupControl);
        if (OnPopupCreate)
            OnPopupCreate(form);
        Kapatiliyor = false;
        APopupControl->show();
        form->show();
        if (Animate)
            AnimateIn();
        if (SetFocus) {
            form->activateWindow();
            form->raise();
            APopupControl->setFocus(Qt::PopupFocusReason);
        }
        NotClosePopup = true;
        if (OnPopupActive)
            OnPopupActive(form);
        NotClosePopup = wasNotClose;
    } catch (const std::exception &e) {
        NotClosePopup = wasNotClose;
        qCWarning(lcPopup) << "showing the pop-up failed:" << e.what();
        FormPopupClose();
    } catch (...) {
        NotClosePopup = wasNotClose;
        qCWarning(lcPopup) << "showing the pop-up failed";
        FormPopupClose();
    }
}

void TOyPopup::ShowPopup(QWidget *APopupControl, QWidget *APositionControl, TAlign AAlign)
{
    if (!APopupControl || !APositionControl)
        return;
    // Stored so that ScreenRect uses the anchor's screen.
    m_positionControl = APositionControl;
    QPoint p = ControlPositionAyarla(APopupControl, APositionControl, AAlign);
    // PopupAlign keeps the requested side, while ControlPositionAlign holds the side actually
    // chosen; AnimateIn rolls by PopupAlign.
    PopupAlign = AAlign;
    p = PositionTasmaAyarla(p, APopupControl);
    ShowPopup(APopupControl, p);
}

void TOyPopup::ShowPopup(QWidget *APopupControl, QAbstractItemView *ADbGrid, bool AHucreKonum)
{
    if (!APopupControl || !ADbGrid)
        return;
    m_positionControl = ADbGrid;
    // Called for its side choice in ControlPositionAlign; the returned point is not used.
    ControlPositionAyarla(APopupControl, ADbGrid, alBottom);
    const QPoint g = ADbGrid->mapToGlobal(QPoint(0, 0));
    const QModelIndex current = ADbGrid->currentIndex();
    // visualRect is in viewport coordinates; shifting it by the viewport's position makes it
    // relative to the view, like g.
    const QRect r = ADbGrid->visualRect(current).translated(ADbGrid->viewport()->pos());
    // A data row's height: the step from one row to the next (grid line included).
    QAbstractItemModel *model = ADbGrid->model();
    const int column = qMax(0, current.column());
    int rowHeight = r.height();
    if (model && model->rowCount() >= 2)
        rowHeight = ADbGrid->visualRect(model->index(1, column)).top() - ADbGrid->visualRect(model->index(0, column)).top();
    // With AHucreKonum the pop-up starts one row lower, below the current cell; otherwise it
    // starts at the cell's top.
    const int d = AHucreKonum ? rowHeight : 0;
    const int h = APopupControl->height();
    const QRect screen = ScreenRect();
    const int screenBottom = screen.y() + screen.height();
    int top;
    // Below when it ends above the screen bottom, else directly above the cell. Example: g.y 500,
    // r.top 40, h 300, d 20, bottom 1080: 860 < 1080, so top is 560.
    if (ControlPositionAlign == alBottom)
        top = g.y() + r.top() + h + d < screenBottom ? g.y() + r.top() + d : g.y() + r.top() - h;
    else
        top = (g.y() - h) + r.top() + 2 * h + d < screenBottom ? g.y() + r.top() + d : g.y() + r.top() - h;
    ShowPopup(APopupControl, QPoint(g.x() + r.left(), top));
}

QPoint TOyPopup::ControlPositionAyarla(QWidget *APopupControl, QWidget *APositionControl, TAlign AAlign)
{
    if (!APopupControl || !APositionControl)
        return {};
    m_positionControl = APositionControl;
    QPoint p = APositionControl->mapToGlobal(QPoint(0, 0));
    const QRect screen = ScreenRect();
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int w = APopupControl->width(), h = APopupControl->height();
    TAlign align = AAlign;
    // A side that would run off the screen is swapped for the opposite one. Example: anchor at y
    // 900 and 30 high, pop-up 200 high, bottom 1080: 1130 >= 1080, so top.
    if (align == alBottom && p.y() + h + APositionControl->height() >= screenBottom)
        align = alTop;
    // The top check comes second, so a pop-up that fits on neither side ends up below.
    if (align == alTop && p.y() - h <= screen.y())
        align = alBottom;
    // A horizontal side is swapped at most once, so a pop-up that fits on neither keeps the
    // swapped side.
    if (align == alRight && p.x() + w + APositionControl->width() >= screenRight)
        align = alLeft;
    else if (align == alLeft && p.x() - w <= screen.x())
        align = alRight;
    // Records the side actually used, which the item-view overload reads.
    ControlPositionAlign = align;
    switch (align) {
    case alTop:
        // Top and left step back by the pop-up's own size, bottom and right forward by the
        // anchor's, so the pop-up touches the anchor.
        p.ry() -= h;
        break;
    case alBottom:
        p.ry() += APositionControl->height();
        break;
    case alLeft:
        p.rx() -= w;
        break;
    case alRight:
        p.rx() += APositionControl->width();
        break;
    default:
        break;
    }
    return p;
}

QPoint TOyPopup::PositionTasmaAyarla(QPoint P, QWidget *APopupControl) const
{
    if (!APopupControl)
        return P;
    const QRect screen = ScreenRect();
    // The screen under x at y 0 tells a negative x on a left-hand monitor apart from one off every
    // screen.
    QScreen *atX = QGuiApplication::screenAt(QPoint(P.x(), 0));
    if (P.x() < 0 && !atX)
        P.setX(0);
    // The right limit is this screen's width plus the left edge of the screen under x. Example:
    // width 1920, left edge 1920, pop-up 300 wide at x 3700: 4000 > 3840, so x becomes 3540.
    const int limit = screen.width() + (atX ? atX->geometry().left() : 0);
    if (P.x() + APopupControl->width() > limit)
        P.setX(limit - APopupControl->width());
    if (P.y() < 0 && !QGuiApplication::screenAt(QPoint(0, P.y())))
        P.setY(0);
    // The bottom limit is the screen height alone, without the screen's top offset.
    if (P.y() + APopupControl->height() > screen.height())
        P.setY(screen.height() - APopupControl->height());
    return P;
}

void TOyPopup::FormPopupClose()
{
    NotClosePopup = false;
    // The destroy watches are dropped first, so destroying the returned control or its parent
    // later no longer ends a pop-up.
    for (const auto &c : m_watch)
        disconnect(c);
    m_watch.clear();
    RestorePlacement();
    m_control = nullptr;
    TPopupForm *form = m_form;
    m_form = nullptr;
    if (form) {
        // Deletion is deferred with deleteLater, so this can run from within the form's own event
        // handling.
        form->CloseCall = true;
        form->TimerClose.stop();
        form->hide();
        form->deleteLater();
    }
    m_notClosing.clear();
}

void TOyPopup::NotCloseControls(const QList<QWidget *> &AControls)
{
    // An empty list leaves the earlier set in place; any other list replaces it.
    if (AControls.isEmpty())
        return;
    m_notClosing.clear();
    for (QWidget *w : AControls)
        m_notClosing << w;
}

void TOyPopup::AnimateIn()
{
    TPopupForm *form = m_form;
    // Only the four sides animate; any other PopupAlign shows the form at once, unmasked.
    if (!form || (PopupAlign != alTop && PopupAlign != alBottom && PopupAlign != alLeft && PopupAlign != alRight))
        return;
    auto *animation = new QVariantAnimation(form);
    animation->setDuration(130);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const TAlign side = PopupAlign;
    // Each step masks the form to a strip that grows from the edge facing the anchor: the top rows
    // for alBottom and the right columns for alLeft.
    connect(animation, &QVariantAnimation::valueChanged, form, [form, side](const QVariant &v) {
        const double f = v.toDouble();
        const int w = form->width(), h = form->height();
        // Example: h 200 at f 0.25 shows 50 rows; at f 0 it shows one row rather than none.
        const int sh = qMax(1, int(h * f)), sw = qMax(1, int(w * f));
        QRect visible;
        switch (side) {
        case alTop:
            visible = QRect(0, h - sh, w, sh);  // rolls in from the bottom upwards
            break;
        case alBottom:
            visible = QRect(0, 0, w, sh);
            break;
        case alLeft:
            visible = QRect(w - sw, 0, sw, h);
            break;
        default:
            visible = QRect(0, 0, sw, h);
            break;
        }
        form->setMask(QRegion(visible));
    });
    // The mask is removed at the end so that the whole form shows.
    connect(animation, &QVariantAnimation::finished, form, [form] { form->clearMask(); });
    // DeleteWhenStopped frees the animation when it ends; as the form's child, it also goes with
    // the form.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
