// List fillers, record files and XML: combo boxes, string lists and pick lists filled
// from a query; a memory table saved to and loaded from an INI record file; a dataset
// written as XML and a memory table read from an XML file.

#include "OyGenelU.h"

#include "DataSet.h"
#include "ErrorLog.h"
#include "FbClient.h"
#include "IniFile.h"
#include "MemTable.h"
#include "OyAdQuery.h"
#include "OyDebugViewerLib.h"
#include "OyIBQuery.h"
#include "OyMemoryData.h"
#include "OyXML.h"
#include "SqlConnection.h"
#include "sComboBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryFile>

#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <stdexcept>

using platform::TDataSet;
using platform::TField;
using platform::TFieldType;

namespace {

// A unidirectional query without owner on either kind of connection, opened.
std::unique_ptr<TDataSet> OpenQuery(TOyGenelCmp &genel, QObject *connection, const QString &sql)
{
    // Tries a TADConnection first, then a TFbDatabase; the returned unique_ptr deletes the query
    // when the caller's scope ends, even when the caller throws.
    if (auto *ad = qobject_cast<platform::TADConnection *>(connection))
        return std::unique_ptr<TDataSet>(genel.QueryCreate(ad, sql, true, &genel));
    if (auto *fb = qobject_cast<platform::TFbDatabase *>(connection))
        return std::unique_ptr<TDataSet>(genel.QueryCreateIB(fb, sql, true));
    // A null connection fails both casts, so it lands here as well.
    throw std::invalid_argument("The connection is neither a TADConnection nor a TFbDatabase.");
}

// The column must be below FieldCount; nothing checks the index.
QString ColumnText(const TDataSet *ds, int column)
{
    return ds->Fields()[column]->AsString();
}

// These are the types a record file stores as plain numbers through NumberText.
bool IsFloatType(TFieldType type)
{
    switch (type) {
    case platform::ftFloat: case platform::ftCurrency: case platform::ftBCD: case platform::ftFMTBcd:
    case platform::ftExtended: case platform::ftSingle:
        return true;
    default:
        return false;
    }
}

// Dates and times go to the record file as the double that AsDateTime converts to, and come back
// through SetAsDateTime.
bool IsDateType(TFieldType type)
{
    switch (type) {
    case platform::ftDate: case platform::ftTime: case platform::ftDateTime: case platform::ftTimeStamp:
    case platform::ftTimeStampOffset:
        return true;
    default:
        return false;
    }
}

// Numbers in record files always carry a "." whatever the writer's locale was.
QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

// Line breaks become "^M" and blanks "^B"; every other character, "&" too, stays.
QString RecordValueText(const TField *field)
{
    // A null field becomes an empty value, and JvMemoryLoadFromFile skips empty values, so the
    // field stays as Append left it.
    if (field->IsNull())
        return QString();
    const TFieldType type = field->DataType();
    if (IsFloatType(type))
        return NumberText(field->AsFloat());
    // Booleans are stored as "1" or "0"; SetRecordValue treats anything but "1" as false.
    if (type == platform::ftBoolean)
        return field->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    if (IsDateType(type))
        return NumberText(field->AsDateTime());
    // The CR LF pair is replaced first, so it becomes one "^M" instead of two: "a\r\nb c" gives
    // "a^Mb^Bc".
    QString text = field->AsString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("^M"));
    text.replace(u'\r', QStringLiteral("^M"));
    text.replace(u'\n', QStringLiteral("^M"));
    text.replace(u' ', QStringLiteral("^B"));
    return text;
}

// Sets the field from its record-file text; false when the text does not convert.
bool SetRecordValue(TField *field, const QString &value)
{
    // Mirrors RecordValueText: numeric and date text as a double, booleans as "1", and any other
    // type as escaped text.
    const TFieldType type = field->DataType();
    if (IsFloatType(type) || IsDateType(type)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return false;
        if (IsFloatType(type))
            field->SetAsFloat(number);
        else
            field->SetAsDateTime(number);
        return true;
    }
    if (type == platform::ftBoolean) {
        // Any text other than "1", including "true", sets false.
        field->SetAsBoolean(value == u"1");
        return true;
    }
    // The "^M" markers are handed to DecodeLineBreak, and then every "^B" turns back into a blank.
    QString text = TOyGenelCmp::DecodeLineBreak(value, QStringLiteral("^M"));
    text.replace(QStringLiteral("^B"), QStringLiteral(" "));
    // A conversion that the field type rejects can throw EDatabaseError; JvMemoryLoadFromFile
    // catches and traces it.
    field->SetAsString(text);
    return true;
}

} // namespace

