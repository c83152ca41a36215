/*
 * Keeps the external-reference table of a workbook: a list of documents (this workbook, other
 * workbooks and add-ins), each with sheet names and names, plus a list of extern-sheet entries
 * that pair a document index with a first and last sheet. Record bodies are read in file order
 * through AddSupbook, AddExternname, AddExternsheet and AddName, and written back by the
 * Get...Data methods, which return a read body unchanged and build one otherwise. ParseLinkText
 * turns reference text into link parameters, adding documents, names and entries as it goes, and
 * CompileLinkText turns parameters back into text. Because ParseLinkText and GetNameData can add
 * entries, GetExternsheetData gives the full list only after them.
 */
#include "XLSLinkTable.h"

#include "EasyStream.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QtEndian>

#include <algorithm>

namespace {

// A NAME body's fields before its name text: options, shortcut, name length, formula
// size, sheet words, four lengths of menu and help texts.
constexpr qsizetype nameFixedPartSize = 14;

// Indexed by built-in value minus one, so value 7 gives "Print_Area".
const char *const builtInNameTexts[] = {
    "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database", "Criteria", "Print_Area",
    "Print_Titles", "Recorder", "Data_From", "Auto_Activate", "Auto_Deactivate", "Sheet_Title",
    "_FilterDatabase",
};

// 3D reference and 3D area tokens in their three classes, and the union operator
bool IsRef3d(quint8 token) { return token == 0x3A || token == 0x5A || token == 0x7A; }
bool IsArea3d(quint8 token) { return token == 0x3B || token == 0x5B || token == 0x7B; }
// GetNameData writes every area in this one of the three classes IsArea3d accepts.
constexpr quint8 tokenArea3d = 0x3B;
constexpr quint8 tokenUnion = 0x10;
constexpr quint8 tokenMemFunc = 0x29;

// Low byte first, so 0x0102 is appended as 02 01.
void AppendWord(QByteArray &bytes, quint16 value)
{
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

QString StripApostrophes(const QString &text)
{
    // Only text wrapped in apostrophes at both ends is unwrapped, and doubled apostrophes inside
    // become single: "'Bob''s'" gives "Bob's", while a lone "'" is kept.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        return text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return text;
}

QString WithoutBrackets(QString text)
{
    // Removes every bracket, not just an outer pair: "[Book1.xls]" gives "Book1.xls".
    return text.remove(u'[').remove(u']');
}

// One sheet name or two joined by ":", both non-empty.
bool SplitSheetRange(const QString &text, QString &first, QString &last)
{
    // Splits at the first colon only: "A:B:C" gives A and "B:C", "A" gives A twice, and ":B" or an
    // empty text fails.
    const qsizetype colon = text.indexOf(u':');
    first = colon < 0 ? text : text.left(colon);
    last = colon < 0 ? text : text.mid(colon + 1);
    return !first.isEmpty() && !last.isEmpty();
}

void FillCell(TXLSLinkParameters &link, const TCellCoord &cell)
{
    // RelativeFlags bit 1 sets both column flags and bit 2 both row flags, since a cell is a range
    // of one.
    link.RowFrom = link.RowTo = cell.Row;
    link.ColumnFrom = link.ColumnTo = cell.Column;
    link.ColumnFromIsAbsolute = link.ColumnToIsAbsolute = cell.RelativeFlags & 1;
    link.RowFromIsAbsolute = link.RowToIsAbsolute = cell.RelativeFlags & 2;
}

void FillArea(TXLSLinkParameters &link, const TRangeRect &rect)
{
    link.RowFrom = rect.RowFrom;
    link.RowTo = rect.RowTo;
    link.ColumnFrom = rect.ColumnFrom;
    link.ColumnTo = rect.ColumnTo;
    // Bits 1 and 2 belong to the first corner, and bits 4 and 8 to the last.
    link.ColumnFromIsAbsolute = rect.RelativeFlags & 1;
    link.RowFromIsAbsolute = rect.RelativeFlags & 2;
    link.ColumnToIsAbsolute = rect.RelativeFlags & 4;
    link.RowToIsAbsolute = rect.RelativeFlags & 8;
}

// Reads reference as a cell (answering cellType) or an area (answering areaType).
bool FillReference(TXLSLinkParameters &link, const QString &reference, TXLSLinkType cellType, TXLSLinkType areaType)
{
    // A cell is tried first, so text that reads as a cell gets cellType rather than areaType.
    TCellCoord cell;
    if (ParseCellRef(reference, cell)) {
        FillCell(link, cell);
        link.LinkType = cellType;
        return true;
    }
    TRangeRect rect;
    if (ParseAreaRef(reference, rect)) {
        FillArea(link, rect);
        link.LinkType = areaType;
        return true;
    }
    return false;
}

bool IsReference(const QString &text)
{
    TRangeRect rect;
    return ParseAreaRef(text, rect);
}

// Whether a sheet part must stand in apostrophes: anything but letters, digits,
// "_" and ".", a digit first, or text that reads as a cell.
bool NeedsQuotes(const QString &sheet)
{
    // Empty text and "2021" must be quoted, and so must "Sheet 1", because of its space.
    if (sheet.isEmpty() || sheet.front().isDigit())
        return true;
    for (const QChar c : sheet)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            return true;
    TRangeRect rect;
    return ParseAreaRef(sheet, rect);
}

void CheckNameLength(const QString &name)
{
    // Name lengths are written into one byte, so a longer name would wrap.
    if (name.size() > 255)
        throw EXLSError::CreateFmt(EXLS_INVALIDNAME, name);
}

} // namespace

quint8 BuiltInNameToCode(int value)
{
    // Bit 7 is dropped first, so 7 and 135 both give code 6; values outside 1..14 give 255.
    value &= 127;
    return value >= 1 && value <= 14 ? quint8(value - 1) : 255;
}

TXLSBuiltInName CodeToBuiltInName(quint8 code)
{
    // Inverse of BuiltInNameToCode: code 6 gives value 7, and 255 or any code above 13 gives
    // binNoName.
    return code <= 13 ? TXLSBuiltInName(code + 1) : binNoName;
}

QString BuiltInNameText(int value)
{
    value &= 127;
    return value >= 1 && value <= 14 ? QString::fromLatin1(builtInNameTexts[value - 1]) : QString();
}

QString EncodeDocumentName(const QString &name)
{
    QString text = name.trimmed();
    // Pairs of backslashes become character 1 and '@' before single ones turn into character 3, so
    // "\\srv" is kept apart from two separators.
    text.replace(QLatin1String("\\\\"), QStringLiteral("\x01@"));
    text.replace(u'\\', QChar(3));
    // A drive letter: "C:" becomes character 1 then "C", and the separator after it is dropped, so
    // "C:\Dir" turns into 1,"CDir".
    if (text.size() >= 2 && text[1] == u':') {
        text = QChar(1) + text.left(1) + text.mid(2);
        if (text.size() > 2 && text[2] == QChar(3))
            text.remove(2, 1);
    }
    // A text with '|' is returned without the leading character 1, which DecodeDocumentName uses
    // to choose its branch.
    if (text.contains(u'|'))
        return text.replace(u'|', QChar(3));
    return QChar(1) + text;
}

QString DecodeDocumentName(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    // Text that does not open with character 1 only has each character 3 turned back into '|'.
    if (stored[0] != QChar(1)) {
        QString text = stored;
        return text.replace(QChar(3), u'|');
    }
    QString text;
    const QString rest = stored.mid(1);
    // Trace of 1,1,"CDir",3,"a.xls": after the first 1, a character 1 before "C" gives "C:\", then
    // "Dir" follows, and 3 gives "\", for "C:\Dir\a.xls"; character 2 is also read as a separator.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == QChar(2) || c == QChar(3)) {
            text += u'\\';
        } else if (c == QChar(1) && i + 1 < rest.size() && rest[i + 1] == u'@') {
            text += QLatin1String("\\\\");
            ++i;
        } else if (c == QChar(1) && i + 1 < rest.size() && rest[i + 1].isLetter()) {
            text += rest[i + 1];
            text += u':';
            ++i;
            if (i + 1 < rest.size())
                text += u'\\';
        } else {
            text += c;
        }
    }
    // A trailing separator is dropped, so 1,"Dir",3 decodes to "Dir".
    if (text.endsWith(u'\\'))
        text.chop(1);
    return text;
}

