#pragma once
// A simple XML tree for scripts: a document of nodes with a name, prefix, value, kind,
// attributes and children, loaded through pugixml and written back by its own writer.

#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

enum class TNodeType { ntReserved, ntElement, ntAttribute, ntText, ntCData, ntEntityRef, ntEntity, ntProcessingInstr, ntComment, ntDocument, ntDocType, ntDocFragment, ntNotation };

class TOyXMLClass;

class EXMLError : public std::runtime_error
{
public:
    explicit EXMLError(const QString &m) : std::runtime_error(m.toStdString()) {}
};

class TOyXMLNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible MEMBER FVisible)
    Q_PROPERTY(QString NodeName MEMBER NodeName)
    Q_PROPERTY(QString NodeValue MEMBER NodeValue)
    Q_PROPERTY(QString NodePrefix MEMBER NodePrefix)
    Q_PROPERTY(int Index MEMBER Index)

public:
    /// A node counts against the script memory bound of the thread making it
    /// (EOutOfMemory "Out of memory" past it).
    explicit TOyXMLNode(QObject *AOwner = nullptr);
    ~TOyXMLNode() override;

    bool FVisible = true;
    int Index = -1;
    QString NodeName, NodeValue, NodePrefix;
    TNodeType NodeType = TNodeType::ntElement;
    bool RootNode = false;
    TOyXMLClass *OyXMLClass = nullptr;
    std::vector<TOyXMLNode *> ChildNodes;   // owned as Qt children
    std::vector<TOyXMLNode *> Attributes;

    /// A new child; EXMLError "nesting too deep" below the deepest level a tree may have.
    Q_INVOKABLE TOyXMLNode *AddChild(const QString &ANodeName, const QString &ANodeValue, const QString &ANodePrefix, int ANodeType);
    Q_INVOKABLE TOyXMLNode *AddChild1(const QString &ANodeName, const QString &ANodeValue);
    Q_INVOKABLE TOyXMLNode *AddAttributes(const QString &ANodeName, const QString &ANodeValue);
    Q_INVOKABLE TOyXMLNode *ParentNode();
    Q_INVOKABLE TOyXMLNode *FindNode(const QString &ANodeName) const;
    Q_INVOKABLE TOyXMLNode *FindNodeAttributes(const QString &ANodeName) const;
    Q_INVOKABLE TOyXMLNode *FindNodeAll(const QString &ANodeName);
    TOyXMLNode *FindNodeParent(const QStringList &ANodeName);
    /// Throws std::out_of_range for an index outside the list.
    Q_INVOKABLE TOyXMLNode *GetChildNode(int AIndex) const;
    Q_INVOKABLE TOyXMLNode *GetAttribute(int AIndex) const;
    Q_INVOKABLE int ChildCount() const { return static_cast<int>(ChildNodes.size()); }
    Q_INVOKABLE int AttributeCount() const { return static_cast<int>(Attributes.size()); }
    /// The levels above this node.
    int Depth() const;
    /// Counts the node's present texts against the script memory bound as long as it lives
    /// (EOutOfMemory past it); the reader calls it for every node it makes.
    void CountTexts();

private:
    size_t m_textBytes = 0;
};

class TOyXMLClass : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TOyXMLNode *RootNode READ RootNode)
    Q_PROPERTY(QString Prefix MEMBER FPrefix)
    Q_PROPERTY(bool CData MEMBER FCData)
    Q_PROPERTY(QString Version MEMBER FVersion)
    Q_PROPERTY(QString Encoding MEMBER FEncoding)

public:
    /// Deepest nesting a tree may have (the walks over it stay within the native stack).
    static constexpr int kMaxDepth = 1000;

    Q_INVOKABLE explicit TOyXMLClass(QObject *AOwner = nullptr);
    ~TOyXMLClass() override;

    TOyXMLNode *RootNode() const { return FRootNode; }
    QString FPrefix;
    bool FCData = false;
    QString FVersion = QStringLiteral("1.0");
    QString FEncoding = QStringLiteral("UTF-8");

    Q_INVOKABLE void Clear();
    Q_INVOKABLE void NewXML(const QString &AMainRootName);
    /// A file in another encoding than UTF-8 is read through the ANSI code page.
    Q_INVOKABLE void LoadFromFile(const QString &AFileName);
    /// Reads a document: EXMLError with the offset for a text that is no well-formed
    /// document (a second root, text beside the root), entity declarations of its own, and
    /// nesting deeper than kMaxDepth.
    Q_INVOKABLE void LoadFromText(const QString &AText);
    /// Writes XMLText (the tree with its edits), in UTF-8 or, for another Encoding, the
    /// ANSI code page.
    Q_INVOKABLE void SaveToFile(const QString &AFileName);
    /// The tree as text, one line a node, escaped so that it parses back.
    Q_INVOKABLE QString XMLText() const;

private:
    TOyXMLNode *FRootNode = nullptr;
};
