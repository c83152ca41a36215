// Dataset utilities of the general-services component.

#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "FbClient.h"
#include "FbClientDataSet.h"
#include "MemTable.h"
#include "OyAdQuery.h"
#include "OyIBQuery.h"
#include "SqlConnection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMetaProperty>
#include <QWidget>

#include <memory>

using namespace platform;

namespace {

// True in the three states in which the current record's fields accept writes. AssignDsRecord and
// BlobSetPart check it before writing, and DataSetClone uses it to decide whether Edit is still
// needed; dsSetKey counts here but not in DsKontrol.
bool InEditState(const TDataSet *ds)
{
    const TDataSetState s = ds->State();
    return s == dsEdit || s == dsInsert || s == dsSetKey;
}

// The parameters of the query kinds that have them.
TParams &QueryParams(TDataSet *ds)
{
    // Only these two query kinds are tried. Any other dataset, or a null pointer, ends in an
    // EDatabaseError that names the class, or "nullptr".
    if (auto *query = qobject_cast<TADQuery *>(ds))
        return query->Params();
    if (auto *fbQuery = qobject_cast<TFbDataSet *>(ds))
        return fbQuery->Params();
    throw EDatabaseError(QStringLiteral("%1 has no parameters").arg(ds ? QString::fromLatin1(ds->metaObject()->className())
                                                                      : QStringLiteral("nullptr")));
}

// Returns the name of the first field whose provider flags include pfInKey. With a composite key
// only its first field is named, and with no key field the name is empty.
QString PrimaryKeyOf(const TDataSet *ds)
{
    for (TField *field : ds->Fields())
        if (field->ProviderFlags() & pfInKey)
            return field->FieldName();
    return QString();
}

// Ends a DisableControls on every way out.
class ControlsDisabled
{
public:
    // Each guard disables once on construction and enables once on destruction, so nested guards
    // keep the dataset's counter balanced. Copying is deleted so that two destructors can never
    // enable for one disable.
    explicit ControlsDisabled(TDataSet *ds) : m_ds(ds) { m_ds->DisableControls(); }
    ~ControlsDisabled() { m_ds->EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    TDataSet *m_ds;
};

// A field of the same class with every property copied but its place and name.
TField *CopyField(const TField *source, QObject *owner)
{
    // The copy is built from the source's own meta-object, so properties of the subclass exist on
    // it. A class that CreateFieldOfClass cannot build throws, naming the field.
    TField *copy = CreateFieldOfClass(source->metaObject(), owner);
    if (!copy)
        throw EDatabaseError(QStringLiteral("Cannot copy the field ") + source->FieldName());
    const QMetaObject *meta = source->metaObject();
    // propertyCount includes inherited properties, so those declared on base classes, QObject's
    // among them, are walked too, in declaration order.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QByteArray name = property.name();
        if (!property.isWritable() || name == "Index" || name == "objectName")
            continue;
        property.write(copy, property.read(source));
    }
    // The three handlers are set through their own setters, so the copy reacts to text and change
    // events as the source does.
    copy->SetOnGetText(source->OnGetText());
    copy->SetOnSetText(source->OnSetText());
    copy->SetOnChange(source->OnChange());
    return copy;
}

// The platform's word wrap: a line longer than width is broken after the last break
// character within the width; nothing inside quotes is a break.
QStringList WrapLines(const QString &text, const QString &breakChars, int width)
{
    QStringList lines;
    QString current;
    // lastBreak is the length of current just after the latest break character, or -1 when none
    // has been seen since the last split or line end.
    int lastBreak = -1;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            // A CR LF pair counts as one line end, so Windows text yields no empty lines in
            // between.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines << current;
            current.clear();
            lastBreak = -1;
            // An unclosed quote ends with its line and does not swallow the following lines.
            quote = QChar();
            continue;
        }
        current += ch;
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (breakChars.contains(ch) && current.size() <= width) {
            lastBreak = int(current.size());
        }
        // Example with text "ab cd ef", breaks " " and width 5: the space at size 3 sets lastBreak
        // 3, and the space at size 6 exceeds the width, so "ab " is emitted and "cd " continues to
        // end as "cd ef". The break character stays at the end of the first piece. A run with no
        // break within the width is never split and can be longer than the width.
        if (current.size() > width && lastBreak > 0) {
            lines << current.left(lastBreak);
            current = current.mid(lastBreak);
            lastBreak = -1;
        }
    }
    // A trailing line end adds no empty last line, while empty text still yields one empty line.
    if (!current.isEmpty() || lines.isEmpty())
        lines << current;
    return lines;
}

} // namespace

