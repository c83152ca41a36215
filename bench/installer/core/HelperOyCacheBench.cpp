// Damaged settings cache files: loading one nested a million levels deep (valid JSON,
// 6 MB) and one of five million opening brackets, against nlohmann's own parse of the
// same text. The cache reads no further than its nesting bound, so its time and memory
// must stay far below the anchor's and not grow with the file's depth.

#include "HelperOyCache.h"

#include "BenchSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using benchsupport::Run;

void Compare(const std::string &work, const QByteArray &json, bool valid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ninstl.json"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(json);
    }
    const std::string text = json.toStdString();
    benchsupport::Compare(
        work, "TCacheVariant::LoadFile",
        [&](Run &run) {
            TCacheVariant cache(false);
            cache.SetConfigFile(path);
            if (cache.LoadFile() || cache.Count() != 0)
                run.Fail("the damaged file was loaded");
        },
        "nlohmann::ordered_json::parse", [&](Run &run) {
            const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text, nullptr, false);
            if (document.is_discarded() == valid)
                run.Fail("the parse did not tell the text as it is");
        });
}

} // namespace

int main()
{
    const int depth = 1000000;
    QByteArray nested;
    nested.reserve(depth * 7 + 1);
    for (int i = 0; i < depth; ++i)
        nested += "{\"a\":";
    nested += '1' + QByteArray(depth, '}');
    Compare("load a settings file nested 1,000,000 deep (6 MB)", nested, true);
    Compare("load a settings file of 5,000,000 '['", QByteArray(5000000, '['), false);
    return benchsupport::ExitCode();
}
