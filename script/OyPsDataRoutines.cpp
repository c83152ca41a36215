// The data-access routines scripts call: queries, statements, transactions, generators,
// fields and the list forms' filters, handed to the general component. Statement lists
// arrive as the script's string lists; what the general component does to a list (it
// empties the ones it ran) is written back to the script's list.

#include "OyPsRoutinesU.h"

#include "DataSet.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
#include "OyPsClassesU.h"
#include "OyPsRoutineTypes.h"
#include "SqlConnection.h"
#include "uPSI_StdCtrls.h"

#include <QWidget>

#include <memory>

namespace oyps {

namespace {

// Raises a script-level exception under the given class name (such as "EInvalidCast"). It never
// returns, so callers use it as the last step of a guard.
[[noreturn]] void fail(const char *className, const QString &message)
{
    throw pas::ScriptException(QString::fromLatin1(className), message);
}

// A nil argument and an object of another class both give null, with no error, unlike
// connectionArg and queriesOf.
template <class T> T *objectArg(pas::HostCall &c, int i)
{
    return qobject_cast<T *>(QObjectOfRef(c.Obj(i)));
}

// The same cast for an item of an open array. An item that is no object reference, such as a
// number or a string, gives null rather than an error.
template <class T> T *objectOfValue(const QVariant &v)
{
    if (v.metaType() != QMetaType::fromType<pas::ObjectRef>())
        return nullptr;
    return qobject_cast<T *>(QObjectOfRef(v.value<pas::ObjectRef>()));
}

// Wraps the object in a reference bound to this call's executor and makes it the call's variant
// result.
void returnObject(pas::HostCall &c, QObject *o)
{
    c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), o)));
}

/// The script's string list as lines the general component may change; Sync writes them
/// back. A nil list has no lines and takes none back.
class ScriptLines {
public:
    // Copies the lines out of the view at once, so the general component works only on m_lines. A
    // non-nil object that is no TStringsView is refused with EInvalidCast before anything runs.
    explicit ScriptLines(QObject *list) : m_view(qobject_cast<TStringsView *>(list))
    {
        if (list && !m_view)
            fail("EInvalidCast", QStringLiteral("A %1 is no string list").arg(QString::fromLatin1(list->metaObject()->className())));
        if (m_view)
            m_lines = m_view->get();
    }
    // Null for a nil list, which lets callers leave it out of the lists they pass on.
    QStringList *Lines() { return m_view ? &m_lines : nullptr; }
    // Must run after the general component returns or throws. Otherwise the lists it emptied would
    // still look full to the script.
    void Sync()
    {
        if (m_view)
            m_view->set(m_lines);
    }

private:
    // Null when the script passed nil.
    TStringsView *m_view;
    // The working copy the general component may change.
    QStringList m_lines;
};

/// The lists the general component takes: the non-nil ones.
QList<QStringList *> listsOf(std::vector<std::unique_ptr<ScriptLines>> &lists)
{
    // Holds pointers into each ScriptLines' own copy, in order, leaving out nil lists. For
    // example, three script lists whose middle one is nil give two pointers. These pointers are
    // valid only while the vector of ScriptLines lives. The unique_ptr keeps each copy at a fixed
    // address even when the vector grows.
    QList<QStringList *> out;
    for (auto &l : lists)
        if (QStringList *lines = l->Lines())
            out << lines;
    return out;
}

void syncAll(std::vector<std::unique_ptr<ScriptLines>> &lists)
{
    // Writes every list back; nil lists do nothing.
    for (auto &l : lists)
        l->Sync();
}