// --- TXLSLinkDocument -------------------------------------------------------------------

TXLSLinkName *TXLSLinkDocument::Names(qsizetype index) const
{
    CheckListIndex(index, NamesCount());
    return m_names[size_t(index)].get();
}

QString TXLSLinkDocument::SheetNames(qsizetype index) const
{
    CheckListIndex(index, SheetsCount());
    return m_sheetNames.at(index);
}

quint16 TXLSLinkDocument::GetNameIndex(const QString &name) const
{
    // Exact, case-sensitive match on the first equal name; 0xFFFF means none, and callers test for
    // it.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i]->Name() == name)
            return quint16(i);
    return 0xFFFF;
}

quint16 TXLSLinkDocument::GetSheetIndex(const QString &sheetName) const
{
    const qsizetype index = m_sheetNames.indexOf(sheetName);
    return index < 0 ? 0xFFFF : quint16(index);
}

TXLSLinkName *TXLSLinkDocument::AddNameObject(std::unique_ptr<TXLSLinkName> name)
{
    // Takes ownership; the returned pointer addresses the heap object, so it stays valid when
    // m_names grows, until ClearData.
    m_names.push_back(std::move(name));
    return m_names.back().get();
}

TXLSLinkName *TXLSLinkDocument::AddName(const QString &name, const TRangeRects *area, TXLSBuiltInName builtInName,
                                        quint16 sheetIndex)
{
    auto linkName = std::make_unique<TXLSLinkName>();
    // A built-in name takes its standard text, and the given text is ignored.
    linkName->SetName(builtInName != binNoName ? BuiltInNameText(builtInName) : name);
    linkName->SetBuiltInName(builtInName);
    linkName->SetSheetIndex(sheetIndex);
    if (area)
        linkName->Area().AddRangeRects(*area);
    return AddNameObject(std::move(linkName));
}

