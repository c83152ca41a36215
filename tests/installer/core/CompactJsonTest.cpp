// The compact JSON reader: objects keep their members in document order, a repeated
// name keeps its first place and its last value, whatever the object's size.
#include "CompactJson.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using CompactJson::Json;

// The members of an object as (name, compact value) pairs, in the object's order.
std::vector<std::pair<std::string, std::string>> MembersOf(const Json &object)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (auto it = object.begin(); it != object.end(); ++it)
        members.emplace_back(it.key(), CompactJson::Write(it.value()));
    return members;
}

// An object of `count` members "m0".."m<count-1>" with the value of each its number,
// followed by the repeats given (name, value), as text.
std::string ObjectText(int count, const std::vector<std::pair<int, int>> &repeats = {})
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    for (const auto &[member, value] : repeats)
        text += ",\"m" + std::to_string(member) + "\":" + std::to_string(value);
    return text + "}";
}

TEST(CompactJsonParse, MembersKeepDocumentOrderAndARepeatedNameItsLastValue)
{
    const struct
    {
        const char *what;
        std::string text;
        std::string written; // the document written back
    } cases[] = {
        {"an empty object", "{}", "{}"},
        {"names out of alphabetical order", R"({"zeta":1,"alfa":2,"mid":3})", R"({"zeta":1,"alfa":2,"mid":3})"},
        {"a repeat keeps the first place", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {"a repeat replaces an object by a number", R"({"a":{"x":1},"b":2,"a":4})", R"({"a":4,"b":2})"},
        {"a repeat replaces a number by an object", R"({"a":1,"a":{"x":[1,{"y":2,"y":3}]}})",
         R"({"a":{"x":[1,{"y":3}]}})"},
        {"nested objects each keep their own names", R"({"o":{"a":1,"a":2},"p":{"a":3},"a":0})",
         R"({"o":{"a":2},"p":{"a":3},"a":0})"},
        {"repeats in a large object, early and late members", ObjectText(40, {{2, -2}, {37, -37}, {2, -3}}),
         [] {
             std::string expected = ObjectText(40);
             for (const auto &[from, to] : {std::pair<std::string, std::string>{"\"m2\":2,", "\"m2\":-3,"},
                                            {"\"m37\":37,", "\"m37\":-37,"}})
                 expected.replace(expected.find(from), from.size(), to);
             return expected;
         }()},
        {"a name repeated many times in a large object", ObjectText(20, std::vector<std::pair<int, int>>(100, {19, 7})),
         [] {
             std::string expected = ObjectText(20);
             expected.replace(expected.find("\"m19\":19"), 8, "\"m19\":7");
             return expected;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto document = CompactJson::Parse(c.text);
        ASSERT_TRUE(document);
        EXPECT_EQ(CompactJson::Write(*document), c.written);
    }
}

// An object of 300,000 members with repeats spread over it reads back in document order
// with each repeated name's last value: what a std::map of the same members says.
TEST(CompactJsonParse, ALargeObjectMatchesItsMembersOneByOne)
{
    const int count = 300000;
    std::vector<std::pair<int, int>> repeats;
    for (int i = 0; i < count; i += 997)
        repeats.emplace_back(i, -i - 1);
    const auto document = CompactJson::Parse(ObjectText(count, repeats));
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->is_object());
    std::map<std::string, int> expected;
    for (int i = 0; i < count; ++i)
        expected["m" + std::to_string(i)] = i;
    for (const auto &[member, value] : repeats)
        expected["m" + std::to_string(member)] = value;
    const auto members = MembersOf(*document);
    ASSERT_EQ(members.size(), expected.size());
    for (int i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i);
        ASSERT_EQ(members[std::size_t(i)].first, name) << "document order";
        ASSERT_EQ(members[std::size_t(i)].second, std::to_string(expected[name])) << name;
    }
}

} // namespace
