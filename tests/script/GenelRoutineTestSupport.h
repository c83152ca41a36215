#pragma once

// A fixture for the routine families that hand their calls to a general component: the
// component's program folder lies in a temporary folder, and the test's script routines
// run on a bare engine bound to it (objects reach them as arguments).

#include "HelperOyUtils.h"
#include "OyGenelU.h"
#include "RoutineTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class GenelRoutineTest : public ::testing::Test
{
protected:
    /// The script routines the tests call.
    virtual QString Routines() const = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        genel = std::make_unique<TOyGenelCmp>();
        script = std::make_unique<RoutineScript>(genel.get());
        ASSERT_TRUE(script->Compile(Routines()));
    }

    QVariant Call(const char *proc, const QVariantList &args = {}) { return script->Call(proc, args); }
    /// The object as a script argument.
    QVariant Obj(QObject *o) const { return QVariant::fromValue(oyps::ScriptRef(*script->engine.Exec(), o)); }
    /// The object a script routine answered; null for nil.
    static QObject *ObjectOf(const QVariant &v)
    {
        return v.canConvert<pas::ObjectRef>() ? static_cast<QObject *>(v.value<pas::ObjectRef>().object) : nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<RoutineScript> script;
};

} // namespace testsupport
