/*
 * Shows a strip of read-only value boxes under a grid, one per numeric column, each giving the
 * sum, average, count, maximum or minimum of its column over every record of the grid's dataset.
 * TOy_SummaryFooterCollection holds design-time default kinds by field name. TOyFooterCalcEdit is
 * one box: it reads and stores its kind in a per-grid INI file and shortens its text to fit.
 * TOySummaryFooter places the boxes under their columns and hooks five dataset events. It adds the
 * records up in passes that a zero-interval single-shot timer splits into short slices, so the
 * event loop keeps running. Reading a box's Value() makes a running pass finish at once.
 */
#include "OySummaryFooter.h"
#include "IniFile.h"

#include "ImageList.h"
#include "K_OyRxDBGridGenelU.h"
#include "NumberText.h"
#include "OYRXDBGrid.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <limits>

using platform::TDataSet;
using platform::TField;

namespace {

constexpr int kFooterHeight = 25;
// How long one slice of a pass keeps the event loop: short enough that typing and
// scrolling stay smooth, long enough that a small list is done in the first.
constexpr int kPassSliceMs = 12;
// Records read between two looks at the clock.
constexpr int kPassStep = 512;
const QColor kFooterColor(0xE6, 0xE6, 0xE6);

// Only fields whose class inherits platform::TNumericField get a box; a null field counts as not
// numeric.
bool IsNumeric(const TField *field)
{
    return field && field->inherits("platform::TNumericField");
}

/// The glyph of each kind in the pop-up form's 16-pixel image list.
int GlyphOf(TMathType kind)
{
    // Indexed directly by the kind's integer value, so the six entries follow the kinds in order
    // from mtnone to mtmin.
    static const int glyphs[] = {5, 0, 1, 2, 3, 4};
    return glyphs[kind];
}


/// The dataset events the footer recalculates on; each but AfterClose asks for a new pass.
struct HookedEvent
{
    // Getter and setter member pointers handed to TOyGridHook::Install, which saves the current
    // handler and installs the hook in its place.
    TDataSet::TDataSetNotifyEvent (TDataSet::*get)() const;
    void (TDataSet::*set)(TDataSet::TDataSetNotifyEvent);
    // False only for AfterClose: Calc then sees the inactive dataset and resets the boxes, so no
    // completed pass needs clearing.
    bool clearsPass;
};

// Hook() pairs entry i with m_hooks[i] and loops over a literal 5, so the two must keep the same
// length.
const HookedEvent kHookedEvents[5] = {
    {&TDataSet::AfterOpen, &TDataSet::SetAfterOpen, true},
    {&TDataSet::AfterPost, &TDataSet::SetAfterPost, true},
    {&TDataSet::AfterDelete, &TDataSet::SetAfterDelete, true},
    {&TDataSet::AfterClose, &TDataSet::SetAfterClose, false},
    {&TDataSet::AfterRefresh, &TDataSet::SetAfterRefresh, true},
};

} // namespace

// --- collection ---------------------------------------------------------------------------

void TOy_SummaryFooterCollectionItem::SetFieldName(const QString &Value)
{
    // A blank name clears the item without the duplicate check.
    const QString name = Value.trimmed();
    if (name.isEmpty()) {
        FName.clear();
        return;
    }
    // The check is case-insensitive through FindItem, and the name is stored upper-case.
    if (m_collection->DoesNameExist(name))
        throw ESummaryFooterError(u'"' + name + QStringLiteral("\" adında item mevcuttur."));
    FName = name.toUpper();
}

QString TOy_SummaryFooterCollectionItem::DisplayName() const
{
    // An unnamed item shows a placeholder in lists.
    return FName.isEmpty() ? QStringLiteral("<.....>") : FName;
}

int TOy_SummaryFooterCollectionItem::Index() const
{
    // Linear search by identity; -1 when the item is not in this collection.
    for (int i = 0; i < m_collection->Count(); ++i)
        if (m_collection->Items(i) == this)
            return i;
    return -1;
}

TOy_SummaryFooterCollectionItem *TOy_SummaryFooterCollection::Add()
{
    return Insert(Count());
}

