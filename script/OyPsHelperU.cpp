/*
 * Connects script handlers to Qt objects' events, reads and writes object members by name, and
 * evaluates textual member paths for scripts. Each handled event is an EventBinding child of the
 * object, keyed by the upper-cased event name: makeBinding connects the matching signal or event
 * filter once, and SetEventHandler and CurrentHandler find the binding again by that name.
 * TOyCalcHelperEvent::Invoke runs a script procedure, a public Qt method by name, or an object's
 * current event handler. THelper's Fields, Propertys, Events and Methods each return a
 * THelperValue naming one member, and the first accessor used on it consumes it. EvaluatePath
 * parses text such as "A.B.Run(1,'x')" or "A.Prop := 5" and walks it segment by segment.
 * RegisterHelperClasses runs once, and DeclareOyHelper_C and DeclareOyHelper_R then expose the
 * classes to the compiler and the executor.
 */
#include "OyPsHelperU.h"

#include "OYAlphaControl.h"
#include "OyPSClassRecorderU.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTimer>
#include <QWidget>

#include <unordered_set>

namespace oyps {

// The default reporter for handler errors, which writes a Qt warning; it can be replaced.
std::function<void(const QString &)> OnHandlerError = [](const QString &text) { qWarning("%s", qPrintable(text)); };
// An optional hook tried first with the failing script's engine; when it returns true,
// OnHandlerError is skipped.
std::function<bool(pas::ScriptEngine *, const QString &)> OnScriptHandlerError;

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw pas::ScriptException(QStringLiteral("Exception"), text);
}

// The addresses of every live TToIntClass. UnwrapArguments checks this set before treating a
// handle's object as a wrapper, so a handle of any other kind of object passes through as a plain
// integer.
std::unordered_set<const void *> &liveWrappers()
{
    static std::unordered_set<const void *> live;
    return live;
}

// ---- events --------------------------------------------------------------------------------

// The one handler of one event of one object, living as the object's child.
class EventBinding : public QObject
{
public:
    // Because the binding is the target's child, Qt deletes it and its handler together with the
    // object; m_event is the upper-cased name that bindingOf matches.
    EventBinding(QObject *target, const QString &event) : QObject(target), m_event(event) {}
    QString m_event;
    // An owned copy. When it is null the event stays connected, but nothing runs.
    std::unique_ptr<TOyCalcHelperEvent> m_handler;

    // The object comes first, then the extra values; for example, ONKEYDOWN passes the object, the
    // key code and an empty list.
    void fire(const QVariantList &extra = {})
    {
        if (!m_handler)
            return;
        QVariantList args;
        args << QVariant::fromValue(static_cast<QObject *>(parent()));
        args << extra;
        // These three kinds of error are reported rather than thrown back into Qt's signal or
        // event delivery.
        try {
            m_handler->Invoke(args);
        } catch (const pas::ScriptException &e) {
            report(e.message());
        } catch (const pas::ScriptRuntimeError &e) {
            report(e.text());
        } catch (const std::exception &e) {
            report(QString::fromUtf8(e.what()));
        }
    }

    void report(const QString &text)
    {
        // The handler's executor may already be gone; then only OnHandlerError is told.
        std::shared_ptr<pas::Executor> exec = m_handler ? m_handler->Script.Exec() : nullptr;
        if (exec && OnScriptHandlerError && OnScriptHandlerError(exec->engine(), text))
            return;
        OnHandlerError(text);
    }

protected:
    // Each binding filters for its own event name only, so a widget handling both ONENTER and
    // ONEXIT has two filters; returning false lets the widget still receive every event.
    bool eventFilter(QObject *, QEvent *ev) override
    {
        const QString &n = m_event;
        switch (ev->type()) {
        case QEvent::FocusIn: if (n == QLatin1String("ONENTER")) fire(); break;
        case QEvent::FocusOut: if (n == QLatin1String("ONEXIT")) fire(); break;
        case QEvent::Show: if (n == QLatin1String("ONSHOW")) fire(); break;
        case QEvent::Close: if (n == QLatin1String("ONCLOSE")) fire(); break;
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(ev);
            if (n == QLatin1String("ONKEYDOWN"))
                fire({k->key(), QVariantList()});
            else if (n == QLatin1String("ONKEYPRESS") && !k->text().isEmpty())
                fire({k->text()});
            break;
        }
        default: break;
        }
        return false;
    }
};

// Searches direct children only, and the key must already be upper-cased.
EventBinding *bindingOf(QObject *obj, const QString &key)
{
    for (QObject *c : obj->children())
        if (auto *b = dynamic_cast<EventBinding *>(c); b && b->m_event == key)
            return b;
    return nullptr;
}

