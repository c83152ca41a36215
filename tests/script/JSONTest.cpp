// The JSON tree against nlohmann's reader: texts through the parser and back, texts
// set by a program escaped, numbers read with a point whatever the locale.

#include "JSON.h"

#include <QLocale>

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

} // namespace
