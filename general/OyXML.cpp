/*
 * Wraps a pugixml document with lookups by paths of element names, which compare ASCII letters
 * without regard to case. ElementAt walks from the root element, taking at each step the first
 * element child with the next name; GetValue, SetValue and AddNode build on it, reading all
 * descendant text or replacing an element's children with a single text node. Loading parses into
 * a separate document and copies it into XMLDoc only on success, so a parse error leaves the
 * current document untouched; saving goes through an atomic file write.
 */
#include "OyXML.h"

#include <QFile>
#include <QSaveFile>

#include <sstream>

namespace {

/// Element names compare with ASCII letters folded, whatever the locale.
bool sameName(const char *elementName, const QByteArray &wanted)
{
    const char *a = elementName;
    const char *b = wanted.constData();
    for (; *a && *b; ++a, ++b) {
        // Folding only a-z by subtracting 32 leaves the bytes of UTF-8 sequences unchanged, so
        // non-ASCII letters must match exactly.
        const char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
        const char y = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
        if (x != y)
            return false;
    }
    // Both names must end together: "Item" does not match "Items".
    return *a == *b;
}

pugi::xml_node firstChildNamed(const pugi::xml_node &parent, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && sameName(child.name(), wanted))
            return child;
    }
    return pugi::xml_node();
}

/// All text inside the element, as a DOM's text property answers it.
QString textOf(const pugi::xml_node &element)
{
    std::string text;
    // An iterative depth-first walk over the descendants in document order, so the text of nested
    // elements is joined: <a>x<b>y</b>z</a> gives "xyz".
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling; reaching element itself means
        // its subtree is done.
        while (node && node != element && !node.next_sibling())
            node = node.parent();
        if (!node || node == element)
            break;
        node = node.next_sibling();
    }
    return QString::fromStdString(text);
}

void setText(pugi::xml_node &element, const QString &value)
{
    // Every child is removed, nested elements included, so SetValue on an element with child
    // elements leaves only the new text.
    while (pugi::xml_node child = element.first_child())
        element.remove_child(child);
    // An empty value leaves the element with no children, written as an empty element.
    if (!value.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

// parse_declaration keeps the <?xml ...?> line as a node, so XMLText and SaveToFile write it back.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;

void parseInto(pugi::xml_document &target, const pugi::xml_parse_result &result, pugi::xml_document &parsed,
               const QString &origin)
{
    if (!result)
        throw XmlDocumentError(
            QStringLiteral("%1: %2 at offset %3").arg(origin, QString::fromUtf8(result.description())).arg(result.offset));
    // reset copies the parsed document into target, and is reached only after a successful parse.
    target.reset(parsed);
}

} // namespace

TOyXML::TOyXML(QObject *AOwner) : QObject(AOwner) {}

TOyXML::~TOyXML() = default;

pugi::xml_node TOyXML::ElementAt(const QStringList &path) const
{
    pugi::xml_node node = XMLDoc.document_element();
    for (const QString &name : path) {
        // A missing element ends the walk; the null node returned makes callers answer empty or
        // false.
        if (!node)
            break;
        node = firstChildNamed(node, name);
    }
    return node;
}

void TOyXML::NewXML(const QString &AXmlName)
{
    LoadFromText(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<%1>\r\n</%1>").arg(AXmlName));
}

bool TOyXML::NodeExists(const QStringList &ANodes) const
{
    return bool(ElementAt(ANodes));
}

QString TOyXML::GetValue(const QStringList &ANodes, const QString &ANodeName) const
{
    const pugi::xml_node element = ElementAt(ANodes);
    if (!element)
        return QString();
    const pugi::xml_node child = firstChildNamed(element, ANodeName);
    return child ? textOf(child) : QString();
}

bool TOyXML::SetValue(const QStringList &ANodes, const QString &ANodeName, const QString &ANodeValue)
{
    const pugi::xml_node element = ElementAt(ANodes);
    if (!element)
        return false;
    pugi::xml_node child = firstChildNamed(element, ANodeName);
    if (!child)
        return false;
    setText(child, ANodeValue);
    return true;
}

bool TOyXML::AddNode(const QStringList &ANodes, const QString &ANodeName, const QString &ANodeValue)
{
    pugi::xml_node element = ElementAt(ANodes);
    if (!element)
        return false;
    // append_child places the new element after every existing child.
    pugi::xml_node child = element.append_child(ANodeName.toUtf8().constData());
    if (!child)
        return false;
    setText(child, ANodeValue);
    return true;
}

QString TOyXML::XMLText() const
{
    std::ostringstream out;
    XMLDoc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

void TOyXML::SaveToFile(const QString &AFileName) const
{
    QSaveFile file(AFileName);
    // QSaveFile writes to a temporary file and replaces AFileName only on commit, so a failed
    // write leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(XMLText().toUtf8()) < 0 || !file.commit())
        throw XmlDocumentError(QStringLiteral("%1: %2").arg(AFileName, file.errorString()));
}

void TOyXML::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw XmlDocumentError(QStringLiteral("%1: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    pugi::xml_document parsed;
    // No encoding is given, so pugixml detects it from the bytes.
    parseInto(XMLDoc, parsed.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions), parsed, AFileName);
}

void TOyXML::LoadFromText(const QString &AText)
{
    const QByteArray bytes = AText.toUtf8();
    pugi::xml_document parsed;
    // The text was converted to UTF-8 just above, so its encoding is stated instead of detected.
    parseInto(XMLDoc, parsed.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions, pugi::encoding_utf8),
              parsed, QStringLiteral("XML text"));
}
