/*
 * A frameless full-screen dialog shows a copy of an existing TOYRXDBGrid, read-only. Its bottom
 * panel sets an automatic refresh interval in minutes and has buttons to shrink the font, enlarge
 * it, or close. SetGrid copies the source grid's data source, columns, handlers and summary
 * footer. It then loads the interval and font size from a name=value settings file, keyed by the
 * source form's class and the grid's name; the destructor writes them back. A timer reopens the
 * data set with its parameter values kept, and RegisterFactory installs the dialog as the grid
 * full-screen factory once.
 */
#include "K_OyRXDBGridTamEkranU.h"

#include "FbClientDataSet.h"
#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "OyGridColumns.h"
#include "SqlConnection.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using platform::TDataSet;
using platform::TParams;

namespace {

// The value of name in name=value lines (names in any case); empty when missing.
QString ListValue(const QStringList &list, const QString &name)
{
    // Only the first matching line counts: for the line "abc_Interval=5" and the name
    // "ABC_INTERVAL" the answer is "5".
    const QString prefix = name + u'=';
    for (const QString &line : list)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return QString();
}

// Replaces the value in the first line starting with name= (in any case), or appends a line when
// there is none, so saving again keeps one entry per name.
void SetListValue(QStringList &list, const QString &name, const QString &value)
{
    const QString prefix = name + u'=';
    for (QString &line : list)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + value;
            return;
        }
    list << prefix + value;
}

// Only these two query types give parameters; any other data set, or null, answers null, and
// RefreshDataSet then does nothing.
TParams *DataSetParams(TDataSet *ds)
{
    if (auto *query = qobject_cast<platform::TADQuery *>(ds))
        return &query->Params();
    if (auto *fbQuery = qobject_cast<platform::TFbDataSet *>(ds))
        return &fbQuery->Params();
    return nullptr;
}

// Draws the glyph text as a 32-pixel icon, so the buttons need no image files.
QIcon ButtonIcon(const QString &text)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x40, 0x80));
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

QToolButton *FlatButton(QWidget *parent, const QString &name, const QString &glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedWidth(55);
    button->setIconSize(QSize(32, 32));
    button->setIcon(ButtonIcon(glyph));
    return button;
}

} // namespace

TK_OyRXDBGridTamEkranF::TK_OyRXDBGridTamEkranF(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("K_OyRXDBGridTamEkranF"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_grid = new TOYRXDBGrid(this);
    m_grid->setObjectName(QStringLiteral("OYRXDBGrid1"));
    layout->addWidget(m_grid, 1);
    // As a form's grid: loaded before it has a data source, so it hooks nothing.
    m_grid->Loaded();

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(41);
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    panel->setFont(bold);
    auto *bottom = new QHBoxLayout(panel);
    bottom->setContentsMargins(8, 0, 0, 0);
    m_label = new QLabel(QStringLiteral("Otomatik Yenileme Süresi (dakika)"), panel);
    m_label->setObjectName(QStringLiteral("sLabel1"));
    m_spin = new QSpinBox(panel);
    m_spin->setObjectName(QStringLiteral("sSpinEdit1"));
    // Minutes from 0 to 30; 0 stops the timer in SpinChanged.
    m_spin->setRange(0, 30);
    m_smaller = FlatButton(panel, QStringLiteral("sSpeedButton2"), QStringLiteral("A-"));
    m_larger = FlatButton(panel, QStringLiteral("SpeedButtonBuyult"), QStringLiteral("A+"));
    m_close = FlatButton(panel, QStringLiteral("sSpeedButton1"), QStringLiteral("X"));
    bottom->addWidget(m_label);
    bottom->addWidget(m_spin);
    bottom->addStretch(1);
    bottom->addWidget(m_smaller);
    bottom->addWidget(m_larger);
    bottom->addWidget(m_close);
    layout->addWidget(panel);

    // Off the screen; Esc reaches it as the dialog's cancel.
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("Button1"));
    m_cancel->move(5000, 0);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A view left running on a wall must outlive a server that is away for a while:
        // the failure is logged and the next tick tries again.
        try {
            RefreshDataSet();
        } catch (const std::exception &e) {
            LogError(QString::fromUtf8(e.what()));
        }
    });
    // A new value restarts the timer with the new interval; SetGrid blocks this signal while
    // loading the stored value and calls SpinChanged itself.
    connect(m_spin, &QSpinBox::valueChanged, this, &TK_OyRXDBGridTamEkranF::SpinChanged);
    connect(m_smaller, &QToolButton::clicked, this, [this] {
        // The step starts from the first column's default font size; with no columns the button
        // does nothing.
        if (m_grid->Columns().Count() > 0)
            SetFontSize(m_grid->Columns()[0]->DefaultFont().Font.pointSize() - 1);
    });
    connect(m_larger, &QToolButton::clicked, this, [this] {
        if (m_grid->Columns().Count() > 0)
            SetFontSize(m_grid->Columns()[0]->DefaultFont().Font.pointSize() + 1);
    });
    connect(m_close, &QToolButton::clicked, this, &QDialog::close);

    // Covers the whole primary screen; without a screen the default geometry stays.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
}

