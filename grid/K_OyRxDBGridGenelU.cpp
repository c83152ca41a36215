#include "K_OyRxDBGridGenelU.h"

#include "ImageList.h"
#include "OYRXDBGrid.h"
#include "OyDBEdit.h"
#include "OyGenelU.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "sDBDateEdit.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A panel's "Tamam" closes the modal dialog the panel is lent to with OK.
void AcceptPanelDialog(QWidget *button)
{
    if (auto *dialog = qobject_cast<QDialog *>(button->window()))
        dialog->accept();
}

QPixmap Glyph(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x40, 0x80), 1.6));
    draw(p);
    return pixmap;
}

} // namespace

TK_OyRxDBGridGenelF::TK_OyRxDBGridGenelF(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("K_OyRxDBGridGenelF"));
    m_popup = new TOyPopup(this);
    m_popup->setObjectName(QStringLiteral("OyPopup1"));
    m_popup->OnPopupClose = [this](QObject *, TCloseAction &) { PopupClosed(); };
    BuildColumnChooser();
    BuildSummaryType();
    BuildDateGroup();
    BuildMemoPanel();
    BuildImages();
}

TK_OyRxDBGridGenelF::~TK_OyRxDBGridGenelF()
{
    // A panel still lent out comes home before its home goes.
    if (m_popup->PopupControl())
        m_popup->FormPopupClose();
}

TOyGenelCmp *TK_OyRxDBGridGenelF::OyGenel() const
{
    return GlobalOyGenel();
}

void TK_OyRxDBGridGenelF::BuildColumnChooser()
{
    m_panelColVisible = new QWidget(this);
    m_panelColVisible->setObjectName(QStringLiteral("PanelColVisbleState"));
    m_panelColVisible->hide();
    auto *layout = new QVBoxLayout(m_panelColVisible);
    // The list's columns are exactly the items' width; its height leaves a little more
    // than the items, as the list wraps only an item that would cross its last line.
    layout->setContentsMargins(0, 1, 0, 1);
    m_checkListBoxCol = new QListWidget(m_panelColVisible);
    m_checkListBoxCol->setObjectName(QStringLiteral("CheckListBoxCol"));
    m_checkListBoxCol->setFrameShape(QFrame::NoFrame);
    // The panel's size is computed from the items; the list takes whatever it is given.
    m_checkListBoxCol->setMinimumSize(1, 1);
    m_checkListBoxCol->setFlow(QListView::TopToBottom);
    m_checkListBoxCol->setWrapping(true);
    m_checkListBoxCol->setResizeMode(QListView::Adjust);
    m_checkListBoxCol->setUniformItemSizes(true);
    m_checkListBoxCol->setSpacing(0);
    m_checkListBoxCol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_checkListBoxCol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_checkListBoxCol->viewport()->installEventFilter(this);
    layout->addWidget(m_checkListBoxCol);
    connect(m_checkListBoxCol, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            ColumnChecked();
    });
    m_timerMove = new QTimer(this);
    m_timerMove->setObjectName(QStringLiteral("TimerMOVE"));
    m_timerMove->setInterval(50);
    connect(m_timerMove, &QTimer::timeout, this, &TK_OyRxDBGridGenelF::DragScroll);
}

void TK_OyRxDBGridGenelF::BuildSummaryType()
{
    m_panelSummaryType = new QWidget(this);
    m_panelSummaryType->setObjectName(QStringLiteral("PanelSummaryType"));
    m_panelSummaryType->hide();
    auto *layout = new QVBoxLayout(m_panelSummaryType);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summaryTypeList = new QListWidget(m_panelSummaryType);
    m_summaryTypeList->setObjectName(QStringLiteral("SummaryTypeList"));
    // In the order of the footer's kinds.
    m_summaryTypeList->addItems({QStringLiteral("Hiçbiri"), QStringLiteral("Toplamı"), QStringLiteral("Ortalaması"),
                                 QStringLiteral("Kayıt Sayısı"), QStringLiteral("Maksimum"),
                                 QStringLiteral("Minimum")});
    layout->addWidget(m_summaryTypeList);
    connect(m_summaryTypeList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int kind = m_summaryTypeList->row(item);
        // Taken first: closing the pop-up may end the box that asked.
        const std::function<void(int)> choose = std::move(m_onChooseSummary);
        m_onChooseSummary = nullptr;
        m_popup->FormPopupClose();
        if (choose)
            choose(kind);
    });
}

