// Custom fields: the extra fields users define per module become fields of a dataset
// and columns of its grid.

#include "OyGenelU.h"

#include "DataSet.h"
#include "OyAdQuery.h"
#include "OyDebugViewerLib.h"
#include "OyGridColumns.h"
#include "OyMemoryData.h"
#include "SqlText.h"

#include <QRegularExpression>

#include <memory>

using platform::TDataSet;
using platform::TField;

namespace {

// The field of a type code, owned by the dataset; nullptr for a code without one.
TField *CustomField(int typeCode, TDataSet *ds, bool unicode, int length)
{
    // A memory dataset gets separate date and time fields; any other dataset gets an SQL timestamp
    // field for both the date code (4) and the time code (5).
    const bool memory = qobject_cast<TOyMemoryData *>(ds) != nullptr;
    switch (typeCode) {
    // Codes 1, 7 and 8 all become string fields sized to the definition's length; a Unicode
    // database gives wide-string fields.
    case 1: case 7: case 8: {
        TField *field = unicode ? new platform::TWideStringField(ds) : new platform::TStringField(ds);
        field->SetSize(length);
        return field;
    }
    case 2: return new platform::TIntegerField(ds);
    case 3: return new platform::TFloatField(ds);
    case 4: return memory ? static_cast<TField *>(new platform::TDateField(ds)) : new platform::TSQLTimeStampField(ds);
    case 5: return memory ? static_cast<TField *>(new platform::TTimeField(ds)) : new platform::TSQLTimeStampField(ds);
    case 6: return new platform::TSmallintField(ds);
    default: return nullptr;
    }
}

} // namespace

// Adds one data field per custom field definition of module Modul to FDataset and, when Grid is
// given, one grid column per added field. Each field is named "OZELALANTANIM_" followed by the
// definition's BLTANIMKODU, so calling this again on the same dataset adds nothing twice.
void TOyGenelCmp::OzelAlanTanimCreate(platform::TADConnection *Connection, TDataSet *FDataset, const QString &Modul,
                                      IOyGridColumns *Grid)
{
    // Modul goes into the statement between single quotes, as the literal body made by
    // SqlText::LiteralBody.
    const QString sql =
        QStringLiteral("SELECT MODUL, OT.BLKODU BLTANIMKODU, UZUNLUK, VERITIPI, OT.BASLIK, SECENEKLER FROM "
                       "OZELALANGRUP OG, OZELALANTANIM OT WHERE OG.BLKODU=OT.BLGRUPKODU AND MODUL='")
        + platform::SqlText::LiteralBody(Modul) + u'\'';
    // Passing this as the owner makes QueryCreate leave the query without a parent, so the
    // unique_ptr alone frees it when the method returns or throws.
    const std::unique_ptr<TOyAdQuery> query(QueryCreate(Connection, sql, true, this));
    // Accepts CR LF, a lone CR or a lone LF as a line break between choices. It is static, so the
    // pattern is built only once.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (; !query->Eof(); query->Next()) {
        const QString name = QStringLiteral("OZELALANTANIM_") + query->FieldByName(QStringLiteral("BLTANIMKODU"))->AsString();
        // A field that already exists is skipped together with its grid column, so a dataset
        // opened with the custom fields keeps the fields it has.
        if (FDataset->FindField(name))
            continue;
        const int typeCode = query->FieldByName(QStringLiteral("VERITIPI"))->AsInteger();
        const QString caption = query->FieldByName(QStringLiteral("BASLIK"))->AsString();
        TField *field = CustomField(typeCode, FDataset, DBIsUnicode(),
                                    query->FieldByName(QStringLiteral("UZUNLUK"))->AsInteger());
        if (!field) {
            // No field class is known for the code: the definition is left out whole.
            DebugTrace(QStringLiteral("%1 (%2): unknown type code %3, left out").arg(name, caption).arg(typeCode),
                       QStringLiteral("OzelAlanTanimCreate"));
            continue;
        }
        // The name, the kind and the label are set before the field is attached to the dataset.
        field->SetFieldName(name);
        field->SetFieldKind(platform::fkData);
        field->SetDisplayLabel(caption);
        field->SetDataSet(FDataset);
        // Without a grid, only the dataset fields are made.
        if (!Grid)
            continue;
        TOyGridColumnDef column;
        column.FieldName = name;
        column.Title = caption;
        // Date columns are 70 pixels wide. Time columns are 55 pixels wide and show up to 99
        // drop-down rows.
        if (typeCode == 4)
            column.Width = 70;
        if (typeCode == 5) {
            column.Width = 55;
            column.DropDownRows = 99;
        }
        // The choices are stored one per line and become the column's pick list.
        QString choices = query->FieldByName(QStringLiteral("SECENEKLER"))->AsString();
        if (!choices.isEmpty()) {
            column.PickList = choices.split(lineBreak);
            // A trailing line break would leave an empty last item. For example, "A\r\nB\r\n"
            // splits to A, B and "", and the "" is dropped; only one trailing empty item is
            // removed.
            if (column.PickList.constLast().isEmpty())
                column.PickList.removeLast();
        }
        Grid->AddColumn(column);
    }
}