TK_OyRXDBGridTamEkranF::~TK_OyRXDBGridTamEkranF()
{
    // The timer is stopped first; settings are saved only after SetGrid has loaded them and a
    // settings file name is known.
    m_timer->stop();
    if (!m_hasSettings)
        return;
    const QString fileName = SettingsFileName();
    if (fileName.isEmpty())
        return;
    // The interval and font size go back into the lines SetGrid read, so other grids' entries in
    // the same file are kept. A write failure is only logged, so the destructor does not throw.
    SetListValue(m_list, SettingsKey() + QStringLiteral("_Interval"), QString::number(m_spin->value()));
    SetListValue(m_list, SettingsKey() + QStringLiteral("_FontSize"), QString::number(m_fontSize));
    try {
        TUtils::StrToFile(fileName, m_list.join(u'\n'));
    } catch (const std::exception &e) {
        LogError(QString::fromUtf8(e.what()));
    }
}

void TK_OyRXDBGridTamEkranF::LogError(const QString &text) const
{
    // Errors go to the given TOyGenelCmp, else to the global one, else to the debug trace.
    if (TOyGenelCmp *genel = m_oyGenel ? m_oyGenel.data() : GlobalOyGenel())
        genel->AddError(text);
    else
        DebugTrace(text, QStringLiteral("TK_OyRXDBGridTamEkranF"));
}

QString TK_OyRXDBGridTamEkranF::SettingsFileName() const
{
    TOyGenelCmp *genel = m_oyGenel ? m_oyGenel.data() : GlobalOyGenel();
    // Empty when there is no TOyGenelCmp, which turns off both loading and saving.
    return genel ? genel->GridDizini() + QStringLiteral("GridFullScreen.Ini") : QString();
}

QString TK_OyRXDBGridTamEkranF::SettingsKey() const
{
    // The key joins the form's class, stripped of any namespace, with the grid's object name:
    // "ns::TMyForm" and "Grid1" give "TMyForm_Grid1". Without a shown grid the key is empty.
    if (!m_shownGrid)
        return QString();
    const QWidget *form = m_shownGrid->window();
    const QString formClass = QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
    return formClass + u'_' + m_shownGrid->objectName();
}

