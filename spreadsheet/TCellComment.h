#pragma once

// A sheet's cell comments. Asking for the comment of a cell that has none hands out
// one temporary comment; it joins the sheet's list when a text, author, rich format
// or size is set on it. Callers never free comments: the list owns them.

#include "XLSContainers.h"

#include <QString>

#include <memory>
#include <vector>

class TCellComments;

class TCellComment
{
public:
    quint16 Row() const { return m_row; }
    quint16 Column() const { return m_column; }
    /// Whether the comment is in its owner's list.
    bool Stored() const { return m_stored; }

    QString Text() const { return m_text; }
    /// Stores the comment unless text is empty.
    void SetText(const QString &text);
    QString Author() const { return m_author; }
    /// Stores the comment unless author is empty.
    void SetAuthor(const QString &author);
    /// The formatting runs of the text (see XLSRichText.h).
    QString RichFormat() const { return m_richFormat; }
    /// Stores the comment unless richFormat is empty.
    void SetRichFormat(const QString &richFormat);
    /// The size of the comment's box in pixels; setting either stores the comment.
    quint16 WidthPx() const { return m_widthPx; }
    void SetWidthPx(quint16 widthPx);
    quint16 HeightPx() const { return m_heightPx; }
    void SetHeightPx(quint16 heightPx);

    /// Sets text, author and formatting in one go. Without a rich format the whole
    /// text is Tahoma 8. With addAuthorToText (and an author) the text becomes the
    /// author, ":", a line feed and the text, the author's line in bold.
    void Assign(const QString &text, const QString &author, const QString &richFormat, bool addAuthorToText);
    /// Assign, then the box size.
    void AssignWithSize(const QString &text, const QString &author, const QString &richFormat, int widthPx,
                        int heightPx, bool addAuthorToText);

    /// Removes a stored comment from its list and frees it; the object must not be
    /// used after. A comment that is not stored is left as it is.
    void Clear();

private:
    friend class TCellComments;

    /// A comment of the cell (row, column) of owner's sheet, not yet stored; its size
    /// is the default comment size of the screen. Only the list makes comments.
    TCellComment(TCellComments *owner, quint16 row, quint16 column);
    void Changed();

    TCellComments *m_owner;
    quint16 m_row;
    quint16 m_column;
    bool m_stored = false;
    QString m_text;
    QString m_author;
    QString m_richFormat;
    quint16 m_widthPx;
    quint16 m_heightPx;
};

/// The comments of one sheet: stored ones in the order they were stored, found by
/// their cell.
class TCellComments
{
public:
    TCellComments();
    ~TCellComments();
    TCellComments(const TCellComments &) = delete;
    TCellComments &operator=(const TCellComments &) = delete;

    /// The number of stored comments.
    qsizetype Count() const { return m_items.Count(); }
    /// The stored comment at index; EListError outside the list.
    TCellComment &ItemByIndex(qsizetype index) const { return *m_items.Items(index); }
    /// The stored comment of a cell, else a new temporary one (the previous temporary
    /// comment is freed). Throws EXLSError EXLS_BADROWCOL for a column of 256 or more.
    TCellComment &Items(quint16 row, quint16 column);
    /// The stored comment of a cell; nullptr when it has none.
    TCellComment *FindComment(quint16 row, quint16 column);

    /// Gives dest the text, author, rich format and size of source; dest is stored.
    static void Copy(const TCellComment &source, TCellComment &dest);

    /// Stores the temporary comment (any other comment is stored already).
    void ItemChanged(TCellComment &comment);
    /// Removes a stored comment and frees it.
    void Delete(TCellComment &comment);

    /// The key the list files a comment under: row and column, 16-bit little-endian
    /// each.
    static QByteArray CommentKey(quint16 row, quint16 column);

private:
    std::unique_ptr<TCellComment> m_tmpItem;
    THashedList<TCellComment> m_items;
    std::vector<std::unique_ptr<TCellComment>> m_owned; // the stored comments, in list order
};