// --- reopening with parameters ----------------------------------------------------

bool TOyGenelCmp::DataSetAcInt(TDataSet *Ds, const QVariantList &Values)
{
    // Closing first lets the parameters change and makes Open run the query again.
    Ds->Close();
    TParams &params = QueryParams(Ds);
    for (qsizetype i = 0; i < Values.size(); ++i) {
        // Values fill the parameters by position: the first value goes to the first parameter, and
        // so on.
        TParam &param = params.Items(int(i));
        // Resetting the type to ftUnknown lets SetValue choose the type from the variant instead
        // of keeping the one from an earlier call. On a Unicode database a value that became
        // ftString is set again as a wide string.
        param.SetDataType(ftUnknown);
        param.SetValue(Values[i]);
        if (FDBIsUnicode && param.DataType() == ftString)
            param.SetAsWideString(Values[i].toString());
    }
    Ds->Open();
    // The result is true only when the reopened query returns at least one record.
    return Ds->RecordCount() > 0;
}

bool TOyGenelCmp::DataSetAcIntA(TDataSet *Ds, const QVariantList &Values, bool Force)
{
    // The dataset is read again when Force is set, when it is closed, or when no key value is
    // given. Otherwise the key field of the current record is compared with Values[0] as 64-bit
    // integers: with the current key 42, the values {42} keep the dataset and {43} reopen it.
    bool reopen = Force || !Ds->Active() || Values.isEmpty();
    if (!reopen) {
        try {
            reopen = Ds->FieldByName(PrimaryKeyOf(Ds))->AsLargeInt() != Values[0].toLongLong();
        } catch (const std::exception &) {
            // Whatever keeps the key from being compared is a reason to read again.
            reopen = true;
        }
    }
    // A kept dataset returns true without its record count being checked.
    return reopen ? DataSetAcInt(Ds, Values) : true;
}

bool TOyGenelCmp::DataSetAcIntIB(TFbDataSet *Ds, const QVariantList &Values)
{
    // Unlike DataSetAcInt, this resets no parameter types and has no wide-string step: each value
    // keeps the type its variant carries.
    Ds->Close();
    TParams &params = Ds->Params();
    for (qsizetype i = 0; i < Values.size(); ++i) {
        const QVariant &value = Values[i];
        // An 8-bit integer has no parameter type of its own: it goes as a number.
        if (value.metaType().id() == QMetaType::SChar || value.metaType().id() == QMetaType::Char)
            params.Items(int(i)).SetAsFloat(value.toDouble());
        else
            params.Items(int(i)).SetValue(value);
    }
    Ds->Open();
    return Ds->RecordCount() > 0;
}

bool TOyGenelCmp::DsLocate(TDataSet *Ds, const QString &KeyFields, bool Reopen, const QVariantList &Values)
{
    // The after-scroll handler is detached for the close, open and search, so the intermediate
    // moves fire nothing. It is restored on both ways out, and on a normal return it is called
    // once for the final position, whether or not the record was found.
    const TDataSet::TDataSetNotifyEvent afterScroll = Ds->AfterScroll();
    Ds->SetAfterScroll({});
    bool found = false;
    try {
        if (Reopen) {
            Ds->Close();
            Ds->Open();
        }
        // One value is passed as itself, several as one variant list matched against the fields in
        // KeyFields. For example, {5} becomes QVariant(5) and {5, "A"} becomes a two-item list.
        found = Ds->Locate(KeyFields, Values.size() == 1 ? Values[0] : QVariant(Values));
    } catch (...) {
        Ds->SetAfterScroll(afterScroll);
        throw;
    }
    Ds->SetAfterScroll(afterScroll);
    if (afterScroll)
        afterScroll(Ds);
    return found;
}