TOy_SummaryFooterCollectionItem *TOy_SummaryFooterCollection::Insert(int Index)
{
    // Out-of-range indexes go to the ends: with two items, Insert(-3) puts the item first and
    // Insert(9) puts it third. The collection owns the item, and the returned pointer stays valid
    // until Delete.
    Index = std::clamp(Index, 0, Count());
    auto item = std::unique_ptr<TOy_SummaryFooterCollectionItem>(new TOy_SummaryFooterCollectionItem(this));
    TOy_SummaryFooterCollectionItem *raw = item.get();
    m_items.insert(m_items.begin() + Index, std::move(item));
    return raw;
}

void TOy_SummaryFooterCollection::Delete(int Index)
{
    // An out-of-range index does nothing; erasing destroys the item.
    if (Index >= 0 && Index < Count())
        m_items.erase(m_items.begin() + Index);
}

bool TOy_SummaryFooterCollection::DoesNameExist(const QString &Name) const
{
    return FindItem(Name) != nullptr;
}

TOy_SummaryFooterCollectionItem *TOy_SummaryFooterCollection::FindItem(const QString &AItemName) const
{
    // Goes on after a match, so the last case-insensitive match wins.
    TOy_SummaryFooterCollectionItem *found = nullptr;
    for (const auto &item : m_items)
        if (item->FieldName().compare(AItemName, Qt::CaseInsensitive) == 0)
            found = item.get();
    return found;
}

// --- value box ----------------------------------------------------------------------------

TOyFooterCalcEdit::TOyFooterCalcEdit(TOySummaryFooter *footer)
    : TsComboEdit(footer), FOYRXDBGrid(footer->Grid()), FDataLink(std::make_unique<platform::TFieldDataLink>(this))
{
    // Starts hidden; SetPositionRefresh shows the box only while its column is in view.
    hide();
    Button()->setCursor(Qt::PointingHandCursor);
    Button()->setAutoRaise(true);
    setFrame(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The user never types a value: the footer sets it, and the button opens the kind list.
    SetDirectInput(false);
    setReadOnly(true);
    QFont f = font();
    f.setPointSize(8);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    setFont(f);
    move(x(), 0);
    // A data change re-reads the field's DisplayFormat, so a changed format reformats the shown
    // value.
    FDataLink->SetOnDataChange([this](QObject *) { DisplayFormatChanged(); });
    // Sets the button's glyph for the starting kind.
    SetMathType(mtnone);
}

TOyFooterCalcEdit::~TOyFooterCalcEdit()
{
    // Stores the kind the user chose when the box goes away.
    StoreSettings();
}

void TOyFooterCalcEdit::SetMathTypeInt(int v)
{
    // Values outside the kind range are ignored.
    if (v >= mtnone && v <= mtmin)
        SetMathType(TMathType(v));
}

void TOyFooterCalcEdit::SetMathType(TMathType v)
{
    FMathType = v;
    // The glyphs live on the process-wide pop-up form, made on first use.
    TImageList *images = K_OyRxDBGridGenelF()->ImageList16();
    // Without an image list the button gets an empty icon and the glyph index is -1.
    m_glyphIndex = images ? GlyphOf(v) : -1;
    Button()->setIcon(images ? images->Icon(m_glyphIndex) : QIcon());
}

void TOyFooterCalcEdit::SetField(TField *f)
{
    // A null field only clears the pointer; the name and format of the previous field stay.
    FField = f;
    if (!f)
        return;
    m_fieldName = f->FieldName();
    if (auto *numeric = qobject_cast<platform::TNumericField *>(f))
        FDisplayFormat = numeric->DisplayFormat();
    // The data link is wired only when the field belongs to a dataset and the grid has a data
    // source.
    if (f->DataSet() && FOYRXDBGrid->DataSource()) {
        FDataLink->SetDataSource(FOYRXDBGrid->DataSource());
        FDataLink->SetFieldName(f->FieldName());
    }
    // Settings are opened once, and only when a process-wide general component exists.
    if (!FIniFile && GlobalOyGenel())
        OpenSettings();
    // The button's tooltip is the column's caption, or its field name when the caption is empty.
    if (TColumn *column = FOYRXDBGrid->Columns().ColumnByFieldName(f->FieldName())) {
        const QString hint = column->Title().Caption.isEmpty() ? column->FieldName() : column->Title().Caption;
        Button()->setToolTip(hint);
    }
}

void TOyFooterCalcEdit::OpenSettings()
{
    const QString folder = GlobalOyGenel()->IniDizini() + QStringLiteral("Grid_SummaryFooter/");
    // Without the folder no file is opened, so StoreSettings writes nothing later.
    if (!QDir().mkpath(folder)) {
        DebugTrace(QStringLiteral("Folder cannot be created: ") + folder, QStringLiteral("TOyFooterCalcEdit"));
        return;
    }
    // One file per form class, grid and field, each part passed through FileNamePart; for example
    // "TFrmSatis_Grid1_TUTAR.ini".
    const QString name = platform::FileNamePart(FOYRXDBGrid->SummaryFooterFormClass()) + u'_'
                         + platform::FileNamePart(FOYRXDBGrid->objectName()) + u'_' + platform::FileNamePart(m_fieldName);
    try {
        FIniFile = std::make_unique<platform::IniFile>(folder + name + QStringLiteral(".ini"));
    } catch (const std::exception &e) {
        // An unreadable file is left alone rather than overwritten.
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("TOyFooterCalcEdit"));
        return;
    }
    // -1 means no usable stored kind: the key is missing or its value is out of range.
    m_storedMathType = FIniFile->readInteger(u"", u"MathType", -1);
    if (m_storedMathType < mtnone || m_storedMathType > mtmin)
        m_storedMathType = -1;
    TMathType kind = mtnone;
    // The first case-insensitive match in the grid's design-time list gives the default kind.
    const TOy_SummaryFooterCollection &defaults = FOYRXDBGrid->Oy_SummaryFooterMT();
    for (int i = 0; i < defaults.Count(); ++i)
        if (defaults.Items(i)->FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0) {
            kind = defaults.Items(i)->MathType();
            break;
        }
    // A design-time default takes precedence over the user's stored choice.
    if (m_storedMathType == -1 || kind != mtnone) {
        // VRSMathType keeps the default so StoreSettings can tell an unchanged default from a real
        // choice.
        SetMathType(kind);
        VRSMathType = kind;
    } else {
        SetMathType(TMathType(m_storedMathType));
    }
}