// Connects the event the first time a handler is set; false when the object has none.
EventBinding *makeBinding(QObject *obj, const QString &key)
{
    // An existing binding is reused, so each object and event name is connected only once.
    if (EventBinding *b = bindingOf(obj, key))
        return b;
    auto *b = new EventBinding(obj, key);
    bool ok = true;
    if (key == QLatin1String("ONCLICK")) {
        // This button type has its own click setter, so it is checked before the general
        // QAbstractButton case.
        if (auto *btn = qobject_cast<TsBitBtnOY *>(obj))
            btn->SetOnClick([b](QObject *) { b->fire(); });
        else if (auto *ab = qobject_cast<QAbstractButton *>(obj))
            QObject::connect(ab, &QAbstractButton::clicked, b, [b] { b->fire(); });
        else
            ok = false;
    } else if (key == QLatin1String("ONCHANGE")) {
        if (auto *e = qobject_cast<QLineEdit *>(obj))
            QObject::connect(e, &QLineEdit::textChanged, b, [b] { b->fire(); });
        else if (auto *cb = qobject_cast<QComboBox *>(obj))
            QObject::connect(cb, &QComboBox::currentIndexChanged, b, [b] { b->fire(); });
        else if (auto *ck = qobject_cast<QCheckBox *>(obj))
            QObject::connect(ck, &QCheckBox::toggled, b, [b] { b->fire(); });
        else
            ok = false;
    } else if (key == QLatin1String("ONTIMER")) {
        if (auto *t = qobject_cast<QTimer *>(obj))
            QObject::connect(t, &QTimer::timeout, b, [b] { b->fire(); });
        else
            ok = false;
    } else if (key == QLatin1String("ONENTER") || key == QLatin1String("ONEXIT") || key == QLatin1String("ONKEYPRESS")
               || key == QLatin1String("ONKEYDOWN") || key == QLatin1String("ONSHOW") || key == QLatin1String("ONCLOSE")) {
        // Focus, key, show and close events are filtered on widgets only.
        if (obj->isWidgetType())
            obj->installEventFilter(b);
        else
            ok = false;
    } else {
        ok = false;
    }
    // For an object that lacks the event, the binding is deleted and null returned, so no empty
    // child stays behind.
    if (!ok) {
        delete b;
        return nullptr;
    }
    return b;
}

bool hasEvent(QObject *obj, const QString &name)
{
    // The event names recognised here; the comparison ignores case because the name is upper-cased
    // first.
    static const char *kNames[] = {"ONCLICK", "ONCHANGE", "ONTIMER", "ONENTER", "ONEXIT", "ONKEYPRESS", "ONKEYDOWN", "ONSHOW", "ONCLOSE"};
    const QString key = name.toUpper();
    for (const char *n : kNames)
        if (key == QLatin1String(n)) {
            if (bindingOf(obj, key))
                return true;
            // Probing leaves a binding without a handler on any object that supports the event, so
            // asking whether an event exists also connects it.
            EventBinding *probe = makeBinding(obj, key);
            return probe != nullptr;
        }
    return false;
}

// ---- methods of Qt objects by name ---------------------------------------------------------