void TK_OyRXDBGridTamEkranF::SetGrid(TOYRXDBGrid *aGrid, TOyGenelCmp *aOyGenel)
{
    if (!aGrid)
        return;
    m_shownGrid = aGrid;
    m_oyGenel = aOyGenel;
    // The data source is shared and the columns and handlers copied, so both grids show the same
    // records with the same cell painting.
    m_grid->SetOnGetCellParams(aGrid->OnGetCellParams());
    m_grid->SetDataSource(aGrid->DataSource());
    m_grid->Columns().Assign(aGrid->Columns());
    m_grid->SetOnTitleClick(aGrid->OnTitleClick());
    m_grid->setContextMenuPolicy(Qt::NoContextMenu);
    m_grid->SetReadOnly(true);
    // One layout file of the view's own grid serves every grid shown in full screen.
    m_grid->SetOyGenel1(aOyGenel);
    // The footer's settings files stay those of the form the grid lives on.
    m_grid->SetSummaryFooterFormClass(aGrid->SummaryFooterFormClass());
    m_grid->SetOy_SummaryFooterEnabled(aGrid->Oy_SummaryFooterEnabled());
    // Footer items are rebuilt from the source's field names and math types only.
    m_grid->Oy_SummaryFooterMT().Clear();
    for (int i = 0; i < aGrid->Oy_SummaryFooterMT().Count(); ++i) {
        const TOy_SummaryFooterCollectionItem *item = aGrid->Oy_SummaryFooterMT().Items(i);
        TOy_SummaryFooterCollectionItem *copy = m_grid->Oy_SummaryFooterMT().Add();
        copy->SetFieldName(item->FieldName());
        copy->SetMathType(item->MathType());
    }
    m_grid->SetOy_SummaryFooter(aGrid->Oy_SummaryFooter());
    // The view's boxes show what the list's boxes show now, not the view grid's own
    // stored kinds.
    if (TOySummaryFooter *footer = m_grid->SummaryFooter(); footer && aGrid->Oy_SummaryFooter()) {
        for (TOyFooterCalcEdit *box : footer->CalcEditList())
            if (const TOyFooterCalcEdit *shown = aGrid->GetCalcEdit(box->FieldName()))
                box->SetMathType(shown->MathType());
        footer->Calc();
    }

    // From here the destructor saves; m_list starts empty, so a missing file leaves the defaults.
    m_hasSettings = true;
    m_list.clear();
    // The default size is the first column's point size, or 12 when there are no columns or the
    // font is sized in pixels (pointSize answers -1).
    const int firstSize = m_grid->Columns().Count() > 0 ? m_grid->Columns()[0]->DefaultFont().Font.pointSize() : -1;
    m_fontSize = firstSize > 0 ? firstSize : 12;
    const QString fileName = SettingsFileName();
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        m_list = TUtils::FileToStr(fileName).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Blocking the signal keeps the stored interval from starting the timer at once; SpinChanged
    // below applies it after the font is set.
    m_spin->blockSignals(true);
    // A missing or non-numeric interval reads as 0, which leaves refresh off.
    m_spin->setValue(ListValue(m_list, SettingsKey() + QStringLiteral("_Interval")).toInt());
    m_spin->blockSignals(false);
    bool ok = false;
    const int stored = ListValue(m_list, SettingsKey() + QStringLiteral("_FontSize")).toInt(&ok);
    // A stored size that is missing, not a number or not positive falls back to the default.
    SetFontSize(ok && stored > 0 ? stored : m_fontSize);
    SpinChanged();
}

void TK_OyRXDBGridTamEkranF::SetFontSize(int n)
{
    // Non-positive sizes are ignored, so the A- button stops at 1 point.
    if (n <= 0)
        return;
    TDBGridColumns &columns = m_grid->Columns();
    columns.BeginUpdate();
    QFont gridFont = m_grid->font();
    gridFont.setPointSize(n);
    m_grid->setFont(gridFont);
    for (int i = 0; i < columns.Count(); ++i)
        columns[i]->Font().Font.setPointSize(n);
    // Row height follows the new font: its line height plus 4 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 4);
    columns.EndUpdate();
    m_fontSize = n;
    m_grid->LayoutChanged();
}

void TK_OyRXDBGridTamEkranF::SpinChanged()
{
    // Minutes to milliseconds: 5 gives 300000, and 30, the spin maximum, gives 1800000.
    m_timer->setInterval(m_spin->value() * 60000);
    if (m_spin->value() > 0)
        m_timer->start();
    else
        m_timer->stop();
}

void TK_OyRXDBGridTamEkranF::RefreshDataSet()
{
    TDataSet *ds = m_grid->DataSet();
    TParams *params = DataSetParams(ds);
    if (!params)
        return;
    // The parameter values are copied before Close and assigned again after it, so the reopened
    // query runs with the same values.
    const TParams values = *params;
    ds->Close();
    DataSetParams(ds)->AssignValues(values);
    ds->Open();
}

void TK_OyRXDBGridTamEkranF::RegisterFactory()
{
    // A function-local flag makes further calls do nothing.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    SetGridFullScreenFactory([](IOyDataGrid *Grid, TOyGenelCmp *OyGenel) -> std::unique_ptr<QDialog> {
        // Only a grid whose widget is a TOYRXDBGrid can be shown; for anything else the factory
        // answers null.
        auto *grid = Grid ? qobject_cast<TOYRXDBGrid *>(Grid->GridWidget()) : nullptr;
        if (!grid)
            return nullptr;
        auto form = std::make_unique<TK_OyRXDBGridTamEkranF>();
        form->SetGrid(grid, OyGenel);
        return form;
    });
}