void TOyFooterCalcEdit::StoreSettings()
{
    // Nothing is stored without a file or a field name.
    if (!FIniFile || m_fieldName.isEmpty())
        return;
    // Written whenever the file would give another kind next time, so switching back
    // to the default kind is kept too.
    const bool fileGivesDefault = m_storedMathType == -1;
    // Example with the default mtnone and no stored key: leaving mtnone writes nothing; choosing
    // mtmax writes it; going back to mtnone then writes again, because the file now holds mtmax.
    if (FMathType == m_storedMathType || (fileGivesDefault && FMathType == VRSMathType))
        return;
    try {
        FIniFile->writeInteger(QString(), QStringLiteral("MathType"), int(FMathType));
        FIniFile->save();
        // Remembers the written kind, so a second call does not write again.
        m_storedMathType = FMathType;
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("TOyFooterCalcEdit"));
    }
}

void TOyFooterCalcEdit::SetValue(long double x)
{
    // Without a field the value is not kept either.
    if (!FField)
        return;
    FValue = x;
    // The full text is kept apart from the shown text, so ShowFitting can shorten it and offer it
    // as a tooltip.
    m_fullText = platform::FormatFloat(FDisplayFormat, double(x));
    // A new text may need another width, so every box is fitted again while this one is visible.
    if (auto *footer = qobject_cast<TOySummaryFooter *>(parentWidget()); footer && isVisible())
        footer->FitBoxes();
    ShowFitting();
}

int TOyFooterCalcEdit::TextAreaWidth() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps two pixels free on each side of its text.
    return contents.width() - margins.left() - margins.right() - 4;
}

int TOyFooterCalcEdit::WidthForFullText() const
{
    // Frame and button width plus the text's advance. For example, width 80 with a 66-pixel text
    // area and a 90-pixel text gives 80-66+90+1 = 105.
    return width() - TextAreaWidth() + fontMetrics().horizontalAdvance(m_fullText) + 1;
}