qsizetype TXLSLinkDocument::FindName(const QString &name, TXLSBuiltInName builtInName, quint16 sheetIndex) const
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        const TXLSLinkName &item = *m_names[i];
        // Built-in names match on code and sheet alone, while ordinary names also need the same
        // text; the result is -1 when nothing matches.
        if (item.BuiltInName() == builtInName && item.SheetIndex() == sheetIndex
            && (builtInName != binNoName || item.Name() == name))
            return qsizetype(i);
    }
    return -1;
}

void TXLSLinkDocument::AddSheetName(const QString &sheetName)
{
    // A repeated sheet keeps its first index, which GetSheetIndex and extern-sheet entries rely
    // on.
    if (m_sheetNames.contains(sheetName))
        return;
    m_sheetNames.append(sheetName);
    // The stored body no longer lists every sheet, so GetSupbookData must build a new one.
    m_rawData.clear();
}

void TXLSLinkDocument::ClearData()
{
    m_sheetNames.clear();
    m_names.clear();
    m_documentName.clear();
    m_isLocal = false;
}

// --- TXLSLinkTable ----------------------------------------------------------------------

TXLSLinkTable::TXLSLinkTable()
{
    // The table starts with the local document at index 0.
    Clear();
}

void TXLSLinkTable::Fail()
{
    throw EXLSError(EXLS_INVALIDLINKTABLE);
}

void TXLSLinkTable::Clear()
{
    m_documents.clear();
    m_items.clear();
    // m_localDocument points at the heap object, so it stays valid when AddSupbook reorders
    // m_documents.
    auto local = std::make_unique<TXLSLinkDocument>();
    local->m_isLocal = true;
    m_localDocument = local.get();
    m_documents.push_back(std::move(local));
    m_supbooksRead = 0;
    m_localSupbookRead = false;
}

void TXLSLinkTable::ClearLocalDocumentData()
{
    m_localDocument->ClearData();
    // ClearData sets m_isLocal to false; without this line GetSupbookData would write the document
    // as an external one.
    m_localDocument->m_isLocal = true;
}

void TXLSLinkTable::AddLocalSheetIndexes()
{
    // Adds one entry per local sheet, with first and last equal; existing entries are reused, so a
    // second call adds nothing.
    const quint16 local = LocalDocumentIndex();
    for (qsizetype i = 0; i < m_localDocument->SheetsCount(); ++i)
        FindOrAddExternSheet(local, quint16(i), quint16(i));
}

void TXLSLinkTable::RemoveLocalSheets(const std::vector<quint16> &positions)
{
    // Maps a sheet index from before the removal to after it: positions {1,3} send 4 to 2 and 0 to
    // 0, a removed sheet 3 to 0xFFFF, and 0xFFFE or 0xFFFF pass unchanged.
    auto moved = [&positions](quint16 sheet) -> quint16 {
        if (sheet >= 0xFFFE)
            return sheet;
        quint16 before = 0;
        for (quint16 removed : positions) {
            if (removed == sheet)
                return 0xFFFF;
            if (removed < sheet)
                ++before;
        }
        return quint16(sheet - before);
    };
    const quint16 local = LocalDocumentIndex();
    for (TXLSExternSheet &entry : m_items) {
        if (entry.DocumentIndex != local)
            continue;
        entry.FirstSheet = moved(entry.FirstSheet);
        entry.LastSheet = moved(entry.LastSheet);
    }
    for (auto &name : m_localDocument->m_names) {
        name->SetSheetIndex(moved(name->SheetIndex()));
        QByteArray body = name->RawData();
        // Only bodies long enough to hold the word at offset 8 are patched; shorter ones keep
        // their bytes.
        if (body.size() >= 10) {
            // the sheet a sheet-level name belongs to, counted from 1
            const quint16 scope = qFromLittleEndian<quint16>(body.constData() + 8);
            if (scope > 0) {
                // With positions {1,3}, a scope of 5 (sheet 4) becomes 3, and a name on a removed
                // sheet gets scope 0.
                const quint16 now = moved(quint16(scope - 1));
                qToLittleEndian<quint16>(now == 0xFFFF ? 0 : quint16(now + 1), body.data() + 8);
                name->SetRawData(body);
            }
        }
    }
}

