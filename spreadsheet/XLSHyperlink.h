#pragma once

// Bodies of HLINK records (the hyperlink of a cell range) and the tagged byte strings
// in which a cell keeps its formula, hyperlink and rich-text format.

#include <QByteArray>
#include <QString>

/// What a cell's hyperlink points at.
enum TCellHyperlinkType : quint8 {
    hltAuto = 0,            ///< decided from the text when written
    hltURL = 1,
    hltFile = 2,
    hltUNC = 3,
    hltCurrentWorkbook = 4, ///< a place in this workbook, such as Sheet2!A1
};

/// Flags of a hyperlink object.
enum : quint32 {
    HLinkHasMoniker = 0x001,
    HLinkAbsolute = 0x002,
    HLinkSiteGaveDisplayName = 0x004,
    HLinkHasLocation = 0x008,
    HLinkHasDisplayName = 0x010,
    HLinkHasFrameName = 0x080,
    HLinkMonikerSavedAsString = 0x100,
};

/// The four bytes that open and close every entry of a tagged string.
inline const QByteArray CellTagSeparator = QByteArray("\xFF\x00\xFF\x63", 4);

/// The kind a target is written as when its kind is hltAuto: URLs (a scheme with
/// "//", "mailto:", a bare e-mail address, a text beginning with "http") first, then
/// a text with "!" is a place in this workbook, "\\" opens a UNC path, a text with
/// ":" or "\" is a file, and anything else a URL.
TCellHyperlinkType HyperlinkKindOf(const QString &target);

/// The HLINK body without its 8-byte cell range: the hyperlink object for target.
/// A bare e-mail address is written as a "mailto:" URL.
QByteArray HyperlinkToRecordData(const QString &target, TCellHyperlinkType kind);

/// What an HLINK body holds: its cell range, its target, the kind of the target and
/// the display name when the body carries one.
struct THyperlinkRecord
{
    quint16 FirstRow = 0;
    quint16 LastRow = 0;
    quint16 FirstColumn = 0;
    quint16 LastColumn = 0;
    QString Target;
    TCellHyperlinkType Kind = hltAuto;
    QString DisplayName;
};

/// Decodes a whole HLINK body (cell range included). Throws EXLSError
/// EXLS_INVALIDHLINK for a body shorter than 32 bytes, a moniker that is neither a
/// URL nor a file moniker, and any field that runs past the end of the body.
THyperlinkRecord RecordDataToHyperlink(const QByteArray &body);

/// The value of tag in a tagged string; empty when absent.
QByteArray GetTaggedValue(const QByteArray &tagged, char tag);
/// The tagged string with tag's entry set to value, in place when present and
/// appended otherwise; an empty value removes the entry. An entry cut off before its
/// closing separator is replaced, the entries before it kept.
QByteArray SetTaggedValue(const QByteArray &tagged, char tag, const QByteArray &value);