int findMetaMethod(QObject *obj, const QString &name, int argc)
{
    // The search runs from the highest index down, so a subclass's method wins over a same-named
    // one in a base class. With argc below 0 the first name match is taken; otherwise the argument
    // count must match exactly.
    const QMetaObject *m = obj->metaObject();
    int any = -1;
    for (int i = m->methodCount() - 1; i >= 0; --i) {
        QMetaMethod mm = m->method(i);
        if (mm.access() != QMetaMethod::Public || mm.methodType() == QMetaMethod::Signal)
            continue;
        // Names compare without case; signals and non-public methods are skipped.
        if (QString::fromLatin1(mm.name()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (argc < 0 || mm.parameterCount() == argc)
            return i;
        any = i;
    }
    return argc < 0 ? any : -1;
}

// Calls a public method with the arguments converted to its parameter types.
QVariant callMetaMethod(QObject *obj, int index, const QVariantList &args)
{
    QMetaMethod m = obj->metaObject()->method(index);
    // The argument count must equal the parameter count exactly.
    if (m.parameterCount() != args.size())
        fail(QStringLiteral("%1: %2 arguments expected, %3 given").arg(QString::fromLatin1(m.name())).arg(m.parameterCount()).arg(args.size()));
    std::vector<QVariant> conv;
    for (int i = 0; i < m.parameterCount(); ++i) {
        QVariant v;
        // Each argument is converted to its parameter's meta type, and a failure throws naming the
        // position, the value and the wanted type.
        if (!FromScript(args[i], m.parameterMetaType(i), nullptr, v))
            fail(QStringLiteral("%1: argument %2 ('%3') does not convert to %4")
                     .arg(QString::fromLatin1(m.name()))
                     .arg(i + 1)
                     .arg(args[i].toString(), QString::fromLatin1(m.parameterMetaType(i).name())));
        conv.push_back(v);
    }
    // QMetaMethod::invoke takes at most ten arguments, and unused slots stay empty. The generic
    // arguments point into conv, which outlives the call.
    QGenericArgument ga[10];
    for (size_t i = 0; i < conv.size() && i < 10; ++i)
        ga[i] = QGenericArgument(conv[i].metaType().name(), conv[i].constData());
    QVariant result;
    QGenericReturnArgument gr;
    // For a void method, result stays an invalid QVariant.
    if (m.returnMetaType().isValid() && m.returnMetaType().id() != QMetaType::Void) {
        result = QVariant(m.returnMetaType());
        gr = QGenericReturnArgument(m.returnMetaType().name(), result.data());
    }
    if (!m.invoke(obj, Qt::DirectConnection, gr, ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], ga[6], ga[7], ga[8], ga[9]))
        fail(QStringLiteral("%1: the call failed").arg(QString::fromLatin1(m.name())));
    return result;
}

// ---- members by name -----------------------------------------------------------------------

QObject *ownedComponent(QObject *obj, const QString &name)
{
    // findChildren searches every descendant, not just direct children, and the first name match
    // ignoring case is returned.
    if (!obj || name.isEmpty())
        return nullptr;
    const QList<QObject *> all = obj->findChildren<QObject *>();
    for (QObject *c : all)
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QObject *asQObject(const pas::ObjectRef &r)
{
    // The pointer is cast only when the registered class is marked as a QObject class; otherwise
    // the answer is null.
    const TOyClassType *k = ClassOfObject(r);
    return k && k->IsQObject() ? static_cast<QObject *>(r.object) : nullptr;
}

bool findProperty(const pas::ObjectRef &r, const QString &name, TMemberAccess &out)
{
    const TOyClassType *cls = ClassOfObject(r);
    // The search climbs from the object's class through its parents, and the first class declaring
    // the property wins.
    for (const TOyClassType *k = cls; k; k = k->parent)
        if (TProperty *p = BuildClassInfo(k, true)->FindPropertys(name)) {
            out = {p->get, p->set};
            return true;
        }
    return false;
}

// Class fields are tried first; failing those, a descendant component of that name is returned as
// the value.
bool readField(const pas::ObjectRef &r, const QString &name, QVariant &out)
{
    const TOyClassType *cls = ClassOfObject(r);
    for (const TOyClassType *k = cls; k; k = k->parent)
        if (TClassField *f = BuildClassInfo(k, true)->FindFields(name); f && f->get) {
            out = f->get(r.object);
            return true;
        }
    if (QObject *c = ownedComponent(asQObject(r), name)) {
        out = QVariant::fromValue(c);
        return true;
    }
    return false;
}

QVariant readMember(const THelperValue &v)
{
    TMemberAccess a;
    QVariant out;
    // Properties and events both read through the property getter; every other kind reads a field
    // or a component.
    if (v.ValType == TValType::vtProperty || v.ValType == TValType::vtEvent) {
        if (findProperty(v.Self, v.Name, a) && a.get)
            return a.get(v.Self.object);
    } else if (readField(v.Self, v.Name, out)) {
        return out;
    }
    fail(QStringLiteral("%1: no member of that name").arg(v.Name));
}

void writeMember(const THelperValue &v, const QVariant &value)
{
    TMemberAccess a;
    if (v.ValType == TValType::vtProperty || v.ValType == TValType::vtEvent) {
        if (findProperty(v.Self, v.Name, a) && a.set) {
            a.set(v.Self.object, value);
            return;
        }
    } else {
        // Writing covers class fields only; unlike reading, it does not fall back to components.
        const TOyClassType *cls = ClassOfObject(v.Self);
        for (const TOyClassType *k = cls; k; k = k->parent)
            if (TClassField *f = BuildClassInfo(k, true)->FindFields(v.Name); f && f->set) {
                f->set(v.Self.object, value);
                return;
            }
    }
    fail(QStringLiteral("%1: no writable member of that name").arg(v.Name));
}

// Every operation of a THelperValue uses it up, also when it fails.
struct UseOnce {
    // After any operation the value is forgotten by the runtime and deleted, so each THelperValue
    // serves a single accessor call.
    THelperValue *v;
    ~UseOnce()
    {
        pas::ForgetObject(v);
        delete v;
    }
};

THelperValue *valueOf(pas::HostCall &c)
{
    return c.SelfAs<THelperValue>();
}

// An object reference is refused as text outright; every other conversion is left to
// QVariant::convert.
QVariant convertOrFail(const QVariant &v, QMetaType to, const QString &name)
{
    QVariant c = v;
    if (to == QMetaType::fromType<QString>() && v.typeId() == QMetaType::fromType<pas::ObjectRef>().id())
        fail(QStringLiteral("%1: an object is no text").arg(name));
    if (!c.convert(to))
        fail(QStringLiteral("%1: the value does not convert to %2").arg(name, QString::fromLatin1(to.name())));
    return c;
}

} // namespace

// ---- TOyCalcHelperEvent, TToIntClass -----------------------------------------------------------

QVariant TOyCalcHelperEvent::Invoke(const QVariantList &args) const
{
    // A script procedure gets each QObject argument turned into a script reference of its own
    // executor before the call.
    if (Script.IsAssigned()) {
        auto exec = Script.Exec();
        QVariantList converted;
        for (const QVariant &a : args)
            converted << (a.metaType().flags() & QMetaType::PointerToQObject ? QVariant::fromValue(ScriptRef(*exec, a.value<QObject *>())) : a);
        return Script.Call(converted);
    }
    if (!Obj)
        return {};
    if (HType == TValType::vtMethod) {
        // Only a method taking exactly as many arguments as given is called; with none, the result
        // is empty.
        int idx = findMetaMethod(Obj, MName, static_cast<int>(args.size()));
        return idx >= 0 ? callMetaMethod(Obj, idx, args) : QVariant();
    }
    // an event: its current handler, with the owner (or the object) first
    const TOyCalcHelperEvent *h = CurrentHandler(Obj, MName);
    if (!h)
        return {};
    QVariantList withSender;
    // The sender is the object's parent when it has one, otherwise the object itself; the
    // handler's result is discarded.
    withSender << QVariant::fromValue(static_cast<QObject *>(Obj->parent() ? Obj->parent() : Obj.data()));
    withSender << args;
    h->Invoke(withSender);
    return {};
}

TToIntClass::TToIntClass()
{
    // Registration here lets IsLive tell a live wrapper from any other object a handle leads to.
    liveWrappers().insert(this);
}

TToIntClass::~TToIntClass()
{
    liveWrappers().erase(this);
}

bool TToIntClass::IsLive(const void *p)
{
    return liveWrappers().count(p) != 0;
}

QVariantList UnwrapArguments(const QVariantList &params)
{
    QVariantList args;
    for (const QVariant &a : params) {
        void *o = nullptr;
        uint32_t classId = 0;
        // A positive Int or LongLong that is the handle of a live wrapper becomes the wrapped
        // object, or the pointer as a qulonglong. The wrapper is then freed, so each wrapper
        // unwraps once.
        const bool isInt = a.typeId() == QMetaType::Int || a.typeId() == QMetaType::LongLong;
        if (isInt && a.toLongLong() > 0
            && pas::HandleTable::instance().find(static_cast<uint32_t>(a.toLongLong()), o, classId) && TToIntClass::IsLive(o)) {
            auto *wrapper = static_cast<TToIntClass *>(o);
            args << (wrapper->DataType == TToIntClass::ochDTObject ? QVariant::fromValue(wrapper->ObjectData)
                                                                   : QVariant::fromValue(reinterpret_cast<qulonglong>(wrapper->PointerData)));
            pas::ForgetObject(wrapper);
            delete wrapper;
            continue;
        }
        args << a;
    }
    return args;
}

TOyCalcHelperEvent *ScriptEventHandler(const pas::ScriptMethod &method)
{
    // The caller owns the returned handler.
    auto *e = new TOyCalcHelperEvent;
    e->Script = method;
    return e;
}

const TOyCalcHelperEvent *CurrentHandler(QObject *obj, const QString &eventName)
{
    // The name is upper-cased to match the binding's key.
    EventBinding *b = obj ? bindingOf(obj, eventName.toUpper()) : nullptr;
    return b ? b->m_handler.get() : nullptr;
}

bool SetEventHandler(QObject *obj, const QString &eventName, const TOyCalcHelperEvent *handler)
{
    if (!obj)
        return false;
    // The event is connected if it was not yet; the handler is stored as a copy, so the caller
    // keeps its own. Passing null clears the handler.
    EventBinding *b = makeBinding(obj, eventName.toUpper());
    if (!b)
        return false;
    b->m_handler = handler ? std::make_unique<TOyCalcHelperEvent>(*handler) : nullptr;
    return true;
}

// ---- paths ---------------------------------------------------------------------------------------

QVariant ParseScriptValue(const QString &text)
{
    // Parsing tries an integer, then a number with no exponent, then TRUE or FALSE, then quoted
    // text. For example, "42" gives 42, "3.5" gives 3.5, "1e3" stays the text "1e3", and 'it''s'
    // gives it's; double quotes are only stripped.
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong i = t.toLongLong(&ok);
    if (ok)
        return i;
    double d = t.toDouble(&ok); // a "." always: the text is the script's, not the user's
    if (ok && !t.isEmpty() && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return d;
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    QString s = t;
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
        s = s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    else if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

namespace {

// Position of the first `what` outside quotes, -1 when none.
int indexOutsideQuotes(const QString &s, const QString &what, int from = 0)
{
    // While a quote is open, every character is skipped until the same quote character recurs, so
    // a doubled '' closes and reopens the quote.
    QChar quote;
    for (int i = from; i < s.size(); ++i) {
        QChar ch = s[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            continue;
        }
        if (s.mid(i, what.size()) == what)
            return i;
    }
    return -1;
}

QStringList splitOutsideQuotes(const QString &s)
{
    QStringList parts;
    int start = 0;
    // Splits on commas outside quotes: "1,'a,b'" gives "1" and "'a,b'", and empty input gives one
    // empty piece.
    for (int at; (at = indexOutsideQuotes(s, QStringLiteral(","), start)) >= 0; start = at + 1)
        parts << s.mid(start, at - start);
    parts << s.mid(start);
    return parts;
}

struct Step {
    bool found = false;
    QVariant value;
};

// One segment read on an object: property, field, then a method without arguments.
Step readSegment(pas::Executor &exec, const pas::ObjectRef &cur, const QString &name, bool wantObject)
{
    // Candidates are collected in the order property, field, then a public method taking no
    // arguments.
    std::vector<QVariant> results;
    TMemberAccess a;
    if (findProperty(cur, name, a) && a.get)
        results.push_back(a.get(cur.object));
    QVariant f;
    if (readField(cur, name, f))
        results.push_back(f);
    if (QObject *o = asQObject(cur)) {
        int idx = findMetaMethod(o, name, 0);
        // In effect, the method runs when no property or field matched, or whenever an object is
        // wanted.
        if (idx >= 0 && (!wantObject || results.empty() || true))
            if (results.empty() || wantObject)
                results.push_back(callMetaMethod(o, idx, {}));
    }
    Step s;
    for (const QVariant &r : results) {
        // The first acceptable candidate wins; when an object is wanted, only QObject pointers and
        // script references are accepted.
        bool isObject = r.metaType().flags() & QMetaType::PointerToQObject || r.typeId() == QMetaType::fromType<pas::ObjectRef>().id();
        if (!wantObject || isObject) {
            s.found = true;
            s.value = ToScript(exec, r);
            return s;
        }
    }
    return s;
}

pas::ObjectRef objectOf(const QVariant &v)
{
    // Only a script object reference yields an object; any other value gives nil.
    if (v.typeId() == QMetaType::fromType<pas::ObjectRef>().id())
        return v.value<pas::ObjectRef>();
    return {};
}

QVariant pathResult(const QVariant &v)
{
    // Final values narrow to Int64, text or double; any other type, a Boolean among them, gives an
    // empty Variant.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
        return QVariant(v.toLongLong());
    case QMetaType::QString: case QMetaType::QChar: return v.toString();
    case QMetaType::Double: case QMetaType::Float: return v.toDouble();
    default: return {};
    }
}

} // namespace

QVariant EvaluatePath(pas::Executor &exec, QObject *start, const pas::ObjectRef &startRef, const QString &pathText)
{
    // startRef is used when it holds an object; otherwise start is wrapped for this executor.
    pas::ObjectRef cur = startRef.object ? startRef : ScriptRef(exec, start);
    QString text = pathText;
    // a call in front of ")." gives the object the rest runs on
    for (int at; (at = indexOutsideQuotes(text, QStringLiteral(")."))) >= 0;) {
        QVariant r = EvaluatePath(exec, nullptr, cur, text.left(at + 1));
        pas::ObjectRef o = objectOf(r);
        if (!o.object) {
            // the raw result of the call, before the path's Variant rules
            fail(QStringLiteral("'%1' gives no object").arg(text.left(at + 1)));
        }
        cur = o;
        text = text.mid(at + 2);
    }
    text = text.trimmed();
    enum { Get, Call, Assign } mode = Get;
    QString args, path = text;
    int assign = indexOutsideQuotes(text, QStringLiteral(":="));
    int paren = indexOutsideQuotes(text, QStringLiteral("("));
    // ":=" before any "(" makes an assignment, so "Edit1.Text := 'a(b'" assigns; otherwise a "("
    // makes a call, and plain text is a read.
    if (assign >= 0 && (paren < 0 || assign < paren)) {
        mode = Assign;
        path = text.left(assign);
        args = text.mid(assign + 2).trimmed();
    } else if (paren >= 0) {
        mode = Call;
        path = text.left(paren);
        args = text.mid(paren).trimmed();
    }
    // One trailing semicolon is dropped, as in a script statement.
    if (args.endsWith(QLatin1Char(';')))
        args.chop(1);
    args = args.trimmed();
    QVariantList values;
    if (mode == Assign) {
        values << ParseScriptValue(args);
    } else if (mode == Call) {
        if (args.startsWith(QLatin1Char('(')))
            args.remove(0, 1);
        if (args.endsWith(QLatin1Char(')')))
            args.chop(1);
        if (!args.trimmed().isEmpty())
            for (const QString &piece : splitOutsideQuotes(args))
                values << ParseScriptValue(piece);
    }
    QStringList segments = path.trimmed().split(QLatin1Char('.'));
    for (QString &s : segments)
        s = s.trimmed();
    // Every segment but the last must lead to an object. A segment that matches nothing leaves cur
    // unchanged, while one that matches nil fails.
    for (int i = 0; i + 1 < segments.size(); ++i) {
        Step st = readSegment(exec, cur, segments[i], true);
        if (st.found) {
            pas::ObjectRef o = objectOf(st.value);
            if (!o.object)
                fail(QStringLiteral("'%1' is nil").arg(segments[i]));
            cur = o;
        }
    }
    const QString last = segments.isEmpty() ? QString() : segments.last();
    QVariant result;
    // An object read is returned as it is; any other value goes through pathResult.
    if (mode == Get) {
        Step st = readSegment(exec, cur, last, false);
        if (st.found && objectOf(st.value).object)
            return st.value;
        result = st.value;
    } else if (mode == Assign) {
        TMemberAccess a;
        // Assignment needs a property with a setter and takes the single parsed value.
        if (!findProperty(cur, last, a) || !a.set)
            fail(QStringLiteral("%1: no writable property of that name").arg(last));
        a.set(cur.object, values.first());
        return {};
    } else if (!values.isEmpty()) {
        QObject *o = asQObject(cur);
        // The method must take exactly as many arguments as the text gives.
        int idx = o ? findMetaMethod(o, last, static_cast<int>(values.size())) : -1;
        if (idx < 0)
            fail(QStringLiteral("%1: no method of that name taking %2 arguments").arg(last).arg(values.size()));
        result = ToScript(exec, callMetaMethod(o, idx, values));
        if (objectOf(result).object)
            return result;
    }
    return pathResult(result);
}

// ---- the classes scripts see ---------------------------------------------------------------------

namespace {

// This only records the object, the name and the kind; nothing is looked up until an accessor
// runs.
pas::ObjectRef newValue(pas::HostCall &c, TValType type)
{
    auto *v = new THelperValue;
    v->Name = c.Str(0);
    v->Self = c.Self();
    v->ValType = type;
    return {v, c.Exec().FindClass("THelperValue")};
}

// The member is read and turned into a script value, then converted to the accessor's type.
// AsVariant takes it unconverted, and AsInterface gives nil for an invalid read.
void readAs(pas::HostCall &c, QMetaType to)
{
    THelperValue *v = valueOf(c);
    UseOnce once{v};
    QVariant raw = readMember(*v);
    // a nil object is a nil interface too
    if (to.id() == QMetaType::QVariant || (to == QMetaType::fromType<pas::ObjectRef>() && !raw.isValid())) {
        c.ReturnVar(ToScript(c.Exec(), raw));
        return;
    }
    c.ReturnVar(convertOrFail(ToScript(c.Exec(), raw), to, v->Name));
}

void writeAs(pas::HostCall &c)
{
    THelperValue *v = valueOf(c);
    UseOnce once{v};
    // The Variant is handed to the member's setter unconverted.
    writeMember(*v, c.Var(0));
}

} // namespace

void RegisterHelperClasses()
{
    // A one-time guard, because both the compile and the run declarations call this.
    static bool done = false;
    if (done)
        return;
    done = true;
    TOyClassType *object = RegisterHostClass(QStringLiteral("TObject"), QString(), QStringLiteral("System"));
    // the engine declares TObject itself: recording it still brings OyHelper along
    object->alongside_C = [](pas::Compiler &compiler) {
        if (!compiler.FindClass("THelper"))
            DeclareOyHelper_C(compiler);
    };
    object->alongside_R = DeclareOyHelper_R;
    RegisterHostClass(QStringLiteral("TGenelClass"), QStringLiteral("TObject"), QStringLiteral("OyPsClassesU"));
    TOyClassType *ev = RegisterHostClass(QStringLiteral("TOyCalcHelperEvent"), QStringLiteral("TObject"), QStringLiteral("OyPsHelperU"));
    // These destroy callbacks let the runtime free host objects of these classes.
    ev->destroy = [](void *p) { delete static_cast<TOyCalcHelperEvent *>(p); };
    TOyClassType *ti = RegisterHostClass(QStringLiteral("TToIntClass"), QStringLiteral("TObject"), QStringLiteral("OyPsHelperU"));
    ti->destroy = [](void *p) { delete static_cast<TToIntClass *>(p); };

    TOyClassType *hv = RegisterHostClass(QStringLiteral("THelperValue"), QStringLiteral("TObject"), QStringLiteral("OyPsHelperU"));
    hv->destroy = [](void *p) { delete static_cast<THelperValue *>(p); };
    // Each row yields a GetAsX and a SetAsX method; AsCurrency reads and writes as a double.
    struct As {
        const char *name, *type;
        QMetaType to;
    } as[] = {
        {"AsInteger", "Integer", QMetaType::fromType<int>()},
        {"AsBoolean", "Boolean", QMetaType::fromType<bool>()},
        {"AsExtended", "Extended", QMetaType::fromType<double>()},
        {"AsInt64", "Int64", QMetaType::fromType<qlonglong>()},
        {"AsString", "string", QMetaType::fromType<QString>()},
        {"AsVariant", "Variant", QMetaType::fromType<QVariant>()},
        {"AsCurrency", "Currency", QMetaType::fromType<double>()},
        {"AsInterface", "IInterface", QMetaType::fromType<pas::ObjectRef>()},
    };
    for (const As &a : as) {
        QMetaType to = a.to;
        QString n = QString::fromLatin1(a.name);
        hv->methods.push_back({QStringLiteral("function Get%1: %2;").arg(n, QString::fromLatin1(a.type)),
                               [to](pas::HostCall &c) { readAs(c, to); }});
        hv->methods.push_back({QStringLiteral("procedure Set%1(const Value: %2);").arg(n, QString::fromLatin1(a.type)), writeAs});
    }
    hv->methods.push_back({QStringLiteral("function GetAsObject: TObject;"), [](pas::HostCall &c) {
                               THelperValue *v = valueOf(c);
                               UseOnce once{v};
                               QObject *o = asQObject(v->Self);
                               // An event gives a copy of the current handler bound to this object
                               // and name, or nil when there is none. A method gives a method
                               // reference when any public method of that name exists, whatever
                               // its argument count.
                               if (v->ValType == TValType::vtEvent || v->ValType == TValType::vtMethod) {
                                   TOyCalcHelperEvent *e = nullptr;
                                   if (v->ValType == TValType::vtEvent) {
                                       const TOyCalcHelperEvent *h = CurrentHandler(o, v->Name);
                                       if (h) {
                                           e = new TOyCalcHelperEvent(*h);
                                           e->Obj = o;
                                           e->MName = v->Name;
                                       }
                                   } else if (o && findMetaMethod(o, v->Name, -1) >= 0) {
                                       e = new TOyCalcHelperEvent;
                                       e->Obj = o;
                                       e->HType = TValType::vtMethod;
                                       e->MName = v->Name;
                                   }
                                   c.ReturnVar(e ? QVariant::fromValue(pas::ObjectRef{e, c.Exec().FindClass("TOyCalcHelperEvent")}) : QVariant());
                                   return;
                               }
                               c.ReturnVar(ToScript(c.Exec(), readMember(*v)));
                           }});
    hv->methods.push_back({QStringLiteral("procedure SetAsObject(const Value: TObject);"), [](pas::HostCall &c) {
                               THelperValue *v = valueOf(c);
                               UseOnce once{v};
                               // Assigning a TOyCalcHelperEvent makes a copy of it the new
                               // handler; anything else, nil included, clears the event.
                               if (v->ValType == TValType::vtEvent) {
                                   pas::ObjectRef r = c.Obj(0);
                                   bool isHandler = r.cls && r.cls->name == "TOyCalcHelperEvent";
                                   SetEventHandler(asQObject(v->Self), v->Name, isHandler ? static_cast<TOyCalcHelperEvent *>(r.object) : nullptr);
                                   return;
                               }
                               writeMember(*v, c.Var(0));
                           }});
    hv->methods.push_back({QStringLiteral("function GetExists: Boolean;"), [](pas::HostCall &c) {
                               THelperValue *v = valueOf(c);
                               UseOnce once{v};
                               TMemberAccess a;
                               QVariant f;
                               bool exists = false;
                               // Existence depends on the kind: a known property, a supported
                               // event (which hasEvent may connect), a field or component, or else
                               // any public method of that name.
                               if (v->ValType == TValType::vtProperty)
                                   exists = findProperty(v->Self, v->Name, a);
                               else if (v->ValType == TValType::vtEvent)
                                   exists = asQObject(v->Self) && hasEvent(asQObject(v->Self), v->Name);
                               else if (v->ValType == TValType::vtField)
                                   exists = readField(v->Self, v->Name, f);
                               else
                                   exists = asQObject(v->Self) && findMetaMethod(asQObject(v->Self), v->Name, -1) >= 0;
                               c.ReturnBool(exists);
                           }});
    hv->methods.push_back({QStringLiteral("function Exec(AParams: array of Variant): Variant;"), [](pas::HostCall &c) {
                               THelperValue *v = valueOf(c);
                               // The arguments are unwrapped and v's fields copied before v is
                               // consumed, since it is deleted right after.
                               const QVariantList args = UnwrapArguments(c.OpenArray(0));
                               QObject *o = asQObject(v->Self);
                               TValType type = v->ValType;
                               QString name = v->Name;
                               {
                                   UseOnce once{v};
                               }
                               QVariant result;
                               try {
                                   // Any exception from the method or the handler is swallowed, so
                                   // a failure gives an empty result.
                                   if (o && type == TValType::vtMethod) {
                                       TOyCalcHelperEvent e;
                                       e.Obj = o;
                                       e.HType = TValType::vtMethod;
                                       e.MName = name;
                                       result = e.Invoke(args);
                                   } else if (o && type == TValType::vtEvent) {
                                       if (const TOyCalcHelperEvent *h = CurrentHandler(o, name)) {
                                           QVariantList withSender;
                                           withSender << QVariant::fromValue(o->parent() ? o->parent() : o) << args;
                                           h->Invoke(withSender);
                                       }
                                   }
                               } catch (...) {
                                   // Exec never fails: the result stays as it was
                               }
                               c.ReturnVar(ToScript(c.Exec(), result));
                           }});

    TOyClassType *h = RegisterHostClass(QStringLiteral("THelper"), QStringLiteral("TObject"), QStringLiteral("OyPsHelperU"));
    h->methods.push_back({QStringLiteral("function ClassName: string;"), [](pas::HostCall &c) {
                              const TOyClassType *k = ClassOfObject(c.Self());
                              // For an object whose class is not registered on the host, the
                              // runtime class name is used.
                              c.ReturnStr(k ? k->name : QString::fromStdString(c.Self().cls->name));
                          }});
    h->methods.push_back({QStringLiteral("function ClassNameIs(const Name: string): Boolean;"), [](pas::HostCall &c) {
                              const TOyClassType *k = ClassOfObject(c.Self());
                              c.ReturnBool(k && k->name.compare(c.Str(0), Qt::CaseInsensitive) == 0);
                          }});
    h->methods.push_back({QStringLiteral("function ClassParent: string;"), [](pas::HostCall &c) {
                              const TOyClassType *k = ClassOfObject(c.Self());
                              c.ReturnStr(k && k->parent ? k->parent->name : QString());
                          }});
    h->methods.push_back({QStringLiteral("function UnitName: string;"), [](pas::HostCall &c) {
                              const TOyClassType *k = ClassOfObject(c.Self());
                              c.ReturnStr(k ? k->unitName : QString());
                          }});
    // the handle scripts hold, which fits an Integer (an address does not)
    h->methods.push_back({QStringLiteral("function ToInteger: Integer;"), [](pas::HostCall &c) {
                              c.Return(static_cast<int64_t>(c.Exec().HandleOf(c.Self())));
                          }});
    h->methods.push_back({QStringLiteral("function Count: Integer;"), [](pas::HostCall &c) {
                              QObject *o = asQObject(c.Self());
                              // Count and Items both index the object's direct QObject children.
                              c.Return(o ? o->children().size() : 0);
                          }});
    h->methods.push_back({QStringLiteral("function Items(Index: Integer): TObject;"), [](pas::HostCall &c) {
                              QObject *o = asQObject(c.Self());
                              qsizetype i = static_cast<qsizetype>(c.Int(0));
                              if (!o)
                                  return c.ReturnVar(QVariant());
                              // An index out of range raises EListError carrying the index.
                              if (i < 0 || i >= o->children().size())
                                  throw pas::ScriptException(QStringLiteral("EListError"),
                                                             QStringLiteral("List index out of bounds (%1)").arg(i));
                              c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), o->children().at(i))));
                          }});
    struct Maker {
        const char *name;
        TValType type;
    } makers[] = {{"Fields", TValType::vtField}, {"Propertys", TValType::vtProperty}, {"Events", TValType::vtEvent}, {"Methods", TValType::vtMethod}};
    for (const Maker &m : makers) {
        TValType type = m.type;
        // Each maker returns a fresh THelperValue on Self for the given name, good for one
        // accessor call.
        h->methods.push_back({QStringLiteral("function %1(const AName: string): THelperValue;").arg(QString::fromLatin1(m.name)),
                              [type](pas::HostCall &c) { c.ReturnVar(QVariant::fromValue(newValue(c, type))); }});
    }
    h->methods.push_back({QStringLiteral("function CallcPascal(ACallcStr: string): Variant;"), [](pas::HostCall &c) {
                              // The path is evaluated with the object itself as its start.
                              c.ReturnVar(EvaluatePath(c.Exec(), nullptr, c.Self(), c.Str(0)));
                          }});
}