void TOyGenelCmp::DataSetYenile(TDataSet *UniDataSet)
{
    // With no field definitions there is no key to return to, so the dataset is simply reopened.
    if (UniDataSet->FieldDefs().Count() == 0) {
        UniDataSet->Close();
        UniDataSet->Open();
        return;
    }
    // The first field definition serves as the key. Its value is read before DsLocate reopens, and
    // is null when the dataset was closed, so the search then returns to the record only if a null
    // key matches.
    const QString key = UniDataSet->FieldDefs()[0].Name;
    const QVariant value = UniDataSet->Active() ? UniDataSet->FieldByName(key)->Value() : QVariant();
    DsLocate(UniDataSet, key, true, {value});
}

// --- state tests --------------------------------------------------------------------

bool TOyGenelCmp::DsKontrol(TDataSet *DataSet, TDsKontrolStateA KontrolDrm)
{
    const TDataSetState state = DataSet->State();
    switch (KontrolDrm) {
    case dksEditInsert:
        return state == dsEdit || state == dsInsert;
    case dksEdit:
        return state == dsEdit;
    case dksInsert:
        return state == dsInsert;
    }
    // Reached only for a KontrolDrm value outside the three cases handled above.
    return false;
}

void TOyGenelCmp::DsPost(TDataSet *Ds)
{
    // Post is called only in Edit or Insert, so a call in any other state does nothing.
    if (DsKontrol(Ds, dksEditInsert))
        Ds->Post();
}

void TOyGenelCmp::DsCancel(TDataSet *Ds)
{
    // Cancel is likewise skipped outside Edit and Insert.
    if (DsKontrol(Ds, dksEditInsert))
        Ds->Cancel();
}

bool TOyGenelCmp::DataSetDeleteEditKontrol(TDataSet *Ds, QWidget *Control)
{
    // Only dsEdit blocks. A record being inserted (dsInsert) passes, and the message is shown
    // against Control.
    if (Ds->State() != dsEdit)
        return true;
    MesajBilgi(_(QStringLiteral("Öncelikle kaydı tamamlayınız.")), MesajTipi(), Control);
    return false;
}

void TOyGenelCmp::DetayDsTemizle(TDataSet *Ds, bool SoruSorChange)
{
    // SetSoruSor is switched off for the deletions and afterwards set to true, not back to
    // whatever it was before.
    if (SoruSorChange)
        SetSoruSor(false);
    Ds->First();
    // Each Delete leaves the cursor on a following record, so deleting repeatedly from the first
    // record empties the dataset. The emptiness test ends the loop when nothing is left.
    while (!Ds->Eof() && !Ds->IsEmpty())
        Ds->Delete();
    if (SoruSorChange)
        SetSoruSor(true);
}

// Starts a pass that DataSetFirstBitir must end. The caller keeps the after-scroll handler it had,
// because this method drops it and DataSetFirstBitir only installs the one it is handed.
void TOyGenelCmp::DataSetFirstBasla(TDataSet *Ds, bool IsNilAfterScroll)
{
    Ds->DisableControls();
    if (IsNilAfterScroll)
        Ds->SetAfterScroll({});
    Ds->First();
}

void TOyGenelCmp::DataSetFirstBitir(TDataSet *Ds, const std::function<void(TDataSet *)> &OnAfterScroll,
                                    bool CallAfterScroll)
{
    Ds->SetAfterScroll(OnAfterScroll);
    if (OnAfterScroll && CallAfterScroll)
        OnAfterScroll(Ds);
    // Enables until the counter reaches zero, so it also ends any DisableControls made outside
    // this pair.
    while (Ds->ControlsDisabled())
        Ds->EnableControls();
}

