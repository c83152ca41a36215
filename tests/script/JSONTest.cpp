// The JSON tree against nlohmann's reader: texts through the parser and back, texts
// set by a program escaped, numbers read with a point whatever the locale.

#include "JSON.h"

#include "PasRuntime.h"

#include <QLocale>

#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct RoundTrip {
    const char *in;
    const char *code;
};

const RoundTrip kRoundTrips[] = {
    {R"({"A":1,"b":[true,null,"x"]})", R"({"a":1,"b":[true,null,"x"]})"},
    {R"({"s":"q\"uote"})", R"({"s":"q\"uote"})"},
    {R"([1e5, -2.5E-3])", R"([1e5,-2.5E-3])"},
    {R"([1,,2])", R"([1,"",2])"},
    {R"({"a":1,"a":2})", R"({"a":2})"},
    // an empty key is a member's key all the same
    {R"({"":1,"a":{"":2}})", R"({"":1,"a":{"":2}})"},
    {R"([{"":[{"":""}]}])", R"([{"":[{"":""}]}])"},
    {"  {\n \"k\": \"v\" }", R"({"k":"v"})"},
};

TEST(JSON, TextsParseAndWriteBackAsValidJSON)
{
    for (const RoundTrip &r : kRoundTrips) {
        SCOPED_TRACE(r.in);
        TJSON j;
        j.SetCode(QString::fromUtf8(r.in));
        const QString code = TJSON::Code(&j);
        EXPECT_EQ(code, QString::fromUtf8(r.code));
        EXPECT_EQ(nlohmann::ordered_json::parse(code.toStdString()), nlohmann::ordered_json::parse(r.code));
    }
}

TEST(JSON, EmptyCutAndFalseWordsAreErrors)
{
    for (const char *bad : {"", "   ", "[1,2", "{\"a\":", "\"open", "tru", "nul", "{\"a\" 1}", "[1 2]"}) {
        SCOPED_TRACE(bad);
        TJSON j;
        EXPECT_THROW(j.SetCode(QString::fromUtf8(bad)), EJSONError);
    }
}

TEST(JSON, SetTextsAreEscapedAndReadBackAsSet)
{
    const QString texts[] = {QStringLiteral("a\"b"), QStringLiteral("c:\\dir"), QStringLiteral("line\nnext\ttab"),
                             QString(QChar(1)) + QStringLiteral("ş")};
    for (const QString &t : texts) {
        TJSON j;
        TJSON::setStr(TJSON::Item(&j, t), t);
        EXPECT_EQ(TJSON::getStr(TJSON::Item(&j, t), QString()), t);
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(TJSON::Code(&j).toStdString());
        ASSERT_TRUE(parsed.is_object());
        EXPECT_EQ(parsed.begin().value().get<std::string>(), t.toStdString());
        EXPECT_EQ(QString::fromStdString(parsed.begin().key()), t.toLower());
    }
}

TEST(JSON, NumbersUseAPointUnderADecimalCommaLocale)
{
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TJSON j;
    TJSON::setNum(&j, 2.5);
    EXPECT_EQ(TJSON::Code(&j), QStringLiteral("2.5"));
    EXPECT_EQ(TJSON::getNum(&j, 0), 2.5);
    j.SetCode(QStringLiteral("[3.9,-3.9,0.5,1e2]"));
    EXPECT_EQ(TJSON::getInt(j.Value(0), 0), 3);
    EXPECT_EQ(TJSON::getInt(j.Value(1), 0), -3);
    EXPECT_TRUE(TJSON::getBool(j.Value(2), false));
    EXPECT_EQ(TJSON::getNum(j.Value(3), 0), 100.0);
    QLocale::setDefault(saved);
}

// A node alone is written with its key only when it has one; inside an object every
// member has its key, the empty one too.
TEST(JSON, EmptyKeysStayOnMembersOnly)
{
    TJSON j;
    TJSON::setInt(TJSON::Item(&j, QString()), 1);
    TJSON::setStr(TJSON::Item(TJSON::Item(&j, QStringLiteral("a")), QString()), QStringLiteral("x"));
    EXPECT_EQ(TJSON::Code(&j), QStringLiteral(R"({"":1,"a":{"":"x"}})"));
    EXPECT_EQ(TJSON::Code(TJSON::Item(&j, QString())), QStringLiteral("1"));
    EXPECT_EQ(TJSON::Code(TJSON::Item(&j, QStringLiteral("a"))), QStringLiteral(R"("a":{"":"x"})"));
    EXPECT_NO_THROW(nlohmann::ordered_json::parse(TJSON::Code(&j).toStdString()));
}

std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EJSONError &e) {
        return e.message().toStdString();
    }
    return "no error";
}

