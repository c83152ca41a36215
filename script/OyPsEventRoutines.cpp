// The event, timer, message and store routines scripts call; the host does the work
// (OyPascalScriptEvents.cpp), the process-wide shared store lives here.

#include "OyPsRoutinesU.h"

#include "FormMessages.h"
#include "OyPascalScriptU.h"
#include "OyPsEventSupport.h"
#include "PasRuntime.h"

#include <QApplication>
#include <QWidget>

namespace oyps {

namespace {

// Message numbers map onto Qt's user event types, which end at QEvent::MaxUser.
constexpr qint64 kMaxMessage = QEvent::MaxUser - QEvent::User;
// Message number 16 is handled apart from every other number: it closes the target, which must
// then be a widget.
constexpr int kCloseMessage = 16;

// Delivers a message to an object of this process; the answer of SendMessage/PostMessage.
int deliverMessage(QObject *target, qint64 msg, qint64 wParam, qint64 lParam, bool post)
{
    // A null target, or a number below 0 or above kMaxMessage, answers 0 and delivers nothing, so
    // every accepted number stays within the user event range described above.
    if (!target || msg < 0 || msg > kMaxMessage)
        return 0;
    if (msg == kCloseMessage) {
        auto *w = qobject_cast<QWidget *>(target);
        if (!w)
            return 0;
        if (post) {
            // A posted close is queued on the widget's event loop and answers 1 at once, whatever
            // the close does later.
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            return 1;
        }
        // A sent close runs now; the answer is 1 only when close() reports that the widget
        // accepted it.
        return w->close() ? 1 : 0;
    }
    if (post) {
        // Every other number goes through the platform's form message helpers: a post always
        // answers 1, and a send answers 1 only when SendFormMessage reports true.
        platform::PostFormMessage(target, static_cast<int>(msg), wParam, lParam);
        return 1;
    }
    return platform::SendFormMessage(target, static_cast<int>(msg), wParam, lParam) ? 1 : 0;
}

// The process-wide shared store, in insertion order.
struct TGlobalStore {
    // The key as the script gave it; lookups compare it with sameKey, not byte for byte.
    QVariant StoreKey;
    QVariant StoreValue;
    uint32_t StoreObject = 0;   // the object's handle: a freed object reads back as nil
    // The object's address when it was stored; storedObject compares it with what the handle leads
    // to now.
    const void *StoreObjectPtr = nullptr;
};

// A function-local static, so one vector serves every script and executor of the process; it is
// created on first use and emptied only by GlobalStoreClear.
std::vector<TGlobalStore> &globalStore()
{
    static std::vector<TGlobalStore> store;
    return store;
}

// Keys compare as the script's "=" on two variants; values that cannot be compared
// (a text that is no number against a number) are different keys.
bool sameKey(pas::Executor &exec, const QVariant &a, const QVariant &b)
{
    // A throwaway Variant type descriptor lets both QVariants become script variants, so keys
    // compare under the script's own rules.
    pas::Type variantType;
    variantType.kind = pas::Kind::Variant;
    variantType.size = sizeof(pas::Variant);
    pas::Variant x{}, y{};
    bool same = false;
    try {
        pas::valueFromQVariant(exec, &variantType, &x, a, false);
        pas::valueFromQVariant(exec, &variantType, &y, b, false);
        // A failed conversion or comparison lands in the catch, so such a pair counts as two
        // different keys instead of failing the routine.
        same = pas::varCompare(&x, &y) == 0;
    } catch (...) {
        same = false;
    }
    // Both variants are cleared on both paths, including after an exception.
    pas::varClear(&x);
    pas::varClear(&y);
    return same;
}

// A linear search in insertion order that returns the first equal key's position, or -1; each
// lookup converts every stored key again.
int storeIndexOf(pas::Executor &exec, const QVariant &key)
{
    auto &store = globalStore();
    for (size_t i = 0; i < store.size(); ++i)
        if (sameKey(exec, store[i].StoreKey, key))
            return static_cast<int>(i);
    return -1;
}

// The handle is resolved anew, and a handle that now leads to another object or to none gives nil
// instead of that object.
pas::ObjectRef storedObject(pas::Executor &exec, const TGlobalStore &entry)
{
    pas::ObjectRef ref = ObjectOfHandle(exec, entry.StoreObject);
    return ref.object == entry.StoreObjectPtr ? ref : pas::ObjectRef{};
}

// Routines bound without a host throw a script exception naming the routine rather than
// dereferencing null.
TOyPascalScript &hostOf(pas::HostCall &c, TOyPascalScript *host)
{
    if (!host)
        throw pas::ScriptException(QStringLiteral("Exception"),
                                   QStringLiteral("%1 needs a script host").arg(QString::fromStdString(c.Name())));
    return *host;
}

} // namespace

// ---- the routines -----------------------------------------------------------------------

void BindEventRoutines(TRoutineBinder &b)
{
    // The host pointer is captured by each routine, so a missing host surfaces only when a routine
    // that needs it is called.
    TOyPascalScript *host = b.Host();
    // A nil first argument, or one that is no QObject, makes this a no-op.
    b.Bind("SetEventMethod", [host](pas::HostCall &c) {
        if (QObject *o = QObjectOfRef(c.Obj(0)))
            hostOf(c, host).SetEventMethod(o, c.Str(1), c.Str(2));
    });
    b.Bind("ExecNotifyEvent", [host](pas::HostCall &c) {
        QObject *o = QObjectOfRef(c.Obj(0));
        // The short-circuit means a non-QObject answers false without consulting the host.
        c.ReturnBool(o && hostOf(c, host).ExecNotifyEvent(o, c.Str(1)));
    });
    b.Bind("ExecEvent", [host](pas::HostCall &c) {
        c.ReturnVar(hostOf(c, host).ExecEvent(c.Obj(0), c.Str(1), c.OpenArray(2)));
    });
    b.Bind("ExecEvent1", [host](pas::HostCall &c) {
        // The fourth argument is a type kind number, turned into the kind of value ExecEvent
        // returns.
        c.ReturnVar(hostOf(c, host).ExecEvent(c.Obj(0), c.Str(1), c.OpenArray(2),
                                           TOyPascalScript::ReturnKindOfTypeKind(static_cast<int>(c.Int(3)))));
    });
    b.Bind("GetEvent", [](pas::HostCall &c) {
        const pas::ObjectRef target = c.Obj(0);
        const QString name = c.Str(1);
        // The copy stays owned here until it is handed to the script, so each early return frees
        // it.
        auto saved = std::make_unique<TOyCalcHelperEvent>();
        // With an object, this snapshots its current handler for the named event; with nil, it
        // refers to the running script's procedure of that name instead.
        if (target.object) {
            QObject *o = QObjectOfRef(target);
            const TOyCalcHelperEvent *h = o ? CurrentHandler(o, name) : nullptr;
            if (!h)
                return c.ReturnVar(QVariant());
            *saved = *h;
            // An unchanging copy of the handler as it was; RestoreEvent falls back to it when
            // there is no script procedure to rebuild from.
            saved->Saved = std::make_shared<const TOyCalcHelperEvent>(*h);
            saved->Obj = o;
        } else {
            // If the script has no procedure of that name, a nil Variant is returned.
            saved->Script = ScriptProcOf(c.Exec(), name);
            if (!saved->Script.IsAssigned())
                return c.ReturnVar(QVariant());
        }
        saved->HType = TValType::vtMethod;
        saved->MName = name;
        // the script holds it from now on
        c.ReturnVar(QVariant::fromValue(pas::ObjectRef{saved.release(), c.Exec().FindClass("TOyCalcHelperEvent")}));
    });
    b.Bind("RestoreEvent", [](pas::HostCall &c) {
        const TOyCalcHelperEvent *saved = HelperEventOfRef(c.Obj(0));
        // Only handlers saved from an object carry Obj; one saved from a nil object has nothing to
        // restore onto and is ignored.
        if (!saved || !saved->Obj || saved->MName.isEmpty())
            return;
        // the table keeps the procedure only, so a handler of a script since compiled
        // again does nothing; a member of another object goes back as it was saved
        std::unique_ptr<TOyCalcHelperEvent> handler(saved->Script.IsAssigned() ? ScriptEventHandler(saved->Script) : nullptr);
        if (!handler && saved->Saved && saved->Saved->Obj)
            handler = std::make_unique<TOyCalcHelperEvent>(*saved->Saved);
        // When neither source applies, a null handler clears the event.
        SetEventHandler(saved->Obj, saved->MName, handler.get());
    });
    b.Bind("ExecTimerEvent", [host](pas::HostCall &c) {
        hostOf(c, host).ExecTimerEvent(static_cast<int>(c.Int(0)), c.Str(1));
    });
    b.Bind("PostMessageCalcEvent", [host](pas::HostCall &c) {
        hostOf(c, host).PostMessageCalcEvent(c.Str(0), c.Obj(1));
    });
    b.Bind("FreeMessageBaseComponent", [host](pas::HostCall &c) {
        hostOf(c, host).FreeMessageBaseComponent();
    });
    b.Bind("Handle", [host](pas::HostCall &c) {
        // The host window's script handle is returned as an integer.
        c.Return(static_cast<int64_t>(c.Exec().HandleOf(ScriptRef(c.Exec(), hostOf(c, host).HostWindow()))));
    });
    b.Bind("SendScriptMessage", [host](pas::HostCall &c) {
        c.Return(hostOf(c, host).SendScriptMessage(c.Str(0), c.Str(1), c.Int(2), c.Obj(3)));
    });
    // Both routines share one body, and post picks between queueing and direct delivery.
    for (bool post : {false, true}) {
        b.Bind(post ? "PostMessage" : "SendMessage", [post](pas::HostCall &c) {
            // only objects of this process, by their handles; anything else answers 0
            const int64_t handle = c.Int(0);
            // A handle of 0 or below, or one that leads to no QObject, gives a null target, so the
            // answer is 0.
            QObject *target = handle > 0 ? QObjectOfRef(ObjectOfHandle(c.Exec(), static_cast<uint32_t>(handle))) : nullptr;
            c.Return(deliverMessage(target, c.Int(1), c.Int(2), c.Int(3), post));
        });
    }
    b.Bind("FindWindowMessage", [](pas::HostCall &c) {
        const QString title = c.Str(0);
        QWidget *found = nullptr;
        // A blank title picks the active window. Otherwise the first visible top-level QDialog
        // whose title matches exactly, with case counting, is picked.
        if (title.trimmed().isEmpty()) {
            found = QApplication::activeWindow();
        } else {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("QDialog") && w->windowTitle() == title) {
                    found = w;
                    break;
                }
        }
        // The message is posted with wParam and lParam set to 0; the answer is true only when a
        // window was found and the post was accepted.
        c.ReturnBool(found && deliverMessage(found, c.Int(1), 0, 0, true) != 0);
    });