void TOyGenelCmp::DataSetTimeStampToDate(TDataSet *Ds, const QMetaObject *FieldClass)
{
    const bool wasActive = Ds->Active();
    Ds->Close();
    // The walk goes backwards so that putting a replacement at index i cannot shift the fields not
    // yet visited. The dataset is opened again only if it was open before.
    for (int i = Ds->FieldCount() - 1; i >= 0; --i) {
        TField *old = Ds->Fields()[i];
        if (!qobject_cast<TSQLTimeStampField *>(old))
            continue;
        TField *replacement = CreateFieldOfClass(FieldClass, Ds);
        if (!replacement)
            throw EDatabaseError(QStringLiteral("DataSetTimeStampToDate: no field class"));
        replacement->SetFieldName(old->FieldName());
        // The old field is destroyed through the unique_ptr before the replacement is attached and
        // moved to index i.
        std::unique_ptr<TField> freed(old);
        freed.reset();
        replacement->SetDataSet(Ds);
        replacement->SetIndex(i);
    }
    if (wasActive)
        Ds->Open();
}

// --- values -------------------------------------------------------------------------

QVariant TOyGenelCmp::DBDateValueAktar(double Date)
{
    // A date of zero or less counts as no date and becomes null. For example, 0 gives null and
    // 45000.5 is returned as is.
    return Date > 0 ? QVariant(Date) : QVariant();
}

void TOyGenelCmp::DBDateValueAktar2(TField *Field, double Date)
{
    // The same rule as DBDateValueAktar applies: a date of zero or less clears the field instead
    // of writing it.
    if (Date > 0)
        Field->SetAsDateTime(Date);
    else
        Field->Clear();
}

int TOyGenelCmp::FieldOldValueInt(const TField *Field, int Default)
{
    // Default -1 makes the field's current value the fallback, and any other Default gives 0.
    // Default itself is never returned: with Default 5 and an unconvertible old value the result
    // is 0.
    const int fallback = Default == -1 ? Field->AsInteger() : 0;
    try {
        // VarToInteger receives the fallback, and a conversion error also ends in the fallback.
        return VarToInteger(Field->OldValue(), fallback);
    } catch (const platform::ConvertError &) {
        return fallback;
    }
}

void TOyGenelCmp::HassasiyetBul(QString &DispVar, QString &EditVar, quint16 &DecimalVar, int BasamakSayisi)
{
    // DecimalVar keeps the raw count, while the zeros are clamped to between 0 and 10. With 2 the
    // display format is ",0.00;-,0.00" and the edit format "0.00;-0.00"; with 0 they are
    // ",0.;-,0." and "0.;-0.".
    DecimalVar = quint16(BasamakSayisi);
    const QString zeros = QStringLiteral("0000000000").left(qBound(0, BasamakSayisi, 10));
    DispVar = QStringLiteral(",0.") + zeros + QStringLiteral(";-,0.") + zeros;
    EditVar = QStringLiteral("0.") + zeros + QStringLiteral(";-0.") + zeros;
}

void TOyGenelCmp::FieldHassAyarla(const QList<QObject *> &Field, const QString &DisplayFmt, const QString &EditFmt)
{
    for (QObject *object : Field) {
        if (!object)
            continue;
        const QMetaObject *meta = object->metaObject();
        // An object lacking either property is skipped entirely, so the two formats are never set
        // apart. Null entries are skipped too.
        if (meta->indexOfProperty("DisplayFormat") < 0 || meta->indexOfProperty("EditFormat") < 0)
            continue;
        object->setProperty("DisplayFormat", DisplayFmt);
        object->setProperty("EditFormat", EditFmt);
    }
}

void TOyGenelCmp::HassasiyetKopyala(TDataSet *SourceDs, TDataSet *DestDs)
{
    for (TField *field : SourceDs->Fields()) {
        auto *source = qobject_cast<TFloatField *>(field);
        // Only float fields of the source count, and only when the destination has a numeric field
        // of the same name. Their display and edit formats are copied by name.
        auto *dest = source ? qobject_cast<TNumericField *>(DestDs->FindField(field->FieldName())) : nullptr;
        if (!dest)
            continue;
        dest->SetDisplayFormat(source->DisplayFormat());
        dest->SetEditFormat(source->EditFormat());
    }
}

