/*
 * Gives scripts the data-access classes: a field and a data set declared by hand, a data source,
 * and the field, connection, query and memory-table classes read from their meta-objects.
 * declareField and declareDataSet fill the catalogue entries that RegisterHostClass returns with
 * enumerations, properties and methods. Properties are getter and setter lambdas over an opaque
 * object pointer. Methods are lambdas over a HostCall that reads arguments by position and answers
 * through its Return calls. RegisterDBClasses then hands every class it registered to the script
 * class list.
 */
#include "uPSI_DB.h"

#include "DataSet.h"
#include "MemTable.h"
#include "OyAdQuery.h"
#include "OyMemoryData.h"
#include "OyPsClassesU.h"
#include "SqlConnection.h"

namespace oyps {

namespace {

using platform::TDataSet;
using platform::TField;

// Casts the opaque object pointer to TField through QObjectAs; every TField property lambda reads
// its field through this.
TField *field(void *o)
{
    return QObjectAs<TField>(o);
}

// static_cast checks nothing, so this relies on Self being a TDataSet or a class derived from it,
// the classes these methods are declared on.
TDataSet *dataSet(pas::HostCall &c)
{
    return static_cast<TDataSet *>(c.SelfAs<QObject>());
}

// Drops namespace qualifiers: for "platform::TStringField", lastIndexOf finds "::" at 8 and
// mid(10) gives "TStringField". A name without "::" comes back whole.
QString shortName(const QMetaObject *meta)
{
    QString n = QString::fromLatin1(meta->className());
    int colons = static_cast<int>(n.lastIndexOf(QLatin1String("::")));
    return colons >= 0 ? n.mid(colons + 2) : n;
}

// The order is the one of platform's TFieldType: scripts compare ordinals.
const char kFieldTypes[] =
    "(ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, "
    "ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, "
    "ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, "
    "ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, "
    "ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams, "
    "ftStream, ftTimeStampOffset, ftObject, ftSingle)";
// State() is cast to int below, and scripts read that ordinal against this list, so the two orders
// have to agree.
const char kDataSetStates[] = "(dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey)";

void declareField(TOyClassType *f)
{
    f->types.push_back({QStringLiteral("TFieldType"), QString::fromLatin1(kFieldTypes)});
    // Only AsString uses this alias; the other properties spell out their kind.
    constexpr TTypeKind kStr = TTypeKind::tkUString;
    f->properties.push_back(MemberDef("AsString", "string", kStr, [](void *o) { return QVariant(field(o)->AsString()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsString(v.toString()); }));
    f->properties.push_back(MemberDef("AsInteger", "Integer", TTypeKind::tkInteger, [](void *o) { return QVariant(field(o)->AsInteger()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsInteger(v.toInt()); }));
    f->properties.push_back(MemberDef("AsLargeInt", "Int64", TTypeKind::tkInt64, [](void *o) { return QVariant(field(o)->AsLargeInt()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsLargeInt(v.toLongLong()); }));
    f->properties.push_back(MemberDef("AsFloat", "Double", TTypeKind::tkFloat, [](void *o) { return QVariant(field(o)->AsFloat()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsFloat(v.toDouble()); }));
    f->properties.push_back(MemberDef("AsCurrency", "Double", TTypeKind::tkFloat, [](void *o) { return QVariant(field(o)->AsCurrency()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsCurrency(v.toDouble()); }));
    // Boolean is a Pascal enumeration, hence tkEnumeration and not an integer kind.
    f->properties.push_back(MemberDef("AsBoolean", "Boolean", TTypeKind::tkEnumeration, [](void *o) { return QVariant(field(o)->AsBoolean()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsBoolean(v.toBool()); }));
    f->properties.push_back(MemberDef("AsDateTime", "TDateTime", TTypeKind::tkFloat, [](void *o) { return QVariant(field(o)->AsDateTime()); },
                                   [](void *o, const QVariant &v) { field(o)->SetAsDateTime(v.toDouble()); }));
    f->properties.push_back(MemberDef("Value", "Variant", TTypeKind::tkVariant, [](void *o) { return field(o)->Value(); },
                                   [](void *o, const QVariant &v) { field(o)->SetValue(v); }));
    // IsNull gets no setter, and neither does DataType.
    f->properties.push_back(MemberDef("IsNull", "Boolean", TTypeKind::tkEnumeration, [](void *o) { return QVariant(field(o)->IsNull()); }));
    // The host enum is cast to its ordinal, which indexes kFieldTypes; e.g. ordinal 1 reads as
    // ftString.
    f->properties.push_back(MemberDef("DataType", "TFieldType", TTypeKind::tkEnumeration,
                                   [](void *o) { return QVariant(static_cast<int>(field(o)->DataType())); }));
    // Clear takes Self from the HostCall, unlike the properties, which get a raw object pointer.
    f->methods.push_back({QStringLiteral("procedure Clear;"), [](pas::HostCall &c) { field(c.SelfAs<QObject>())->Clear(); }});
}

// Declares the data-set state enumeration, read-only state properties and navigation and field
// lookup methods on the TDataSet entry.
void declareDataSet(TOyClassType *d)
{
    d->types.push_back({QStringLiteral("TDataSetState"), QString::fromLatin1(kDataSetStates)});
    // Captured by the property getters so each one casts its object the same way.
    auto ds = [](void *o) { return QObjectAs<TDataSet>(o); };
    d->properties.push_back(MemberDef("State", "TDataSetState", TTypeKind::tkEnumeration,
                                   [ds](void *o) { return QVariant(static_cast<int>(ds(o)->State())); }));
    d->properties.push_back(MemberDef("Eof", "Boolean", TTypeKind::tkEnumeration, [ds](void *o) { return QVariant(ds(o)->Eof()); }));
    d->properties.push_back(MemberDef("Bof", "Boolean", TTypeKind::tkEnumeration, [ds](void *o) { return QVariant(ds(o)->Bof()); }));
    d->properties.push_back(MemberDef("FieldCount", "Integer", TTypeKind::tkInteger, [ds](void *o) { return QVariant(ds(o)->FieldCount()); }));
    d->properties.push_back(MemberDef("Modified", "Boolean", TTypeKind::tkEnumeration, [ds](void *o) { return QVariant(ds(o)->Modified()); }));
    using Step = void (TDataSet::*)();
    // The argument-less, result-less steps as member pointers; each becomes one script procedure.
    // The table is static, so it is built once.
    static const std::pair<const char *, Step> kSteps[] = {
        {"procedure Open;", &TDataSet::Open},     {"procedure Close;", &TDataSet::Close},   {"procedure First;", &TDataSet::First},
        {"procedure Last;", &TDataSet::Last},     {"procedure Next;", &TDataSet::Next},     {"procedure Prior;", &TDataSet::Prior},
        {"procedure Edit;", &TDataSet::Edit},     {"procedure Insert;", &TDataSet::Insert}, {"procedure Append;", &TDataSet::Append},
        {"procedure Post;", &TDataSet::Post},     {"procedure Cancel;", &TDataSet::Cancel}, {"procedure Delete;", &TDataSet::Delete},
        {"procedure Refresh;", &TDataSet::Refresh},
    };
    for (const auto &[decl, step] : kSteps)
        d->methods.push_back({QString::fromLatin1(decl), [step](pas::HostCall &c) { (dataSet(c)->*step)(); }});
    d->methods.push_back({QStringLiteral("function IsEmpty: Boolean;"), [](pas::HostCall &c) { c.ReturnBool(dataSet(c)->IsEmpty()); }});
    // The script's integer argument is narrowed to int before reaching MoveBy.
    d->methods.push_back({QStringLiteral("function MoveBy(Distance: Integer): Integer;"),
                          [](pas::HostCall &c) { c.Return(dataSet(c)->MoveBy(static_cast<int>(c.Int(0)))); }});
    // a missing field is the script's error (EDatabaseError "Field 'X' not found")
    d->methods.push_back({QStringLiteral("function FieldByName(const FieldName: string): TField;"), [](pas::HostCall &c) {
                              // The field comes back wrapped in a ScriptRef tied to the running
                              // executor, so the script sees it as a TField object.
                              c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), dataSet(c)->FieldByName(c.Str(0)))));
                          }});
    d->methods.push_back({QStringLiteral("function FindField(const FieldName: string): TField;"), [](pas::HostCall &c) {
                              // Whatever FindField answers is wrapped the same way as in
                              // FieldByName.
                              c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), dataSet(c)->FindField(c.Str(0)))));
                          }});
    d->methods.push_back({QStringLiteral("function FieldByNumber(FieldNo: Integer): TField;"), [](pas::HostCall &c) {
                              // FieldNo counts from 1 while Fields counts from 0.
                              const platform::TFields &fields = dataSet(c)->Fields();
                              const int no = static_cast<int>(c.Int(0));
                              // With 3 fields, FieldNo 3 gives Fields(2). FieldNo 0 or 4 gives
                              // nullptr, which is still wrapped and returned.
                              TField *f = no >= 1 && no <= fields.Count() ? fields.Fields(no - 1) : nullptr;
                              c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), f)));
                          }});
    // The key field names and the Variant of key values are passed through to the host Locate
    // unchanged.
    d->methods.push_back({QStringLiteral("function Locate(const KeyFields: string; const KeyValues: Variant): Boolean;"),
                          [](pas::HostCall &c) { c.ReturnBool(dataSet(c)->Locate(c.Str(0), c.Var(1))); }});
}

} // namespace