// Nesting past the bound is refused with the place of the first level too many, however
// deep the text goes; the bound itself reads, writes back and frees.
TEST(JSON, DeepTextsAreRefusedWithTheirPlace)
{
    struct Case {
        const char *what;
        QString open, close;
    };
    const Case cases[] = {
        {"arrays", QStringLiteral("["), QStringLiteral("]")},
        {"objects", QStringLiteral("{\"k\":"), QStringLiteral("}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int depth : {TJSON::kMaxDepth + 1, 1000000}) {
            TJSON j;
            const QString text = c.open.repeated(depth) + c.close.repeated(depth);
            const std::string place = std::to_string(TJSON::kMaxDepth * c.open.size() + 1);
            EXPECT_EQ(messageOf([&] { j.SetCode(text); }), "JSON parsing error: nesting too deep at position " + place);
        }
        TJSON j;
        const QString deepest = c.open.repeated(TJSON::kMaxDepth) + QStringLiteral("0") + c.close.repeated(TJSON::kMaxDepth);
        j.SetCode(deepest);
        EXPECT_EQ(TJSON::Code(&j), deepest);
    }
}

TEST(JSON, DeepTreesMadeByCallsStopAtTheBound)
{
    auto j = std::make_unique<TJSON>();
    TJSON *n = j.get();
    for (int i = 0; i < TJSON::kMaxDepth; ++i)
        n = TJSON::Item(n, QStringLiteral("k"));
    EXPECT_EQ(messageOf([&] { TJSON::Item(n, QStringLiteral("k")); }), "JSON: nesting too deep (more than 1000 levels)");
    EXPECT_EQ(messageOf([&] { n->setArray(1); }), "JSON: nesting too deep (more than 1000 levels)");
    TJSON::setInt(n, 5);
    EXPECT_EQ(TJSON::Code(j.get()), QStringLiteral("{\"k\":").repeated(TJSON::kMaxDepth) + QStringLiteral("5") + QStringLiteral("}").repeated(TJSON::kMaxDepth));
    // a wide tree of deep branches frees without recursion
    for (int b = 0; b < 50; ++b) {
        TJSON *m = TJSON::Item(j.get(), QString::number(b));
        for (int i = 0; i < TJSON::kMaxDepth - 1; ++i)
            m = TJSON::Item(m, QStringLiteral("k"));
    }
    j.reset();
}

// A child freed as a script frees it leaves its parent; what the bound does not hold is
// "Out of memory" before anything is made.
TEST(JSON, FreedChildrenLeaveAndHugeArraysAreOutOfMemory)
{
    TJSON j;
    TJSON *child = TJSON::Item(&j, QStringLiteral("gone"));
    TJSON::setInt(TJSON::Item(&j, QStringLiteral("kept")), 1);
    TJSON::Free(child);
    EXPECT_EQ(TJSON::Code(&j), QStringLiteral(R"({"kept":1})"));

    const int64_t savedLimit = pas::memoryLimit();
    const int64_t inUse = pas::memoryInUse();
    pas::setMemoryLimit(inUse + 64 * 1024 * 1024);
    struct Case {
        const char *what;
        std::function<void(TJSON &)> grow;
    };
    const Case cases[] = {
        {"setArray", [](TJSON &a) { a.setArray(2000000000); }},
        {"Value", [](TJSON &a) { a.setArray(1); a.Value(2000000000 - 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TJSON a;
        try {
            c.grow(a);
            ADD_FAILURE() << "no error";
        } catch (const pas::ScriptError &e) {
            EXPECT_EQ(e.className, "EOutOfMemory");
            EXPECT_EQ(e.message, "Out of memory");
        }
        EXPECT_LE(a.Count(), 1);
    }
    {
        TJSON within;
        within.setArray(1000);
        EXPECT_GT(pas::memoryInUse(), inUse);
    }
    EXPECT_EQ(pas::memoryInUse(), inUse);
    pas::setMemoryLimit(savedLimit);
}

// The keys and values a node keeps count against the memory bound while it holds them,
// through every way they change, and are given back when the node goes.
TEST(JSON, KeptTextsCountUntilTheirNodeGoes)
{
    const int64_t inUse = pas::memoryInUse();
    {
        TJSON j;
        j.SetCode(QStringLiteral(R"({"a":"xxxx","b":[1,true,null,"y"],"c":{"d":2.5}})"));
        TJSON *e = TJSON::Item(&j, QStringLiteral("e"));
        TJSON::setStr(e, QString(1000, u'z'));
        const int64_t held = pas::memoryInUse() - inUse;
        EXPECT_GE(held, 2000);
        TJSON::setInt(e, 1);
        EXPECT_LE(pas::memoryInUse() - inUse, held - 1990);
        TJSON::setType(&j, JDType::dtArray);
        TJSON::setType(&j, JDType::dtObject);
        TJSON::setNum(TJSON::Item(&j, QStringLiteral("f")), 2.5);
        TJSON::setBool(TJSON::Item(&j, QStringLiteral("g")), true);
        TJSON::setNull(TJSON::Item(&j, QStringLiteral("h")));
        TJSON::setType(TJSON::Item(&j, QStringLiteral("h")), JDType::dtArray);
        TJSON::Free(TJSON::Item(&j, QStringLiteral("0")));
        j.SetCode(QStringLiteral("[1,2]"));
        EXPECT_EQ(TJSON::Code(&j), QStringLiteral("[1,2]"));
    }
    EXPECT_EQ(pas::memoryInUse(), inUse);
}

} // namespace