void TOyGenelCmp::JvCalcHassAyarla(const QList<QObject *> &JvCalc, const QString &DisplayFmt, int Decimals)
{
    for (QObject *object : JvCalc) {
        if (!object)
            continue;
        // Only real properties: setProperty would otherwise invent dynamic ones.
        const QMetaObject *meta = object->metaObject();
        // Each property is set on its own, unlike in FieldHassAyarla: an object with only one of
        // them still receives that one.
        if (meta->indexOfProperty("DecimalPlaces") >= 0)
            object->setProperty("DecimalPlaces", Decimals);
        if (meta->indexOfProperty("DisplayFormat") >= 0)
            object->setProperty("DisplayFormat", DisplayFmt);
    }
}

void TOyGenelCmp::FieldToUnicode(QObject *Form, bool ForceChange)
{
    // Nothing happens unless the database is Unicode or ForceChange is set.
    if (!FDBIsUnicode && !ForceChange)
        return;
    for (QObject *child : Form->children()) {
        auto *ds = qobject_cast<TDataSet *>(child);
        if (!ds)
            continue;
        const bool memory = qobject_cast<TJvMemoryData *>(ds) || qobject_cast<TADMemTable *>(ds);
        // Only TOyAdQuery datasets are converted, plus memory tables that are closed or hold no
        // records. Memory tables with records are left as they are.
        if (!qobject_cast<TOyAdQuery *>(ds) && !(memory && (!ds->Active() || ds->RecordCount() == 0)))
            continue;
        const bool wasActive = ds->Active();
        ds->Close();
        // The walk goes backwards because FieldToUnicodeA replaces each field at its own index.
        // The dataset is reopened only if it was open.
        for (int i = ds->FieldCount() - 1; i >= 0; --i)
            FieldToUnicodeA(Form, ds->Fields()[i], ForceChange);
        if (wasActive)
            ds->Open();
    }
}

void TOyGenelCmp::FieldToUnicodeA(QObject *AForm, TField *aSourceField, bool aForceChange)
{
    if (!FDBIsUnicode && !aForceChange)
        return;
    const QMetaObject *wide = nullptr;
    // The class must match exactly, so subclasses of the string and memo field classes are not
    // converted.
    if (aSourceField->metaObject() == &TStringField::staticMetaObject)
        wide = &TWideStringField::staticMetaObject;
    else if (aSourceField->metaObject() == &TMemoField::staticMetaObject)
        wide = &TWideMemoField::staticMetaObject;
    if (!wide)
        return;
    // The new field is owned by AForm.
    TField *field = CreateFieldOfClass(wide, AForm);
    field->SetSize(aSourceField->Size());
    field->SetFieldName(aSourceField->FieldName());
    field->SetDisplayLabel(aSourceField->DisplayLabel());
    field->SetOrigin(aSourceField->Origin());
    field->SetReadOnly(aSourceField->ReadOnly());
    field->SetRequired(aSourceField->Required());
    field->SetTransliterate(aSourceField->Transliterate());
    field->SetVisible(aSourceField->Visible());
    field->SetTag(aSourceField->Tag());
    field->SetFieldKind(aSourceField->FieldKind());
    field->SetOnGetText(aSourceField->OnGetText());
    field->SetOnSetText(aSourceField->OnSetText());
    field->SetOnChange(aSourceField->OnChange());
    TDataSet *ds = aSourceField->DataSet();
    // The dataset, index and object name are read before the source is destroyed, because they
    // cannot be read afterwards.
    const int index = aSourceField->Index();
    const QString name = aSourceField->objectName();
    std::unique_ptr<TField> freed(aSourceField);
    freed.reset();
    field->setObjectName(name);
    field->SetDataSet(ds);
    // A field without a dataset gets no index.
    if (ds)
        field->SetIndex(index);
}

const QMetaObject *TOyGenelCmp::StrToFieldClass(const QString &FieldClass)
{
    return FieldClassByName(FieldClass);
}

// --- copying records ---------------------------------------------------------------