/// The program's queries of a dataset array; nil items are left out, another kind of
/// dataset is an error (only the program's queries keep cached updates).
QList<TOyAdQuery *> queriesOf(const QVariantList &items)
{
    QList<TOyAdQuery *> out;
    for (const QVariant &v : items) {
        // An item that is no object reference counts as nil and is skipped like one.
        QObject *o = v.metaType() == QMetaType::fromType<pas::ObjectRef>() ? QObjectOfRef(v.value<pas::ObjectRef>()) : nullptr;
        if (!o)
            continue;
        auto *q = qobject_cast<TOyAdQuery *>(o);
        if (!q)
            fail("EInvalidCast", QStringLiteral("A %1 is no query of the program").arg(QString::fromLatin1(o->metaObject()->className())));
        // The queries keep the array's order.
        out << q;
    }
    return out;
}

TOyAdQuery *queryArg(pas::HostCall &c, int i)
{
    // Reads the argument as a variant, so nil gives null, while an object that is no query still
    // fails inside queriesOf.
    return queriesOf({c.Var(i)}).value(0, nullptr);
}

platform::TADConnection *connectionArg(pas::HostCall &c, int i)
{
    QObject *o = QObjectOfRef(c.Obj(i));
    auto *conn = qobject_cast<platform::TADConnection *>(o);
    // Nil is accepted and gives null; only an object of the wrong class fails.
    if (o && !conn)
        fail("EInvalidCast", QStringLiteral("A %1 is no database connection").arg(QString::fromLatin1(o->metaObject()->className())));
    return conn;
}

platform::TDataSet *dataSetArg(pas::HostCall &c, int i)
{
    // As with objectArg, an object of the wrong class quietly becomes null.
    return objectArg<platform::TDataSet>(c, i);
}

void execSQL(TRoutineBinder &b, pas::HostCall &c)
{
    platform::TADConnection *conn = connectionArg(c, 0);
    // the query is ours alone and goes however the statement ends; no commit after a failure
    std::unique_ptr<TOyAdQuery> query = b.Genel().QueryCreateT(conn, QString(), false);
    query->SetSQLText(c.Str(1));
    query->ExecSQL();
    // With a nil connection the statement is still handed to the query, but nothing is committed
    // here.
    if (conn)
        conn->Commit();
}

void createField(pas::HostCall &c)
{
    // Builds a field of the class named by argument 1 and names it from argument 2. It sizes the
    // field from argument 3, marks it calculated when argument 4 is true, and then attaches it to
    // the dataset.
    platform::TDataSet *ds = dataSetArg(c, 0);
    if (!ds)
        fail("EAccessViolation", QStringLiteral("CreateField on a nil dataset"));
    const QString typeName = c.Str(1);
    const QMetaObject *meta = TOyGenelCmp::StrToFieldClass(typeName);
    if (!meta)
        fail("EClassNotFound", QStringLiteral("Class %1 not found").arg(typeName));
    // The new field's QObject parent is the dataset's parent, not the dataset.
    QObject *made = meta->newInstance(Q_ARG(QObject *, ds->parent()));
    // newInstance gives null when no invokable constructor matches. That case and a class that is
    // no TField both end in EClassNotFound; in the second case the object is deleted first.
    auto *field = qobject_cast<platform::TField *>(made);
    if (!field) {
        delete made;
        fail("EClassNotFound", QStringLiteral("Class %1 not found").arg(typeName));
    }
    try {
        field->SetFieldName(c.Str(2));
        // Numeric fields skip SetSize, so argument 3 has no effect for them.
        if (!qobject_cast<platform::TNumericField *>(field))
            field->SetSize(static_cast<int>(c.Int(3)));
        if (c.Bool(4))
            field->SetFieldKind(platform::fkCalculated);
        field->SetDataSet(ds);
    } catch (...) {
        delete field;   // not attached: nobody else would free it
        throw;
    }
    returnObject(c, field);
}

void fieldHassAyarla1(pas::HostCall &c)
{
    // A nil dataset makes the whole call do nothing.
    platform::TDataSet *ds = dataSetArg(c, 0);
    if (!ds)
        return;
    const QString display = c.Str(2), edit = c.Str(3);
    for (const QVariant &name : c.OpenArray(1)) {
        platform::TField *f = ds->FindField(name.toString());
        // Checked through the meta-object because only some field classes have these properties.
        // Names the dataset does not have are skipped as well.
        if (!f || f->metaObject()->indexOfProperty("DisplayFormat") < 0)
            continue;
        f->setProperty("DisplayFormat", display);
        if (f->metaObject()->indexOfProperty("EditFormat") >= 0)
            f->setProperty("EditFormat", edit);
    }
}

} // namespace

