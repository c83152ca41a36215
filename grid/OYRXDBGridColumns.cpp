// The grid as the general services see it: columns added, read and hidden by field name
// and index, without the general library linking the grid's.

#include "OYRXDBGrid.h"

// Opens one BeginUpdate/EndUpdate pair around the whole addition, so the column set takes a single
// change. A width or drop-down row count of zero or less leaves the new column's default in place.
void TOYRXDBGrid::AddColumn(const TOyGridColumnDef &Column)
{
    TDBGridColumns &columns = Columns();
    columns.BeginUpdate();
    TColumn *column = columns.Add();
    column->SetFieldName(Column.FieldName);
    column->Title().Caption = Column.Title;
    if (Column.Width > 0)
        column->SetWidth(Column.Width);
    if (Column.DropDownRows > 0)
        column->SetDropDownRows(Column.DropDownRows);
    column->SetPickList(Column.PickList);
    columns.EndUpdate();
}

// An index out of range answers a default-constructed definition and does not fail.
TOyGridColumnDef TOYRXDBGrid::ColumnAt(int Index) const
{
    TOyGridColumnDef def;
    if (Index < 0 || Index >= Columns().Count())
        return def;
    const TColumn *column = Columns()[Index];
    def.FieldName = column->FieldName();
    def.Title = column->Title().Caption;
    def.Width = column->Width();
    def.DropDownRows = column->DropDownRows();
    def.PickList = column->PickList();
    return def;
}

// An index out of range answers false.
bool TOYRXDBGrid::ColumnVisible(int Index) const
{
    return Index >= 0 && Index < Columns().Count() && Columns()[Index]->Visible();
}

// An index out of range changes nothing.
void TOYRXDBGrid::SetColumnVisible(int Index, bool Visible)
{
    if (Index >= 0 && Index < Columns().Count())
        Columns()[Index]->SetVisible(Visible);
}

// Sets or clears the Export_Graphics bit and keeps every other option bit as it was.
void TOYRXDBGrid::SetOy_ExportGraphics(bool On)
{
    SetOy_Options(On ? Oy_Options() | Export_Graphics : Oy_Options() & ~Export_Graphics);
}
