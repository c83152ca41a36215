// TUtils: node paths in XML documents.
#include "HelperOyUtils.h"
#include "FileTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using testsupport::WriteFileBytes;

/// The document with white space kept, as XmlForEach loads files.
void Load(pugi::xml_document &doc, const char *xml)
{
    // Because of parse_ws_pcdata, white-space-only text between elements stays in the tree as text
    // nodes, so node walks must step over it. A failed ASSERT here returns only from Load, and the
    // calling test goes on with an empty document.
    ASSERT_TRUE(doc.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata)) << xml;
}

/// What XmlForEach hands to its callback: "name" or "name#id" for each node.
QStringList Visits(const pugi::xml_document &doc, const QString &path, bool &found)
{
    QStringList visits;
    // found receives exactly what XmlForEach returns, and every node the callback gets is appended
    // in the order it arrives.
    found = TUtils::XmlForEach(doc, path, [&](const pugi::xml_node &node) {
        QString visit = QString::fromUtf8(node.name());
        // A node without an id attribute is recorded by name alone, as the root "r" is in the last
        // case of the second test.
        if (const pugi::xml_attribute id = node.attribute("id"))
            visit += u'#' + QString::fromUtf8(id.value());
        visits.append(visit);
    });
    return visits;
}

TEST(XmlTest, XmlFindNodeFollowsThePathPartByPart)
{
    pugi::xml_document doc;
    // The root Setup holds white space, a Product with a Code of text "ERP", and an empty Empty
    // element, so each case below exercises one way of following or missing a path.
    Load(doc, "<?xml version=\"1.0\"?>\n<Setup>\n  <Product><Code>ERP</Code></Product>\n  <Empty/>\n</Setup>");
    const struct
    {
        const char *path;
        const char *found;   // the node's name; null when the path is not found
        const char *text;
    } cases[] = {
        {"Setup", "Setup", "\n  "},
        {"Setup\\Product\\Code", "Code", "ERP"},
        {"Setup\\Empty", "Empty", ""},
        {"Setup\\Missing", nullptr, ""},
        {"Setup\\Missing\\Code", nullptr, ""},
        {"Product", nullptr, ""},
        {"Setup\\\\Product", nullptr, ""},
        {"", nullptr, ""},
        {"setup", nullptr, ""},
    };
    // Path parts are split on backslashes and matched case-sensitively from the root. "Product"
    // fails because it skips the root, "setup" fails on case, and "Setup\\\\Product" fails on its
    // empty middle part.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // node starts non-null on purpose, so a miss proves that XmlFindNode itself resets it to a
        // null node.
        pugi::xml_node node = doc.first_child();
        const bool found = TUtils::XmlFindNode(doc, QString::fromLatin1(c.path), node);
        EXPECT_EQ(found, c.found != nullptr);
        if (c.found) {
            EXPECT_STREQ(node.name(), c.found);
            // child_value is the first text child. For Setup that is the indentation "\n  ", kept
            // only because Load uses parse_ws_pcdata.
            EXPECT_STREQ(node.child_value(), c.text);
        } else {
            EXPECT_FALSE(node) << "a path not found answers a null node";
        }
    }
}

TEST(XmlTest, XmlForEachVisitsEveryFollowingElementWhateverStandsBetween)
{
    const struct
    {
        const char *what;
        const char *xml;
        const char *path;
        QStringList visits;
    } cases[] = {
        {"indented", "<r>\n  <i id='1'>a</i>\n  <i id='2'>b</i>\n  <i id='3'>c</i>\n</r>", "r\\i",
         {"i#1", "i#2", "i#3"}},
        {"no white space", "<r><i id='1'>a</i><i id='2'>b</i><i id='3'>c</i></r>", "r\\i", {"i#1", "i#2", "i#3"}},
        {"mixed, with a comment", "<r><i id='1'>a</i>\n <i id='2'>b</i><!-- c --><j id='3'>c</j> x <i id='4'>d</i></r>",
         "r\\i", {"i#1", "i#2", "j#3", "i#4"}},
        {"starts at the node found", "<r><a id='1'>a</a><b id='2'>b</b>\n<c id='3'>c</c></r>", "r\\b", {"b#2", "c#3"}},
        {"a node without children is visited alone", "<r><e id='1'/>\n<e id='2'/></r>", "r\\e", {"e#1"}},
        {"the root has no siblings", "<r><i id='1'>a</i>\n<i id='2'>b</i>\n</r>", "r", {"r"}},
    };
    // Starting at the node the path finds, every later sibling element is visited whatever its
    // name, as "j#3" shows. Text and comments in between are not visited.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        Load(doc, c.xml);
        bool found = false;
        EXPECT_EQ(Visits(doc, QString::fromLatin1(c.path), found), c.visits);
        EXPECT_TRUE(found);
    }

    pugi::xml_document doc;
    Load(doc, "<r><i>a</i></r>");
    // found starts true so that the expectation below shows XmlForEach clearing it on a path it
    // cannot find.
    bool found = true;
    EXPECT_EQ(Visits(doc, QStringLiteral("r\\missing"), found), QStringList());
    EXPECT_FALSE(found);
}

TEST(XmlTest, XmlForEachOfAFileKeepsWhiteSpaceAndReportsAFileThatDoesNotLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("liste.xml"));
    // The file begins with a byte order mark, uses CRLF line ends, carries a non-ASCII id as UTF-8
    // bytes, and has text with spaces around it.
    ASSERT_TRUE(WriteFileBytes(file, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Liste>\r\n"
                                     "  <Urun id=\"\xC3\x87\x61y\">  boşluk  </Urun>\r\n  <Urun id=\"2\"/>\r\n</Liste>\r\n"));
    QStringList texts;
    EXPECT_TRUE(TUtils::XmlForEach(file, QStringLiteral("Liste\\Urun"), [&](const pugi::xml_node &node) {
        texts.append(QString::fromUtf8(node.attribute("id").value()) + u'|' + QString::fromUtf8(node.child_value()));
    }));
    // The spaces around "boşluk" survive loading from a file, and the second Urun has no text,
    // hence "2|".
    EXPECT_EQ(texts, (QStringList{QStringLiteral("\u00c7ay|  boşluk  "), QStringLiteral("2|")}));

    // The callback fails the test if it is ever reached. FAIL inside the lambda returns only from
    // the lambda.
    const auto never = [](const pugi::xml_node &) { FAIL() << "no node to visit"; };
    EXPECT_FALSE(TUtils::XmlForEach(dir.filePath(QStringLiteral("missing.xml")), QStringLiteral("Liste"), never));
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    ASSERT_TRUE(WriteFileBytes(broken, "<Liste><Urun></Liste>"));
    // A file whose XML does not parse answers false, just as a missing file does, and the callback
    // is never called for either.
    EXPECT_FALSE(TUtils::XmlForEach(broken, QStringLiteral("Liste"), never));
}

} // namespace