void TK_OyRxDBGridGenelF::BuildDateGroup()
{
    m_groupDate = new QGroupBox(this);
    m_groupDate->setObjectName(QStringLiteral("GroupDATE"));
    m_groupDate->hide();
    auto *layout = new QHBoxLayout(m_groupDate);
    m_dateEdit = new TsDBDateEdit(m_groupDate);
    m_dateEdit->setObjectName(QStringLiteral("sDBDateEdit1"));
    m_timeEdit = new TOyDBTimeEdit(m_groupDate);
    m_timeEdit->setObjectName(QStringLiteral("OyDBTimeEdit1"));
    // Both edits pass their keys through the form key filter: no apostrophes, Enter
    // moves on.
    m_dateEdit->installEventFilter(this);
    m_timeEdit->installEventFilter(this);
    m_dateOk = new QPushButton(QStringLiteral("Tamam"), m_groupDate);
    m_dateOk->setObjectName(QStringLiteral("sButton1"));
    connect(m_dateOk, &QPushButton::clicked, this, [this] { AcceptPanelDialog(m_dateOk); });
    layout->addWidget(m_dateEdit);
    layout->addWidget(m_timeEdit);
    layout->addWidget(m_dateOk);
    m_groupDate->resize(m_groupDate->sizeHint());
}

void TK_OyRxDBGridGenelF::BuildMemoPanel()
{
    m_panelBlob = new QWidget(this);
    m_panelBlob->setObjectName(QStringLiteral("PanelBLOB"));
    m_panelBlob->hide();
    auto *layout = new QVBoxLayout(m_panelBlob);
    m_memoBlob = new QPlainTextEdit(m_panelBlob);
    m_memoBlob->setObjectName(QStringLiteral("MemoBLOB"));
    m_blobOk = new QPushButton(QStringLiteral("Tamam"), m_panelBlob);
    m_blobOk->setObjectName(QStringLiteral("BtnOK"));
    connect(m_blobOk, &QPushButton::clicked, this, [this] { AcceptPanelDialog(m_blobOk); });
    layout->addWidget(m_memoBlob, 1);
    layout->addWidget(m_blobOk, 0, Qt::AlignRight);
    m_panelBlob->resize(400, 300);
}

void TK_OyRxDBGridGenelF::BuildImages()
{
    m_images = new TImageList(16, 16, this);
    m_images->setObjectName(QStringLiteral("ImageList16"));
    // 0 sum: a sigma.
    m_images->Add(Glyph([](QPainter &p) {
        p.drawPolyline(QPolygonF({{12, 3}, {4, 3}, {9, 8}, {4, 13}, {12, 13}}));
    }));
    // 1 average: x with a bar over it.
    m_images->Add(Glyph([](QPainter &p) {
        p.drawLine(QPointF(4, 3), QPointF(12, 3));
        p.drawLine(QPointF(4, 6), QPointF(12, 13));
        p.drawLine(QPointF(12, 6), QPointF(4, 13));
    }));
    // 2 count: a hash sign.
    m_images->Add(Glyph([](QPainter &p) {
        p.drawLine(QPointF(6, 2), QPointF(5, 14));
        p.drawLine(QPointF(11, 2), QPointF(10, 14));
        p.drawLine(QPointF(2, 6), QPointF(14, 6));
        p.drawLine(QPointF(2, 10), QPointF(14, 10));
    }));
    // 3 maximum: a triangle pointing up; 4 minimum: one pointing down.
    for (const bool up : {true, false})
        m_images->Add(Glyph([up](QPainter &p) {
            QPainterPath path;
            path.moveTo(8, up ? 3 : 13);
            path.lineTo(14, up ? 12 : 4);
            path.lineTo(2, up ? 12 : 4);
            path.closeSubpath();
            p.fillPath(path, p.pen().color());
        }));
    // 5 none: a dash.
    m_images->Add(Glyph([](QPainter &p) { p.drawLine(QPointF(4, 8), QPointF(12, 8)); }));
}