// Registers the DB classes in the catalogue and offers them to scripts, once per process.
void RegisterDBClasses()
{
    static bool done = false;
    if (done)
        return;
    // The flag is set before any registration, so a call made while registering returns at once.
    done = true;
    const QString db = QStringLiteral("DB");
    // TField and TDataSet are registered first and declared by hand, so their members are in place
    // before any subclass is read.
    TOyClassType *fieldClass = RegisterHostClass(QStringLiteral("TField"), QStringLiteral("TComponent"), db, &TField::staticMetaObject);
    declareField(fieldClass);
    TOyClassType *dataSetClass = RegisterHostClass(QStringLiteral("TDataSet"), QStringLiteral("TComponent"), db, &TDataSet::staticMetaObject);
    declareDataSet(dataSetClass);
    RegisterHostClass(QStringLiteral("TDataSource"), QStringLiteral("TComponent"), db, &platform::TDataSource::staticMetaObject);

    // the rest read from their meta-objects, each under its own name and its parent's
    struct Entry {
        const QMetaObject *meta;
        const char *unit;
    };
    // A superclass that ClassOfMeta does not find gives an empty parent name below, so each class
    // is listed after its parent. For example, TNumericField comes before TIntegerField and
    // TIntegerField before TSmallintField.
    const Entry entries[] = {
        {&platform::TStringField::staticMetaObject, "DB"},    {&platform::TWideStringField::staticMetaObject, "DB"},
        {&platform::TNumericField::staticMetaObject, "DB"},   {&platform::TIntegerField::staticMetaObject, "DB"},
        {&platform::TSmallintField::staticMetaObject, "DB"},  {&platform::TLargeintField::staticMetaObject, "DB"},
        {&platform::TAutoIncField::staticMetaObject, "DB"},   {&platform::TFloatField::staticMetaObject, "DB"},
        {&platform::TCurrencyField::staticMetaObject, "DB"},  {&platform::TBCDField::staticMetaObject, "DB"},
        {&platform::TFMTBCDField::staticMetaObject, "DB"},    {&platform::TBooleanField::staticMetaObject, "DB"},
        {&platform::TDateTimeField::staticMetaObject, "DB"},  {&platform::TDateField::staticMetaObject, "DB"},
        {&platform::TTimeField::staticMetaObject, "DB"},      {&platform::TSQLTimeStampField::staticMetaObject, "DB"},
        {&platform::TBlobField::staticMetaObject, "DB"},      {&platform::TMemoField::staticMetaObject, "DB"},
        {&platform::TWideMemoField::staticMetaObject, "DB"},  {&platform::TGuidField::staticMetaObject, "DB"},
        {&platform::TADConnection::staticMetaObject, "uADCompClient"},
        {&platform::TADTransaction::staticMetaObject, "uADCompClient"},
        {&platform::TADQuery::staticMetaObject, "uADCompClient"},
        {&platform::TMemTable::staticMetaObject, "MemTable"},
        {&platform::TADMemTable::staticMetaObject, "uADCompClient"},
        {&platform::TJvMemoryData::staticMetaObject, "JvMemoryData"},
        {&TOyMemoryData::staticMetaObject, "OyMemoryData"},
        {&TOyAdQuery::staticMetaObject, "OyAdQuery"},
    };
    // TDataSource's entry is looked up again because its RegisterHostClass result was not kept.
    std::vector<const TOyClassType *> offered = {fieldClass, dataSetClass, FindHostClass(QStringLiteral("TDataSource"))};
    for (const Entry &e : entries) {
        // The parent is whatever catalogue entry matches the superclass meta-object.
        const TOyClassType *parent = ClassOfMeta(e.meta->superClass());
        offered.push_back(RegisterHostClass(shortName(e.meta), parent ? parent->name : QString(), QString::fromLatin1(e.unit), e.meta));
    }
    // Null entries and classes already in the script list are skipped, so no class is added twice.
    for (const TOyClassType *t : offered)
        if (t && !FindScriptClass(t))
            AddScriptClasses({t}, true);
}

} // namespace oyps