quint16 TXLSLinkTable::LocalDocumentIndex() const
{
    // The local document's position changes when AddSupbook reads this workbook's SUPBOOK, so it
    // is searched for on each call.
    for (size_t i = 0; i < m_documents.size(); ++i)
        if (m_documents[i].get() == m_localDocument)
            return quint16(i);
    return 0xFFFF;
}

TXLSLinkDocument *TXLSLinkTable::Documents(qsizetype index) const
{
    CheckListIndex(index, DocumentsCount());
    return m_documents[size_t(index)].get();
}

TXLSExternSheet TXLSLinkTable::Items(qsizetype index) const
{
    CheckListIndex(index, ItemsCount());
    return m_items.at(index);
}

quint16 TXLSLinkTable::FindOrAddExternSheet(quint16 documentIndex, quint16 firstSheet, quint16 lastSheet)
{
    // Equal triples share one entry, so the same document and sheets always give the same index.
    const TXLSExternSheet entry{documentIndex, firstSheet, lastSheet};
    const qsizetype index = m_items.indexOf(entry);
    if (index >= 0)
        return quint16(index);
    if (m_items.size() >= 0xFFFF)
        Fail(); // the record counts its entries in 16 bits
    m_items.append(entry);
    return quint16(m_items.size() - 1);
}

quint16 TXLSLinkTable::FindOrAddDocument(const QString &documentName)
{
    for (size_t i = 0; i < m_documents.size(); ++i) {
        const TXLSLinkDocument &document = *m_documents[i];
        // An empty name matches only an add-in document, and a new document created with an empty
        // name is made an add-in.
        if (document.DocumentName() == documentName && (!documentName.isEmpty() || document.IsAddin()))
            return quint16(i);
    }
    auto document = std::make_unique<TXLSLinkDocument>();
    document->SetDocumentName(documentName);
    document->m_isAddin = documentName.isEmpty();
    m_documents.push_back(std::move(document));
    return quint16(m_documents.size() - 1);
}

void TXLSLinkTable::AddSupbook(const QByteArray &supbookRawData)
{
    TBodyReader reader(supbookRawData, EXLS_INVALIDLINKTABLE);
    reader.Word(); // sheet count
    // The bytes after the sheet count decide the document: two fixed values mark this workbook and
    // an add-in, and anything else is a name followed by sheet names.
    const QByteArray rest = supbookRawData.mid(2);
    ++m_supbooksRead;
    if (rest == QByteArray("\x01\x04", 2)) {
        // this workbook: its document takes the SUPBOOK's position
        const auto local = std::find_if(m_documents.begin(), m_documents.end(),
                                        [this](const auto &document) { return document.get() == m_localDocument; });
        // Moves the local document to the end, the place this SUPBOOK takes in read order, so
        // [local, A] becomes [A, local]; no new document is added.
        std::rotate(local, local + 1, m_documents.end());
        m_localSupbookRead = true;
        return;
    }
    auto document = std::make_unique<TXLSLinkDocument>();
    if (rest == QByteArray("\x01\x3A", 2)) {
        document->m_isAddin = true;
    } else {
        document->SetDocumentName(DecodeDocumentName(reader.BIFFString(2)));
        while (!reader.AtEnd())
            document->AddSheetName(reader.BIFFString(2));
    }
    // The body is kept so that GetSupbookData writes it back unchanged, unless AddSheetName later
    // adds a sheet.
    document->SetRawData(supbookRawData);
    m_documents.push_back(std::move(document));
}

void TXLSLinkTable::AddExternname(const QByteArray &externnameRawData)
{
    // Names attach to the last document, so an EXTERNNAME must follow the SUPBOOK it belongs to;
    // with only the local document there is none.
    if (m_documents.size() < 2)
        Fail();
    TBodyReader reader(externnameRawData, EXLS_INVALIDLINKTABLE);
    // Options, sheet word, two skipped bytes and a length byte: the same 6 bytes plus length that
    // GetExternalNameData writes.
    reader.Word(); // options
    const quint16 sheetIndex = reader.Word();
    reader.Skip(2);
    const quint8 length = reader.Byte();
    auto name = std::make_unique<TXLSLinkName>();
    name->SetName(reader.BIFFCharacters(length));
    name->SetSheetIndex(sheetIndex);
    name->SetRawData(externnameRawData);
    m_documents.back()->AddNameObject(std::move(name));
}

