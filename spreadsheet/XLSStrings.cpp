#include "XLSStrings.h"

#include "EasyStream.h"

#include "CodePage.h"

#include <QtEndian>

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

quint32 g_codePage = XLSDefaultCodePage;
char g_listSeparator = '\0';

const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

// glibc's name of a Windows code page.
QByteArray IconvName(quint32 codePage)
{
    switch (codePage) {
    case 0: return IconvName(XLSDefaultCodePage);
    case 950: return "BIG5";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 65001: return "UTF-8";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    return "CP" + QByteArray::number(codePage);
}

// Single-byte Windows code pages whose iconv converters compose and decompose
// combining marks, which a table of bytes cannot: they keep converting through iconv.
bool ComposesMarks(quint32 codePage)
{
    return codePage == 1255 || codePage == 1258;
}

// The conversions of one code page and its upper-casing table, set up once per thread
// and code page. A single-byte Windows code page converts through the platform's
// tables; the others (multi-byte pages, pages known by another name) through iconv.
class TCodePageConverter
{
public:
    explicit TCodePageConverter(quint32 codePage)
        : m_codePage(codePage)
    {
        if (codePage == 1200 || codePage == 1201)
            return; // UTF-16 is no byte code page
        if (!ComposesMarks(codePage))
            m_page = platform::SingleByteCodePage::Find(int(codePage));
        if (m_page) {
            m_singleByte = true;
            FillUpperTable();
            return;
        }
        const QByteArray name = IconvName(codePage);
        m_toWide = iconv_open("UTF-16LE", name.constData());
        m_fromWide = iconv_open(name.constData(), "UTF-16LE");
        if (Valid())
            FillUpperTable();
    }
    ~TCodePageConverter()
    {
        if (m_toWide != noConverter)
            iconv_close(m_toWide);
        if (m_fromWide != noConverter)
            iconv_close(m_fromWide);
    }
    TCodePageConverter(const TCodePageConverter &) = delete;
    TCodePageConverter &operator=(const TCodePageConverter &) = delete;

    quint32 CodePage() const { return m_codePage; }
    bool Valid() const { return m_page || (m_toWide != noConverter && m_fromWide != noConverter); }
    bool SingleByte() const { return m_singleByte; }
    quint8 Upper(quint8 byte) const { return m_upper[byte]; }

    // Bytes the code page does not define are taken as the Latin-1 character of the
    // same value, as Windows does for its 125x code pages.
    QString ToWide(const char *bytes, qsizetype size) const
    {
        QString result;
        if (size <= 0)
            return result;
        if (m_page)
            return m_page->Decode(QByteArrayView(bytes, size));
        // no code page makes more than one unit of a byte; the room is grown anyway
        // should a converter do so
        result.resize(size + 8);
        iconv(m_toWide, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes);
        size_t inLeft = size_t(size);
        qsizetype used = 0; // bytes of result written
        // A converter that composes marks (1255, 1258) holds a letter back until it
        // sees the next byte: it is let out before a byte read by hand and at the end.
        const auto flush = [&] {
            if (size_t(result.size()) * 2 - size_t(used) < 8)
                result.resize(result.size() + 8);
            char *out = reinterpret_cast<char *>(result.data()) + used;
            size_t outLeft = size_t(result.size()) * 2 - size_t(used);
            iconv(m_toWide, nullptr, nullptr, &out, &outLeft);
            used = out - reinterpret_cast<char *>(result.data());
        };
        while (inLeft > 0) {
            if (size_t(result.size()) * 2 - size_t(used) < 4)
                result.resize(result.size() + qsizetype(inLeft) + 8);
            char *out = reinterpret_cast<char *>(result.data()) + used;
            size_t outLeft = size_t(result.size()) * 2 - size_t(used);
            const size_t rc = iconv(m_toWide, &in, &inLeft, &out, &outLeft);
            used = out - reinterpret_cast<char *>(result.data());
            if (rc != size_t(-1) || errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: a byte the code page cannot read
            flush();
            const char16_t unit = quint8(*in);
            memcpy(reinterpret_cast<char *>(result.data()) + used, &unit, 2);
            used += 2;
            ++in;
            --inLeft;
            iconv(m_toWide, nullptr, nullptr, nullptr, nullptr);
        }
        flush();
        result.resize(used / 2);
        return result;
    }

    QByteArray FromWide(const char16_t *units, qsizetype count) const
    {
        QByteArray result;
        if (count <= 0)
            return result;
        if (m_page)
            return m_page->Encode(QStringView(units, count));
        result.resize(count * 2 + 16);
        iconv(m_fromWide, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(const_cast<char16_t *>(units));
        size_t inLeft = size_t(count) * 2;
        qsizetype used = 0;
        while (inLeft > 0) {
            char *out = result.data() + used;
            size_t outLeft = size_t(result.size() - used);
            const size_t rc = iconv(m_fromWide, &in, &inLeft, &out, &outLeft);
            used = out - result.data();
            if (rc != size_t(-1))
                break;
            if (errno == E2BIG) {
                result.resize(result.size() * 2 + 16);
                continue;
            }
            // a character the code page lacks (or a broken surrogate): one default
            // character for the whole character
            size_t skip = 2;
            char16_t unit;
            memcpy(&unit, in, 2);
            if (QChar::isHighSurrogate(unit) && inLeft >= 4) {
                char16_t next;
                memcpy(&next, in + 2, 2);
                if (QChar::isLowSurrogate(next))
                    skip = 4;
            }
            skip = std::min(skip, inLeft);
            in += skip;
            inLeft -= skip;
            if (used >= result.size())
                result.resize(result.size() * 2 + 16);
            result[used++] = '?';
            iconv(m_fromWide, nullptr, nullptr, nullptr, nullptr);
        }
        // finish a stateful encoding
        char *out = result.data() + used;
        size_t outLeft = size_t(result.size() - used);
        iconv(m_fromWide, nullptr, nullptr, &out, &outLeft);
        used = out - result.data();
        result.resize(used);
        return result;
    }

private:
    void FillUpperTable()
    {
        m_singleByte = true;
        for (int byte = 0; byte < 256; ++byte) {
            m_upper[byte] = quint8(byte);
            if (m_page) {
                const char one = char(byte);
                const char16_t unit = m_page->Decode(QByteArrayView(&one, 1))[0].unicode();
                RaiseThrough(byte, unit);
                continue;
            }
            char in = char(byte);
            char *inPtr = &in;
            size_t inLeft = 1;
            char16_t unit = 0;
            char *out = reinterpret_cast<char *>(&unit);
            size_t outLeft = 2;
            iconv(m_toWide, nullptr, nullptr, nullptr, nullptr);
            if (iconv(m_toWide, &inPtr, &inLeft, &out, &outLeft) == size_t(-1)) {
                if (errno == EINVAL)
                    m_singleByte = false; // a lead byte of a longer character
                continue;
            }
            if (outLeft != 0)
                continue;
            RaiseThrough(byte, unit);
        }
    }

    // Upper-cases the byte when the page holds the upper case of its character.
    void RaiseThrough(int byte, char16_t unit)
    {
        const char16_t upper = QChar(unit).toUpper().unicode();
        if (upper == unit)
            return;
        const QByteArray encoded = FromWide(&upper, 1);
        if (encoded.size() == 1 && encoded != "?")
            m_upper[byte] = quint8(encoded[0]);
    }

    quint32 m_codePage;
    std::shared_ptr<const platform::SingleByteCodePage> m_page;
    iconv_t m_toWide = noConverter;
    iconv_t m_fromWide = noConverter;
    bool m_singleByte = false;
    quint8 m_upper[256] = {};
};

// The converter of the library's code page for this thread.
const TCodePageConverter &Converter()
{
    thread_local std::unique_ptr<TCodePageConverter> converter;
    const quint32 codePage = g_codePage == 0 ? XLSDefaultCodePage : g_codePage;
    if (!converter || converter->CodePage() != codePage)
        converter = std::make_unique<TCodePageConverter>(codePage);
    return *converter;
}

QString CodePageToWide(const QByteArray &text)
{
    return Converter().ToWide(text.constData(), text.size());
}

bool AllBelow256(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

quint32 XLSCodePage()
{
    return g_codePage;
}

bool SetXLSCodePage(quint32 codePage)
{
    const quint32 resolved = codePage == 0 ? XLSDefaultCodePage : codePage;
    if (!TCodePageConverter(resolved).Valid())
        return false;
    g_codePage = codePage;
    return true;
}

char XLSListSeparator()
{
    return g_listSeparator;
}

void SetXLSListSeparator(char separator)
{
    g_listSeparator = separator;
}

char16_t *AnsiToWideBuf(const QByteArray &text, char16_t *buffer, int bufferUnits)
{
    if (bufferUnits <= 0)
        return buffer;
    const QString wide = CodePageToWide(text);
    const qsizetype count = std::min<qsizetype>(wide.size(), bufferUnits - 1);
    memcpy(buffer, wide.utf16(), size_t(count) * 2);
    buffer[count] = 0;
    return buffer;
}

QByteArray WideBufToAnsi(const char16_t *units, qsizetype count)
{
    return Converter().FromWide(units, count);
}

QByteArray WideToAnsi(const QString &text)
{
    return WideBufToAnsi(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

QString AnsiToWide(const QByteArray &text)
{
    const qsizetype end = text.indexOf('\0');
    return Converter().ToWide(text.constData(), end < 0 ? text.size() : end);
}

QByteArray WidenBytes(const QByteArray &bytes)
{
    QByteArray result(bytes.size() * 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        result[2 * i] = bytes[i];
    return result;
}

bool IsCompressible(const QByteArray &utf16Bytes)
{
    for (qsizetype i = 1; i < utf16Bytes.size(); i += 2)
        if (utf16Bytes[i] != '\0')
            return false;
    return true;
}

QByteArray AnsiToBIFFString(const QByteArray &text)
{
    const QString wide = CodePageToWide(text);
    if (AllBelow256(wide))
        return '\0' + wide.toLatin1();
    QByteArray result = '\x01' + WideToUTF16Bytes(wide);
    if (result.size() < 1 + text.size() * 2)
        result.append(1 + text.size() * 2 - result.size(), '\0');
    return result;
}

QByteArray WideToUTF16Bytes(const QString &text)
{
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), result.data());
    return result;
}

void UncompressedToWide(const QByteArray &body, QString &result)
{
    if (body.isEmpty() || body[0] != '\x01')
        return;
    result = UTF16BytesToWide(body.mid(1));
}

QByteArray AnsiToUTF16Bytes(const QByteArray &text)
{
    QByteArray result = WideToUTF16Bytes(CodePageToWide(text));
    if (result.size() < text.size() * 2)
        result.append(text.size() * 2 - result.size(), '\0');
    return result;
}

QByteArray UTF16BytesToAnsi(const QByteArray &bytes)
{
    const QString wide = UTF16BytesToWide(bytes);
    return WideBufToAnsi(reinterpret_cast<const char16_t *>(wide.utf16()), wide.size());
}

QString UTF16BytesToWide(const QByteArray &bytes)
{
    QString result(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.constData(), result.size(), result.data());
    return result;
}

QString WideReplaceAll(const QString &text, const QString &pattern, const QString &replacement)
{
    if (pattern.isEmpty())
        return text;
    QString result = text;
    return result.replace(pattern, replacement, Qt::CaseSensitive);
}

namespace {

// A character lower-cased unless that would move it across U+0100.
char16_t LowerWithinItsRange(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    const char16_t lower = QChar(c).toLower().unicode();
    return (lower < 0x100) == (c < 0x100) ? lower : c;
}

} // namespace

QString WideLowerCaseBytes(const QString &text)
{
    // Format codes are lowered once per value shown: most are lower case already and
    // are handed back without a copy.
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && LowerWithinItsRange(text[first].unicode()) == text[first].unicode())
        ++first;
    if (first == size)
        return text;
    QString result = text;
    QChar *units = result.data();
    for (qsizetype i = first; i < size; ++i)
        units[i] = QChar(LowerWithinItsRange(units[i].unicode()));
    return result;
}

QByteArray AnsiUpperCaseBytes(const QByteArray &text)
{
    const TCodePageConverter &converter = Converter();
    if (converter.SingleByte()) {
        QByteArray result = text;
        for (char &byte : result)
            byte = char(converter.Upper(quint8(byte)));
        return result;
    }
    // A multi-byte code page: bytes of a longer character must not change, so only
    // ASCII letters are raised, zero bytes kept where they stand.
    QList<QByteArray> parts = text.split('\0');
    for (QByteArray &part : parts) {
        QString wide = CodePageToWide(part);
        for (QChar &c : wide)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 0x20);
        part = WideToAnsi(wide);
    }
    return parts.join('\0');
}

// --- BIFF8 strings -------------------------------------------------------------------

QByteArray WideToBIFFString(const QString &text)
{
    if (AllBelow256(text))
        return '\0' + text.toLatin1();
    return '\x01' + WideToUTF16Bytes(text);
}

QString BIFFCharsToWide(const QByteArray &chars, bool wide)
{
    return wide ? UTF16BytesToWide(chars) : QString::fromLatin1(chars);
}

namespace {

// text cut to at most maxUnits units, not inside a surrogate pair
QString CutText(const QString &text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    qsizetype size = maxUnits;
    if (size > 0 && text[size - 1].isHighSurrogate())
        --size;
    return text.left(size);
}

void AppendLE(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// Reads a string with the given count size; nextContinue, when given, supplies the
// following CONTINUE records.
class TBIFFStringReader
{
public:
    TBIFFStringReader(TEasyStream &stream, const TNextContinueProc &nextContinue)
        : m_stream(stream), m_nextContinue(nextContinue) {}

    bool Read(int countSize, TBIFFRichString &value)
    {
        value = TBIFFRichString();
        char header[3];
        if (!Fixed(countSize + 1, header))
            return false;
        const quint32 count = countSize == 1 ? quint8(header[0]) : qFromLittleEndian<quint16>(header);
        const quint8 options = quint8(header[countSize]);
        quint32 runCount = 0;
        quint32 phoneticSize = 0;
        char field[4];
        if (options & BIFFStrRich) {
            if (!Fixed(2, field))
                return false;
            runCount = qFromLittleEndian<quint16>(field);
        }
        if (options & BIFFStrPhonetic) {
            if (!Fixed(4, field))
                return false;
            phoneticSize = qFromLittleEndian<quint32>(field);
        }
        bool wide = options & BIFFStrUnicode;
        value.Wide = wide;
        qint64 left = count;
        while (left > 0) {
            if (m_stream.ReadableSize() == 0) {
                quint8 partOptions;
                if (!NextRecord() || !m_stream.ReadByte(partOptions))
                    return false;
                wide = partOptions & BIFFStrUnicode;
                value.Wide = value.Wide || wide;
            }
            const int width = wide ? 2 : 1;
            const qint64 take = std::min(left, m_stream.ReadableSize() / width);
            if (take == 0)
                return false; // half a character at the end of a record
            // the characters straight from the record: strings come by the hundred
            // thousand, a copy of each costs
            const char *chars = m_stream.Data().constData() + m_stream.Position();
            QString part;
            if (wide) {
                part = QString(take, Qt::Uninitialized);
                qFromLittleEndian<quint16>(chars, take, part.data());
            } else {
                part = QString::fromLatin1(chars, take);
            }
            m_stream.SetPosition(m_stream.Position() + take * width);
            value.Text += part;
            left -= take;
        }
        return Raw(qint64(runCount) * 4, value.Runs) && Raw(phoneticSize, value.Phonetic);
    }

private:
    bool NextRecord()
    {
        return m_nextContinue && m_nextContinue(m_stream);
    }

    // size bytes (a few: the header's fields) into out, crossing into CONTINUE records
    // without an option byte; no allocation, as strings come by the hundred thousand
    bool Fixed(qint64 size, char *out)
    {
        while (size > 0) {
            if (m_stream.ReadableSize() == 0 && !NextRecord())
                return false;
            const qint64 take = std::min(size, m_stream.ReadableSize());
            if (!m_stream.ReadBytes(out, take))
                return false;
            out += take;
            size -= take;
        }
        return true;
    }

    // size bytes, crossing into CONTINUE records without an option byte
    bool Raw(qint64 size, QByteArray &bytes)
    {
        bytes.clear();
        while (size > 0) {
            if (m_stream.ReadableSize() == 0 && !NextRecord())
                return false;
            const qint64 take = std::min(size, m_stream.ReadableSize());
            QByteArray part;
            m_stream.ReadString(part, take);
            bytes += part;
            size -= take;
        }
        return true;
    }

    TEasyStream &m_stream;
    const TNextContinueProc &m_nextContinue;
};

} // namespace

QByteArray MakeBIFFString(const QString &text, int countSize)
{
    const QString cut = CutText(text, countSize == 1 ? 0xFF : 0xFFFF);
    QByteArray result;
    AppendLE(result, quint32(cut.size()), countSize);
    return result + WideToBIFFString(cut);
}

QByteArray MakeBIFFRichString(const TBIFFRichString &value)
{
    const QString text = CutText(value.Text, 0xFFFF);
    const bool wide = value.Wide || !AllBelow256(text);
    quint8 options = wide ? BIFFStrUnicode : 0;
    if (!value.Runs.isEmpty())
        options |= BIFFStrRich;
    if (!value.Phonetic.isEmpty())
        options |= BIFFStrPhonetic;
    QByteArray result;
    AppendLE(result, quint32(text.size()), 2);
    result += char(options);
    if (options & BIFFStrRich)
        AppendLE(result, quint32(value.Runs.size() / 4), 2);
    if (options & BIFFStrPhonetic)
        AppendLE(result, quint32(value.Phonetic.size()), 4);
    result += wide ? WideToUTF16Bytes(text) : text.toLatin1();
    result += value.Runs.left(value.Runs.size() / 4 * 4);
    result += value.Phonetic;
    return result;
}

bool ReadBIFFRichString(TEasyStream &stream, TBIFFRichString &value, const TNextContinueProc &nextContinue)
{
    return TBIFFStringReader(stream, nextContinue).Read(2, value);
}

bool ReadBIFFString(TEasyStream &stream, int countSize, QString &text)
{
    const qint64 start = stream.Position();
    TBIFFRichString value;
    const TNextContinueProc none;
    if (!TBIFFStringReader(stream, none).Read(countSize, value)) {
        stream.SetPosition(start);
        return false;
    }
    text = value.Text;
    return true;
}
