// The host's live side: event handlers, timers, the hidden window's messages and the
// messages between hosts. Every call that Qt starts into a script (a timer, a posted
// message) is caught here: nothing of a script's failure crosses the event loop.

#include "OyPascalScriptU.h"

#include "Abort.h"
#include "ErrorLog.h"
#include "FormMessages.h"
#include "MessageBox.h"
#include "OyGenelU.h"
#include "OyPsEventSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace oyps {

/// The hidden window of a host: message 5142 arrives here as a posted or sent event.
class THostWindow : public QObject
{
public:
    explicit THostWindow(TOyPascalScript *host) : QObject(host), m_host(host) { setObjectName(QStringLiteral("HostWindow")); }

protected:
    bool event(QEvent *ev) override
    {
        if (!platform::IsFormMessage(ev, TOyPascalScript::HostMessage))
            return QObject::event(ev);
        auto *m = static_cast<platform::TFormMessage *>(ev);
        m_host->HandleHostMessage(m->WParam(), m->LParam());
        return true;
    }

private:
    TOyPascalScript *m_host;
};

namespace {

// The events a script handler may be set on, and how many parameters its procedure takes
// (Sender first).
int eventArity(QObject *obj, const QString &upperName)
{
    if (!obj)
        return -1;
    if (upperName == QLatin1String("ONCLICK"))
        return qobject_cast<QAbstractButton *>(obj) || obj->inherits("TsBitBtnOY") ? 1 : -1;
    if (upperName == QLatin1String("ONCHANGE"))
        return qobject_cast<QLineEdit *>(obj) || qobject_cast<QComboBox *>(obj) || qobject_cast<QCheckBox *>(obj) ? 1 : -1;
    if (upperName == QLatin1String("ONTIMER"))
        return qobject_cast<QTimer *>(obj) ? 1 : -1;
    if (!obj->isWidgetType())
        return -1;
    if (upperName == QLatin1String("ONKEYDOWN"))
        return 3;
    if (upperName == QLatin1String("ONKEYPRESS"))
        return 2;
    for (const char *n : {"ONENTER", "ONEXIT", "ONSHOW", "ONCLOSE"})
        if (upperName == QLatin1String(n))
            return 1;
    return -1;
}

// A handler fits an event when it is a procedure with the event's parameters, the
// first of them an object (the Sender).
bool fitsEvent(const pas::ScriptMethod &method, int arity)
{
    auto exec = method.Exec();
    if (!exec || method.Proc() < 0)
        return false;
    const pas::ProcInfo &proc = exec->program().procs[static_cast<size_t>(method.Proc())];
    if (!proc.sig || proc.sig->result || static_cast<int>(proc.sig->params.size()) != arity)
        return false;
    const pas::Type *first = proc.sig->params.front().type;
    return first && first->kind == pas::Kind::Class;
}


// A member of an object by name: the handler of an event, else a public method.
QVariant invokeMember(QObject *obj, const QString &name, const QVariantList &args)
{
    if (!obj)
        return {};
    TOyCalcHelperEvent member;
    member.Obj = obj;
    member.MName = name;
    member.HType = CurrentHandler(obj, name) ? TValType::vtEvent : TValType::vtMethod;
    return member.Invoke(args);
}

// Shown and logged: where an error goes that no exception handler takes.
void showAndLog(TOyGenelCmp *genel, const QString &text)
{
    if (genel)
        genel->AddError(text);
    else
        platform::AppendErrorLog(QCoreApplication::applicationDirPath() + QStringLiteral("/Error.Log"), text);
    platform::ShowMessageBox(text, QCoreApplication::applicationName());
}

// Errors of event-table handlers that Qt runs reach no particular host: they are shown
// and logged as a host without an exception handler does.
void reportUnowned(const QString &text)
{
    showAndLog(GlobalOyGenel(), text);
}

} // namespace

// ---- reporting --------------------------------------------------------------------------

void TOyPascalScript::ReportCallError(const QString &AText)
{
    if (OnException) {
        OnException(AText);
        return;
    }
    showAndLog(OyGenel(), AText);
}

