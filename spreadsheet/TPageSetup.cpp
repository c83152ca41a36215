/*
 * Sets the print title rows and columns and copies one sheet's print settings onto another.
 * AssignFrom merges the source's print area into the own one and copies the title ranges and every
 * plain option.
 */
#include "TPageSetup.h"

TPageSetup::TPageSetup(TSheet *sheet)
    : m_sheet(sheet), m_printArea(sheet)
{
}

void TPageSetup::PrintTitleRows(qint32 rowFrom, qint32 rowTo)
{
    m_printRowsOnEachPageFrom = rowFrom;
    m_printRowsOnEachPageTo = rowTo;
}

void TPageSetup::PrintTitleColumns(qint32 columnFrom, qint32 columnTo)
{
    m_printColumnsOnEachPageFrom = columnFrom;
    m_printColumnsOnEachPageTo = columnTo;
}

void TPageSetup::AssignFrom(const TPageSetup &source)
{
    m_printArea.AssignFrom(source.m_printArea);
    m_printRowsOnEachPageFrom = source.m_printRowsOnEachPageFrom;
    m_printRowsOnEachPageTo = source.m_printRowsOnEachPageTo;
    m_printColumnsOnEachPageFrom = source.m_printColumnsOnEachPageFrom;
    m_printColumnsOnEachPageTo = source.m_printColumnsOnEachPageTo;
    // All TPageSetupOptions fields are copied through the base-class assignment; the sheet pointer
    // stays this object's own.
    static_cast<TPageSetupOptions &>(*this) = source;
}