void TXLSLinkTable::AddExternsheet(const QByteArray &externsheetRawData)
{
    // A body without its count word is ignored.
    if (externsheetRawData.size() < 2)
        return;
    TBodyReader reader(externsheetRawData, EXLS_INVALIDLINKTABLE);
    const quint16 count = reader.Word();
    // Six bytes per entry: document, first sheet and last sheet.
    if (reader.ReadableSize() < qint64(count) * 6)
        Fail();
    // Without a SUPBOOK of its own the file's document numbers start at the first
    // external document, which stands behind this workbook's document here.
    const quint16 shift = (m_supbooksRead > 0 && !m_localSupbookRead && LocalDocumentIndex() == 0) ? 1 : 0;
    for (quint16 i = 0; i < count; ++i) {
        TXLSExternSheet entry;
        const quint16 document = reader.Word();
        // Example: documents [local, A] with A's SUPBOOK read and none for this workbook; the
        // file's 0 means A, which is found here at 1. 0xFFFF stays as it is.
        entry.DocumentIndex = document < 0xFFFF ? quint16(document + shift) : document;
        entry.FirstSheet = reader.Word();
        entry.LastSheet = reader.Word();
        m_items.append(entry);
    }
}

void TXLSLinkTable::AddName(const QByteArray &nameRawData)
{
    auto name = std::make_unique<TXLSLinkName>();
    if (nameRawData.size() < nameFixedPartSize) {
        // A body without its fixed part names nothing and is no NAME record that
        // others read: it keeps its place (formulas count names by position) under
        // a name of its own, written back as a name of no formula.
        QString text;
        // Tries "_DamagedName" with NamesCount+1 and counts up until no name has that text, so
        // with 3 names and none taken it gives "_DamagedName4".
        for (qsizetype number = m_localDocument->NamesCount() + 1; text.isEmpty() || m_localDocument->GetNameIndex(text) != 0xFFFF; ++number)
            text = QStringLiteral("_DamagedName%1").arg(number);
        name->SetName(text);
        name->SetSheetIndex(0xFFFF);
        m_localDocument->AddNameObject(std::move(name));
        return;
    }
    name->SetRawData(nameRawData);
    ParseNameData(*name);
    m_localDocument->AddNameObject(std::move(name));
}

bool TXLSLinkTable::ParseNameData(TXLSLinkName &name)
{
    const QByteArray body = name.RawData();
    if (body.isEmpty())
        return false;
    TBodyReader reader(body, EXLS_INVALIDLINKTABLE);
    const quint16 options = reader.Word();
    // Only options 0 and 0x20 (built-in) are read; any other value returns false before the name
    // text is set.
    const bool builtIn = options == 0x20;
    if (options != 0 && !builtIn)
        return false;
    reader.Byte(); // keyboard shortcut
    const quint8 length = reader.Byte();
    const quint16 formulaSize = reader.Word();
    // Jumps over the sheet words and text lengths to the name text at offset 14.
    reader.Seek(nameFixedPartSize);
    const QString text = reader.BIFFCharacters(length);
    const QByteArray formula = reader.Bytes(formulaSize);

    name.SetSheetIndex(0xFFFF);
    // A built-in name stores its code as the low byte of its one character; an empty text gives
    // code 255 and so binNoName.
    name.SetBuiltInName(builtIn ? CodeToBuiltInName(text.isEmpty() ? 0xFF : quint8(text[0].unicode() & 0xFF)) : binNoName);
    name.SetName(name.BuiltInName() != binNoName ? BuiltInNameText(name.BuiltInName()) : text);
    if (formula.isEmpty())
        return false;

    TBodyReader tokens(formula, EXLS_INVALIDLINKTABLE);
    // A leading memory-function token and its size word, as GetNameData writes for two or more
    // areas, are stepped over.
    if (quint8(formula[0]) == tokenMemFunc)
        tokens.Skip(std::min<qint64>(3, formula.size()));
    int tokenCount = 0;
    while (!tokens.AtEnd()) {
        const quint8 token = quint8(formula[tokens.Position()]);
        // A 3D reference carries 6 bytes and a 3D area 10; any other token, or one cut short, ends
        // the scan and keeps the areas read so far.
        const qint64 dataSize = IsRef3d(token) ? 6 : IsArea3d(token) ? 10 : -1;
        if (dataSize < 0 || tokens.ReadableSize() < 1 + dataSize)
            break;
        tokens.Byte();
        const quint16 externSheet = tokens.Word();
        // The extern-sheet list must be read before any name that points into it.
        if (externSheet >= ItemsCount())
            Fail();
        quint16 rowFrom = tokens.Word();
        quint16 rowTo = rowFrom;
        if (IsArea3d(token))
            rowTo = tokens.Word();
        // Only the low byte of each column word is kept.
        const quint8 columnFrom = quint8(tokens.Word() & 0xFF);
        const quint8 columnTo = IsArea3d(token) ? quint8(tokens.Word() & 0xFF) : columnFrom;
        // The first reference decides the name's sheet, taken from the first sheet of its entry.
        if (name.SheetIndex() == 0xFFFF)
            name.SetSheetIndex(m_items.at(externSheet).FirstSheet);
        name.Area().AddRect(rowFrom, rowTo, columnFrom, columnTo);
        // From the second area on, each area is followed by a union operator, matching
        // GetNameData's order: area, area, union, area, union.
        if (++tokenCount >= 2) {
            if (tokens.AtEnd())
                break;
            tokens.Byte(); // the union operator
        }
    }
    // True when a reference gave the name a sheet.
    return name.SheetIndex() != 0xFFFF;
}

