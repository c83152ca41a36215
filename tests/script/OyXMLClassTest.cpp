// The XML tree against pugixml as the reader: the text it writes parses back to the same
// nodes, characters that mean markup are escaped, files go through their declared
// encoding both ways and SaveToFile writes the tree with its edits.

#include "CodePage.h"
#include "MemoryPeakSupport.h"
#include "OyXMLClass.h"
#include "PasRuntime.h"
#include "QStringPrinting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <ostream>
#include <string>


namespace {

// A null pointer gives an empty string, so missing pugixml values compare as empty.
QString qs(const char *s)
{
    return QString::fromUtf8(s ? s : "");
}

// A blank or whitespace-only prefix gives the bare name. Otherwise the result is "prefix:name",
// the form pugixml reports as the name.
QString qualified(const TOyXMLNode *n)
{
    return n->NodePrefix.trimmed().isEmpty() ? n->NodeName : n->NodePrefix + QLatin1Char(':') + n->NodeName;
}

// A text or CDATA node that has a name reads back as an element holding that text. Only nameless
// ones read back as pcdata or cdata.
pugi::xml_node_type pugiKind(const TOyXMLNode *n)
{
    switch (n->NodeType) {
    case TNodeType::ntComment: return pugi::node_comment;
    case TNodeType::ntText: return n->NodeName.isEmpty() ? pugi::node_pcdata : pugi::node_element;
    case TNodeType::ntCData: return n->NodeName.isEmpty() ? pugi::node_cdata : pugi::node_element;
    default: return pugi::node_element;
    }
}

// The text inside an element that holds no child elements: its text and CDATA children
// joined (a "]]>" split over two sections reads back as one text).
QString innerText(const pugi::xml_node &e)
{
    QString t;
    for (pugi::xml_node c : e.children()) {
        // The caller uses this only for elements without child elements, so any other kind of
        // child is a failure.
        EXPECT_TRUE(c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) << "child " << c.name();
        t += qs(c.value());
    }
    return t;
}

// Compares one visible tree node with the node pugixml read at the same place.
void expectSameNode(const TOyXMLNode *t, const pugi::xml_node &p, const std::string &path)
{
    SCOPED_TRACE(path);
    ASSERT_EQ(p.type(), pugiKind(t));
    if (p.type() == pugi::node_comment) {
        // "--" cannot stand in a comment: blanks go between the dashes, none is lost
        EXPECT_EQ(qs(p.value()).remove(u' '), QString(t->NodeValue).remove(u' '));
        return;
    }
    // pcdata and cdata nodes are compared by value alone.
    if (p.type() != pugi::node_element) {
        EXPECT_EQ(qs(p.value()), t->NodeValue);
        return;
    }
    EXPECT_EQ(qs(p.name()), qualified(t));
    // Attributes must match in number and in order, by qualified name and value.
    std::vector<pugi::xml_attribute> attrs(p.attributes_begin(), p.attributes_end());
    ASSERT_EQ(attrs.size(), t->Attributes.size());
    for (size_t i = 0; i < attrs.size(); ++i) {
        EXPECT_EQ(qs(attrs[i].name()), qualified(t->Attributes[i]));
        EXPECT_EQ(qs(attrs[i].value()), t->Attributes[i]->NodeValue);
    }
    // Children with FVisible false are not written, so only visible ones are paired with what
    // pugixml read.
    std::vector<const TOyXMLNode *> visible;
    for (const TOyXMLNode *c : t->ChildNodes)
        if (c->FVisible)
            visible.push_back(c);
    // ChildNodes is checked rather than visible: a node with no children at all writes only its
    // value. A blank value is written as nothing unless the node is CDATA, which keeps even
    // blanks.
    if (t->ChildNodes.empty()) {
        EXPECT_EQ(innerText(p), t->NodeValue.trimmed().isEmpty() && t->NodeType != TNodeType::ntCData ? QString() : t->NodeValue);
        return;
    }
    std::vector<pugi::xml_node> kids(p.begin(), p.end());
    size_t k = 0;
    if (!t->NodeValue.trimmed().isEmpty()) {
        // a value beside children comes first, as the element's first text
        QString lead;
        for (; k < kids.size() && (kids[k].type() == pugi::node_pcdata || kids[k].type() == pugi::node_cdata); ++k)
            lead += qs(kids[k].value());
        EXPECT_EQ(lead, t->NodeValue);
    }
    // After any leading text, the remaining pugixml children must pair one to one with the visible
    // children. Each is compared recursively under a path such as "root/0/2".
    ASSERT_EQ(kids.size() - k, visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
        expectSameNode(visible[i], kids[k + i], path + "/" + std::to_string(i));
}

void expectParsesBackToTree(const TOyXMLClass &x)
{
    // XMLText is always encoded to UTF-8 here, so the buffer is parsed as UTF-8 whatever encoding
    // the declaration names.
    const QByteArray text = x.XMLText().toUtf8();
    pugi::xml_document doc;
    // Declarations and comments are asked for explicitly; without these flags the declaration
    // check below would have no node to look at.
    pugi::xml_parse_result r = doc.load_buffer(text.constData(), static_cast<size_t>(text.size()),
                                               pugi::parse_default | pugi::parse_declaration | pugi::parse_comments,
                                               pugi::encoding_utf8);
    ASSERT_TRUE(r) << r.description() << " at " << r.offset << " in\n" << text.constData();
    expectSameNode(x.RootNode(), doc.document_element(), "root");
    // The declaration must be the first node, and its version and encoding must equal FVersion and
    // FEncoding.
    pugi::xml_node decl = doc.first_child();
    ASSERT_EQ(decl.type(), pugi::node_declaration);
    EXPECT_EQ(qs(decl.attribute("version").value()), x.FVersion);
    EXPECT_EQ(qs(decl.attribute("encoding").value()), x.FEncoding);
}

struct TextFixture {
    const char *name;
    const char *text;
};

// Each fixture is read, written and parsed back by pugixml. The last one uses character references
// for line feed, tab and carriage return inside an attribute.
const TextFixture kTexts[] = {
    {"attributes and one text child", R"(<a x="1" y="iki"><b>metin</b><c/><d z="3"/></a>)"},
    {"escaped characters in text and attributes", R"(<a q="&quot;&amp;&lt;&gt;'"><b>1 &lt; 2 &amp;&amp; 3 &gt; 2</b></a>)"},
    {"comments keep their kind", R"(<a><!-- not a node --><b/><!--second--></a>)"},
    {"mixed text keeps its place", R"(<p>önce <b>kalın</b> sonra<i>x</i>son</p>)"},
    {"CDATA section", R"(<a><b><![CDATA[<ham> & "çiğ"]]></b><c>d</c></a>)"},
    {"prefixes", R"(<s:Envelope xmlns:s="urn:e"><s:Body s:id="1"><m:Op xmlns:m="urn:m">v</m:Op></s:Body></s:Envelope>)"},
    {"deep tree", R"(<a><b><c><d><e k="v">son</e></d></c></b></a>)"},
    {"line ends and tabs in attributes", "<a v=\"x&#10;y&#9;z&#13;\"><b>ilk\nikinci</b></a>"},
};

TEST(OyXMLClass, LoadedFixturesWriteTextThatParsesBackNodeByNode)
{
    for (const TextFixture &f : kTexts) {
        SCOPED_TRACE(f.name);
        TOyXMLClass x;
        x.LoadFromText(qs(f.text));
        expectParsesBackToTree(x);
        // the written text is a fixed point: loading it writes it again unchanged
        TOyXMLClass again;
        again.LoadFromText(x.XMLText());
        EXPECT_EQ(again.XMLText(), x.XMLText());
    }
}

TEST(OyXMLClass, CommentsAndMixedTextAreNodesOfTheirKind)
{
    TOyXMLClass x;
    // The text before b keeps its trailing blank. The element's text is stored as its NodeValue,
    // and the comment keeps the blanks around its words.
    x.LoadFromText(QStringLiteral("<p>önce <b>kalın</b><!-- not --></p>"));
    TOyXMLNode *p = x.RootNode();
    ASSERT_EQ(p->ChildCount(), 3);
    EXPECT_EQ(p->GetChildNode(0)->NodeType, TNodeType::ntText);
    EXPECT_EQ(p->GetChildNode(0)->NodeValue, QStringLiteral("önce "));
    EXPECT_EQ(p->GetChildNode(1)->NodeType, TNodeType::ntElement);
    EXPECT_EQ(p->GetChildNode(1)->NodeValue, QStringLiteral("kalın"));
    EXPECT_EQ(p->GetChildNode(2)->NodeType, TNodeType::ntComment);
    EXPECT_EQ(p->GetChildNode(2)->NodeValue, QStringLiteral(" not "));
}

// Values a program puts into the tree: each one must come out well-formed.
struct TreeCase {
    const char *name;
    bool cdata;
    std::function<void(TOyXMLNode *root)> build;
};

const TreeCase kTrees[] = {
    {"markup characters in values and attributes", false,
     [](TOyXMLNode *r) {
         TOyXMLNode *b = r->AddChild1(QStringLiteral("Ad"), QStringLiteral("A & B <C> \"D\" 'E'"));
         b->AddAttributes(QStringLiteral("kod"), QStringLiteral("\"x\" & <y>"));
         // The tab and newline in the attribute must be written so that pugixml reads them back
         // unchanged.
         r->AddAttributes(QStringLiteral("t"), QStringLiteral("a\tb\nc"));
     }},
    {"\"]]>\" inside CDATA", true,
     [](TOyXMLNode *r) {
         // "]]>" cannot stand inside one CDATA section. The writer must split it, and innerText
         // joins the parts back together.
         r->AddChild1(QStringLiteral("Kod"), QStringLiteral("if (a[b[0]]>1) ]]> end]]>"));
         // An empty value with CDATA on must still parse back as an element with empty text.
         r->AddChild1(QStringLiteral("Bos"), QString());
     }},
    {"value and children on one node", false,
     [](TOyXMLNode *r) {
         TOyXMLNode *n = r->AddChild1(QStringLiteral("Fatura"), QStringLiteral("başlık & devam"));
         n->AddChild1(QStringLiteral("Satir"), QStringLiteral("1"));
         n->AddChild1(QStringLiteral("Satir"), QStringLiteral("2"));
     }},
    {"value and children with CDATA on", true,
     [](TOyXMLNode *r) {
         TOyXMLNode *n = r->AddChild1(QStringLiteral("Fatura"), QStringLiteral("x]]>y"));
         n->AddChild1(QStringLiteral("Satir"), QStringLiteral("<1>"));
     }},
    {"comment with dashes", false,
     [](TOyXMLNode *r) {
         // The comment's dashes must be written with blanks between them; the comparison ignores
         // blanks.
         r->AddChild(QString(), QStringLiteral("a -- b ---"), QString(), static_cast<int>(TNodeType::ntComment));
         r->AddChild1(QStringLiteral("x"), QStringLiteral("y"));
     }},
    {"invisible subtree left out, attributes kept", false,
     [](TOyXMLNode *r) {
         TOyXMLNode *gone = r->AddChild1(QStringLiteral("Gizli"), QString());
         gone->AddChild1(QStringLiteral("Alt"), QStringLiteral("v"));
         gone->FVisible = false;
         TOyXMLNode *kept = r->AddChild1(QStringLiteral("Acik"), QString());
         // An attribute with FVisible false is still written. The attribute count check counts all
         // of them, hidden or not.
         kept->AddAttributes(QStringLiteral("a"), QStringLiteral("1"))->FVisible = false;
     }},
};

TEST(OyXMLClass, TreeEditsAreWrittenWellFormed)
{
    for (const TreeCase &c : kTrees) {
        SCOPED_TRACE(c.name);
        TOyXMLClass x;
        x.NewXML(QStringLiteral("Belge"));
        // FCData is set after NewXML and before the tree is built, so the values added afterwards
        // are written as CDATA.
        x.FCData = c.cdata;
        c.build(x.RootNode());
        expectParsesBackToTree(x);
    }
}

TEST(OyXMLClass, NewXMLWritesTheDeclarationAndASelfClosingRoot)
{
    TOyXMLClass x;
    x.NewXML(QStringLiteral("Kok"));
    // Lines end with CRLF. The default declaration is version 1.0 in UTF-8, and an empty element
    // closes itself.
    EXPECT_EQ(x.XMLText(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kok/>\r\n"));
    x.LoadFromText(QStringLiteral("<a><b>t</b><c k=\"1\"></c></a>"));
    // An element with only text stays on one line. The empty c element, given with a closing tag,
    // is written self-closed.
    EXPECT_EQ(x.XMLText(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\r\n<b>t</b>\r\n<c k=\"1\"/>\r\n</a>\r\n"));
}

TEST(OyXMLClass, AParseErrorIsRaisedAndTheTreeKeepsItsState)
{
    TOyXMLClass x;
    x.LoadFromText(QStringLiteral("<a><b>1</b></a>"));
    const QString before = x.XMLText();
    // Each bad input, the empty text among them, throws EXMLError and leaves the earlier tree's
    // text unchanged.
    for (const char *bad : {"<a><b></a>", "", "<a>&bogus;</a", "text only"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(x.LoadFromText(qs(bad)), EXMLError);
        EXPECT_EQ(x.XMLText(), before);
    }
}

// Returns the error message of a failed load, or "no error", so expectations can compare plain
// strings.
std::string loadError(TOyXMLClass &x, const QString &text)
{
    try {
        x.LoadFromText(text);
    } catch (const EXMLError &e) {
        return e.what();
    }
    return "no error";
}

// What is no single well-formed document, or would not write back as one, is refused
// with its place (the byte offset of the node's name or text); the tree keeps what it had.
TEST(OyXMLClass, DocumentsThatCannotRoundTripAreRefusedWithTheirPlace)
{
    struct Case {
        const char *what;
        const char *text;
        const char *error;
    };
    // Offsets are byte positions. In "<a/><b/>" the second root's name b is at byte 5, and in
    // "<a/>tail" the text starts at byte 4.
    const Case cases[] = {
        {"a second root", "<a/><b/>", "XML: a second root element at offset 5"},
        {"text after the root", "<a/>tail", "XML: content after the root element at offset 4"},
        {"text before the root", "lead<a/>", "XML: content before the root element at offset 0"},
        {"an internal entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "XML: entity declarations are not supported at offset 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOyXMLClass x;
        // A known tree is loaded first, so each refusal can be shown to leave it in place.
        x.LoadFromText(QStringLiteral("<keep/>"));
        EXPECT_EQ(loadError(x, qs(c.text)), c.error);
        EXPECT_EQ(x.RootNode()->NodeName, QStringLiteral("keep"));
    }
    // a document type without entities, comments and blanks around the root still read
    TOyXMLClass x;
    EXPECT_EQ(loadError(x, qs("<!DOCTYPE a>\n<!-- c -->\n<a>1</a>\n<!-- end -->\n")), "no error");
    EXPECT_EQ(x.RootNode()->NodeValue, QStringLiteral("1"));
}

TEST(OyXMLClass, NestingPastTheBoundIsRefusedHoweverDeep)
{
    // Both depths must fail at the same offset: the check stops at the first level too deep,
    // however much nesting follows.
    for (int depth : {TOyXMLClass::kMaxDepth + 2, 1000000}) {
        SCOPED_TRACE(depth);
        TOyXMLClass x;
        const QString text = QStringLiteral("<e>").repeated(depth) + QStringLiteral("</e>").repeated(depth);
        // the name of the element one level too deep: the root and kMaxDepth levels below
        // it are allowed
        EXPECT_EQ(loadError(x, text), "XML: nesting too deep at offset " + std::to_string(3 * (TOyXMLClass::kMaxDepth + 1) + 1));
    }
    TOyXMLClass x;
    const int allowed = TOyXMLClass::kMaxDepth + 1;
    const QString deepest = QStringLiteral("<e>").repeated(allowed) + QStringLiteral("</e>").repeated(allowed);
    ASSERT_EQ(loadError(x, deepest), "no error");
    TOyXMLClass back;
    // The deepest allowed tree must also load again from the text it writes.
    EXPECT_EQ(loadError(back, x.XMLText()), "no error");

    // a tree grown by calls stops at the same bound
    TOyXMLClass made;
    made.NewXML(QStringLiteral("r"));
    TOyXMLNode *n = made.RootNode();
    // The root is at depth 0, so kMaxDepth additions reach depth kMaxDepth, as the next check
    // confirms, and one more addition throws.
    for (int i = 0; i < TOyXMLClass::kMaxDepth; ++i)
        n = n->AddChild1(QStringLiteral("e"), QString());
    EXPECT_EQ(n->Depth(), TOyXMLClass::kMaxDepth);
    EXPECT_THROW(n->AddChild1(QStringLiteral("e"), QString()), EXMLError);
    EXPECT_EQ(loadError(back, made.XMLText()), "no error");
}

// A file is read against the memory bound: one past it, one whose decoded text is past
// it, an endless device and one whose tree is past it end with "Out of memory" with the process's peak within 1.5 times the
// bound above where it stood; the tree keeps its state.
TEST(OyXMLClass, HugeFilesAreOutOfMemoryWithinTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto elements = [&](const QString &name, qint64 count) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<r>\n");
        // Each element line is 15 bytes. Five million of them make 75,000,000 bytes, past the 64
        // MiB bound. The 100,000 of many.xml are only 1.5 MB as a file but make a tree past the
        // bound.
        f.write(QByteArray("<e a=\"1\">t</e>\n").repeated(count));
        f.write("</r>\n");
        return f.fileName();
    };
    // a file within the bound whose text, twice its bytes once decoded, is not
    auto oneText = [&](const QString &name, qint64 length) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<r>");
        // 40 MiB of single-byte text fits the 64 MiB bound as bytes, but decoded into two-byte
        // characters it takes 80 MiB.
        f.write(QByteArray(length, 't'));
        f.write("</r>\n");
        return f.fileName();
    };
    struct Case {
        const char *what;
        QString path;
        bool fits;
    };
    const Case cases[] = {
        {"text past the bound", elements(QStringLiteral("big.xml"), 5000000), false},
        {"decoded text past the bound", oneText(QStringLiteral("long.xml"), 40LL << 20), false},
        {"tree past the bound", elements(QStringLiteral("many.xml"), 100000), false},
        {"endless device", QStringLiteral("/dev/zero"), false},
        {"within the bound", elements(QStringLiteral("few.xml"), 100), true},
    };
    const int64_t savedLimit = pas::memoryLimit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOyXMLClass x;
        x.NewXML(QStringLiteral("before"));
        // The bound is set to 64 MiB above the memory in use just before the read, so earlier
        // allocations do not count.
        pas::setMemoryLimit(pas::memoryInUse() + 64 * 1024 * 1024);
        const testsupport::MemoryPeak peak;
        std::string error = "no error";
        try {
            x.LoadFromFile(c.path);
        } catch (const pas::ScriptError &e) {
            error = e.className + ": " + e.message;
        }
        // The peak is read before the limit is restored, so restoring it plays no part in the
        // measurement.
        const long above = peak.aboveKb();
        pas::setMemoryLimit(savedLimit);
        EXPECT_EQ(error, c.fits ? "no error" : "EOutOfMemory: Out of memory");
        EXPECT_EQ(x.RootNode()->NodeName, c.fits ? QStringLiteral("r") : QStringLiteral("before"));
        ASSERT_GT(peak.beforeKb(), 0);
        // 64 × 1024 × 3 / 2 is 98,304 KB, one and a half times the bound expressed in KB.
        EXPECT_LE(above, 64 * 1024 * 3 / 2) << "peak " << above << " KB above " << peak.beforeKb() << " KB";
        std::printf("%-20s peak %ld KB above %ld KB\n", c.what, above, peak.beforeKb());
    }
}

// The text of a tree that fills the bound counts against it too: writing it ends with
// "Out of memory" with the process's peak within 1.5 times the bound above where it stood.
TEST(OyXMLClass, TheTextOfAFullTreeCountsAgainstTheBound)
{
    const int64_t savedLimit = pas::memoryLimit();
    {
        TOyXMLClass x;
        x.NewXML(QStringLiteral("r"));
        const testsupport::MemoryPeak peak;
        pas::setMemoryLimit(pas::memoryInUse() + 64 * 1024 * 1024);
        try {
            // Nodes are added until the bound is reached. The out-of-memory error that stops the
            // loop is expected and swallowed.
            for (;;)
                x.RootNode()->AddChild1(QStringLiteral("element"), QStringLiteral("text"))->AddAttributes(QStringLiteral("a"), QStringLiteral("1"));
        } catch (const pas::ScriptError &) {
        }
        std::string error = "no error";
        try {
            // Writing the text of the full tree must fail as well, since the text needs memory
            // beyond what the tree already holds.
            EXPECT_FALSE(x.XMLText().isEmpty());
        } catch (const pas::ScriptError &e) {
            error = e.className + ": " + e.message;
        }
        const long above = peak.aboveKb();
        pas::setMemoryLimit(savedLimit);
        EXPECT_EQ(error, "EOutOfMemory: Out of memory");
        EXPECT_LE(above, 64 * 1024 * 3 / 2) << "peak " << above << " KB above " << peak.beforeKb() << " KB";
        std::printf("text of a full tree: peak %ld KB above %ld KB\n", above, peak.beforeKb());
    }
}

// Nodes count against the memory bound of the thread that makes them, as a script's do.
TEST(OyXMLClass, NodesCountAgainstTheScriptMemoryBound)
{
    const int64_t savedLimit = pas::memoryLimit();
    const int64_t inUse = pas::memoryInUse();
    {
        TOyXMLClass x;
        x.NewXML(QStringLiteral("r"));
        // A bound of 1 MiB above what is in use lets a few hundred small nodes in before the
        // error.
        pas::setMemoryLimit(pas::memoryInUse() + 1024 * 1024);
        int made = 0;
        try {
            for (;; ++made)
                x.RootNode()->AddChild1(QStringLiteral("e"), QString());
        } catch (const pas::ScriptError &e) {
            EXPECT_EQ(e.className, "EOutOfMemory");
        }
        EXPECT_GT(made, 100);
        // The child count equals the number of additions that returned, so a failed addition left
        // no child behind.
        EXPECT_EQ(x.RootNode()->ChildCount(), made);
        pas::setMemoryLimit(savedLimit);
    }
    // Once the tree is destroyed, the memory in use is back where it started: every node's share
    // was released.
    EXPECT_EQ(pas::memoryInUse(), inUse);
}

TEST(OyXMLClass, SaveToFileWritesTheTreeWithItsEdits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TOyXMLClass x;
    x.LoadFromText(QStringLiteral("<a><b>1</b></a>"));
    x.RootNode()->AddChild1(QStringLiteral("Yeni"), QStringLiteral("çığ & <kar>"));
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    x.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With the default encoding, the file holds exactly XMLText as UTF-8 bytes.
    EXPECT_EQ(f.readAll(), x.XMLText().toUtf8());
    TOyXMLClass back;
    back.LoadFromFile(path);
    // FindNode matches names regardless of case. The value with & and < comes back unescaped.
    ASSERT_NE(back.RootNode()->FindNode(QStringLiteral("yeni")), nullptr);
    EXPECT_EQ(back.RootNode()->FindNode(QStringLiteral("yeni"))->NodeValue, QStringLiteral("çığ & <kar>"));
}

struct EncodingCase {
    const char *encoding;
    int page;          ///< 0: UTF-8
    const char *word;  ///< as the page writes "ğüş İ", "?" for what it cannot hold
};

// A null word means the expected bytes come from platform::ToAnsi, the configured ANSI page.
const EncodingCase kEncodings[] = {
    {"UTF-8", 0, "\xC4\x9F\xC3\xBC\xC5\x9F \xC4\xB0"},
    {"windows-1254", 1254, "\xF0\xFC\xFE \xDD"},
    {"ISO-8859-9", 0, nullptr}, // no numbered page: the ANSI page, 1254 unless configured
    {"windows-1252", 1252, "?\xFC? ?"},
};

TEST(OyXMLClass, EncodingDecidesTheBytesWrittenAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString word = QStringLiteral("ğüş İ");
    for (const EncodingCase &c : kEncodings) {
        SCOPED_TRACE(c.encoding);
        TOyXMLClass x;
        // FEncoding is set before NewXML, and NewXML keeps it, as the next check shows.
        x.FEncoding = qs(c.encoding);
        x.NewXML(QStringLiteral("Kok"));
        EXPECT_EQ(x.FEncoding, qs(c.encoding));
        x.RootNode()->AddChild1(QStringLiteral("Ad"), word)->AddAttributes(QStringLiteral("a"), word);
        const QString path = dir.filePath(QString::fromLatin1(c.encoding) + QStringLiteral(".xml"));
        x.SaveToFile(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QByteArray expected;
        if (c.word)
            expected = QByteArray(c.word);
        else
            expected = platform::ToAnsi(word);
        // Both the element text and the attribute must be written in the declared page's bytes.
        EXPECT_TRUE(bytes.contains(">" + expected + "</Ad>")) << bytes.constData();
        EXPECT_TRUE(bytes.contains("a=\"" + expected + "\"")) << bytes.constData();

        TOyXMLClass back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.FEncoding, qs(c.encoding));
        const QString read = back.RootNode()->FindNode(QStringLiteral("Ad"))->NodeValue;
        // Page 1252 has written "?" for the characters it cannot hold, so those come back as "?".
        // Every other encoding gives the original word back.
        if (c.page == 1252)
            EXPECT_EQ(read, QStringLiteral("?ü? ?"));
        else
            EXPECT_EQ(read, word);
    }
}

TEST(OyXMLClass, AFileInASingleBytePageIsReadThroughThatPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tr.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "Şirket" and "Çağ" in code page 1254; an attribute named encoding is data, not the declaration's
    f.write("<?xml version='1.0' encoding='windows-1254'?>\r\n<Firma encoding=\"x\"><Ad>\xDEirket</Ad><Not>\xC7" "a\xF0</Not></Firma>");
    f.close();
    TOyXMLClass x;
    x.LoadFromFile(path);
    // The declared encoding is remembered in FEncoding on read, and the bytes are decoded through
    // that page.
    EXPECT_EQ(x.FEncoding, QStringLiteral("windows-1254"));
    EXPECT_EQ(x.RootNode()->FindNode(QStringLiteral("Ad"))->NodeValue, QStringLiteral("Şirket"));
    EXPECT_EQ(x.RootNode()->FindNode(QStringLiteral("Not"))->NodeValue, QStringLiteral("Çağ"));
    EXPECT_EQ(x.RootNode()->FindNodeAttributes(QStringLiteral("encoding"))->NodeValue, QStringLiteral("x"));
    // a UTF-8 file with a byte-order mark reads as UTF-8
    const QString bomPath = dir.filePath(QStringLiteral("bom.xml"));
    QFile b(bomPath);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA7</a>");
    b.close();
    // A byte-order mark is skipped and the content is read as UTF-8.
    x.LoadFromFile(bomPath);
    EXPECT_EQ(x.RootNode()->NodeValue, QStringLiteral("ç"));
}

TEST(OyXMLClass, FindAndIndexOperations)
{
    TOyXMLClass x;
    x.LoadFromText(QStringLiteral("<Kok><A><B><C id=\"1\"/></B></A><A/></Kok>"));
    TOyXMLNode *r = x.RootNode();
    // FindNodeAll matches names regardless of case and includes the node it starts from.
    EXPECT_EQ(r->FindNodeAll(QStringLiteral("KOK")), r);
    // FindNodeParent follows the names one level at a time, so a name missing at any step gives
    // nullptr.
    TOyXMLNode *c = r->FindNodeParent({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, r->FindNodeAll(QStringLiteral("c")));
    EXPECT_EQ(r->FindNodeParent({QStringLiteral("a"), QStringLiteral("x")}), nullptr);
    EXPECT_EQ(c->ParentNode()->NodeName, QStringLiteral("B"));
    // The root's parent is the root itself, not nullptr.
    EXPECT_EQ(r->ParentNode(), r);
    EXPECT_EQ(r->GetChildNode(1)->Index, 1);
    // With two children, index 2 is past the end and throws. A negative attribute index throws the
    // same way.
    EXPECT_THROW(r->GetChildNode(2), std::out_of_range);
    EXPECT_THROW(c->GetAttribute(-1), std::out_of_range);
}

} // namespace
