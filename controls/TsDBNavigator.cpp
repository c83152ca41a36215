/*
 * TsDBNavigator is a row of TsNavButton children, one per TNavigateBtn value, that drive the data
 * set behind a platform::TDataSource. A click goes through ClickFromButton and BtnClick to the
 * matching data set call, then UpdateButtons recomputes each button's enabled state from the data
 * set; the data source's signals trigger the same recomputation. Icons come from a TImageList
 * starting at FirstImageIndex or are drawn by DrawnPicture, and LayoutButtons places the buttons
 * picked by the visibility mask in equal widths by hand.
 */
#include "TsDBNavigator.h"

#include "Abort.h"
#include "DataSet.h"
#include "ImageList.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <exception>

namespace {

// Default tool tips in TNavigateBtn order, turned into QStrings from UTF-8 in the constructor.
const char *const kDefaultHints[TsDBNavigator::ButtonCount] = {
    "İlk Kayıt", "Önceki", "Sonraki", "Son Kayıt", "Ekle", "Sil", "Düzenle", "Kaydet", "Vazgeç", "Yenile",
};

// The built-in picture of a button, drawn for the size asked.
QIcon DrawnPicture(TNavigateBtn index, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QColor ink(0x20, 0x40, 0x80);
    // Pen width is a tenth of the size, at least 1.
    p.setPen(QPen(ink, qMax(1.0, s / 10)));
    p.setBrush(ink);
    // A filled triangle 0.3·size wide, from 0.2 to 0.8 of the height; pointLeft puts its tip at
    // x0, otherwise at x0 + 0.3·size. At size 16 it spans x 5.6 to 10.4.
    auto triangle = [&](qreal x0, bool pointLeft) {
        QPainterPath path;
        const qreal x1 = x0 + s * 0.3;
        if (pointLeft) {
            path.moveTo(x0, s / 2);
            path.lineTo(x1, s * 0.2);
            path.lineTo(x1, s * 0.8);
        } else {
            path.moveTo(x1, s / 2);
            path.lineTo(x0, s * 0.2);
            path.lineTo(x0, s * 0.8);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (index) {
    case nbFirst:
        p.drawLine(QPointF(s * 0.25, s * 0.2), QPointF(s * 0.25, s * 0.8));
        triangle(s * 0.35, true);
        break;
    case nbPrior:
        triangle(s * 0.35, true);
        break;
    case nbNext:
        triangle(s * 0.35, false);
        break;
    case nbLast:
        triangle(s * 0.35, false);
        p.drawLine(QPointF(s * 0.75, s * 0.2), QPointF(s * 0.75, s * 0.8));
        break;
    case nbInsert:
        p.drawLine(QPointF(s * 0.2, s / 2), QPointF(s * 0.8, s / 2));
        p.drawLine(QPointF(s / 2, s * 0.2), QPointF(s / 2, s * 0.8));
        break;
    case nbDelete:
        p.drawLine(QPointF(s * 0.2, s / 2), QPointF(s * 0.8, s / 2));
        break;
    case nbEdit: {
        QPainterPath path;
        path.moveTo(s / 2, s * 0.25);
        path.lineTo(s * 0.2, s * 0.7);
        path.lineTo(s * 0.8, s * 0.7);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case nbPost:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(s * 0.2, s * 0.5), QPointF(s * 0.42, s * 0.75), QPointF(s * 0.8, s * 0.25)}));
        break;
    case nbCancel:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case nbRefresh:
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: the arc starts at the top and sweeps 270
        // degrees counter-clockwise, and the arrowhead is drawn at its start.
        p.drawArc(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56), 90 * 16, 270 * 16);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(s * 0.5, s * 0.08), QPointF(s * 0.68, s * 0.22), QPointF(s * 0.5, s * 0.36)}));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

TsNavButton::TsNavButton(TNavigateBtn index, QWidget *navigator) : QToolButton(navigator), m_index(index)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
}

void TsNavButton::SetShowCaption(bool on)
{
    setToolButtonStyle(on ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

TsDBNavigator::TsDBNavigator(QWidget *owner) : QWidget(owner)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_hints << QString::fromUtf8(kDefaultHints[i]);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new TsNavButton(TNavigateBtn(i), this);
        // i is captured by value so each button reports its own index.
        connect(button, &QToolButton::clicked, this, [this, i] { ClickFromButton(TNavigateBtn(i)); });
        m_buttons.append(button);
    }
    // At the default height 25 the drawn icons are 17 pixels (height − 8).
    resize(240, 25);
    SetHints(m_hints);
    ApplyPictures();
    // Without a data source every button starts disabled.
    UpdateButtons();
}

TsDBNavigator::~TsDBNavigator()
{
    for (const QMetaObject::Connection &c : m_sourceConnections)
        disconnect(c);
    disconnect(m_imagesConnection);
}

