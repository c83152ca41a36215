/*
 * Fills in the memory table's opening, emptying and copying on top of TDataSet's opening,
 * navigation and editing calls. InternalOpen takes definitions from attached data fields when none
 * are given and refuses to open without any; CopyFromDataSet appends each source row with Append,
 * SetValue and Post, matching fields by name.
 */
#include "MemTable.h"

namespace platform {

TMemTable::TMemTable(QObject *owner) : TDataSet(owner) {}

TMemTable::~TMemTable() = default;

void TMemTable::InternalOpen()
{
    // Attached data fields define the table when it has no definitions of its own.
    if (FieldDefs().Count() == 0) {
        for (TField *f : Fields())
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    if (FieldDefs().Count() == 0)
        DatabaseError(QStringLiteral("Cannot create a memory table without fields"));
}

void TMemTable::EmptyDataSet()
{
    if (!Active())
        return;
    // An unposted edit or insert is cancelled before the rows go, so it is dropped with them.
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    ResetRows();
    First();
}

void TMemTable::CopyFromDataSet(TDataSet *source)
{
    if (!source)
        return;
    if (!source->Active())
        source->Open();
    if (!Active()) {
        // Source definitions are copied only when the table has neither definitions nor fields;
        // source fields with no same-named field in this table are skipped.
        if (FieldDefs().Count() == 0 && Fields().Count() == 0)
            for (TField *f : source->Fields())
                if (f->FieldKind() == fkData)
                    FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
        Open();
    } else {
        EmptyDataSet();
    }
    // The source's position is restored only if its bookmark is still valid, and both datasets'
    // controls are re-enabled whether the copy finishes or throws.
    const TBookmark mark = source->GetBookmark();
    source->DisableControls();
    DisableControls();
    try {
        source->First();
        while (!source->Eof()) {
            Append();
            for (TField *f : Fields())
                if (f->FieldKind() == fkData)
                    if (TField *sf = source->FindField(f->FieldName()))
                        f->SetValue(sf->Value());
            Post();
            source->Next();
        }
        if (!mark.isEmpty() && source->BookmarkValid(mark))
            source->GotoBookmark(mark);
    } catch (...) {
        source->EnableControls();
        EnableControls();
        throw;
    }
    source->EnableControls();
    EnableControls();
    First();
}

} // namespace platform