void TOyGenelCmp::AssignDsRecord(TDataSet *Source, TDataSet *Dest, const QStringList &NotFieldName)
{
    // Does nothing unless Dest is editing, so the caller must call Edit or Append first.
    if (!InEditState(Dest))
        return;
    for (TField *field : Source->Fields()) {
        if (NotFieldName.contains(field->FieldName()))
            continue;
        // Fields are matched by name. Those missing from Dest, read-only there, or listed in
        // NotFieldName are skipped.
        TField *dest = Dest->FindField(field->FieldName());
        if (!dest || dest->ReadOnly())
            continue;
        // A timestamp destination is written only when the source date is above zero, so an empty
        // source date leaves the destination's value as it was.
        if (qobject_cast<TSQLTimeStampField *>(dest)) {
            if (field->AsDateTime() > 0)
                dest->SetAsDateTime(field->AsDateTime());
        } else {
            dest->SetValue(field->Value());
        }
    }
}

void TOyGenelCmp::DuplicateDsRecord(TDataSet *Ds, const QStringList &NotFieldName)
{
    // The values are captured before Append, which moves to a new empty record.
    QVariantList values;
    for (TField *field : Ds->Fields())
        values << field->Value();
    Ds->Append();
    for (int i = 0; i < Ds->FieldCount(); ++i) {
        TField *field = Ds->Fields()[i];
        // Values match fields by position, since both lists come from the same dataset. Excluded
        // fields keep the new record's defaults, and the record is left unposted.
        if (!NotFieldName.contains(field->FieldName()))
            field->SetValue(values[i]);
    }
}

void TOyGenelCmp::ActiveAssignDsRecord(QObject *Connection, TDataSet *Ds, const QStringList &NotFieldName,
                                       const QString &SQLStr)
{
    std::unique_ptr<TDataSet> query;
    // The connection's class decides the query kind. Any other object throws before Ds is touched.
    if (auto *connection = qobject_cast<TADConnection *>(Connection)) {
        query.reset(QueryCreate(connection, SQLStr, false, this));
    } else if (auto *database = qobject_cast<TFbDatabase *>(Connection)) {
        query.reset(QueryCreateIB(database, SQLStr, false));
        // With its parent cleared, the unique_ptr alone frees this query when the method returns.
        query->setParent(nullptr);
    } else {
        throw EDatabaseError(QStringLiteral("ActiveAssignDsRecord: no connection"));
    }
    // A new record is appended and filled from the query's current record, and it is left
    // unposted.
    Ds->Append();
    AssignDsRecord(query.get(), Ds, NotFieldName);
}

TDataSet *TOyGenelCmp::DataSetClone(TDataSet *Source, TDataSet *Target, bool AllRecords, bool PostCurrent,
                                    const QStringList &NotFields, const TDataSetAfterCopy &AfterCopy,
                                    const TDataSetCloneFilter &Filter)
{
    // Without a Target, a new memory table is built with copies of Source's fields other than
    // NotFields. An exception before the return frees it; otherwise the caller owns it.
    std::unique_ptr<TADMemTable> made;
    if (!Target) {
        made = std::make_unique<TADMemTable>();
        for (TField *field : Source->Fields())
            if (!NotFields.contains(field->FieldName()))
                CopyField(field, made.get())->SetDataSet(made.get());
        Target = made.get();
    }
    {
        // The guards enable controls on both datasets when the block is left, on an exception as
        // well.
        ControlsDisabled sourceControls(Source);
        ControlsDisabled targetControls(Target);
        if (!Target->Active())
            Target->Open();
        if (AllRecords) {
            // A bookmark is taken only when Source has records, and it is restored only if still
            // valid.
            const TBookmark position = Source->IsEmpty() ? TBookmark() : Source->GetBookmark();
            for (Source->First(); !Source->Eof(); Source->Next()) {
                bool accept = true;
                // The filter can set accept to false to skip the current source record.
                if (Filter)
                    Filter(accept, Source);
                if (!accept)
                    continue;
                // Each accepted record is appended, filled, passed to AfterCopy and posted, in
                // that order.
                Target->Append();
                AssignDsRecord(Source, Target, NotFields);
                if (AfterCopy)
                    AfterCopy(Target);
                Target->Post();
            }
            Target->First();
            if (!position.isEmpty() && Source->BookmarkValid(position))
                Source->GotoBookmark(position);
        } else {
            // Only the current record is copied, over Target's current record. It is posted only
            // when PostCurrent is set.
            if (!InEditState(Target))
                Target->Edit();
            AssignDsRecord(Source, Target, NotFields);
            if (PostCurrent)
                Target->Post();
        }
    }
    // release hands a table made here to the caller. A given Target is returned as it was passed.
    return made ? made.release() : Target;
}

