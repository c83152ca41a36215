// A 5,000-line script compiled and run once through the form host, with every class of
// the catalogue imported and the routine library declared, beside the bare engine as
// pasrun drives it (the same text with an empty main block, no imports). The host aims
// at no more than twice the engine.

#include "../controls/BenchApplication.h"
#include "BenchSupport.h"

#include "HelperOyUtils.h"
#include "OyGenelU.h"
#include "OyPascalScriptU.h"
#include "ScriptEngine.h"

#include <QTemporaryDir>

namespace {

// 250 functions of 20 lines each: loops, conditions, case, strings and calls.
QString bigScript()
{
    QStringList lines;
    for (int f = 1; f <= 250; ++f) {
        const QString n = QString::number(f);
        lines << QStringLiteral("function F%1(n: Integer): Integer;").arg(n)
              << QStringLiteral("var i, s: Integer; t: string;") << QStringLiteral("begin") << QStringLiteral("  s := %1;").arg(n)
              << QStringLiteral("  t := '';") << QStringLiteral("  for i := 1 to n do") << QStringLiteral("  begin")
              << QStringLiteral("    s := s + i * %1;").arg(n) << QStringLiteral("    if s > 100000 then s := s mod 977;")
              << QStringLiteral("    t := t + IntToStr(i);") << QStringLiteral("  end;")
              << QStringLiteral("  if Length(t) > 10 then s := s + Length(t) else s := s - 1;")
              << QStringLiteral("  case s mod 3 of") << QStringLiteral("    0: s := s + 1;") << QStringLiteral("    1: s := s + 2;")
              << QStringLiteral("  end;")
              << (f > 1 ? QStringLiteral("  if n > 1000 then s := s + F%1(n - 1);").arg(f - 1) : QStringLiteral("  s := s + 0;"))
              << QStringLiteral("  Result := s;") << QStringLiteral("end;") << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int main()
{
    using benchsupport::Run;
    BenchApplication app;
    QTemporaryDir dir;
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program")));
    TOyGenelCmp genel;
    oyps::TOyPascalScript host;
    host.SetComponent(&genel, nullptr);
    host.SetRegisterAllClass(true);
    const QString text = bigScript();
    benchsupport::Compare(
        "compile and run a 5,000-line script", "TOyPascalScript, every class imported",
        [&](Run &run) {
            oyps::TCompileResult r;
            run.Time([&] { r = host.Compile(text); });
            if (!r.Compile)
                run.Fail(r.HataMsg.toStdString());
        },
        "bare engine (as pasrun)", [&](Run &run) {
            pas::ScriptEngine engine;
            engine.Script() << text << QStringLiteral("BEGIN") << QStringLiteral("END.");
            if (!engine.Compile() || !engine.Execute())
                run.Fail(engine.CompilerErrorText().toStdString());
        });
    return benchsupport::ExitCode();
}
