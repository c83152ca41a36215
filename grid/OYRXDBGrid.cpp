/*
 * Implements the data grid subclass. It adds a "::" corner button that opens the column chooser, a
 * process-wide shared context menu, alternate row colouring, sorting by title click through bound
 * sorter controls, and an SQL IN filter built from the selected rows' key values. On Loaded it
 * places its own handlers in front of the dataset's BeforeClose, the data source's OnDataChange
 * and the cell-params callback; the earlier handlers are kept and called from its own. The filter
 * text is built when the dataset is about to close, and GetSelectedFilterCode returns it only for
 * a matching filter group.
 */
#include "OYRXDBGrid.h"
#include "FamilyColor.h"

#include "Decimal.h"
#include "K_OyRXDBGridTamEkranU.h"
#include "K_OyRxDBGridGenelU.h"
#include "OyLangComboBox.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "SqlText.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

using platform::TDataSet;
using platform::TField;

namespace {

using platform::kClNone;
using platform::kClWindow;
using platform::kClHighlight;
using platform::kClHighlightText;

bool IsNumericKey(const TField *field)
{
    // The test is made by class name through the meta-object system.
    return field->inherits("platform::TNumericField");
}

// A key value as an SQL literal: numbers in the C locale, text quoted with its quotes
// doubled, so a picked row can never change the statement it is pasted into.
QString KeyLiteral(const TField *field)
{
    if (IsNumericKey(field)) {
        const QVariant v = field->Value();
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::UInt:
        case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
            // Whole-number types are written as plain integers.
            return QString::number(v.toLongLong());
        default:
            // An exact decimal keeps its digits; a double its shortest ones.
            if (platform::IsDecimal(v))
                return v.toString();
            // QString::number ignores the locale, so no decimal comma appears.
            // FloatingPointShortest writes 0.1 as "0.1", not with seventeen digits.
            return QString::number(field->AsFloat(), 'g', QLocale::FloatingPointShortest);
        }
    }
    return platform::SqlText::Literal(field->AsString());
}

} // namespace

TOyLangComboBox *TOyDBGridSorter::SortCombo() const
{
    // Null when the stored object is gone or is not a TOyLangComboBox.
    return qobject_cast<TOyLangComboBox *>(m_sortCombo.data());
}

void TOyDBGridSorter::SetSortCombo(TOyLangComboBox *v)
{
    m_sortCombo = v;
}

namespace {

QPointer<QMenu> &ProcessPopupMenu()
{
    // A function-local static is created on first use and turns null if the menu is deleted.
    static QPointer<QMenu> menu;
    return menu;
}

} // namespace

QMenu *GridPopupMenu()
{
    return ProcessPopupMenu();
}

void SetGridPopupMenu(QMenu *Menu)
{
    ProcessPopupMenu() = Menu;
}

/// The "::" button in the grid's top-left corner: held down, then released over
/// itself, it opens the column chooser of the pop-up form.
class TOyGridCorner : public QWidget
{
public:
    explicit TOyGridCorner(TOYRXDBGrid *grid) : QWidget(grid), m_grid(grid)
    {
        // Hover and mouse tracking let enter and leave repaint the hover look.
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_grid->UseXPThemes()) {
            QStyleOptionHeader option;
            option.initFrom(this);
            // Widened by one pixel on each side, so the section's outer frame lines fall outside
            // the widget.
            option.rect = rect().adjusted(-1, -1, 1, 1);
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            // While the chooser is pending the corner looks sunken; that look takes precedence
            // over hover.
            if (m_grid->m_colVisibleBtnState)
                option.state |= QStyle::State_Sunken;
            else if (underMouse())
                option.state |= QStyle::State_MouseOver;
            style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
        } else {
            // Without themes the corner is a plain title cell.
            painter.fillRect(rect(), palette().button());
        }
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect().translated(0, -1), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("::"));
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_grid->CornerPressed();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_grid->CornerReleased(rect().contains(e->position().toPoint()));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    TOYRXDBGrid *m_grid;
};

TOYRXDBGrid::TOYRXDBGrid(QWidget *parent) : TDBGridBase(parent), m_alternateColor(0xFFE9D2)
{
    // From the first grid on, the general services can open a grid in full screen.
    TK_OyRXDBGridTamEkranF::RegisterFactory();
    // A new grid takes whichever shared menu is set at the time it is constructed.
    m_popupMenu = GridPopupMenu();
    // The view's own corner button is replaced by TOyGridCorner.
    setCornerButtonEnabled(false);
}

TOYRXDBGrid::~TOYRXDBGrid()
{
    // The handlers installed in Loaded are taken out before the grid goes.
    m_beforeCloseHook.Remove();
    m_dataChangeHook.Remove();
}

void TOYRXDBGrid::DataSetBeforeClose(TDataSet *DataSet)
{
    // Must run first: SetSelectedFilterCode returns early once the dataset is no longer active.
    SetSelectedFilterCode();
    CloseEditors();
    // The handler that was there before the hook still runs, after the grid's own work.
    if (const auto saved = m_beforeCloseHook.Saved())
        saved(DataSet);
    SummaryFooterBeforeClose();
}

