// Reading one JSON object of many members, as a large settings cache or web-service
// answer holds them, against nlohmann's own parse of the same text into its sorted
// object. The compact reader keeps the members in document order and finds a repeated
// name by hash, so its time must grow with the members as the anchor's does.

#include "CompactJson.h"

#include "BenchSupport.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

using benchsupport::Run;

// An object of `members` members of about 94 bytes each: dotted setting names with
// texts, amounts, whole numbers and Booleans, as a settings cache writes them.
std::string ObjectText(int members)
{
    std::string text;
    text.reserve(std::size_t(members) * 96 + 2);
    text += '{';
    char member[192];
    for (int i = 0; i < members; ++i) {
        const char *comma = i ? "," : "";
        int length = 0;
        switch (i % 4) {
        case 0:
            length = std::snprintf(member, sizeof member, "%s\"Installer.Settings.OfTheProgram.ForAllUsers.Group%04d.Member%09d\":\"a text of setting %09d\"",
                                   comma, i % 1000, i, i);
            break;
        case 1:
            length = std::snprintf(member, sizeof member, "%s\"Installer.Settings.OfTheProgram.ForAllUsers.Group%04d.Amount%09d.OfTheRow\":%d.2500",
                                   comma, i % 1000, i, i);
            break;
        case 2:
            length = std::snprintf(member, sizeof member, "%s\"Installer.Settings.OfTheProgram.ForAllUsers.Group%04d.Number%09d.OfTheRow\":-%d",
                                   comma, i % 1000, i, i);
            break;
        default:
            length = std::snprintf(member, sizeof member, "%s\"Installer.Settings.OfTheProgram.ForAllUsers.Group%04d.Flag%09d.OfTheRowToo\":true",
                                   comma, i % 1000, i);
        }
        text.append(member, std::size_t(length));
    }
    text += '}';
    return text;
}

void Compare(int members)
{
    const std::string text = ObjectText(members);
    char work[128];
    std::snprintf(work, sizeof work, "read one object of %d members (%.0f MB)", members, double(text.size()) / 1e6);
    benchsupport::Compare(
        work, "CompactJson::Parse",
        [&](Run &run) {
            const auto document = CompactJson::Parse(text);
            if (!document || !document->is_object() || int(document->size()) != members)
                run.Fail("the object did not come back whole");
        },
        "nlohmann::json::parse", [&](Run &run) {
            const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
            if (!document.is_object() || int(document.size()) != members)
                run.Fail("the object did not come back whole");
        });
}

} // namespace

int main()
{
    for (const int members : {25000, 200000, 2000000})
        Compare(members);
    return benchsupport::ExitCode();
}
