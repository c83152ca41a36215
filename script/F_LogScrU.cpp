/*
 * Builds and drives the process's single script log window. An in-memory table of entries feeds
 * one data source, which both a grid (number, time, type) and a read-only memo (the current
 * entry's message) are bound to. The free function AddLogScr finds the window through a guarded
 * static pointer, or creates and shows one, and hands it the entry. The window's AddLogScr appends
 * a record whose number and time come from the table's after-insert hook. Because the window
 * deletes itself on close and closeEvent clears the pointer at once, the next entry after a close
 * opens a fresh, empty window.
 */
#include "F_LogScrU.h"

#include "FontFace.h"
#include "OYAlphaControl.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "OySplitterU.h"
#include "SerialDate.h"
#include "sDBMemo.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace platform;

namespace {

// The one log window of the process; cleared by Qt when the window is freed.
QPointer<TF_LogScrF> &LogWindow()
{
    static QPointer<TF_LogScrF> window;
    return window;
}

// Pixel sizes of the client area, grid rows, message group, button and splitter handle; the grid's
// starting height is derived from them below.
constexpr int kClientWidth = 709;
constexpr int kClientHeight = 545;
constexpr int kRowHeight = 17;
constexpr int kMessageBoxHeight = 192;
constexpr int kButtonHeight = 45;
constexpr int kSplitterWidth = 7;

} // namespace

TF_LogScrF::TF_LogScrF(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_LogScrF"));
    // With delete-on-close the window frees itself when closed, which is why closeEvent must drop
    // the process-wide pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Script Log"));
    QFont font = FaceFont(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(true);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // The table's fields are defined before Open below; the grid columns and the memo name these
    // fields, so the names must stay in step.
    m_log = new TOyMemoryData(this);
    m_log->setObjectName(QStringLiteral("Log_M"));
    m_log->FieldDefs().Add(QStringLiteral("BLKODU"), ftLargeint);
    m_log->FieldDefs().Add(QStringLiteral("LOG_TYPE"), ftString, 500);
    m_log->FieldDefs().Add(QStringLiteral("LOG_TIME"), ftTime);
    m_log->FieldDefs().Add(QStringLiteral("LOG_MSG"), ftMemo);
    // The after-insert hook runs inside Append, so every appended record gets its number and time
    // before the caller fills type and message.
    m_log->SetAfterInsert([this](TDataSet *ds) { LogAfterInsert(ds); });
    // One data source serves both the grid and the memo, so moving the grid's current row changes
    // the message the memo shows.
    m_source = new TDataSource(this);
    m_source->setObjectName(QStringLiteral("DataSource1"));
    m_source->SetDataSet(m_log);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    m_splitter = new TOySplitter(alBottom, panel);
    m_splitter->setObjectName(QStringLiteral("OySplitter1"));
    m_splitter->SetWidth(kSplitterWidth);

    m_grid = new TOYRXDBGrid(m_splitter);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    struct ColumnDef {
        const char *field;
        const char *title;
        int width;
        bool readOnly;
    };
    // The number column is editable; the time and type columns are read-only. Each field name must
    // match a field defined above.
    static const ColumnDef columns[] = {
        {"BLKODU", "Sıra No", 64, false},
        {"LOG_TIME", "Loglama Zamanı", 139, true},
        {"LOG_TYPE", "Log Türü", 398, true},
    };
    for (const ColumnDef &def : columns) {
        TColumn *column = m_grid->Columns().Add();
        column->SetFieldName(QString::fromLatin1(def.field));
        column->Title().Caption = QString::fromUtf8(def.title);
        column->SetWidth(def.width);
        column->SetReadOnly(def.readOnly);
        column->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_grid->SetRowsHeight(kRowHeight);
    m_grid->horizontalHeader()->setFixedHeight(kRowHeight);
    m_grid->SetDataSource(m_source);

    m_group = new QGroupBox(QStringLiteral("Log Mesajı"), m_splitter);
    m_group->setObjectName(QStringLiteral("GroupBox1"));
    m_memo = new TsDBMemo(m_group);
    m_memo->setObjectName(QStringLiteral("DBMemo1"));
    m_memo->SetDataSource(m_source);
    m_memo->SetDataField(QStringLiteral("LOG_MSG"));
    // Read-only is set on both the data-aware control and the underlying text editor.
    m_memo->SetReadOnly(true);
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    groupLayout->addWidget(m_memo);

    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_group);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Starting heights: 545 - 45 - 7 - 192 = 301 for the grid and 192 for the message group. The
    // stretch factors give any later growth to the grid alone.
    m_splitter->setSizes({kClientHeight - kButtonHeight - kSplitterWidth - kMessageBoxHeight, kMessageBoxHeight});

    m_clear = new TsBitBtnOY(QStringLiteral("Temizle"), panel);
    m_clear->setObjectName(QStringLiteral("BtnTemizle"));
    m_clear->setFixedHeight(kButtonHeight);
    // Emptying removes every record; since numbers are derived from the record count, later
    // entries are numbered over again.
    connect(m_clear, &TsBitBtnOY::ClickAccepted, this, [this] { m_log->EmptyDataSet(); });

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(m_splitter, 1);
    panelLayout->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    // The table is opened only after the grid and memo are bound. The grid's Loaded comes last,
    // after the global settings object, when there is one, is attached.
    m_log->Open();
    if (TOyGenelCmp *genel = GlobalOyGenel())
        m_grid->SetOyGenel1(genel);
    m_grid->Loaded();

    // The size is set before the first show, so the frame measured in showEvent already has its
    // final size.
    resize(kClientWidth, kClientHeight);
}

void TF_LogScrF::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centred once, on the first show, when the frame around the client area is known.
    if (m_centred || event->spontaneous())
        return;
    m_centred = true;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the title bar and borders, so the whole window, not just its
        // client area, is centred on the primary screen's available area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TF_LogScrF::~TF_LogScrF()
{
    // The memo and the grid let go of the table before it goes.
    m_memo->SetDataSource(nullptr);
    m_grid->SetDataSource(nullptr);
}

TF_LogScrF *TF_LogScrF::Instance()
{
    // Null once the window has closed, even before Qt frees it.
    return LogWindow();
}

void TF_LogScrF::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The window is freed later; an entry logged meanwhile opens a new one rather than
    // going into the closed window.
    if (event->isAccepted() && LogWindow() == this)
        LogWindow() = nullptr;
}