void TOYRXDBGrid::DataSourceDataChange(QObject *Sender, TField *Field)
{
    if (!DataSource())
        return;
    // A failing handler must not break the scroll or post that raised the change.
    try {
        if (const auto saved = m_dataChangeHook.Saved())
            saved(Sender, Field);
        SummaryFooterDataChange();
    } catch (const std::exception &e) {
        // Only std::exception is caught here; any other exception passes on.
        qWarning("Grid data change: %s", e.what());
    }
}

void TOYRXDBGrid::SetUseXPThemes(bool On)
{
    m_useXPThemes = On;
    if (m_corner)
        m_corner->update();
}

bool TOYRXDBGrid::TitleButtonAllowMove() const
{
    return horizontalHeader()->sectionsMovable();
}

void TOYRXDBGrid::SetTitleButtonAllowMove(bool On)
{
    horizontalHeader()->setSectionsMovable(On);
}

void TOYRXDBGrid::SetFixedCols(int v)
{
    TDBGridBase::SetFixedCols(v);
    // Fixed columns switch to classic drawing; without them the grid draws themed.
    m_drawingStyle = FixedCols() > 0 ? gdsClassic : gdsThemed;
}

QMenu *TOYRXDBGrid::PopupMenu() const
{
    return m_popupMenu;
}

void TOYRXDBGrid::SetPopupMenu(QMenu *v)
{
    m_popupMenu = v;
}

void TOYRXDBGrid::SetDefaultPopupMenu(bool v)
{
    m_defaultPopupMenu = v;
    // Only the shared menu is dropped; a menu set through SetPopupMenu stays.
    if (!v && m_popupMenu && m_popupMenu == GridPopupMenu())
        m_popupMenu = nullptr;
}

void TOYRXDBGrid::contextMenuEvent(QContextMenuEvent *e)
{
    if (!m_popupMenu) {
        TDBGridBase::contextMenuEvent(e);
        return;
    }
    m_popupMenu->popup(e->globalPos());
    e->accept();
}

void TOYRXDBGrid::SetOy_PopupMenuType(TOyGridPopupMenuType v)
{
    m_popupMenuType = v;
    UpdateCorner();
}

bool TOYRXDBGrid::CornerWanted() const
{
    // The corner shows only with titles, the indicator and the full menu type.
    return (Options() & dgTitles) && (Options() & dgIndicator) && m_popupMenuType == gptFullMenu;
}

QWidget *TOYRXDBGrid::CornerButton() const
{
    // Null when the corner was never created or is hidden.
    return m_corner && m_corner->isVisible() ? m_corner : nullptr;
}

void TOYRXDBGrid::UpdateCorner()
{
    if (!CornerWanted()) {
        if (m_corner)
            m_corner->hide();
        return;
    }
    // Created lazily, then fitted to the cell where the two headers meet, inside the frame, and
    // raised above the views.
    if (!m_corner)
        m_corner = new TOyGridCorner(this);
    m_corner->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
    m_corner->show();
    m_corner->raise();
}

void TOYRXDBGrid::updateGeometries()
{
    TDBGridBase::updateGeometries();
    // Header sizes can change with any geometry update, so the corner is refitted each time.
    UpdateCorner();
}

void TOYRXDBGrid::SetColVisibleBtnState(bool v)
{
    m_colVisibleBtnState = v;
    if (m_corner)
        m_corner->update();
}

void TOYRXDBGrid::CornerPressed()
{
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    // While the pop-up form's popup is open, the press only closes it.
    if (form->OyPopup1() && form->OyPopup1()->PopupForm())
        return;
    SetColVisibleBtnState(true);
}

void TOYRXDBGrid::CornerReleased(bool over)
{
    if (m_colVisibleBtnState && over) {
        // The state stays set until the chooser closes.
        K_OyRxDBGridGenelF()->ColVisibleFormAc(this, verticalHeader()->width(), horizontalHeader()->height());
        return;
    }
    // A release away from the corner, or without a pending press, clears the sunken state.
    SetColVisibleBtnState(false);
}

void TOYRXDBGrid::SetOy_AlternateColor(qint32 v)
{
    m_alternateColor = v;
    viewport()->update();
}

