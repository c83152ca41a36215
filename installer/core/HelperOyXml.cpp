// TUtils: node paths in XML documents, on pugixml.
#include "HelperOyUtils.h"

#include <QDebug>
#include <QFile>

#include <pugixml.hpp>

bool TUtils::XmlFindNode(const pugi::xml_document &xmlDoc, const QString &path, pugi::xml_node &node)
{
    node = pugi::xml_node();
    if (path.isEmpty())
        return false;
    pugi::xml_node current = xmlDoc;
    for (const QString &part : path.split(u'\\')) {
        // An empty part would match the nameless text nodes: it names nothing.
        if (part.isEmpty())
            return false;
        current = current.child(part.toUtf8().constData());
        if (!current)
            return false;
    }
    node = current;
    return true;
}

bool TUtils::XmlForEach(const pugi::xml_document &xmlDoc, const QString &path,
                        const std::function<void(const pugi::xml_node &)> &proc)
{
    pugi::xml_node node;
    if (!XmlFindNode(xmlDoc, path, node))
        return false;
    proc(node);
    if (!node.first_child())
        return true;
    // Walk the elements, not the nodes: with white space kept, text nodes may or may
    // not stand between the elements, and skipping a fixed number of nodes would miss
    // or repeat some.
    for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling()) {
        if (sibling.type() == pugi::node_element)
            proc(sibling);
    }
    return true;
}

bool TUtils::XmlForEach(const QString &xmlFile, const QString &path,
                        const std::function<void(const pugi::xml_node &)> &proc)
{
    QFile file(xmlFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "XmlForEach: cannot read" << xmlFile << '-' << file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        qWarning().noquote() << "XmlForEach:" << xmlFile << "is not XML -" << parsed.description() << "at offset"
                             << parsed.offset;
        return false;
    }
    return XmlForEach(doc, path, proc);
}