// --- combo boxes and lists -----------------------------------------------------------------

void TOyGenelCmp::ComboVeriAktarBase(TDataSet *Ds, const QList<QComboBox *> &Combos, bool AddBlank,
                                     QStringList *Values)
{
    // Each combo is cleared. Values is cleared on every pass, so it holds a single " " after this
    // loop when AddBlank is set.
    for (QComboBox *combo : Combos) {
        combo->clear();
        if (Values)
            Values->clear();
        if (AddBlank) {
            combo->addItem(QStringLiteral(" "));
            if (Values)
                Values->append(QStringLiteral(" "));
        }
    }
    // Column 1 feeds Values; a one-column query appends empty strings, so Values keeps one entry
    // per added item.
    const bool twoColumns = Ds->FieldCount() > 1;
    // Reads from the dataset's current row without calling First. Values gains one entry per combo
    // per row: two combos and three rows give six entries.
    while (!Ds->Eof()) {
        for (QComboBox *combo : Combos) {
            combo->addItem(ColumnText(Ds, 0));
            if (Values)
                Values->append(twoColumns ? ColumnText(Ds, 1) : QString());
        }
        Ds->Next();
    }
    // Only closes the dataset; deleting it is left to the caller's unique_ptr.
    Ds->Close();
}

// The query lives only for this call and is deleted when it returns, even if filling throws.
void TOyGenelCmp::ComboVeriAktar(platform::TADConnection *Connection, const QString &SQLStr,
                                 const QList<QComboBox *> &Combos, bool AddBlank, QStringList *Values)
{
    const auto query = OpenQuery(*this, Connection, SQLStr);
    ComboVeriAktarBase(query.get(), Combos, AddBlank, Values);
}

// Same as ComboVeriAktar, with the Firebird query kind.
void TOyGenelCmp::ComboVeriAktarIB(platform::TFbDatabase *Connection, const QString &SQLStr,
                                   const QList<QComboBox *> &Combos, bool AddBlank, QStringList *Values)
{
    const auto query = OpenQuery(*this, Connection, SQLStr);
    ComboVeriAktarBase(query.get(), Combos, AddBlank, Values);
}

// Same as ComboVeriAktarC, without a blank first item.
void TOyGenelCmp::ComboVeriAktarB(platform::TADConnection *Connection, const QString &SQLStr,
                                  const QList<QComboBox *> &Combos)
{
    ComboVeriAktarC(Connection, SQLStr, Combos, false);
}

// The shown text and its value share one combo item, the value as item data, instead of a separate
// list; the blank item has empty text and empty data.
void TOyGenelCmp::ComboVeriAktarC(QObject *Connection, const QString &SQLStr, const QList<QComboBox *> &Combos,
                                  bool AddBlank)
{
    const auto query = OpenQuery(*this, Connection, SQLStr);
    for (QComboBox *combo : Combos) {
        combo->clear();
        if (AddBlank)
            combo->addItem(QString(), QString());
    }
    // A one-column query uses column 0 for both: row ("Ankara","06") gives text "Ankara" with data
    // "06", while row ("Ankara") gives data "Ankara".
    const int valueColumn = query->FieldCount() > 1 ? 1 : 0;
    while (!query->Eof()) {
        // The query is not closed here; it is deleted at return.
        for (QComboBox *combo : Combos)
            combo->addItem(ColumnText(query.get(), 0), ColumnText(query.get(), valueColumn));
        query->Next();
    }
}

