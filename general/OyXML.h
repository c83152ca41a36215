#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <stdexcept>

/// An XML text that does not parse, or an XML file that cannot be read or written.
class XmlDocumentError : public std::runtime_error
{
public:
    explicit XmlDocumentError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

/// An XML document whose elements are reached by paths of element names, for scripts
/// that read and write small XML files. A path starts below the root element ({"a",
/// "b"} is the first <b> inside the first <a> inside the root); names match with ASCII
/// letters in either case.
class TOyXML : public QObject
{
    Q_OBJECT

public:
    explicit TOyXML(QObject *AOwner = nullptr);
    ~TOyXML() override;

    /// The document.
    pugi::xml_document XMLDoc;

    /// A new document: the XML declaration and an empty root element called AXmlName.
    /// Throws XmlDocumentError for a name that makes no element.
    Q_INVOKABLE void NewXML(const QString &AXmlName);
    /// Whether every element of the path exists (an empty path: whether there is a root).
    Q_INVOKABLE bool NodeExists(const QStringList &ANodes) const;
    /// The text of the first child called ANodeName of the element at the path; empty
    /// when either does not exist.
    Q_INVOKABLE QString GetValue(const QStringList &ANodes, const QString &ANodeName) const;
    /// Makes ANodeValue the text of the first child called ANodeName of the element at
    /// the path; true when it did, false when there is no such child.
    Q_INVOKABLE bool SetValue(const QStringList &ANodes, const QString &ANodeName, const QString &ANodeValue);
    /// Adds a child ANodeName with the text ANodeValue to the element at the path (the
    /// root for an empty path), after any of the same name; true when it did, false
    /// when the path does not exist.
    Q_INVOKABLE bool AddNode(const QStringList &ANodes, const QString &ANodeName, const QString &ANodeValue);
    /// The document as text, indented.
    Q_INVOKABLE QString XMLText() const;
    /// Writes XMLText in UTF-8, replacing the file atomically; throws XmlDocumentError
    /// when it cannot.
    Q_INVOKABLE void SaveToFile(const QString &AFileName) const;
    /// Replaces the document with the file's; throws XmlDocumentError when it cannot be
    /// read or does not parse (the document then stays as it was).
    Q_INVOKABLE void LoadFromFile(const QString &AFileName);
    /// Replaces the document with the text's; throws XmlDocumentError when it does not
    /// parse (the document then stays as it was).
    Q_INVOKABLE void LoadFromText(const QString &AText);

private:
    pugi::xml_node ElementAt(const QStringList &path) const;
};
