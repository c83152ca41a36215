#pragma once
// Small pieces the host's event operations and the event routines share: objects by
// their handles, saved handlers and script procedures by name.

#include "OyPsClassesU.h"
#include "OyPsHelperU.h"
#include "OyPsRoutineTypes.h"

#include <QString>

namespace oyps {

/// The object a handle stands for now, as a reference of `exec`; nil for 0 or a stale handle.
inline pas::ObjectRef ObjectOfHandle(pas::Executor &exec, uint32_t handle)
{
    void *o = nullptr;
    uint32_t classId = 0;
    if (!handle || !pas::HandleTable::instance().find(handle, o, classId))
        return {};
    const pas::RuntimeClass *cls = exec.classForId(classId);
    return {o, cls ? cls : exec.FindClass("TObject")};
}

/// Scripts' names compare upper-cased in ASCII only (a to z), as the host's UniqueID is kept.
inline QString AsciiUpperCase(const QString &s)
{
    QString out = s;
    for (QChar &ch : out)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 32);
    return out;
}

/// The saved handler a script reference holds; null for anything else.
inline const TOyCalcHelperEvent *HelperEventOfRef(const pas::ObjectRef &ref)
{
    return ref.object && ref.cls && ref.cls->name == "TOyCalcHelperEvent" ? static_cast<const TOyCalcHelperEvent *>(ref.object)
                                                                         : nullptr;
}

/// The script procedure of that name (any case) in the script `exec` runs; unassigned when none.
inline pas::ScriptMethod ScriptProcOf(pas::Executor &exec, const QString &name)
{
    int proc = exec.FindProc(name.trimmed().toStdString());
    return proc >= 0 ? pas::ScriptMethod(exec.weak_from_this(), proc) : pas::ScriptMethod();
}

} // namespace oyps