// List i receives column i of each row, after an optional empty first entry.
void TOyGenelCmp::StringsVeriAktar(QObject *Connection, const QString &SQLStr, const QList<QStringList *> &Lists,
                                   bool AddBlank)
{
    const auto query = OpenQuery(*this, Connection, SQLStr);
    for (QStringList *list : Lists) {
        list->clear();
        if (AddBlank)
            list->append(QString());
    }
    // Extra lists or extra columns are ignored: three lists and a two-column query leave the third
    // list with only its blank entry, if any.
    const int columns = int(std::min<qsizetype>(Lists.size(), query->FieldCount()));
    while (!query->Eof()) {
        for (int i = 0; i < columns; ++i)
            Lists[i]->append(ColumnText(query.get(), i));
        query->Next();
    }
}

// Every combo gets Server_UserList; only TsComboBox combos also get a blank item and the trimmed
// login name at the top.
void TOyGenelCmp::PersonelComboYukle(const QList<QComboBox *> &Combos)
{
    const QString user = FDBUserName.trimmed();
    for (QComboBox *combo : Combos) {
        combo->clear();
        combo->addItems(Server_UserList);
        if (!qobject_cast<TsComboBox *>(combo))
            continue;
        // After the blank goes in at 0, count is at least 1, so the user lands at 1: list
        // ["A","B"] and user "ali" give " ", "ali", "A", "B".
        combo->insertItem(0, QStringLiteral(" "));
        if (!user.isEmpty())
            combo->insertItem(std::min(1, combo->count()), user);
    }
}

// One list takes the first column of every row, with no blank entry.
void TOyGenelCmp::PickListVeriAktar(platform::TADConnection *Connection, const QString &SQLStr, QStringList *PickList)
{
    StringsVeriAktar(Connection, SQLStr, {PickList}, false);
}

void TOyGenelCmp::PickListVeriAktarIB(platform::TFbDatabase *Connection, const QString &SQLStr, QStringList *PickList)
{
    StringsVeriAktar(Connection, SQLStr, {PickList}, false);
}

// --- record files ----------------------------------------------------------------------------

QString TOyGenelCmp::JvMemorySaveToFile(TDataSet *MemT, const QString &FileName, bool AllRecords)
{
    // Each record becomes the section "RecNo<n>", with one key per field named after the field.
    platform::IniFile ini;
    const auto writeRecord = [&] {
        const QString section = QStringLiteral("RecNo") + QString::number(MemT->RecNo());
        for (const TField *field : MemT->Fields())
            ini.writeString(section, field->FieldName(), RecordValueText(field));
    };
    // Walks the whole table from the first record, re-enabling the controls on every exit path,
    // and rethrows any error.
    if (AllRecords) {
        const platform::TBookmark position = MemT->GetBookmark();
        MemT->DisableControls();
        try {
            for (MemT->First(); !MemT->Eof(); MemT->Next())
                writeRecord();
        } catch (...) {
            MemT->EnableControls();
            throw;
        }
        // The bookmark is checked first, since the record it marks may no longer be valid;
        // otherwise the table stays past its end.
        if (MemT->BookmarkValid(position))
            MemT->GotoBookmark(position);
        MemT->EnableControls();
    } else {
        // Only the current record is written.
        writeRecord();
    }
    // Written in full beside the old file, then put in its place: a failed write keeps
    // the old one.
    if (!FileName.trimmed().isEmpty())
        ini.save(FileName);
    // Set after the save, so only the returned text is affected.
    ini.setByteOrderMark(false);
    return QString::fromUtf8(ini.toBytes());
}