    // the shared store
    b.Bind("GlobalStoreExists", [](pas::HostCall &c) { c.ReturnBool(storeIndexOf(c.Exec(), c.Var(0)) >= 0); });
    b.Bind("GlobalStoreGetValue", [](pas::HostCall &c) {
        int i = storeIndexOf(c.Exec(), c.Var(0));
        // A missing key gives an empty Variant, not an error.
        c.ReturnVar(i >= 0 ? globalStore()[static_cast<size_t>(i)].StoreValue : QVariant());
    });
    b.Bind("GlobalStoreGetObject", [](pas::HostCall &c) {
        int i = storeIndexOf(c.Exec(), c.Var(0));
        // The object is read back through storedObject's handle check, so a freed object gives
        // nil.
        c.ReturnObj(i >= 0 ? storedObject(c.Exec(), globalStore()[static_cast<size_t>(i)]) : pas::ObjectRef{});
    });
    b.Bind("GlobalStoreDelete", [](pas::HostCall &c) {
        // Erasing shifts later entries down, so positions returned by earlier GlobalStoreAdd calls
        // can change.
        int i = storeIndexOf(c.Exec(), c.Var(0));
        if (i >= 0)
            globalStore().erase(globalStore().begin() + i);
        c.ReturnBool(i >= 0);
    });
    b.Bind("GlobalStoreAdd", [](pas::HostCall &c) {
        const pas::ObjectRef obj = c.Obj(2);
        // Without an object, the entry holds handle 0 and a null address, so storedObject gives
        // nil for it.
        TGlobalStore entry{c.Var(0), c.Var(1), obj.object ? c.Exec().HandleOf(obj) : 0u, obj.object};
        int i = storeIndexOf(c.Exec(), entry.StoreKey);
        // A known key has its whole entry replaced in place; a new key is appended. For example,
        // adding "a", then "b", then "a" again returns 0, 1, 0.
        if (i >= 0) {
            globalStore()[static_cast<size_t>(i)] = entry;
        } else {
            globalStore().push_back(entry);
            i = static_cast<int>(globalStore().size()) - 1;
        }
        c.Return(i);
    });
    // This empties the store for every script in the process.
    b.Bind("GlobalStoreClear", [](pas::HostCall &) { globalStore().clear(); });
}

} // namespace oyps