void TF_LogScrF::LogAfterInsert(TDataSet *DataSet)
{
    // The number comes from the table's record count, not from a stored counter, so it follows the
    // table's contents.
    DataSet->FieldByName(QStringLiteral("LOG_TIME"))->SetAsDateTime(SerialDate::Now());
    DataSet->FieldByName(QStringLiteral("BLKODU"))->SetAsLargeInt(DataSet->RecordCount() + 1);
}

void TF_LogScrF::AddLogScr(const QString &ALogType, const QString &ALogMsg)
{
    // A change left unposted is stored first, so the position remembered is a record's.
    m_log->CheckBrowseMode();
    // The position is captured before Append moves the cursor. recNo equal to count means the
    // cursor stood on the last record, or on none in an empty table.
    const TBookmark current = m_log->GetBookmark();
    const int count = m_log->RecordCount();
    const int recNo = m_log->RecNo();
    m_log->Append();
    m_log->FieldByName(QStringLiteral("LOG_TYPE"))->SetAsString(ALogType);
    m_log->FieldByName(QStringLiteral("LOG_MSG"))->SetAsString(ALogMsg);
    m_log->Post();
    // For example, with 5 records: a cursor on record 5 moves to the new sixth one. A cursor on
    // record 2 returns there through the bookmark, if that record is still valid.
    if (recNo == count)
        m_log->Last();
    else if (m_log->BookmarkValid(current))
        m_log->GotoBookmark(current);
}

void AddLogScr(const QString &ALogType, const QString &ALogMsg)
{
    // A reference to the static pointer, so the window assigned below is the one later calls find.
    QPointer<TF_LogScrF> &window = LogWindow();
    if (!window) {
        window = new TF_LogScrF; // freed by its close
        // Shown before the first entry is added, so showEvent centres the window while it is still
        // empty.
        window->show();
    }
    window->AddLogScr(ALogType, ALogMsg);
}
