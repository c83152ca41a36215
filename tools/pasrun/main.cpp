// Runs a script the way a host does: the script text with a main block appended,
// Write and WriteLn printing to standard output, then the script's Main when it has one.
//   exit 0: ran (or ended by Abort); 1: compile error (row:col: message on stderr);
//   2: run error.

#include "ScriptEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <iostream>

namespace {

void writeText(const QString &s)
{
    QByteArray bytes = s.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

QString readScript(const QString &path, bool &ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    QByteArray bytes = f.readAll();
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        // not UTF-8: the family's scripts are in the 8-bit code page
        return QString::fromStdU16String(pas::ansiToWide(bytes.toStdString()));
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString path;
    pas::ScriptEngine engine;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--define") && i + 1 < args.size()) {
            engine.Defines().insert(args[++i].toStdString());
        } else if (args[i].startsWith(QLatin1String("--define="))) {
            engine.Defines().insert(args[i].mid(9).toStdString());
        } else if (path.isEmpty()) {
            path = args[i];
        } else {
            std::fprintf(stderr, "usage: pasrun SCRIPT.pas [--define NAME]...\n");
            return 64;
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: pasrun SCRIPT.pas [--define NAME]...\n");
        return 64;
    }
    bool ok = false;
    QString text = readScript(path, ok);
    if (!ok) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 64;
    }
    auto write = [](pas::HostCall &c) {
        if (c.Count() > 0)
            writeText(c.Str(0));
    };
    auto writeLine = [](pas::HostCall &c) {
        if (c.Count() > 0)
            writeText(c.Str(0));
        writeText(QStringLiteral("\n"));
    };
    engine.AddFunction("procedure Write(const S: string); overload;", write);
    engine.AddFunction("procedure WriteLn(const S: string); overload;", writeLine);
    engine.AddFunction("procedure WriteLn; overload;", writeLine);
    engine.Script() << text << QStringLiteral("BEGIN") << QStringLiteral("END.");
    if (!engine.Compile()) {
        for (const pas::CompilerMessage &m : engine.CompilerMessages())
            if (m.severity == pas::CompilerMessage::Severity::Error)
                std::fprintf(stderr, "%u:%u: %s\n", m.where.row, m.where.col,
                             QString::fromStdU16String(pas::ansiToWide(m.text)).toUtf8().constData());
        return 1;
    }
    if (qEnvironmentVariableIsSet("PASRUN_DUMP"))
        std::fputs(pas::disassemble(engine.Exec()->program()).c_str(), stderr);
    auto fail = [&](const QString &text, pas::SourcePos where) {
        std::fflush(stdout);
        // the silent abort ends the run without a message, as it ends a host's call
        auto exec = engine.Exec();
        if (exec && exec->ErrorWasRaised() && exec->ErrorClass().compare(QLatin1String("EAbort"), Qt::CaseInsensitive) == 0)
            return 0;
        std::fprintf(stderr, "%u:%u: %s\n", where.row, where.col, text.toUtf8().constData());
        return 2;
    };
    if (!engine.Execute())
        return fail(engine.ExecErrorText(), engine.ExecErrorPos());
    pas::ScriptMethod mainProc = engine.GetProcMethod(QStringLiteral("Main"));
    if (mainProc.IsAssigned()) {
        try {
            QVariantList none;
            mainProc.Exec()->CallProc(mainProc.Proc(), none, pas::ReturnKind::None);
        } catch (...) {
            auto exec = engine.Exec();
            return fail(exec->ErrorText(), exec->ErrorPos());
        }
    }
    std::fflush(stdout);
    return 0;
}
