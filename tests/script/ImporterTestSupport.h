#pragma once

// A script engine with the class importer installed and one host function `Root`
// answering the test's object, for tests that drive the program's objects from scripts.

#include "AppTestSupport.h"
#include "OyPSClassRecorderU.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

struct ImporterScript {
    pas::ScriptEngine engine;

    /// rootType: the script type `Root` answers (TComponent, TWinControl, TOyMemoryData, ...);
    /// moreC/moreR declare and bind further host routines after the importer's.
    ImporterScript(QObject *root, const std::string &rootType, std::function<void(pas::Compiler &)> moreC = {},
                   std::function<void(pas::Executor &)> moreR = {})
    {
        Application();
        engine.OnCompImport = [rootType, moreC](pas::ScriptEngine &, pas::Compiler &c) {
            c.AddFunction("function Root: " + rootType + ";");
            if (moreC)
                moreC(c);
        };
        engine.OnExecImport = [root, moreR](pas::ScriptEngine &, pas::Executor &x) {
            x.RegisterDelphiFunction("Root", [root](pas::HostCall &c) { c.ReturnVar(QVariant::fromValue(oyps::ScriptRef(c.Exec(), root))); });
            if (moreR)
                moreR(x);
        };
        oyps::InstallImporter(engine);
    }

    /// Compiles the routines (an empty main block is added) and runs the main block.
    ::testing::AssertionResult Compile(const QString &routines)
    {
        engine.Script() = routines.split(QLatin1Char('\n'));
        engine.Script() << QStringLiteral("begin end.");
        if (!engine.Compile())
            return ::testing::AssertionFailure() << engine.CompilerErrorText().toStdString();
        if (!engine.Execute())
            return ::testing::AssertionFailure() << engine.ExecErrorText().toStdString();
        return ::testing::AssertionSuccess();
    }

    QVariant Call(const char *proc, const QVariantList &args = {})
    {
        return engine.GetProcMethod(QString::fromLatin1(proc)).Call(args);
    }
};

} // namespace testsupport
