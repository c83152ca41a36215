#include "OyXMLClass.h"

#include "CodePage.h"
#include "PasBoundedText.h"
#include "PasFileRead.h"
#include "PasRuntime.h"
#include "WholeFileWrite.h"

#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <memory>
#include <stdexcept>

namespace {

QString qs(const char *s)
{
    return QString::fromUtf8(s ? s : "");
}

QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"':
            if (attribute) {
                out += QStringLiteral("&quot;");
                break;
            }
            out += ch;
            break;
        // a reader folds line ends, and blanks in attribute values: keep them as written
        case '\r': out += QStringLiteral("&#13;"); break;
        case '\n': out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
        case '\t': out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
        default: out += ch;
        }
    }
    return out;
}

QString cdata(const QString &text)
{
    // "]]>" would end the section: split it over two sections
    QString t = text;
    t.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + t + QStringLiteral("]]>");
}

QString comment(const QString &text)
{
    // "--" may not stand inside a comment nor "-" at its end
    QString t = text;
    while (t.contains(QStringLiteral("--")))
        t.replace(QStringLiteral("--"), QStringLiteral("- -"));
    if (t.endsWith(QLatin1Char('-')))
        t += QLatin1Char(' ');
    return QStringLiteral("<!--") + t + QStringLiteral("-->");
}