void DeclareOyHelper_C(pas::Compiler &compiler)
{
    RegisterHelperClasses();
    // The four helper classes are recorded first so that their declarations exist before the
    // properties below are added to THelperValue.
    for (const char *n : {"TOyCalcHelperEvent", "TToIntClass", "THelperValue", "THelper"})
        RecordClass_C(compiler, FindHostClass(QString::fromLatin1(n)), true);
    pas::ClassDecl *hv = compiler.FindClass("THelperValue");
    if (hv) {
        for (const char *n : {"AsInteger:Integer", "AsBoolean:Boolean", "AsExtended:Extended", "AsInt64:Int64",
                              "AsString:string", "AsVariant:Variant", "AsCurrency:Currency", "AsInterface:IInterface",
                              "AsObject:TObject"}) {
            QString s = QString::fromLatin1(n);
            // Each entry such as "AsInteger:Integer" splits at the colon into the property name
            // and its type.
            compiler.RegisterProperty(hv, s.section(':', 0, 0).toStdString(), s.section(':', 1).toStdString(), pas::Access::ReadWrite);
        }
        compiler.RegisterProperty(hv, "Exists", "Boolean", pas::Access::Read);
    }
    if (pas::ClassDecl *obj = compiler.FindClass("TObject"))
        compiler.RegisterMethod(obj, "function OyHelper: THelper;");
}