void TOyPascalScript::RunFromEventLoop(const std::function<void()> &ACall)
{
    // The call may free this host (its script frees the form that owns it): an error
    // after that is shown and logged as one that belongs to no host.
    QPointer<TOyPascalScript> self(this);
    auto report = [&self](const QString &text) {
        if (self)
            self->ReportCallError(text);
        else
            reportUnowned(text);
    };
    try {
        ACall();
    } catch (const platform::EAbort &) {
        // the silent abort ends the call and nothing else
    } catch (const pas::ScriptException &e) {
        if (e.className().compare(QLatin1String("EAbort"), Qt::CaseInsensitive) != 0)
            report(e.message());
    } catch (const pas::ScriptRuntimeError &e) {
        report(e.text());
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error in a script call"));
    }
}

void TOyPascalScript::RouteHandlerErrors()
{
    static bool routed = false;
    if (routed)
        return;
    routed = true;
    OnHandlerError = reportUnowned;
    // however a handler was bound (SetEventMethod, RestoreEvent, ToolButtonAdd), its error
    // goes to the host whose script it is
    OnScriptHandlerError = [](pas::ScriptEngine *engine, const QString &text) {
        for (TOyPascalScript *host : Hosts())
            if (&host->PSScript() == engine) {
                host->ReportCallError(text);
                return true;
            }
        return false;
    };
}

// ---- events -------------------------------------------------------------------------------

void TOyPascalScript::SetEventMethod(QObject *AObject, const QString &AEventName, const QString &AMethod)
{
    if (!AObject || AEventName.trimmed().isEmpty() || AMethod.trimmed().isEmpty() || !PSScript().Exec())
        return;
    pas::ScriptMethod method = ScriptProcOf(*PSScript().Exec(), AMethod);
    int arity = eventArity(AObject, AEventName.trimmed().toUpper());
    if (!method.IsAssigned() || arity < 0 || !fitsEvent(method, arity))
        return;
    std::unique_ptr<TOyCalcHelperEvent> handler(ScriptEventHandler(method));
    SetEventHandler(AObject, AEventName.trimmed(), handler.get());
}

bool TOyPascalScript::ExecNotifyEvent(QObject *AObject, const QString &AMethodName)
{
    if (eventArity(AObject, AMethodName.trimmed().toUpper()) < 0)
        return false;
    if (const TOyCalcHelperEvent *h = CurrentHandler(AObject, AMethodName.trimmed()))
        TOyCalcHelperEvent(*h).Invoke({QVariant::fromValue(static_cast<QObject *>(this))});
    return true;
}

pas::ReturnKind TOyPascalScript::ReturnKindOfTypeKind(int ATypeKind)
{
    switch (static_cast<TTypeKind>(ATypeKind)) {
    case TTypeKind::tkInteger: return pas::ReturnKind::Integer;
    case TTypeKind::tkInt64: return pas::ReturnKind::Int64;
    case TTypeKind::tkFloat: return pas::ReturnKind::Float;
    case TTypeKind::tkChar: case TTypeKind::tkWChar: case TTypeKind::tkString: case TTypeKind::tkLString:
    case TTypeKind::tkWString: case TTypeKind::tkUString:
        return pas::ReturnKind::String;
    case TTypeKind::tkClass: return pas::ReturnKind::Object;
    case TTypeKind::tkEnumeration: case TTypeKind::tkBoolean: return pas::ReturnKind::Boolean;
    default: return pas::ReturnKind::Variant;
    }
}

QVariant TOyPascalScript::ExecEvent(const pas::ObjectRef &AObject, const QString &AMethodName, const QVariantList &AParams,
                                    pas::ReturnKind AKind)
{
    QVariant result;
    try {
        const QVariantList args = UnwrapArguments(AParams);
        if (const TOyCalcHelperEvent *saved = HelperEventOfRef(AObject)) {
            if (saved->HType == TValType::vtMethod || saved->Script.IsAssigned())
                result = saved->Script.IsAssigned() ? saved->Script.Call(args, AKind) : saved->Invoke(args);
            else
                result = invokeMember(saved->Obj, saved->MName, args);
        } else if (AObject.object) {
            result = invokeMember(QObjectOfRef(AObject), AMethodName, args);
        } else if (auto exec = PSScript().Exec()) {
            pas::ScriptMethod method = ScriptProcOf(*exec, AMethodName);
            if (method.IsAssigned())
                result = method.Call(args, AKind);
        }
    } catch (const pas::ScriptException &e) {
        qDebug("ExecEvent %s: %s", qPrintable(AMethodName), qPrintable(e.message()));
        result = QVariant();
    } catch (const pas::ScriptRuntimeError &e) {
        qDebug("ExecEvent %s: %s", qPrintable(AMethodName), qPrintable(e.text()));
        result = QVariant();
    } catch (const std::exception &e) {
        qDebug("ExecEvent %s: %s", qPrintable(AMethodName), e.what());
        result = QVariant();
    }
    return result;
}

