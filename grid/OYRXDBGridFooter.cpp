/*
 * Ties the summary footer to the grid: a switch that creates and shows it, lookups of its boxes by
 * field name, and overrides of grid steps that reposition the footer and take its height out of
 * the usable area. The footer object is built once on first use and kept while hidden. Most steps
 * first check SummaryFooterShown, so a hidden footer is neither recalculated nor repositioned.
 * Showing runs Hook, show, a geometry update, a layout pass and then Calc, in that order.
 */
#include "OYRXDBGrid.h"

#include "OyGenelU.h"
#include "OySummaryFooter.h"

#include <QToolButton>

// The grid's side of the summary footer: the switch, the lookups of its boxes and the
// steps of the grid that keep the footer in step with the dataset and the columns.

void TOYRXDBGrid::SetOy_SummaryFooter(bool Value)
{
    // The flag is stored first so that SummaryFooterShown, which LayoutChanged consults below,
    // already sees the new value.
    m_summaryFooterVisible = Value;
    // The footer is built on the first call even when hiding, and is not destroyed here, so later
    // lookups and hints still find it.
    if (!m_summaryFooter)
        m_summaryFooter = std::make_unique<TOySummaryFooter>(this);
    if (Value) {
        m_summaryFooter->Hook();
        m_summaryFooter->show();
        // Geometries are updated after show so UsableArea subtracts the footer's height;
        // LayoutChanged then places the boxes before Calc fills them.
        updateGeometries();
        LayoutChanged();
        m_summaryFooter->Calc();
    } else {
        m_summaryFooter->hide();
        updateGeometries();
    }
}

bool TOYRXDBGrid::SummaryFooterShown() const
{
    // True only when the switch is on, the footer exists and its widget is not hidden.
    return m_summaryFooterVisible && m_summaryFooter && !m_summaryFooter->isHidden();
}

TOyFooterCalcEdit *TOYRXDBGrid::GetSummaryFooterCalcEdit(const QString &AFieldName) const
{
    // Blank or whitespace-only names give null; the match is exact and case-sensitive, and the
    // first box with the name wins.
    if (AFieldName.trimmed().isEmpty() || !m_summaryFooter)
        return nullptr;
    for (TOyFooterCalcEdit *box : m_summaryFooter->CalcEditList())
        if (box->FieldName() == AFieldName)
            return box;
    return nullptr;
}

long double TOYRXDBGrid::GetSummaryFooterValue(const QString &AFieldName) const
{
    const TOyFooterCalcEdit *box = GetSummaryFooterCalcEdit(AFieldName);
    // A missing box yields 0, so a zero total and an unknown field look the same to the caller.
    return box ? box->Value() : 0;
}

TOyFooterCalcEdit *TOYRXDBGrid::GetCalcEdit(const QString &AFieldName) const
{
    // Unlike GetSummaryFooterCalcEdit, the name is matched ignoring case and an empty name is not
    // rejected.
    if (!m_summaryFooter)
        return nullptr;
    for (TOyFooterCalcEdit *box : m_summaryFooter->CalcEditList())
        if (box->FieldName().compare(AFieldName, Qt::CaseInsensitive) == 0)
            return box;
    return nullptr;
}

QString TOYRXDBGrid::SummaryFooterFormClass() const
{
    // An explicitly set class name wins; otherwise the owning window's class name is used.
    if (!m_summaryFooterFormClass.isEmpty())
        return m_summaryFooterFormClass;
    return OwnerClassName();
}

void TOYRXDBGrid::SummaryFooterDataChange()
{
    if (!SummaryFooterShown())
        return;
    // The count is known without fetching only once every row is in; until then the
    // pass under way (or the one Calc starts) counts them.
    platform::TDataSet *ds = DataSet();
    // With no dataset or a closed one the count is taken as 0.
    const bool active = ds && ds->Active();
    const int count = active ? ds->FetchedRecordCount() : 0;
    const bool unchanged = m_summaryFooter->PassRunning() || count == m_summaryFooter->RecordCount();
    // Calc is skipped only when the boxes are enabled and either a pass is running or the fetched
    // count equals the footer's stored count; disabled controls always force a Calc.
    if (!m_summaryFooter->ControlsDisabled() && unchanged)
        return;
    m_summaryFooter->Calc();
}

void TOYRXDBGrid::SummaryFooterBeforeClose()
{
    // Runs whether or not the footer is shown, so a hidden footer is told of the close as well.
    if (m_summaryFooter)
        m_summaryFooter->CloseDataSet();
}

void TOYRXDBGrid::SummaryFooterLoaded()
{
    if (!SummaryFooterShown())
        return;
    m_summaryFooter->Hook();
    m_summaryFooter->SetPositionRefresh();
}

void TOYRXDBGrid::SummaryFooterTranslateHints()
{
    if (!m_summaryFooter || !m_oyGenel)
        return;
    for (TOyFooterCalcEdit *box : m_summaryFooter->CalcEditList())
        box->Button()->setToolTip(m_oyGenel->_(box->Button()->toolTip()));
}

void TOYRXDBGrid::LayoutChanged()
{
    // The base layout runs first so the footer boxes are placed against the new column positions.
    TDBGridBase::LayoutChanged();
    if (SummaryFooterShown())
        m_summaryFooter->SetPositionRefresh();
}

void TOYRXDBGrid::TopLeftChanged()
{
    TDBGridBase::TopLeftChanged();
    if (SummaryFooterShown())
        m_summaryFooter->SetPositionRefresh();
    // The shown editor is placed after the footer refresh on every scroll, with or without a
    // footer.
    PlaceShownEditor();
}

void TOYRXDBGrid::UsableArea(int &width, int &height)
{
    TDBGridBase::UsableArea(width, height);
    if (SummaryFooterShown())
        height -= m_summaryFooter->height();
}