void DeclareOyHelper_R(pas::Executor &exec)
{
    RegisterHelperClasses();
    for (const char *n : {"TOyCalcHelperEvent", "TToIntClass", "THelperValue", "THelper"})
        RecordClass_R(exec, FindHostClass(QString::fromLatin1(n)), true);
    if (pas::RuntimeClass *hv = exec.FindClass("THelperValue")) {
        for (const char *n : {"AsInteger", "AsBoolean", "AsExtended", "AsInt64", "AsString", "AsVariant", "AsCurrency", "AsInterface",
                              "AsObject"}) {
            std::string name(n);
            // Runtime methods are looked up by upper-cased names, such as "GETASINTEGER", matching
            // the Get/Set methods registered above.
            pas::HostFunction get = hv->methods["GET" + QString::fromLatin1(n).toUpper().toStdString()];
            pas::HostFunction set = hv->methods["SET" + QString::fromLatin1(n).toUpper().toStdString()];
            hv->RegisterPropertyHelper(name, get, set);
        }
        hv->RegisterPropertyHelper("Exists", hv->methods["GETEXISTS"], {});
    }
    // OyHelper returns the same reference, so THelper's methods run on the object's own reference.
    if (pas::RuntimeClass *obj = exec.FindClass("TObject"))
        obj->RegisterMethod("OyHelper", [](pas::HostCall &c) {
            // the object and its helper are one object
            c.ReturnVar(QVariant::fromValue(c.Self()));
        });
}

void RegisterIndexedDefaults_R(pas::Executor &exec)
{
    // An indexed read-only Components property over TComponent's direct children that takes Self
    // to be a QObject; an index out of range raises EListError.
    if (pas::RuntimeClass *comp = exec.FindClass("TComponent"))
        comp->RegisterPropertyHelper("Components", [](pas::HostCall &c) {
            auto *o = static_cast<QObject *>(c.Self().object);
            qsizetype i = static_cast<qsizetype>(c.Int(0));
            if (i < 0 || i >= o->children().size())
                throw pas::ScriptException(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
            c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), o->children().at(i))));
        }, {});
}

} // namespace oyps