void TOyFooterCalcEdit::ShowFitting()
{
    // setText runs only on a change; the tooltip carries the full text only when it had to be
    // shortened.
    const QString shown = FitNumberText(fontMetrics(), m_fullText, TextAreaWidth());
    if (shown != text())
        setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

void TOyFooterCalcEdit::resizeEvent(QResizeEvent *event)
{
    TsComboEdit::resizeEvent(event);
    ShowFitting();
}

void TOyFooterCalcEdit::ResetAccumulators()
{
    // MinHesaplama false means no non-null value has been seen yet, so the first value sets both
    // Max and Min.
    Toplam = Sayisi = Max = Min = 0;
    MinHesaplama = false;
    SetValue(0);
}

void TOyFooterCalcEdit::ShowPending()
{
    // The box stays empty while a pass runs; with m_fullText cleared, WidthForFullText measures
    // only the chrome.
    m_fullText.clear();
    setText(QString());
    setToolTip(QString());
}

long double TOyFooterCalcEdit::Value() const
{
    // Finishes a running pass synchronously, so the caller gets the final total rather than a
    // partial sum.
    if (auto *footer = qobject_cast<TOySummaryFooter *>(parentWidget()); footer && footer->PassRunning())
        footer->FinishPass();
    return FValue;
}

void TOyFooterCalcEdit::DisplayFormatChanged()
{
    auto *numeric = qobject_cast<platform::TNumericField *>(FField.data());
    // Reformats only when the format really changed.
    if (numeric && numeric->DisplayFormat() != FDisplayFormat) {
        FDisplayFormat = numeric->DisplayFormat();
        SetValue(FValue);
    }
}

// --- footer -------------------------------------------------------------------------------

struct TOySummaryFooter::HookTag {};

TOySummaryFooter::TOySummaryFooter(TOYRXDBGrid *grid)
    : QFrame(grid), FOYRXDBGrid(grid), m_passTimer(new QTimer(this))
{
    // A zero interval lets each slice run after the events already waiting.
    m_passTimer->setSingleShot(true);
    m_passTimer->setInterval(0);
    connect(m_passTimer, &QTimer::timeout, this, &TOySummaryFooter::PassSlice);
    hide();
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(kFooterHeight);
    QPalette p = palette();
    p.setColor(QPalette::Window, kFooterColor);
    setPalette(p);
    setAutoFillBackground(true);
    // The footer follows the grid's data area and its columns.
    grid->viewport()->installEventFilter(this);
    QHeaderView *header = grid->horizontalHeader();
    // Resized or moved columns and horizontal scrolling move the boxes along.
    connect(header, &QHeaderView::sectionResized, this, &TOySummaryFooter::Follow);
    connect(header, &QHeaderView::sectionMoved, this, &TOySummaryFooter::Follow);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TOySummaryFooter::Follow);
    // Hooks the dataset the grid has at construction.
    Hook();
}

TOySummaryFooter::~TOySummaryFooter()
{
    // Unhooking first lets a hook still fired from another grid's chain only forward to the saved
    // handler.
    Unhook();
    CloseDataSet();
}

void TOySummaryFooter::Hook()
{
    // Puts back the previous dataset's handlers; a pass of the old dataset must not go on over the
    // new one.
    Unhook();
    StopPass();
    m_dataSet = FOYRXDBGrid->DataSet();
    TDataSet *ds = m_dataSet;
    if (!ds)
        return;
    for (int i = 0; i < 5; ++i) {
        const bool clearsPass = kHookedEvents[i].clearsPass;
        m_hooks[i].Install(ds, kHookedEvents[i].get, kHookedEvents[i].set,
                           [this, clearsPass](const TDataSetHook::Handler &saved, TDataSet *d) {
                               // clearsPass is captured per event, so each hook knows whether to
                               // drop the completed pass.
                               HookFired(saved, d, clearsPass);
                           });
    }
}

void TOySummaryFooter::Unhook()
{
    for (TDataSetHook &hook : m_hooks)
        hook.Remove();
    m_dataSet.clear();
}

void TOySummaryFooter::HookFired(const TDataSetHook::Handler &saved, TDataSet *ds, bool clearsPass)
{
    // The host's own handler runs first, so changes it makes are counted.
    if (saved)
        saved(ds);
    if (clearsPass) {
        // Open, post, delete and refresh drop the completed pass, which may hold stale values even
        // when the record count is unchanged.
        m_yHesapalam = false;
        StopPass();
    }
    Calc();
}

void TOySummaryFooter::CloseDataSet()
{
    StopPass();
    // Deletes every box; SetPositionRefresh makes new ones for the fields then present.
    m_recordCount = 0;
    while (!m_calcEditList.isEmpty())
        delete m_calcEditList.takeLast();
}