TColVisiblePlacement TK_OyRxDBGridGenelF::ColVisiblePlacement(int Columns, int GridTop, int TitleHeight,
                                                              const QRect &Screen)
{
    const int n = std::max(Columns, 0);
    const int screenEnd = Screen.top() + Screen.height();
    for (int k = 1; k <= std::max(n, 1); ++k) {
        const int h = (n + k - 1) / k * ColItemHeight + 4;
        if (GridTop + TitleHeight + h < screenEnd)
            return {k, h, GridTop + TitleHeight, true};
        if (GridTop - h >= Screen.top())
            return {k, h, GridTop - h, false};
    }
    // Not even one item per list column fits: that shape under the title row, and the
    // pop-up keeps it on the screen.
    return {std::max(n, 1), (n > 0 ? ColItemHeight : 0) + 4, GridTop + TitleHeight, true};
}

void TK_OyRxDBGridGenelF::ColVisibleFormAc(TOYRXDBGrid *OyRxDbGrid, int ColWidths, int RowHeights)
{
    Q_UNUSED(ColWidths);
    if (!OyRxDbGrid || OyRxDbGrid->Oy_PopupMenuType() == gptExcel)
        return;
    GccOyRxDbGrid = OyRxDbGrid;
    const QPoint origin = OyRxDbGrid->mapToGlobal(QPoint(0, 0));
    const TDBGridColumns &columns = OyRxDbGrid->Columns();
    QScreen *screen = OyRxDbGrid->screen() ? OyRxDbGrid->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const TColVisiblePlacement placement = ColVisiblePlacement(columns.Count(), origin.y(), RowHeights, screenRect);

    m_filling = true;
    m_checkListBoxCol->clear();
    int widest = 0;
    const QFontMetrics metrics(m_checkListBoxCol->font());
    for (int i = 0; i < columns.Count(); ++i) {
        // A column without a caption is titled by its field, as on the grid.
        const QString caption = columns[i]->Title().Caption;
        auto *item = new QListWidgetItem(caption.isEmpty() ? columns[i]->FieldName() : caption, m_checkListBoxCol);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(columns[i]->Visible() ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    }
    const int itemWidth = widest + 25;
    for (int i = 0; i < m_checkListBoxCol->count(); ++i)
        m_checkListBoxCol->item(i)->setSizeHint(QSize(itemWidth, ColItemHeight));
    m_filling = false;

    m_panelColVisible->resize(itemWidth * placement.ListColumns, placement.Height);
    m_panelColVisible->layout()->activate();
    m_checkListBoxCol->doItemsLayout();
    const QPoint at = m_popup->PositionTasmaAyarla(QPoint(origin.x(), placement.Top), m_panelColVisible);
    m_popup->ShowPopup(m_panelColVisible, at);
}

void TK_OyRxDBGridGenelF::ColumnChecked()
{
    TOYRXDBGrid *grid = GccOyRxDbGrid;
    if (!grid)
        return;
    TDBGridColumns &columns = grid->Columns();
    m_filling = true;
    columns.BeginUpdate();
    for (int i = 0; i < m_checkListBoxCol->count() && i < columns.Count(); ++i) {
        QListWidgetItem *item = m_checkListBoxCol->item(i);
        columns[i]->SetVisible(item->checkState() == Qt::Checked);
    }
    columns.EndUpdate();
    // The form may refuse a choice: the marks show what the columns became.
    if (const TOYRXDBGrid::TNotifyEvent customize = grid->OnCustomize())
        customize(this);
    for (int i = 0; i < m_checkListBoxCol->count() && i < columns.Count(); ++i)
        m_checkListBoxCol->item(i)->setCheckState(columns[i]->Visible() ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void TK_OyRxDBGridGenelF::MoveColumnItem(int From, int To)
{
    const int count = m_checkListBoxCol->count();
    if (From < 0 || From >= count)
        return;
    if (To < 0 || To >= count)
        To = count - 1;
    if (To == From)
        return;
    m_filling = true;
    QListWidgetItem *item = m_checkListBoxCol->takeItem(From);
    m_checkListBoxCol->insertItem(To, item);
    m_filling = false;
    TOYRXDBGrid *grid = GccOyRxDbGrid;
    if (!grid || From >= grid->Columns().Count())
        return;
    grid->Columns()[From]->SetIndex(std::min(To, grid->Columns().Count() - 1));
    if (const TOYRXDBGrid::TNotifyEvent customize = grid->OnCustomize())
        customize(this);
}

bool TK_OyRxDBGridGenelF::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_dateEdit || watched == m_timeEdit) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        TOyGenelCmp *genel = OyGenel();
        if (text.isEmpty() || !genel)
            return false;
        QChar key = text.at(0);
        genel->KeyPressKontrol(static_cast<QWidget *>(watched)->window(), key);
        return key.isNull();
    }
    if (watched != m_checkListBoxCol->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressPos = mouse->position().toPoint();
            MovingIndex = m_checkListBoxCol->indexAt(m_pressPos).row();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if ((mouse->buttons() & Qt::LeftButton) && MovingIndex >= 0 && !m_dragging
            && (mouse->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_timerMove->start();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_dragging) {
            m_dragging = false;
            m_timerMove->stop();
            MoveColumnItem(MovingIndex, m_checkListBoxCol->indexAt(mouse->position().toPoint()).row());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TK_OyRxDBGridGenelF::DragScroll()
{
    const QPoint at = m_checkListBoxCol->mapFromGlobal(QCursor::pos());
    QScrollBar *bar = m_checkListBoxCol->verticalScrollBar();
    if (!m_dragging || (at.y() >= 0 && at.y() < m_checkListBoxCol->height())) {
        m_timerMove->stop();
        return;
    }
    bar->setValue(bar->value() + (at.y() < 0 ? -bar->singleStep() : bar->singleStep()));
}

void TK_OyRxDBGridGenelF::PopupClosed()
{
    if (m_popup->PopupControl() == m_panelColVisible) {
        m_dragging = false;
        m_timerMove->stop();
        if (TOYRXDBGrid *grid = GccOyRxDbGrid) {
            grid->SetColVisibleBtnState(false);
            grid->viewport()->update();
            // The choice is the user's layout from now on.
            if (grid->OyGenel1())
                grid->Save();
        }
    }
}

void TK_OyRxDBGridGenelF::SummaryTypeListAc(TOYRXDBGrid *Grid, QWidget *Box, int MathType,
                                           std::function<void(int MathType)> OnChoose)
{
    if (!Box)
        return;
    GccOyRxDbGrid = Grid;
    OyFooterCalcEdit = Box;
    m_onChooseSummary = std::move(OnChoose);
    m_summaryTypeList->setCurrentRow(MathType);
    const int rowHeight = m_summaryTypeList->sizeHintForRow(0);
    const int width = std::max(Box->width(), m_summaryTypeList->sizeHintForColumn(0) + 8);
    m_panelSummaryType->resize(width, rowHeight * m_summaryTypeList->count() + 4);
    m_popup->ShowPopup(m_panelSummaryType, Box, alBottom);
}

TK_OyRxDBGridGenelF *K_OyRxDBGridGenelF()
{
    static QPointer<TK_OyRxDBGridGenelF> form;
    if (!form) {
        form = new TK_OyRxDBGridGenelF();
        // Top-level and never shown: it goes when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return form;
}