QByteArray TXLSLinkTable::GetSupbookData(qsizetype documentIndex) const
{
    const TXLSLinkDocument &document = *Documents(documentIndex);
    QByteArray body;
    if (document.IsLocal()) {
        // The local document is written as its sheet count followed by the same two bytes
        // AddSupbook recognises.
        AppendWord(body, quint16(document.SheetsCount()));
        return body + QByteArray("\x01\x04", 2);
    }
    if (document.IsAddin())
        return QByteArray("\x01\x00\x01\x3A", 4);
    // A body that was read is returned as read.
    if (!document.RawData().isEmpty())
        return document.RawData();
    AppendWord(body, quint16(document.SheetsCount()));
    const QString name = EncodeDocumentName(document.DocumentName());
    // Each string is a character-count word, a byte 1 and UTF-16 text.
    AppendWord(body, quint16(name.size()));
    body += '\x01';
    body += WideToUTF16Bytes(name);
    for (const QString &sheet : document.m_sheetNames) {
        AppendWord(body, quint16(sheet.size()));
        body += '\x01';
        body += WideToUTF16Bytes(sheet);
    }
    return body;
}

QByteArray TXLSLinkTable::GetExternalNameData(qsizetype documentIndex, qsizetype nameIndex) const
{
    const TXLSLinkName &name = *Documents(documentIndex)->Names(nameIndex);
    // Names that were read go back unchanged; names built here get one outer apostrophe stripped
    // from each end.
    if (!name.RawData().isEmpty())
        return name.RawData();
    QString text = name.Name();
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    if (text.endsWith(u'\''))
        text.chop(1);
    CheckNameLength(text);
    // Six zero bytes stand where AddExternname reads options, sheet and two skipped bytes, and the
    // length byte follows.
    QByteArray body(6, '\0');
    body += char(text.size());
    body += '\x01';
    body += WideToUTF16Bytes(text);
    return body + QByteArray::fromHex("00000002001c17");
}

QByteArray TXLSLinkTable::GetExternsheetData() const
{
    QByteArray body;
    // A count word, then 6 bytes per entry, so two entries make 14 bytes; indexes are written as
    // held here, with no shift.
    AppendWord(body, quint16(m_items.size()));
    for (const TXLSExternSheet &entry : m_items) {
        AppendWord(body, entry.DocumentIndex);
        AppendWord(body, entry.FirstSheet);
        AppendWord(body, entry.LastSheet);
    }
    return body;
}