void TOySummaryFooter::SetPositionRefresh()
{
    TOYRXDBGrid *grid = FOYRXDBGrid;
    PlaceFooter();
    // A closed dataset has no fields to total (its boxes went when it closed).
    TDataSet *ds = grid->DataSet();
    if (!ds || !ds->Active()) {
        for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
            b->hide();
        return;
    }
    QHeaderView *header = grid->horizontalHeader();
    const TDBGridColumns &columns = grid->Columns();
    // Clamped so a fixed-column count above the column count cannot index past the list.
    const int fixedCols = std::min(grid->FixedCols(), columns.Count());
    // Right edge of the frozen columns: a scrolled column left of it is out of view.
    int frozenRight = 0;
    for (int i = 0; i < fixedCols; ++i)
        if (!header->isSectionHidden(i))
            frozenRight = std::max(frozenRight, header->sectionPosition(i) + header->sectionSize(i));
    // Box x in footer coordinates = column x in the viewport + the viewport's offset.
    const int offset = grid->viewport()->geometry().left() - geometry().left();
    QList<TOyFooterCalcEdit *> placed;
    for (int i = 0; i < columns.Count() && i < header->count(); ++i) {
        TColumn *column = columns.Items(i);
        TField *field = column->Field();
        if (!IsNumeric(field))
            continue;
        // When the user may not choose kinds, only fields in the design-time list get a box.
        if (!grid->Oy_SummaryFooterEnabled() && !grid->Oy_SummaryFooterMT().FindItem(field->FieldName().toUpper()))
            continue;
        TOyFooterCalcEdit *box = nullptr;
        // An existing box for the field is reused and keeps its kind and accumulators.
        for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
            if (b->Field() == field)
                box = b;
        if (!box) {
            box = new TOyFooterCalcEdit(this);
            box->SetField(field);
            // With choice enabled the button opens the kind list; otherwise it is hidden and the
            // design-time kind stays.
            if (grid->Oy_SummaryFooterEnabled())
                box->SetOnButtonClick([this, box](QObject *) { TypeButtonClicked(box); });
            else
                box->SetButtonVisible(false);
            m_calcEditList.append(box);
            // Its accumulators are empty: the next Calc makes a new pass, and one
            // under way starts again.
            m_yHesapalam = false;
            m_passRestart = m_passRunning;
        }
        placed.append(box);
        const bool fixed = i < fixedCols;
        // Frozen columns keep their absolute place; scrolling columns use their position in the
        // viewport.
        const int x = fixed ? header->sectionPosition(i) : header->sectionViewportPosition(i);
        // A scrolled column under the frozen ones is hidden: with frozenRight 120, a column at x
        // 100 gets no visible box.
        if (header->isSectionHidden(i) || (!fixed && x < frozenRight)) {
            box->hide();
            continue;
        }
        // One pixel narrower than the section, leaving a gap between boxes.
        const int width = std::max(0, header->sectionSize(i) - 1);
        box->m_columnRect = QRect(offset + x, 0, width, std::min(box->sizeHint().height(), height()));
        // A scrolling box may never grow under the frozen columns.
        box->m_leftLimit = offset + (fixed ? 0 : frozenRight);
        box->setGeometry(box->m_columnRect);
        box->show();
    }
    // A box whose column went away or no longer qualifies stays, out of sight.
    for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
        if (!placed.contains(b))
            b->hide();
    FitBoxes();
}

void TOySummaryFooter::FitBoxes()
{
    // Only boxes that are shown and have been placed under a column are fitted.
    QList<TOyFooterCalcEdit *> shown;
    for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
        if (b->isVisibleTo(this) && b->m_columnRect.isValid())
            shown.append(b);
    std::sort(shown.begin(), shown.end(), [](const TOyFooterCalcEdit *a, const TOyFooterCalcEdit *b) {
        return a->m_columnRect.left() < b->m_columnRect.left();
    });
    // Boxes only grow to the left, so a box's right edge, and the free space to the
    // right of the box before it, stay where the columns put them.
    int previousRight = std::numeric_limits<int>::min();
    for (TOyFooterCalcEdit *b : std::as_const(shown)) {
        QRect r = b->m_columnRect;
        const int limit = std::max(b->m_leftLimit, previousRight + 2);
        const int needed = b->WidthForFullText();
        if (needed > r.width())
            r.setLeft(std::max(std::min(limit, r.left()), r.right() + 1 - needed));
        if (b->geometry() != r)
            b->setGeometry(r);
        // The next box's limit comes from this box's column edge, not its grown left edge.
        previousRight = b->m_columnRect.right();
    }
}