// ---- timers and deferred calls ---------------------------------------------------------

void TOyPascalScript::ExecTimerEvent(int AInterval, const QString &AEventName)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(AEventName);
    timer->setSingleShot(true);
    timer->setInterval(std::max(0, AInterval));
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const QString name = timer->objectName();
        timer->deleteLater();
        // looked up now: the script may have been compiled again since
        RunFromEventLoop([&] {
            if (auto exec = PSScript().Exec()) {
                pas::ScriptMethod method = ScriptProcOf(*exec, name);
                if (method.IsAssigned())
                    method.Call(QVariantList(), pas::ReturnKind::None);
            }
        });
    });
    timer->start();
}

QObject *TOyPascalScript::HostWindow()
{
    if (!m_hostWindow)
        m_hostWindow = new THostWindow(this);
    return m_hostWindow;
}

void TOyPascalScript::PostMessageCalcEvent(const QString &AEventName, const pas::ObjectRef &ASender)
{
    auto exec = PSScript().Exec();
    if (AEventName.trimmed().isEmpty() || !exec)
        return;
    pas::ScriptMethod method = ScriptProcOf(*exec, AEventName);
    if (!method.IsAssigned())
        return;
    // the message carries an id of this table, never an address
    const qint64 id = ++m_nextCallId;
    m_pendingCalls[id] = {method, ASender.object ? exec->HandleOf(ASender) : 0u};
    platform::PostFormMessage(HostWindow(), HostMessage, id, 2);
}

void TOyPascalScript::FreeMessageBaseComponent()
{
    platform::PostFormMessage(HostWindow(), HostMessage, HostMessage, 1);
}

void TOyPascalScript::HandleHostMessage(qint64 AWParam, qint64 ALParam)
{
    switch (ALParam) {
    case 1:
        if (QObject *base = m_baseComponent) {
            m_baseComponent = nullptr;
            // deferred: the base component may own this host
            base->deleteLater();
        }
        break;
    case 2: {
        auto it = m_pendingCalls.find(AWParam);
        if (it == m_pendingCalls.end())
            return;
        TPendingCall call = std::move(it->second);
        m_pendingCalls.erase(it);
        RunFromEventLoop([&] {
            auto exec = call.Method.Exec();
            if (!exec || !call.Method.IsAssigned())
                return;   // the script was compiled again meanwhile
            pas::ObjectRef sender = ObjectOfHandle(*exec, call.Sender);
            call.Method.Call({sender.object ? QVariant::fromValue(sender) : QVariant()}, pas::ReturnKind::None);
        });
        break;
    }
    case 3:
        if (WMessage)
            RunFromEventLoop([&] { WMessage(static_cast<int>(AWParam)); });
        break;
    default:
        break;
    }
}

// ---- messages between hosts ----------------------------------------------------------

int TOyPascalScript::SendScriptMessage(const QString &AReceiverClassName, const QString &AMessage, qint64 AParam,
                                       const pas::ObjectRef &AObject)
{
    const QString receiver = AsciiUpperCase(AReceiverClassName);
    // a receiver may create or free hosts: walk a snapshot, skip the ones gone since
    std::vector<QPointer<TOyPascalScript>> hosts;
    for (TOyPascalScript *h : Hosts())
        hosts.emplace_back(h);
    QPointer<TOyPascalScript> self(this);
    const QString sender = UniqueID();
    int called = 0;
    for (const QPointer<TOyPascalScript> &h : hosts) {
        if (!h || h == self || !h->ScriptMessage.IsAssigned())
            continue;
        if (!receiver.isEmpty() && receiver != h->UniqueID())
            continue;
        ++called;
        QPointer<TOyPascalScript> target = h;
        target->RunFromEventLoop([&] {
            target->ScriptMessage.Call({sender, AMessage, AParam, AObject.object ? QVariant::fromValue(AObject) : QVariant()},
                                       pas::ReturnKind::None);
        });
    }
    return called;
}

} // namespace oyps