QByteArray TXLSLinkTable::GetNameData(qsizetype nameIndex)
{
    const TXLSLinkName &name = *m_localDocument->Names(nameIndex);
    // a body without its fixed part would make the whole file unreadable to others
    if (name.RawData().size() >= nameFixedPartSize)
        return name.RawData();
    const bool builtIn = name.BuiltInName() != binNoName;
    // Entry 0 is used when the name has no areas, since its formula then holds no area token.
    const quint16 externSheet = name.Area().RectsCount() > 0
        ? FindOrAddExternSheet(LocalDocumentIndex(), name.SheetIndex(), name.SheetIndex())
        : 0;

    QByteArray areas;
    // Each area is its token plus 10 bytes, and a union follows each area from the second on: two
    // areas give 11+11+1 = 23 bytes, and with the 3-byte prefix below a formula of 26 bytes.
    for (qsizetype i = 0; i < name.Area().RectsCount(); ++i) {
        const TRangeRect rect = name.Area().Rects(i);
        areas += char(tokenArea3d);
        AppendWord(areas, externSheet);
        AppendWord(areas, rect.RowFrom);
        AppendWord(areas, rect.RowTo);
        AppendWord(areas, rect.ColumnFrom);
        AppendWord(areas, rect.ColumnTo);
        if (i >= 1)
            areas += char(tokenUnion);
    }
    QByteArray formula;
    // The prefix carries the size of the areas behind it; a single area needs none.
    if (name.Area().RectsCount() >= 2) {
        formula += char(tokenMemFunc);
        AppendWord(formula, quint16(areas.size()));
    }
    formula += areas;

    QByteArray namePart;
    int length;
    // A built-in name is an 8-bit string of one character, its code, which ParseNameData reads
    // back from the low byte.
    if (builtIn) {
        namePart += '\0';
        namePart += char(BuiltInNameToCode(name.BuiltInName()));
        length = 1;
    } else {
        CheckNameLength(name.Name());
        namePart += '\x01';
        namePart += WideToUTF16Bytes(name.Name());
        length = int(name.Name().size());
    }

    QByteArray body;
    // The fixed part is 14 bytes in all, nameFixedPartSize: options (0x20 marks built-in, as
    // ParseNameData expects), shortcut, length, formula size, two sheet words and four zero bytes.
    AppendWord(body, builtIn ? 0x0020 : 0);
    body += '\0'; // keyboard shortcut
    body += char(length);
    AppendWord(body, quint16(formula.size()));
    // Built-in names carry their sheet counted from 1; other names carry 0.
    const quint16 sheetWord = builtIn ? quint16(name.SheetIndex() + 1) : 0;
    AppendWord(body, sheetWord);
    AppendWord(body, sheetWord);
    body += QByteArray(4, '\0');
    return body + namePart + formula;
}

bool TXLSLinkTable::ParseSheetLink(TXLSLinkParameters &link, const QString &sheetPart, const QString &reference)
{
    QString first, last;
    // Both sheets must exist in this workbook; when either is missing, no entry is added.
    if (!SplitSheetRange(StripApostrophes(sheetPart), first, last) || !IsReference(reference))
        return false;
    const quint16 firstIndex = m_localDocument->GetSheetIndex(first);
    const quint16 lastIndex = m_localDocument->GetSheetIndex(last);
    if (firstIndex == 0xFFFF || lastIndex == 0xFFFF)
        return false;
    // A sheet range with a single cell has its own type, while an area keeps tl3dRect either way.
    const bool sheetRange = StripApostrophes(sheetPart).contains(u':');
    FillReference(link, reference, sheetRange ? tl3dRefMsheet : tl3dRef, tl3dRect);
    link.ExternSheetIndex = FindOrAddExternSheet(LocalDocumentIndex(), firstIndex, lastIndex);
    return true;
}

bool TXLSLinkTable::ParseExternalLink(TXLSLinkParameters &link, const QString &bookPart, const QString &reference)
{
    const QString book = StripApostrophes(bookPart);
    const qsizetype closing = book.indexOf(u']');
    if (closing < 0 || !IsReference(reference))
        return false;
    // Example "C:\Dir\[a.xls]Sheet1": the part up to the closing bracket is "C:\Dir\[a.xls]",
    // which becomes "C:\Dir\a.xls" without brackets, and the sheet part is "Sheet1".
    const QString documentName = WithoutBrackets(book.left(closing + 1));
    QString first, last;
    if (documentName.isEmpty() || !SplitSheetRange(book.mid(closing + 1), first, last))
        return false;
    // The document and its sheets are added when new, so parsing changes the table.
    const quint16 documentIndex = FindOrAddDocument(documentName);
    TXLSLinkDocument &document = *m_documents[documentIndex];
    document.AddSheetName(first);
    document.AddSheetName(last);
    FillReference(link, reference, tlExternal3dRef, tlExternal3dRect);
    link.ExternSheetIndex = FindOrAddExternSheet(documentIndex, document.GetSheetIndex(first), document.GetSheetIndex(last));
    return true;
}