void TOySummaryFooter::Calc()
{
    TDataSet *ds = m_dataSet;
    // Does nothing without a dataset or while the footer is off.
    if (!ds || !FOYRXDBGrid->Oy_SummaryFooter())
        return;
    m_controlsDisabled = ds->ControlsDisabled();
    // With the controls disabled nothing is counted; an event after they are enabled counts again.
    if (m_controlsDisabled)
        return;
    const bool anyKind = std::any_of(m_calcEditList.cbegin(), m_calcEditList.cend(),
                                     [](const TOyFooterCalcEdit *b) { return b->MathType() != mtnone; });
    if (!anyKind) {
        // Nothing to count; a box switched back to none stops showing its old value.
        StopPass();
        for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
            b->SetValue(0);
        return;
    }
    if (!ds->Active()) {
        StopPass();
        if (m_recordCount != 0 || !m_yHesapalam) {
            for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
                b->ResetAccumulators();
            m_recordCount = 0;
            m_yHesapalam = false;
        }
        return;
    }
    // A change of kind needs no new pass, as the accumulators do not depend on the kind.
    if (m_passRunning) {
        // The pass under way shows its totals when it ends.
        if (!PassStale())
            return;
        StopPass();
    }
    // A completed pass stands while its records are the dataset's whole view.
    const bool current = m_yHesapalam && ds->SourceEof() && ds->FetchedRecordCount() == m_recordCount
                         && ds->ViewVersion() == m_passVersion;
    if (current)
        ShowTotals();
    else
        StartPass();
}

void TOySummaryFooter::StartPass()
{
    TDataSet *ds = m_dataSet;
    for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList)) {
        b->ResetAccumulators();
        b->ShowPending();
    }
    m_recordCount = 0;
    m_yHesapalam = false;
    m_passRow = 0;
    // The version marks the pass stale when the dataset's view changes under it.
    m_passVersion = ds->ViewVersion();
    m_passRestart = false;
    m_passRunning = true;
    // The first slice runs at once; later ones come from the timer.
    RunPass(kPassSliceMs);
}

bool TOySummaryFooter::PassStale() const
{
    return m_passRestart || !m_dataSet || m_dataSet->ViewVersion() != m_passVersion;
}

void TOySummaryFooter::RunPass(int budgetMs)
{
    TDataSet *ds = m_dataSet;
    QElapsedTimer clock;
    clock.start();
    // Each record is read in place: the cursor, the scroll handlers and the controls are
    // never touched, so a failing pass leaves them as they were. The peek is ended here,
    // also when a record's calculated fields fail.
    const int outer = ds->BeginRecordPeek(-1);
    bool ended = false;
    try {
        // A negative budget runs to the end; otherwise the clock is read only after each step of
        // up to kPassStep records.
        while ((budgetMs < 0 || clock.elapsed() < budgetMs) && ds->Active() && !PassStale()) {
            const int fetched = ds->FetchedRecordCount();
            if (m_passRow < fetched) {
                const int last = std::min(fetched, m_passRow + kPassStep);
                PassOverRecords(ds, m_passRow, last);
                m_passRow = last;
            } else if (ds->SourceEof()) {
                ended = true;
                break;
            } else {
                // All fetched rows are counted but the source has more, so the next rowset is
                // fetched.
                ds->FetchNextRowset();
            }
        }
    } catch (...) {
        // The peek is ended and the pass stopped before rethrowing, so the cursor and timer are
        // left as they were.
        ds->EndRecordPeek(outer);
        StopPass();
        throw;
    }
    ds->EndRecordPeek(outer);
    if (!ended) {
        // Not done yet: the timer runs the next slice after waiting events.
        m_passTimer->start();
        return;
    }
    m_passRunning = false;
    m_recordCount = m_passRow;
    // An empty dataset shows zeros and leaves no completed pass, so the next Calc starts another.
    m_yHesapalam = m_recordCount > 0;
    if (m_yHesapalam) {
        ShowTotals();
    } else {
        for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList))
            b->SetValue(0);
    }
    // Emitted only for a pass that reached the source's end.
    Q_EMIT PassFinished();
}

void TOySummaryFooter::PassSlice()
{
    if (!m_passRunning)
        return;
    try {
        if (!m_dataSet || !m_dataSet->Active())
            StopPass();
        else if (PassStale())
            Calc();
        else
            RunPass(kPassSliceMs);
    } catch (const std::exception &e) {
        // Nobody waits on the event loop for this pass: the boxes stay empty.
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("TOySummaryFooter"));
    }
}