void TOYRXDBGrid::Loaded()
{
    TDBGridBase::Loaded();
    // Another grid's hook on the dataset already keeps the picked rows' filter.
    m_beforeCloseHook.Remove();
    // Removing first means repeated Loaded calls do not stack hooks. The IsHook check means only
    // the first grid on a dataset installs one, so a second grid on that dataset builds no filter
    // code.
    if (TDataSet *ds = DataSet(); ds && !TBeforeCloseHook::IsHook(ds->BeforeClose()))
        m_beforeCloseHook.Install(ds, &TDataSet::BeforeClose, &TDataSet::SetBeforeClose,
                                  [this](const TBeforeCloseHook::Handler &, TDataSet *d) { DataSetBeforeClose(d); });
    // Only the first Loaded saves and replaces the callback; a later one would save this wrapper
    // and call itself.
    if (!m_loadedComplated) {
        m_savedCellParams = OnGetCellParams();
        // With a handler of the user's own, AlternateCellParams leaves alternate colouring to it.
        m_hasSavedCellParams = bool(m_savedCellParams);
        SetOnGetCellParams([this](QObject *s, TField *f, TDBGridFont &font, qint32 &bg, bool hl) {
            AlternateCellParams(s, f, font, bg, hl);
        });
    }
    m_loadedComplated = true;
    LayoutChanged();
    if (platform::TDataSource *source = DataSource())
        m_dataChangeHook.Install(source, &platform::TDataSource::OnDataChange, &platform::TDataSource::SetOnDataChange,
                                 [this](const TDataChangeHook::Handler &, QObject *sender, TField *field) {
                                     DataSourceDataChange(sender, field);
                                 });
    SummaryFooterLoaded();
}

void TOYRXDBGrid::AlternateCellParams(QObject *Sender, TField *Field, TDBGridFont &AFont, qint32 &Background,
                                      bool Highlight)
{
    TDataSet *ds = DataSet();
    if (m_alternateColor != kClNone && ds && !m_hasSavedCellParams) {
        // RecNo 3 is odd, so its white or window-coloured background takes the alternate colour;
        // RecNo 4 keeps its own. kClNone turns this off.
        if (ds->RecNo() % 2 == 1 && (Background == 0xFFFFFF || Background == kClWindow))
            Background = m_alternateColor;
    }
    // Highlighting overrides the alternate colour.
    if (Highlight) {
        Background = kClHighlight;
        AFont.Color = kClHighlightText;
    }
    // The saved handler runs last and can change everything set above.
    if (m_savedCellParams)
        m_savedCellParams(Sender, Field, AFont, Background, Highlight);
}

bool TOYRXDBGrid::SorterBound() const
{
    return m_sorter.m_filterAction && m_sorter.SortCombo() && m_sorter.m_descCheck && DataSet();
}

void TOYRXDBGrid::LinkActive(bool value)
{
    TDBGridBase::LinkActive(value);
    if (!value || !SorterBound())
        return;
    TOyLangComboBox *combo = m_sorter.SortCombo();
    // An out-of-range combo index leaves the sort marker as it was.
    const int i = combo->currentIndex();
    if (i < 0 || i >= combo->FieldList().size())
        return;
    for (TField *f : DataSet()->Fields())
        if (f->Origin() == combo->FieldList().at(i)) {
            SetSortedField(f);
            SetSortMarker(m_sorter.m_descCheck->isChecked() ? smDown : smUp);
            return;
        }
}

void TOYRXDBGrid::TitleClick(TColumn *column)
{
    if (!SorterBound()) {
        TDBGridBase::TitleClick(column);
        return;
    }
    TField *field = DataSet()->FindField(column->FieldName());
    TOyLangComboBox *combo = m_sorter.SortCombo();
    const int choice = field ? int(combo->FieldList().indexOf(field->Origin())) : -1;
    // Titles whose field origin is not in the combo's list are ignored, and even the base click is
    // not passed on.
    if (choice < 0)
        return;
    TDBGridBase::TitleClick(column);
    combo->setCurrentIndex(choice);
    // Set after the base click, so the check box follows whatever marker that click left.
    // Triggering the filter action then applies the sort.
    m_sorter.m_descCheck->setChecked(SortMarker() == smDown);
    m_sorter.m_filterAction->trigger();
    viewport()->update();
}

void TOYRXDBGrid::SetSelectedFilterCode()
{
    // Cleared first, so every early return leaves no filter.
    m_lastFilterCode.clear();
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || SelectedRows().Count() == 0)
        return;
    TField *key = nullptr;
    for (TField *f : ds->Fields())
        if (f->Origin() == m_fieldOrigin) {
            key = f;
            break;
        }
    if (!key)
        return;
    // -1 keeps the list non-empty; against a text key it must be text too.
    QString list = IsNumericKey(key) ? QStringLiteral("-1") : QStringLiteral("'-1'");
    for (const platform::TBookmark &bm : SelectedRows().List()) {
        const int row = RowOfBookmark(bm);
        // Bookmarks that map to no row are skipped.
        if (row < 0)
            continue;
        platform::TRecordPeek peek(ds, row);
        // Null keys are left out of the list.
        if (!key->IsNull())
            list += u',' + KeyLiteral(key);
    }
    m_lastFilterCode = QStringLiteral(" AND %1 IN (%2)").arg(m_fieldOrigin, list);
}

QString TOYRXDBGrid::GetSelectedFilterCode(const QString &FilterGroup) const
{
    // Empty unless the requested group is the grid's own and a key origin is set.
    if (!DataSet() || FilterGroup != m_filterGroup || m_fieldOrigin.trimmed().isEmpty())
        return {};
    return m_lastFilterCode;
}