bool isUtf8(const QString &encoding)
{
    return encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
           || encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

// The single-byte page an encoding name asks for ("windows-1254", "cp1252"); other
// names go through the ANSI code page.
std::shared_ptr<const platform::SingleByteCodePage> pageOf(const QString &encoding)
{
    static const QRegularExpression numbered(QStringLiteral("^(?:windows-|cp|x-cp)(\\d+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = numbered.match(encoding.trimmed());
    std::shared_ptr<const platform::SingleByteCodePage> page;
    if (m.hasMatch())
        page = platform::SingleByteCodePage::Find(m.captured(1).toInt());
    return page ? page : platform::SingleByteCodePage::Find(platform::AnsiCodePage());
}

TNodeType kindOf(const pugi::xml_node &n)
{
    switch (n.type()) {
    case pugi::node_element: return TNodeType::ntElement;
    case pugi::node_pcdata: return TNodeType::ntText;
    case pugi::node_cdata: return TNodeType::ntCData;
    case pugi::node_comment: return TNodeType::ntComment;
    case pugi::node_pi: return TNodeType::ntProcessingInstr;
    case pugi::node_doctype: return TNodeType::ntDocType;
    default: return TNodeType::ntReserved;
    }
}

void fromDocNode(TOyXMLNode *t, const pugi::xml_node &n)
{
    QString full = qs(n.name());
    int colon = static_cast<int>(full.indexOf(u':'));
    t->NodeName = colon >= 0 ? full.mid(colon + 1) : full;
    t->NodePrefix = colon >= 0 ? full.left(colon) : QString();
    t->NodeType = kindOf(n);
    if (n.type() != pugi::node_element)
        t->NodeValue = qs(n.value());
    pugi::xml_node first = n.first_child();
    bool only = first && !first.next_sibling();
    if (t->NodeValue.trimmed().isEmpty() && only && first.type() == pugi::node_pcdata)
        t->NodeValue = qs(first.value());
    if (t->NodeValue.trimmed().isEmpty() && only && first.type() == pugi::node_cdata) {
        t->NodeValue = qs(first.value());
        t->NodeType = TNodeType::ntCData;
    }
}

void readChildren(TOyXMLNode *t, const pugi::xml_node &n)
{
    // a long document notices a stop of the run between nodes
    thread_local uint32_t steps = 0;
    pas::CheckStopEvery(steps);
    for (pugi::xml_attribute a : n.attributes()) {
        TOyXMLNode *an = t->AddAttributes(qs(a.name()), qs(a.value()));
        QString full = an->NodeName;
        int colon = static_cast<int>(full.indexOf(u':'));
        if (colon >= 0) {
            an->NodePrefix = full.left(colon);
            an->NodeName = full.mid(colon + 1);
        }
        an->CountTexts();
    }
    pugi::xml_node first = n.first_child();
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return;
    for (pugi::xml_node c : n.children()) {
        TOyXMLNode *child = t->AddChild(QString(), QString(), QString(), static_cast<int>(TNodeType::ntElement));
        fromDocNode(child, c);
        child->CountTexts();
        if (c.type() == pugi::node_element)
            readChildren(child, c);
    }
}

// Read as a fragment, so that text beside the root is seen: a document has exactly one
// element at its top,
// no text beside it, no entities of its own (the tree could not write their references
// back), and no deeper nesting than the tree allows.
void checkDocument(const pugi::xml_document &doc)
{
    auto fail = [](const QString &what, const pugi::xml_node &at) {
        throw EXMLError(QStringLiteral("XML: %1 at offset %2").arg(what).arg(at.offset_debug()));
    };
    pugi::xml_node root;
    for (pugi::xml_node n : doc.children()) {
        switch (n.type()) {
        case pugi::node_element:
            if (root)
                fail(QStringLiteral("a second root element"), n);
            root = n;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            fail(root ? QStringLiteral("content after the root element") : QStringLiteral("content before the root element"), n);
            break;
        case pugi::node_doctype:
            if (QString::fromUtf8(n.value()).contains(QLatin1String("<!ENTITY")))
                fail(QStringLiteral("entity declarations are not supported"), n);
            break;
        default: break;
        }
    }
    if (!root)
        throw EXMLError(QStringLiteral("XML: no document element"));
    struct DepthWalker : pugi::xml_tree_walker {
        pugi::xml_node tooDeep;
        bool for_each(pugi::xml_node &n) override
        {
            if (depth() < TOyXMLClass::kMaxDepth)
                return true;
            tooDeep = n;
            return false;
        }
    } walker;
    root.traverse(walker);
    if (walker.tooDeep)
        fail(QStringLiteral("nesting too deep"), walker.tooDeep);
}

QString qualified(const TOyXMLNode *n)
{
    return n->NodePrefix.trimmed().isEmpty() ? n->NodeName : n->NodePrefix + QLatin1Char(':') + n->NodeName;
}

bool isTextNode(const TOyXMLNode *n)
{
    return n->NodeName.isEmpty() && (n->NodeType == TNodeType::ntText || n->NodeType == TNodeType::ntCData);
}

QString attributeText(const TOyXMLNode *n)
{
    QString attrs;
    for (const TOyXMLNode *a : n->Attributes)
        attrs += QLatin1Char(' ') + qualified(a) + QStringLiteral("=\"") + escaped(a->NodeValue, true) + QLatin1Char('"');
    return attrs;
}

// A node and everything below it as one piece of text: where text stands beside elements
// a line break would become part of that text.
QString inlineText(const TOyXMLNode *n, bool cdataOn)
{
    if (n->NodeType == TNodeType::ntComment)
        return comment(n->NodeValue);
    if (isTextNode(n) && n->ChildNodes.empty())
        return n->NodeType == TNodeType::ntCData ? cdata(n->NodeValue) : escaped(n->NodeValue, false);
    const QString name = qualified(n);
    const QString attrs = attributeText(n);
    const bool blank = n->NodeValue.trimmed().isEmpty();
    const bool asCData = cdataOn || n->NodeType == TNodeType::ntCData;
    const QString value = asCData ? cdata(n->NodeValue) : escaped(n->NodeValue, false);
    if (n->ChildNodes.empty()) {
        if (blank && !asCData)
            return QStringLiteral("<%1%2/>").arg(name, attrs);
        return QStringLiteral("<%1%2>%3</%1>").arg(name, attrs, value);
    }
    // a value beside children is written as the first text inside the element
    QString text = QStringLiteral("<%1%2>").arg(name, attrs);
    if (!blank)
        text += value;
    for (const TOyXMLNode *c : n->ChildNodes)
        if (c->FVisible)
            text += inlineText(c, cdataOn);
    return text + QStringLiteral("</%1>").arg(name);
}

// A tree's text is made under the script's memory bound, a line for each element that
// holds only elements and one for each other node.
void writeLine(pas::BoundedText &out, QStringView line)
{
    out.append(line);
    out.append(u"\r\n");
}

void writeNode(const TOyXMLNode *n, bool cdataOn, pas::BoundedText &out)
{
    if (!n->FVisible)
        return;
    bool mixed = !n->NodeValue.trimmed().isEmpty();
    for (const TOyXMLNode *c : n->ChildNodes)
        mixed = mixed || (c->FVisible && isTextNode(c));
    if (n->ChildNodes.empty() || mixed || n->NodeType == TNodeType::ntComment || isTextNode(n)) {
        writeLine(out, inlineText(n, cdataOn));
        return;
    }
    // elements only: one line each, as the original writes them
    writeLine(out, QStringLiteral("<%1%2>").arg(qualified(n), attributeText(n)));
    for (const TOyXMLNode *c : n->ChildNodes)
        writeNode(c, cdataOn, out);
    writeLine(out, QStringLiteral("</%1>").arg(qualified(n)));
}

} // namespace

namespace {
// What a node costs a script's memory bound: itself, Qt's private part of the object, its
// places in two lists and the allocator's share; its texts count on their own.
constexpr size_t kNodeBytes = sizeof(TOyXMLNode) + 176;
}

TOyXMLNode::TOyXMLNode(QObject *AOwner) : QObject(AOwner)
{
    pas::memoryTake(kNodeBytes);
}

TOyXMLNode::~TOyXMLNode()
{
    pas::memoryGive(kNodeBytes + m_textBytes);
}

void TOyXMLNode::CountTexts()
{
    // the characters and each text's own block
    size_t bytes = 0;
    for (const QString *t : {&NodeName, &NodeValue, &NodePrefix})
        if (!t->isEmpty())
            bytes += static_cast<size_t>(t->size()) * sizeof(QChar) + 48;
    pas::memoryTake(bytes);
    m_textBytes += bytes;
}

int TOyXMLNode::Depth() const
{
    int depth = 0;
    for (auto *p = qobject_cast<const TOyXMLNode *>(parent()); p; p = qobject_cast<const TOyXMLNode *>(p->parent()))
        ++depth;
    return depth;
}

TOyXMLNode *TOyXMLNode::AddChild(const QString &ANodeName, const QString &ANodeValue, const QString &ANodePrefix, int ANodeType)
{
    if (Depth() >= TOyXMLClass::kMaxDepth)
        throw EXMLError(QStringLiteral("XML: nesting too deep (more than %1 levels)").arg(TOyXMLClass::kMaxDepth));
    auto *n = new TOyXMLNode(this);
    n->NodeName = ANodeName;
    n->NodeValue = ANodeValue;
    n->NodePrefix = ANodePrefix;
    n->NodeType = static_cast<TNodeType>(ANodeType);
    n->OyXMLClass = OyXMLClass;
    n->Index = static_cast<int>(ChildNodes.size());
    ChildNodes.push_back(n);
    return n;
}

TOyXMLNode *TOyXMLNode::AddChild1(const QString &ANodeName, const QString &ANodeValue)
{
    bool cd = OyXMLClass && OyXMLClass->FCData;
    return AddChild(ANodeName, ANodeValue, OyXMLClass ? OyXMLClass->FPrefix : QString(),
                    static_cast<int>(cd ? TNodeType::ntCData : TNodeType::ntElement));
}

TOyXMLNode *TOyXMLNode::AddAttributes(const QString &ANodeName, const QString &ANodeValue)
{
    auto *n = new TOyXMLNode(this);
    n->NodeName = ANodeName;
    n->NodeValue = ANodeValue;
    n->NodeType = TNodeType::ntAttribute;
    n->OyXMLClass = OyXMLClass;
    n->Index = static_cast<int>(Attributes.size());
    Attributes.push_back(n);
    return n;
}

TOyXMLNode *TOyXMLNode::ParentNode()
{
    auto *p = qobject_cast<TOyXMLNode *>(parent());
    return p ? p : this;
}

static TOyXMLNode *findIn(const std::vector<TOyXMLNode *> &list, const QString &name)
{
    for (TOyXMLNode *n : list)
        if (n->NodeName.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

TOyXMLNode *TOyXMLNode::FindNode(const QString &ANodeName) const
{
    return findIn(ChildNodes, ANodeName);
}

TOyXMLNode *TOyXMLNode::FindNodeAttributes(const QString &ANodeName) const
{
    return findIn(Attributes, ANodeName);
}

TOyXMLNode *TOyXMLNode::FindNodeAll(const QString &ANodeName)
{
    if (NodeName.compare(ANodeName, Qt::CaseInsensitive) == 0)
        return this;
    for (TOyXMLNode *c : ChildNodes)
        if (TOyXMLNode *f = c->FindNodeAll(ANodeName))
            return f;
    return nullptr;
}

TOyXMLNode *TOyXMLNode::FindNodeParent(const QStringList &ANodeName)
{
    TOyXMLNode *n = this;
    for (const QString &name : ANodeName)
        if (!(n = n->FindNode(name)))
            return nullptr;
    return n;
}

TOyXMLNode *TOyXMLNode::GetChildNode(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ChildCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
    return ChildNodes[static_cast<size_t>(AIndex)];
}

TOyXMLNode *TOyXMLNode::GetAttribute(int AIndex) const
{
    if (AIndex < 0 || AIndex >= AttributeCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
    return Attributes[static_cast<size_t>(AIndex)];
}

TOyXMLClass::TOyXMLClass(QObject *AOwner) : QObject(AOwner)
{
    Clear();
}

TOyXMLClass::~TOyXMLClass() = default;

void TOyXMLClass::Clear()
{
    delete FRootNode;
    FRootNode = new TOyXMLNode(this);
    FRootNode->RootNode = true;
    FRootNode->OyXMLClass = this;
}

void TOyXMLClass::LoadFromText(const QString &AText)
{
    // The parser's memory counts against the script's bound before it is taken: the text's
    // UTF-8 copy, which it parses in place, and at most two nodes per "<" (an element or a
    // comment, and the text before it) and an attribute per "=" at pugixml's sizes with
    // their share of its pages.
    constexpr size_t kParsedNodeBytes = 80, kParsedAttributeBytes = 56;
    size_t utf8Length = 0, tags = 0, attributes = 0;
    uint32_t steps = 0;
    for (const QChar ch : AText) {
        pas::CheckStopEvery(steps);
        const char16_t u = ch.unicode();
        utf8Length += u < 0x80 ? 1 : u < 0x800 || ch.isSurrogate() ? 2 : 3;
        tags += u == u'<';
        attributes += u == u'=';
    }
    pas::MemoryReservation parserMemory(utf8Length + (2 * tags + 1) * kParsedNodeBytes + attributes * kParsedAttributeBytes);
    pugi::xml_document doc;
    QByteArray utf8 = AText.toUtf8();
    pugi::xml_parse_result r = doc.load_buffer_inplace(utf8.data(), static_cast<size_t>(utf8.size()),
                                                       pugi::parse_default | pugi::parse_declaration | pugi::parse_comments
                                                           | pugi::parse_doctype | pugi::parse_fragment,
                                                       pugi::encoding_utf8);
    if (!r)
        throw EXMLError(QStringLiteral("XML: %1 at offset %2").arg(QString::fromLatin1(r.description())).arg(r.offset));
    checkDocument(doc);
    pugi::xml_node root = doc.document_element();
    // the new tree is made beside the old one, which stays when it cannot be made whole
    auto fresh = std::make_unique<TOyXMLNode>(nullptr);
    fresh->RootNode = true;
    fresh->OyXMLClass = this;
    fromDocNode(fresh.get(), root);
    fresh->CountTexts();
    readChildren(fresh.get(), root);
    delete FRootNode;
    FRootNode = fresh.release();
    FRootNode->setParent(this);
    pugi::xml_node decl = doc.first_child();
    if (decl.type() == pugi::node_declaration) {
        if (auto v = decl.attribute("version"))
            FVersion = qs(v.value());
        if (auto e = decl.attribute("encoding"))
            FEncoding = qs(e.value());
    }
}

void TOyXMLClass::NewXML(const QString &AMainRootName)
{
    LoadFromText(QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>\r\n<%3>\r\n</%3>").arg(FVersion, FEncoding, AMainRootName));
}

void TOyXMLClass::LoadFromFile(const QString &AFileName)
{
    // the text and its memory outlive the file's bytes, which go before the tree is made
    QString text, encoding;
    bool utf8 = false;
    pas::MemoryReservation textMemory;
    {
        QByteArray bytes;
        pas::MemoryReservation bytesMemory;
        QString why;
        if (!pas::ReadWholeFile(AFileName, bytes, bytesMemory, why))
            throw EXMLError(QStringLiteral("XML: cannot read %1").arg(AFileName));
        // the declaration is ASCII in every single-byte page and in UTF-8
        static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        encoding = declared.match(QString::fromLatin1(bytes.left(200))).captured(1);
        utf8 = isUtf8(encoding);
        if (utf8) {
            pas::DecodeUtf8(bytes, text, textMemory);
        } else {
            // the decoded text, and its copy with the declaration changed
            textMemory.grow(static_cast<size_t>(bytes.size()) * 2 * sizeof(QChar));
            text = pageOf(encoding)->Decode(bytes);
        }
    }
    if (utf8) {
        LoadFromText(text);
        return;
    }
    // the text is Unicode now: the declaration must not ask the parser to convert again
    static const QRegularExpression inDeclaration(QStringLiteral("^(\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"'])[^\"']*"));
    text.replace(inDeclaration, QStringLiteral("\\1UTF-8"));
    LoadFromText(text);
    FEncoding = encoding;
}

void TOyXMLClass::SaveToFile(const QString &AFileName)
{
    const QString text = XMLText();
    // the encoded bytes: at most three for a character
    pas::MemoryReservation bytesMemory(static_cast<size_t>(text.size()) * 3);
    QString error;
    if (!platform::WriteWholeFile(AFileName, isUtf8(FEncoding) ? text.toUtf8() : pageOf(FEncoding)->Encode(text), error))
        throw EXMLError(QStringLiteral("XML: cannot write %1").arg(AFileName));
}

QString TOyXMLClass::XMLText() const
{
    pas::BoundedText out;
    writeLine(out, QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>").arg(escaped(FVersion, true), escaped(FEncoding, true)));
    writeNode(FRootNode, FCData, out);
    return out.text();
}