void TOySummaryFooter::FinishPass()
{
    if (!m_passRunning)
        return;
    if (!m_dataSet || !m_dataSet->Active()) {
        StopPass();
        return;
    }
    // Once more from the start when the records changed under it; a dataset that
    // changes them on every fetch gets no second go.
    for (int round = 0; round < 2 && m_passRunning; ++round) {
        if (PassStale()) {
            StopPass();
            StartPass();
        }
        if (m_passRunning)
            RunPass(-1);
    }
}

void TOySummaryFooter::StopPass()
{
    m_passRunning = false;
    m_passRestart = false;
    m_passTimer->stop();
}

void TOySummaryFooter::ShowTotals()
{
    for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList)) {
        switch (b->MathType()) {
        case mtnone: b->SetValue(0); break;
        case mttoplami: b->SetValue(b->Toplam); break;
        case mtortlamasi:
            if (b->Sayisi > 0)
                b->SetValue(b->Toplam / b->Sayisi);
            break;
        // Sayisi counts every record, null ones too, so 30 over four records with one null
        // averages 7.5 and counts 4.
        case mtsayisi: b->SetValue(b->Sayisi); break;
        case mtmax: b->SetValue(b->Max); break;
        case mtmin: b->SetValue(b->Min); break;
        }
        // The next pass starts Max and Min again from its first non-null value.
        b->MinHesaplama = false;
    }
    WidenColumnsForTotals();
}

void TOySummaryFooter::WidenColumnsForTotals()
{
    if (!isVisible())
        return;
    FitBoxes();
    for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList)) {
        // A box that already shows its full text leaves its column as it is.
        if (!b->isVisible() || b->text() == b->FullText())
            continue;
        if (TColumn *column = FOYRXDBGrid->Columns().ColumnByFieldName(b->FieldName()))
            column->SetWidth(column->Width() + b->WidthForFullText() - b->width());
    }
}

void TOySummaryFooter::PassOverRecords(TDataSet *ds, int first, int last)
{
    for (int row = first; row < last; ++row) {
        // Field reads now see this row without moving the cursor; RunPass ends the whole peek.
        ds->BeginRecordPeek(row);
        for (TOyFooterCalcEdit *b : std::as_const(m_calcEditList)) {
            TField *field = b->Field();
            if (!field)
                continue;
            b->Sayisi += 1;
            if (field->IsNull())
                continue;
            const long double v = field->AsFloat();
            b->Toplam += v;
            // The first non-null value sets both Max and Min.
            if (!b->MinHesaplama || v > b->Max)
                b->Max = v;
            if (!b->MinHesaplama || v < b->Min)
                b->Min = v;
            b->MinHesaplama = true;
        }
    }
}

void TOySummaryFooter::TypeButtonClicked(TOyFooterCalcEdit *box)
{
    if (!FOYRXDBGrid->Oy_SummaryFooterEnabled())
        return;
    // The list's choice may come after the box or the footer is gone.
    K_OyRxDBGridGenelF()->SummaryTypeListAc(
        FOYRXDBGrid, box, box->MathType(),
        [footer = QPointer<TOySummaryFooter>(this), target = QPointer<TOyFooterCalcEdit>(box)](int kind) {
            // The choice may come after the box or footer is freed, or may be out of range; then
            // it is dropped.
            if (!footer || !target || kind < mtnone || kind > mtmin)
                return;
            target->SetMathType(TMathType(kind));
            // Shows the new kind from a current pass at once, or starts or waits for a pass.
            footer->Calc();
        });
}

void TOySummaryFooter::Follow()
{
    // Nothing is placed while the footer is hidden.
    if (FOYRXDBGrid->SummaryFooterShown())
        SetPositionRefresh();
}

void TOySummaryFooter::PlaceFooter()
{
    const QRect area = FOYRXDBGrid->viewport()->geometry();
    const int left = FOYRXDBGrid->frameWidth();
    // Directly under the viewport, from the grid's frame edge to the viewport's right edge.
    setGeometry(left, area.bottom() + 1, area.right() + 1 - left, kFooterHeight);
}

bool TOySummaryFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FOYRXDBGrid->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Follow();
    // The event still goes on to the viewport.
    return QFrame::eventFilter(watched, event);
}