void BindDataRoutines(TRoutineBinder &b)
{
    // Each routine captures b by reference, so the binder must outlive every routine bound here. A
    // nil connection is passed on as null.
    b.Bind("QueryCreate", [&b](pas::HostCall &c) { returnObject(c, b.Genel().QueryCreate(connectionArg(c, 0), c.Str(1), false, nullptr)); });
    b.Bind("SQLCalistir1", [&b](pas::HostCall &c) {
        // The result of SQLCalistir1 is converted for this executor before it is returned.
        c.ReturnVar(ToScript(c.Exec(), b.Genel().SQLCalistir1(connectionArg(c, 0), c.Str(1), c.Var(2), true, false)));
    });
    b.Bind("StringsVeriAktar", [&b](pas::HostCall &c) {
        // Only one optional list, argument 2; a nil list gives an empty set of lists.
        ScriptLines lines(QObjectOfRef(c.Obj(2)));
        QList<QStringList *> lists;
        if (QStringList *l = lines.Lines())
            lists << l;
        b.Genel().StringsVeriAktar(QObjectOfRef(c.Obj(0)), c.Str(1), lists, c.Bool(3));
        // There is no catch here, so the list is written back only when StringsVeriAktar returns
        // normally.
        lines.Sync();
    });
    b.Bind("GetServerDate", [&b](pas::HostCall &c) { c.ReturnFloat(b.Genel().GetServerDate(QObjectOfRef(c.Obj(0)))); });
    b.Bind("SQLCalistirScr", [&b](pas::HostCall &c) {
        // A vector of unique_ptr keeps the ScriptLines copies at fixed addresses for the pointers
        // listsOf hands out.
        std::vector<std::unique_ptr<ScriptLines>> lists;
        lists.push_back(std::make_unique<ScriptLines>(QObjectOfRef(c.Obj(1))));
        bool ok = false;
        try {
            ok = b.Genel().SQLCalistirScr(connectionArg(c, 0), listsOf(lists), c.Bool(2), c.Str(3), c.Bool(4));
        } catch (...) {
            // Writes back before rethrowing, so lists the component already emptied are emptied in
            // the script too.
            syncAll(lists);
            throw;
        }
        syncAll(lists);
        c.ReturnBool(ok);
    });
    b.Bind("TrsCommitA", [&b](pas::HostCall &c) {
        std::vector<std::unique_ptr<ScriptLines>> lists;
        lists.push_back(std::make_unique<ScriptLines>(QObjectOfRef(c.Obj(2))));
        QList<TOyAdQuery *> queries;
        // A nil query argument leaves the query list empty.
        if (TOyAdQuery *q = queryArg(c, 1))
            queries << q;
        try {
            b.Genel().TrsCommitA(connectionArg(c, 0), queries, listsOf(lists), c.Bool(3), c.Bool(4));
        } catch (...) {
            syncAll(lists);
            throw;
        }
        syncAll(lists);
    });
    b.Bind("ExecProc", [&b](pas::HostCall &c) {
        TOyAdQuery *q = queryArg(c, 0);
        if (!q)
            fail("EAccessViolation", QStringLiteral("ExecProc on a nil query"));
        b.Genel().ExecProc(q);
    });
    b.Bind("TrsCommitB", [&b](pas::HostCall &c) {
        std::vector<std::unique_ptr<ScriptLines>> lists;
        // Items that are no object reference become nil lists, which listsOf then leaves out.
        for (const QVariant &v : c.OpenArray(2))
            lists.push_back(std::make_unique<ScriptLines>(
                v.metaType() == QMetaType::fromType<pas::ObjectRef>() ? QObjectOfRef(v.value<pas::ObjectRef>()) : nullptr));
        // Argument 4 travels on its own as a single pointer, null when nil, and is synced
        // alongside the lists.
        ScriptLines mhList(QObjectOfRef(c.Obj(4)));
        try {
            // Argument 3 is a second connection, converted and checked like the first.
            b.Genel().TrsCommitB(connectionArg(c, 0), queriesOf(c.OpenArray(1)), listsOf(lists), connectionArg(c, 3), mhList.Lines());
        } catch (...) {
            syncAll(lists);
            mhList.Sync();
            throw;
        }
        syncAll(lists);
        mhList.Sync();
    });
    b.Bind("TrsCommitScr", [&b](pas::HostCall &c) {
        const QList<TOyAdQuery *> queries = queriesOf(c.OpenArray(0));
        platform::TADConnection *conn = nullptr;
        // The first query that has a connection supplies it. An empty array, or queries with no
        // connection, pass a null connection.
        for (TOyAdQuery *q : queries)
            if ((conn = q->Connection()))
                break;
        // No statement lists, no second connection and no extra list.
        b.Genel().TrsCommitB(conn, queries, {}, nullptr, nullptr);
    });
    b.Bind("TrsRollbackA", [&b](pas::HostCall &c) { b.Genel().TrsRollbackA(queriesOf(c.OpenArray(0))); });
    b.Bind("ExecSQL", [&b](pas::HostCall &c) { execSQL(b, c); });
    b.Bind("NewKodu", [&b](pas::HostCall &c) {
        // Argument 2 is narrowed to int.
        c.Return(b.Genel().NewKodu(connectionArg(c, 0), c.Str(1), static_cast<int>(c.Int(2))));
    });
    b.Bind("NewKoduField", [&b](pas::HostCall &c) {
        // A field argument of another class becomes null.
        b.Genel().NewKoduField(connectionArg(c, 0), objectArg<platform::TField>(c, 1), c.Str(2));
    });
    b.Bind("DataSetAcInt", [&b](pas::HostCall &c) { c.ReturnBool(b.Genel().DataSetAcInt(dataSetArg(c, 0), c.OpenArray(1))); });
    b.Bind("DataSetClone", [&b](pas::HostCall &c) {
        returnObject(c, b.Genel().DataSetClone(dataSetArg(c, 0), dataSetArg(c, 1), c.Bool(2), c.Bool(3),
                                               QVariant(c.OpenArray(4)).toStringList()));
    });
    b.Bind("CreateField", createField);
    b.Bind("FieldHassAyarla", [](pas::HostCall &c) {
        QList<QObject *> fields;
        for (const QVariant &v : c.OpenArray(0))
            if (QObject *f = objectOfValue<platform::TField>(v))
                fields << f;
        TOyGenelCmp::FieldHassAyarla(fields, c.Str(1), c.Str(2));
    });
    b.Bind("FieldHassAyarla1", fieldHassAyarla1);
    // Argument 0 becomes null if it is not a widget.
    b.Bind("FFormTemizle", [](pas::HostCall &c) { TOyGenelCmp::FFormTemizle(objectArg<QWidget>(c, 0), c.Str(1)); });
    b.Bind("FFormSQLKodAktar", [&b](pas::HostCall &c) {
        c.ReturnStr(b.Genel().FFormSQLKodAktar(dataSetArg(c, 0), objectArg<QWidget>(c, 1), c.Str(2)));
    });
    // The second argument of FFormFiltreBasla, and likewise of FFormFiltreBitir below, is always
    // null here.
    b.Bind("FFormFiltreBasla", [&b](pas::HostCall &c) { b.Genel().FFormFiltreBasla(objectArg<QWidget>(c, 0), nullptr, c.Str(1)); });
    b.Bind("FFormFiltreBitir", [&b](pas::HostCall &c) { b.Genel().FFormFiltreBitir(objectArg<QWidget>(c, 0), nullptr); });
}

} // namespace oyps