void TXLSLinkTable::ParseExternalName(TXLSLinkParameters &link, const QString &documentPart, const QString &namePart)
{
    // With no document part, the name goes to the add-in document, whose name is empty.
    const quint16 documentIndex = FindOrAddDocument(WithoutBrackets(StripApostrophes(documentPart)));
    TXLSLinkDocument &document = *m_documents[documentIndex];
    quint16 nameIndex = document.GetNameIndex(namePart);
    // An unknown name is appended, so its index is the last one.
    if (nameIndex == 0xFFFF) {
        document.AddName(namePart, nullptr, binNoName, 0);
        nameIndex = quint16(document.NamesCount() - 1);
    }
    link.LinkType = tlExternalName;
    // Stored counted from 1.
    link.NameIndex = quint16(nameIndex + 1);
    link.ExternSheetIndex = FindOrAddExternSheet(documentIndex, 0xFFFE, 0xFFFE);
}

bool TXLSLinkTable::ParseLinkText(TXLSLinkParameters &link)
{
    const QString text = link.LinkText;
    // Tried in order: a plain reference, sheet!reference in this workbook, a defined name of this
    // workbook, a reference into another workbook, and last an external name.
    if (FillReference(link, text, tlLocalRef, tlLocalRect))
        return true;
    const qsizetype bang = text.indexOf(u'!');
    const QString before = bang < 0 ? QString() : text.left(bang);
    const QString after = bang < 0 ? text : text.mid(bang + 1);
    if (bang > 0 && ParseSheetLink(link, before, after))
        return true;
    const quint16 nameIndex = m_localDocument->GetNameIndex(StripApostrophes(text));
    if (nameIndex != 0xFFFF) {
        link.LinkType = tlName;
        link.NameIndex = quint16(nameIndex + 1);
        return true;
    }
    if (bang > 0 && ParseExternalLink(link, before, after))
        return true;
    // Text that ends in "!" names nothing.
    if (after.isEmpty())
        return false;
    // "]!X" or "''!X" names no document: it would silently become the add-in name X
    if (bang > 0 && WithoutBrackets(StripApostrophes(before)).isEmpty())
        return false;
    // Text without "!" that is not a local name becomes an add-in name, so "MyFunc" is added as
    // one.
    ParseExternalName(link, before, after);
    return true;
}

bool TXLSLinkTable::CompileLinkText(TXLSLinkParameters &link) const
{
    QString path, sheetPart, name;
    const TXLSLinkDocument *document = nullptr;
    // Sheet and external-name links go through their extern-sheet entry; every index is checked,
    // and Fail throws when one is out of range.
    if (link.LinkType == tlSheet || link.LinkType == tlExternalName) {
        if (link.ExternSheetIndex >= ItemsCount())
            Fail();
        const TXLSExternSheet entry = m_items.at(link.ExternSheetIndex);
        if (entry.DocumentIndex >= DocumentsCount())
            Fail();
        document = m_documents[entry.DocumentIndex].get();
        path = document->DocumentName();
        if (link.LinkType == tlSheet) {
            if (entry.FirstSheet >= document->SheetsCount() || entry.LastSheet >= document->SheetsCount())
                Fail();
            sheetPart = document->SheetNames(entry.FirstSheet);
            if (entry.LastSheet != entry.FirstSheet)
                sheetPart += u':' + document->SheetNames(entry.LastSheet);
        }
    }
    if (link.LinkType == tlName)
        document = m_localDocument;
    if (link.LinkType == tlName || link.LinkType == tlExternalName) {
        // NameIndex is checked against the names of the document chosen above.
        if (link.NameIndex >= document->NamesCount())
            Fail();
        name = document->Names(link.NameIndex)->Name();
    }

    QString text = path;
    if (!sheetPart.isEmpty()) {
        if (!path.isEmpty()) {
            // Example "C:\Dir\a.xls": the last backslash is at 6, so cut is 7 and the text is
            // "C:\Dir\[a.xls]"; a path without a backslash gives cut 0 and "[a.xls]".
            const qsizetype cut = path.lastIndexOf(u'\\') + 1;
            text = path.left(cut) + u'[' + path.mid(cut) + u']';
        }
        text += sheetPart;
    }
    if (!text.isEmpty()) {
        // Text with a path is always quoted, and a local sheet part only when NeedsQuotes says so;
        // apostrophes inside are doubled, so "Bob's" becomes "'Bob''s'".
        if (!path.isEmpty() || NeedsQuotes(text))
            text = u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
        // An external name gets "!" between document and name, while sheet text gets none here.
        if (link.LinkType == tlExternalName)
            text += u'!';
    }
    // A name with a space is wrapped in apostrophes unless it already opens with one.
    if (name.contains(u' ') && !name.startsWith(u'\''))
        text += u'\'' + name + u'\'';
    else
        text += name;
    link.LinkText = text;
    // Always true; bad indexes throw instead.
    return true;
}