// Opens a closed table. It empties only a TOyMemoryData and only with AEmptyTable, and does so
// before checking that there is anything to load.
void TOyGenelCmp::JvMemoryLoadFromFile(TDataSet *MemT, const QString &FileName, const QString &Value,
                                       bool AEmptyTable)
{
    if (!MemT->Active())
        MemT->Open();
    if (auto *memory = qobject_cast<TOyMemoryData *>(MemT); memory && AEmptyTable)
        memory->EmptyDataSet();
    // Non-blank Value wins over FileName; without it, a missing file ends the load with the table
    // possibly already emptied.
    const bool fromText = !Value.trimmed().isEmpty();
    if (!fromText && !QFileInfo::exists(FileName))
        return;
    platform::IniFile ini;
    if (fromText) {
        // The INI reader loads from a path, so the text goes through a temporary file; it is
        // flushed before loading and removed when the QTemporaryFile leaves scope.
        QTemporaryFile text;
        if (!text.open() || text.write(Value.toUtf8()) < 0 || !text.flush())
            throw std::runtime_error("Cannot keep the record text in a temporary file.");
        ini.load(text.fileName());
    } else {
        ini.load(FileName);
    }
    MemT->DisableControls();
    try {
        // Each section appends one record whatever its name; keys with empty values or no matching
        // field are skipped.
        for (const QString &section : ini.sections()) {
            MemT->Append();
            for (const QString &key : ini.keys(section)) {
                const QString value = ini.readString(section, key);
                TField *field = value.isEmpty() ? nullptr : MemT->FindField(key);
                if (!field)
                    continue;
                try {
                    // A value that does not convert is traced and the record is still posted with
                    // its other fields.
                    if (!SetRecordValue(field, value))
                        DebugTrace(QStringLiteral("%1=%2 skipped").arg(key, value), QStringLiteral("JvMemoryLoadFromFile"));
                } catch (const platform::EDatabaseError &e) {
                    DebugTrace(e.message(), QStringLiteral("JvMemoryLoadFromFile"));
                }
            }
            MemT->Post();
        }
    } catch (...) {
        MemT->EnableControls();
        throw;
    }
    // The table is left on its first record.
    MemT->First();
    MemT->EnableControls();
}

// --- XML -------------------------------------------------------------------------------------

bool TOyGenelCmp::DataSetToXml(TDataSet *ADataSet, QStringList *AXmlList, TDatabaseType ADatabaseType)
{
    // An inactive or empty dataset gives false and leaves AXmlList untouched.
    if (!ADataSet->Active() || ADataSet->IsEmpty())
        return false;
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    // The root ITEMS holds one ITEM per record, with one child per field named after the field.
    pugi::xml_node items = document.append_child("ITEMS");
    // The dates take the engine of the argument, not the component's.
    const TDatabaseType ownEngine = FDatabaseType;
    // Restored on both the normal and the exception path.
    FDatabaseType = ADatabaseType;
    ADataSet->DisableControls();
    try {
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
            pugi::xml_node item = items.append_child("ITEM");
            for (const TField *field : ADataSet->Fields()) {
                QString text;
                switch (field->DataType()) {
                case platform::ftSmallint: case platform::ftInteger: case platform::ftWord: case platform::ftLargeint:
                case platform::ftLongWord: case platform::ftShortint: case platform::ftSingle:
                    // Integer types ignore the null text: a null field writes "0", and the cast
                    // truncates toward zero, so 3.7 gives 3 and -3.7 gives -3.
                    text = QString::number(field->IsNull() ? 0 : qint64(field->AsFloat()));
                    break;
                case platform::ftFloat: case platform::ftCurrency: case platform::ftExtended:
                    // Floats and dates go through the SQL helpers, with "NULL" as their second
                    // argument.
                    text = SQLSayiCevirIns(field->AsFloat(), QStringLiteral("NULL"));
                    break;
                case platform::ftDate: case platform::ftTime: case platform::ftDateTime: case platform::ftTimeStamp:
                    text = SQLTarihCevir(field->AsDateTime(), QStringLiteral("NULL"), odtDefault);
                    break;
                default:
                    // Types not listed above, such as ftBCD, ftBoolean and ftTimeStampOffset, are
                    // written as AsString.
                    text = field->AsString();
                    break;
                }
                item.append_child(field->FieldName().toUtf8().constData())
                    .text()
                    .set(text.toUtf8().constData());
            }
        }
    } catch (...) {
        FDatabaseType = ownEngine;
        // Both paths leave the dataset on its first record, not where it stood.
        ADataSet->First();
        ADataSet->EnableControls();
        throw;
    }
    FDatabaseType = ownEngine;
    ADataSet->First();
    ADataSet->EnableControls();
    std::ostringstream out;
    // The document is saved with two-space indenting; the final newline leaves an empty last piece
    // after the split, which is dropped, so "a\nb\n" gives ["a","b"].
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    *AXmlList = QString::fromStdString(out.str()).split(u'\n');
    if (!AXmlList->isEmpty() && AXmlList->constLast().isEmpty())
        AXmlList->removeLast();
    return true;
}

