/*
 * Keeps a sheet's comments in a keyed list that owns them, and hands out one temporary comment for
 * a cell that has none. Every setter on a comment calls Changed, which asks the list to store it.
 * The list adopts only its current temporary comment, moving it into m_owned, whose order mirrors
 * the keyed list's so that Delete can erase both at the same index.
 */
#include "TCellComment.h"

#include "XLSError.h"
#include "XLSMetrics.h"
#include "XLSRichText.h"

#include <QtEndian>

// The default box size comes from the screen metrics, cut to 16 bits.
TCellComment::TCellComment(TCellComments *owner, quint16 row, quint16 column)
    : m_owner(owner),
      m_row(row),
      m_column(column),
      m_widthPx(quint16(XLSScreenMetrics().DefaultCommentWidthPx)),
      m_heightPx(quint16(XLSScreenMetrics().DefaultCommentHeightPx))
{
}

void TCellComment::Changed()
{
    // Once a comment is stored, later changes need no call to the list.
    if (!m_stored && m_owner)
        m_owner->ItemChanged(*this);
}

void TCellComment::SetText(const QString &text)
{
    m_text = text;
    if (!text.isEmpty())
        Changed();
}

void TCellComment::SetAuthor(const QString &author)
{
    m_author = author;
    if (!author.isEmpty())
        Changed();
}

void TCellComment::SetRichFormat(const QString &richFormat)
{
    m_richFormat = richFormat;
    if (!richFormat.isEmpty())
        Changed();
}

void TCellComment::SetWidthPx(quint16 widthPx)
{
    m_widthPx = widthPx;
    Changed();
}

void TCellComment::SetHeightPx(quint16 heightPx)
{
    m_heightPx = heightPx;
    Changed();
}

void TCellComment::Assign(const QString &text, const QString &author, const QString &richFormat, bool addAuthorToText)
{
    QString rich = richFormat;
    // The default run is sized from the text before any author line is added: "Hi" gives
    // "1-2(font:Tahoma;size:8);". With neither text nor rich format, rich stays empty and
    // SetRichFormat stores nothing.
    if (rich.isEmpty() && !text.isEmpty())
        rich = QStringLiteral("1-%1(font:Tahoma;size:8);").arg(text.size());
    SetAuthor(author);
    if (addAuthorToText && !author.isEmpty()) {
        // For author "Ann" this is 5, so the bold run covers "Ann:" and the line feed, and the
        // earlier runs are passed through ShiftRichFormat with 5.
        const int authorLine = int(author.size()) + 2; // the author, ":" and the line feed
        SetText(author + u':' + u'\n' + text);
        rich = QStringLiteral("1-%1(style:b;font:Tahoma;size:8);").arg(authorLine) + ShiftRichFormat(rich, authorLine);
    } else {
        SetText(text);
    }
    SetRichFormat(rich);
}

void TCellComment::AssignWithSize(const QString &text, const QString &author, const QString &richFormat, int widthPx,
                                  int heightPx, bool addAuthorToText)
{
    Assign(text, author, richFormat, addAuthorToText);
    SetWidthPx(quint16(widthPx));
    SetHeightPx(quint16(heightPx));
}

void TCellComment::Clear()
{
    if (m_stored && m_owner)
        m_owner->Delete(*this);
}

TCellComments::TCellComments()
    : m_items(16383, [](const TCellComment *comment) { return CommentKey(comment->Row(), comment->Column()); })
{
}

TCellComments::~TCellComments() = default;

QByteArray TCellComments::CommentKey(quint16 row, quint16 column)
{
    // Row 1, column 2 gives the bytes 01 00 02 00.
    QByteArray key(4, '\0');
    qToLittleEndian(row, key.data());
    qToLittleEndian(column, key.data() + 2);
    return key;
}

TCellComment *TCellComments::FindComment(quint16 row, quint16 column)
{
    return m_items.ItemByKey(CommentKey(row, column));
}

TCellComment &TCellComments::Items(quint16 row, quint16 column)
{
    if (column >= 256)
        throw EXLSError(EXLS_BADROWCOL);
    if (TCellComment *stored = FindComment(row, column))
        return *stored;
    // reset frees the previous temporary comment, so any reference still held to it dangles.
    m_tmpItem.reset(new TCellComment(this, row, column)); // the constructor is the list's own
    return *m_tmpItem;
}

void TCellComments::Copy(const TCellComment &source, TCellComment &dest)
{
    dest.SetText(source.Text());
    dest.SetAuthor(source.Author());
    dest.SetRichFormat(source.RichFormat());
    // SetWidthPx and SetHeightPx call Changed whatever the value, so dest ends up stored even when
    // every text of source is empty.
    dest.SetWidthPx(source.WidthPx());
    dest.SetHeightPx(source.HeightPx());
}

void TCellComments::ItemChanged(TCellComment &comment)
{
    // Only the current temporary comment is adopted. After the move m_tmpItem is empty, so the
    // next Items call for a cell without a comment makes a fresh one.
    if (comment.m_stored || m_tmpItem.get() != &comment)
        return;
    comment.m_stored = true;
    m_items.Add(m_tmpItem.get());
    m_owned.push_back(std::move(m_tmpItem));
}

void TCellComments::Delete(TCellComment &comment)
{
    const QByteArray key = CommentKey(comment.Row(), comment.Column());
    const qsizetype index = m_items.IndexByKey(key);
    // The entry under the key must be this very object. Erasing at the same index relies on
    // m_owned keeping the list's order, and erasing the unique_ptr frees the comment.
    if (index < 0 || m_items.Items(index) != &comment)
        return;
    m_items.RemoveItemByKey(key);
    m_owned.erase(m_owned.begin() + index);
}