void TOyGenelCmp::StringToDataSet(TDataSet *aDs, const QString &aFieldName, const QString &AValue,
                                  const QString &aBreakChar, int MaxSize)
{
    TField *field = aDs->FieldByName(aFieldName);
    // A MaxSize of 0 means the field's own size. Each wrapped line becomes one posted record,
    // trimmed, so "ab cd ef" at width 5 gives the records "ab" and "cd ef".
    const int width = MaxSize == 0 ? field->Size() : MaxSize;
    for (const QString &line : WrapLines(AValue, aBreakChar, width)) {
        aDs->Append();
        field->SetAsString(line.trimmed());
        aDs->Post();
    }
}

void TOyGenelCmp::DsKayitSil(TOyAdQuery *Ds, TADConnection *ConDB1, TADConnection *ConDB2, QStringList *SQLListDB1,
                             QStringList *SQLListDB2)
{
    // The screen cursor is set to 1 for the run and back to 0 on both ways out.
    SetScreenCursor(1);
    try {
        // The scripts of DB1 and then DB2 (when given) run before any commit. An exception at any
        // step rolls back both connections, the second only when given.
        SQLCalistirScr(ConDB1, {SQLListDB1}, false, QStringLiteral(";"), false);
        if (ConDB2)
            SQLCalistirScr(ConDB2, {SQLListDB2}, false, QStringLiteral(";"), false);
        TrsCommit(ConDB1);
        if (ConDB2)
            TrsCommit(ConDB2);
        SetScreenCursor(0);
    } catch (const std::exception &e) {
        // An EDatabaseError keeps its message, and any other exception uses what(). Either way the
        // caller receives an EDatabaseError.
        const QString text = dynamic_cast<const EDatabaseError *>(&e) ? static_cast<const EDatabaseError &>(e).message()
                                                                      : QString::fromUtf8(e.what());
        SetScreenCursor(0);
        TrsRollBack(ConDB1);
        if (ConDB2)
            TrsRollBack(ConDB2);
        throw EDatabaseError(text);
    }
    // Ds is closed only after both commits have succeeded.
    Ds->Close();
}

QString TOyGenelCmp::BlobGetPart(const TField *BlobField, const QString &BlockName)
{
    return StringGetPart(BlobField->AsString(), BlockName);
}

void TOyGenelCmp::BlobSetPart(TField *BlobField, const QString &BlockName, const QString &Value)
{
    TDataSet *ds = BlobField->DataSet();
    // The dataset enters Edit only if there is one and it is not already editing. The block is
    // then replaced within the blob's whole text.
    if (ds && !InEditState(ds))
        ds->Edit();
    BlobField->SetAsString(StringSetPart(BlobField->AsString(), BlockName, Value));
}

void TOyGenelCmp::ActionDBFieldStrOlustur()
{
    // Without MainActionList nothing is created.
    if (!MainActionList)
        return;
    const QString name = QStringLiteral("ActionDBFieldStr");
    // Looking the action up by name first means repeated calls add only one action.
    if (MainActionList->findChild<QAction *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *action = new QAction(MainActionList);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    action->setEnabled(true);
    // Ctrl+Alt+F9 then runs GetActiveDBField with no argument.
    connect(action, &QAction::triggered, this, [this] { GetActiveDBField(); });
    MainActionList->addAction(action);
}

void TOyGenelCmp::GetActiveDBField(QObject *)
{
    QWidget *control = QApplication::focusWidget();
    if (!control)
        return;
    // The focused widget's DataField property names its bound field. A widget without the
    // property, or with an empty one, does nothing.
    const QString name = control->property("DataField").toString();
    if (name.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(name);
    MesajBilgi(_(QStringLiteral("Alan Adı : ")) + name + QStringLiteral("\r\n")
                   + _(QStringLiteral("Aktif alan adı hafızaya kopyalanmıştır.")),
               MesajTipi(), control);
}