void TOyGenelCmp::CreateXMLToDataSet(TOyXML *XMLDoc, const QString &XMLName, TOyMemoryData *DataSet,
                                     const QString &ParentNodeName, const QString &NodeName, QString &LastXMLFile)
{
    // An empty NodeName changes nothing, LastXMLFile included.
    if (NodeName.isEmpty())
        return;
    // A missing file throws before the table is touched.
    if (!QFileInfo::exists(XMLName))
        throw std::runtime_error(("Gerekli XML dosyası bulunamadı.\r\nRequired XML file not found.\r\n\"" + XMLName
                                  + "\"")
                                     .toStdString());
    try {
        XMLDoc->LoadFromFile(XMLName);
        DataSet->Close();
        DataSet->ClearFields();
        DataSet->FieldDefs().Clear();
        const QByteArray parentName = ParentNodeName.toUtf8();
        const QByteArray nodeName = NodeName.toUtf8();
        // ParentNodeName is sought among the document element's children; failing that, the
        // document element itself is used only when its own name equals ParentNodeName. Otherwise
        // this returns with the table closed and fieldless, and LastXMLFile unchanged.
        pugi::xml_node root = XMLDoc->XMLDoc.document_element();
        pugi::xml_node parent = root.child(parentName.constData());
        if (!parent)
            parent = root;
        if (parentName != parent.name())
            return;
        // The first child named NodeName holds the records; each of its element children is a
        // record and their element children are its fields.
        const pugi::xml_node records = parent.child(nodeName.constData());
        if (!records)
            return;
        // Every field name in the order first seen, with its longest value.
        QStringList names;
        QList<int> sizes;
        // A first pass collects the field names and their longest text so the string fields can be
        // sized before the table opens.
        for (pugi::xml_node record : records.children()) {
            if (record.type() != pugi::node_element)
                continue;
            for (pugi::xml_node field : record.children()) {
                if (field.type() != pugi::node_element)
                    continue;
                const QString name = QString::fromUtf8(field.name());
                const int length = int(QString::fromUtf8(field.text().get()).size());
                const qsizetype at = names.indexOf(name);
                if (at < 0) {
                    names << name;
                    sizes << length;
                } else {
                    sizes[at] = std::max(sizes[at], length);
                }
            }
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Every column becomes a string field parented to the table; size 1 at least, so a
            // column whose values are all empty stays valid.
            auto *field = new platform::TStringField(DataSet);
            field->SetFieldName(names[i]);
            field->SetSize(std::max(sizes[i], 1));
            field->SetDataSet(DataSet);
        }
        DataSet->Open();
        // A second pass fills the rows; FieldByName always succeeds because the first pass saw
        // every name.
        for (pugi::xml_node record : records.children()) {
            if (record.type() != pugi::node_element)
                continue;
            DataSet->Append();
            for (pugi::xml_node field : record.children()) {
                if (field.type() == pugi::node_element)
                    DataSet->FieldByName(QString::fromUtf8(field.name()))->SetAsString(QString::fromUtf8(field.text().get()));
            }
            DataSet->Post();
        }
        DataSet->First();
    } catch (const std::exception &e) {
        // The table keeps what was read; the reason goes to the error log.
        AddError(QStringLiteral("CreateXMLToDataSet %1: %2").arg(XMLName, QString::fromUtf8(e.what())));
    }
    // A table left without fields cannot open; it stays closed.
    if (!DataSet->Active() && (DataSet->FieldCount() > 0 || DataSet->FieldDefs().Count() > 0))
        DataSet->Open();
    // Reached after a normal load or a caught std::exception, but not after the early returns:
    // "/x/kur.xml", "DATA", "ROW" give "kur.xml_DATA_ROW".
    LastXMLFile = QFileInfo(XMLName).fileName() + u'_' + ParentNodeName + u'_' + NodeName;
}