void TsDBNavigator::SetDataSource(platform::TDataSource *source)
{
    // Old connections are dropped before the new source is stored, so a replaced source no longer
    // updates the buttons.
    for (const QMetaObject::Connection &c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    m_dataSource = source;
    if (source) {
        m_sourceConnections << connect(source, &platform::TDataSource::dataChanged, this, [this] { UpdateButtons(); })
                            << connect(source, &platform::TDataSource::stateChanged, this, [this] { UpdateButtons(); })
                            << connect(source, &QObject::destroyed, this, [this] { UpdateButtons(); });
    }
    UpdateButtons();
}

void TsDBNavigator::SetImages(TImageList *images)
{
    disconnect(m_imagesConnection);
    m_images = images;
    if (images)
        m_imagesConnection = connect(images, &TImageList::Change, this, [this] { ApplyPictures(); });
    ApplyPictures();
}

void TsDBNavigator::SetFirstImageIndex(int index)
{
    m_firstImageIndex = index;
    ApplyPictures();
}

void TsDBNavigator::SetHints(const QStringList &hints)
{
    m_hints = hints;
    // Missing hints leave an empty tool tip; hints beyond the button count are kept but not shown.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setToolTip(i < hints.size() ? hints.at(i) : QString());
}

void TsDBNavigator::SetVisibleButtons(int mask)
{
    // Bit i shows button i; higher bits are dropped (with ten buttons, mask & 1023).
    m_visibleButtons = mask & ((1 << ButtonCount) - 1);
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(m_visibleButtons & (1 << i));
    LayoutButtons();
}

TsNavButton *TsDBNavigator::Button(TNavigateBtn index) const
{
    return index >= 0 && index < ButtonCount ? m_buttons[index] : nullptr;
}

void TsDBNavigator::ApplyPictures()
{
    // An image list sets the icon size to its smaller side; drawn pictures use the navigator
    // height minus 8, at least 8.
    const int iconSize = m_images ? qMin(m_images->Width(), m_images->Height()) : qMax(8, height() - 8);
    for (int i = 0; i < ButtonCount; ++i) {
        TsNavButton *button = m_buttons[i];
        const int image = m_firstImageIndex + i;
        if (m_images)
            button->setIcon(image >= 0 && image < m_images->Count() ? m_images->Icon(image) : QIcon());
        else
            button->setIcon(DrawnPicture(TNavigateBtn(i), iconSize));
        button->setIconSize(QSize(iconSize, iconSize));
    }
}

void TsDBNavigator::LayoutButtons()
{
    QList<TsNavButton *> shown;
    for (TsNavButton *button : m_buttons)
        if (m_visibleButtons & (1 << button->Index()))
            shown << button;
    if (shown.isEmpty())
        return;
    // Equal widths; the pixels left over go to the first buttons, one each.
    const int each = width() / int(shown.size());
    int extra = width() - each * int(shown.size());
    int x = 0;
    for (TsNavButton *button : shown) {
        const int w = each + (extra > 0 ? 1 : 0);
        if (extra > 0)
            --extra;
        button->setGeometry(x, 0, w, height());
        x += w;
    }
}

void TsDBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
    // Drawn icons depend only on the height, so they are redrawn just when it changes.
    if (!m_images && event->oldSize().height() != event->size().height())
        ApplyPictures();
    if (m_onResize)
        m_onResize(this);
}

void TsDBNavigator::UpdateButtons()
{
    platform::TDataSet *ds = m_dataSource ? m_dataSource->DataSet() : nullptr;
    // Everything is off unless the widget is enabled, a data set exists and is open, and the
    // source is enabled.
    const bool active = isEnabled() && ds && ds->Active() && (!m_dataSource || m_dataSource->Enabled());
    const bool editing = active && (ds->State() == platform::dsEdit || ds->State() == platform::dsInsert);
    const bool canModify = active && ds->CanModify();
    const bool up = active && !ds->Bof();
    const bool down = active && !ds->Eof();
    // Bof and Eof together mean there are no records.
    const bool empty = active && ds->Bof() && ds->Eof();
    m_buttons[nbFirst]->setEnabled(up);
    m_buttons[nbPrior]->setEnabled(up);
    m_buttons[nbNext]->setEnabled(down);
    m_buttons[nbLast]->setEnabled(down);
    m_buttons[nbInsert]->setEnabled(canModify);
    // While editing, Insert, Post, Cancel and navigation stay available; Delete, Edit and Refresh
    // wait until the record is posted or cancelled.
    m_buttons[nbDelete]->setEnabled(canModify && !empty && !editing);
    m_buttons[nbEdit]->setEnabled(canModify && !editing && !empty);
    m_buttons[nbPost]->setEnabled(canModify && editing);
    m_buttons[nbCancel]->setEnabled(canModify && editing);
    m_buttons[nbRefresh]->setEnabled(active && !editing);
}

void TsDBNavigator::BtnClick(TNavigateBtn index)
{
    platform::TDataSet *ds = m_dataSource ? m_dataSource->DataSet() : nullptr;
    // Without an open data set no call is made, but the buttons are still updated and OnClick
    // still fires.
    if (ds && ds->Active()) {
        switch (index) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete: {
            bool go = true;
            if (m_confirmDelete) {
                // An OnConfirmDelete handler replaces the message box, and its result decides.
                go = m_onConfirmDelete
                         ? m_onConfirmDelete(this)
                         : QMessageBox::question(this, windowTitle(), tr("Kayıt silinsin mi?"))
                               == QMessageBox::Yes;
            }
            if (go)
                ds->Delete();
            break;
        }
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        case nbRefresh: ds->Refresh(); break;
        }
    }
    // Runs after the data set call so OnClick sees the new button states.
    UpdateButtons();
    if (m_onClick)
        m_onClick(this, index);
}

void TsDBNavigator::ClickFromButton(TNavigateBtn index)
{
    // A click is an event-loop boundary: the silent abort ends it quietly, any other
    // error is told (a post the database refused leaves the record in edit).
    try {
        platform::CatchAbort([&] { BtnClick(index); });
    } catch (const std::exception &e) {
        // Buttons are refreshed first, so a refused post still shows Post and Cancel.
        UpdateButtons();
        const QString message = QString::fromUtf8(e.what());
        // OnError, when set, takes the message instead of the warning box.
        if (m_onError)
            m_onError(this, message);
        else
            QMessageBox::warning(this, windowTitle(), message);
    }
}
