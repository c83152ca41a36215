/*
 * Builds a small Windows PE executable in memory from test options and can save it to a file.
 * parseArguments fills an Options. build lays out the DOS header, the PE headers, one code section
 * and, when resources are wanted, a resource section. write then saves the result through
 * QSaveFile. resourceSection assembles the resource section from a list of Resource records, and
 * versionInfo nests blocks made by versionBlock. Every byte passes through the little-endian
 * Writer, so offsets worked out in advance, such as directory sizes and raw file offsets, must
 * match what the Writer actually emits.
 */
#include "PeFixture.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QtEndian>

namespace PeFixture {

namespace {

// Image layout used by build: headers occupy file bytes 0 to 0x200, the code section's raw data
// follows at 0x200, and the resource section's raw data follows at 0x400. In memory, the code
// section is at RVA 0x1000 and the resource section at RVA 0x2000.
constexpr quint32 kSectionAlignment = 0x1000;
constexpr quint32 kFileAlignment = 0x200;
constexpr quint32 kHeadersSize = 0x200;
constexpr quint32 kTextRva = 0x1000;
constexpr quint32 kResourceRva = 0x2000;

constexpr quint32 alignUp(quint32 value, quint32 alignment)
{
    // Rounds up to a multiple of alignment, which must be non-zero. For example, alignUp(0x234,
    // 0x200) is 0x433 / 0x200 * 0x200, which gives 0x400. Zero stays zero, and values near the top
    // of quint32 wrap around.
    return (value + alignment - 1) / alignment * alignment;
}

// Little-endian writing into a byte array.
class Writer
{
public:
    QByteArray bytes;

    qsizetype size() const { return bytes.size(); }
    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v) { append(qToLittleEndian(v)); }
    void u32(quint32 v) { append(qToLittleEndian(v)); }
    void u64(quint64 v) { append(qToLittleEndian(v)); }
    void raw(const QByteArray &data) { bytes.append(data); }
    void zeros(qsizetype count) { bytes.append(count, '\0'); }
    // Appends the zeros needed to reach the next multiple of alignment. At size 6 with alignment
    // 4, it adds (4 - 2) % 4, which is 2 bytes. At size 8 it adds (4 - 0) % 4, which is 0 bytes.
    void padTo(qsizetype alignment) { zeros((alignment - size() % alignment) % alignment); }
    // Assumes the array has not already grown past offset, so the zero count is not negative.
    void fillTo(qsizetype offset) { zeros(offset - size()); }
    // Writes each UTF-16 code unit and then a zero word. For example, "AB" becomes 6 bytes.
    void utf16z(const QString &text)
    {
        for (QChar c : text)
            u16(c.unicode());
        u16(0);
    }
    // Overwrites bytes already written, so at plus the value's width must lie inside bytes.
    void set16(qsizetype at, quint16 v) { qToLittleEndian(v, bytes.data() + at); }
    void set32(qsizetype at, quint32 v) { qToLittleEndian(v, bytes.data() + at); }

private:
    // qToLittleEndian has already put v in byte order, so its raw bytes are copied as they are.
    template<typename T>
    void append(T v) { bytes.append(reinterpret_cast<const char *>(&v), sizeof v); }
};

// One block of the version tree: wLength, wValueLength, wType, key, padding, value,
// padding, children (each starting on 32 bits). Offsets are relative to the start of the
// VS_VERSIONINFO, which is itself placed on 32 bits.
QByteArray versionBlock(const QString &key, const QByteArray &value, quint16 valueLength, quint16 type,
                        const QList<QByteArray> &children = {})
{
    Writer w;
    // The placeholder is needed because the final size is only known once the key, the value and
    // all children have been appended.
    w.u16(0);  // wLength, set below
    w.u16(valueLength);
    w.u16(type);
    w.utf16z(key);
    // The key's header is 6 bytes. For "Translation" that gives 6 + 24 = 30 bytes, so this pads to
    // 32 before the value.
    w.padTo(4);
    w.raw(value);
    for (const QByteArray &child : children) {
        // Padding comes before each child but not after the last one, so wLength never counts
        // trailing padding.
        w.padTo(4);
        w.raw(child);
    }
    // The length is truncated to 16 bits, so one block must stay under 64 KiB.
    w.set16(0, quint16(w.size()));
    return w.bytes;
}

QByteArray stringBlock(const QString &name, const QString &text)
{
    Writer value;
    // For example, text "1.0" gives 8 value bytes and a wValueLength of 4.
    value.utf16z(text);
    // wValueLength counts the words of the text with its zero, as the resource compiler does.
    return versionBlock(name, value.bytes, quint16(text.size() + 1), 1);
}

// The two 32-bit halves of a dotted version "a.b.c.d"; zeros when it does not parse.
std::pair<quint32, quint32> versionNumbers(const QString &text)
{
    // Matches one to four dot-separated decimal numbers, with optional whitespace around them.
    static const QRegularExpression dotted(QStringLiteral("^\\s*(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?\\s*$"));
    const QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        return {0, 0};
    quint32 part[4] = {};
    for (int i = 0; i < 4; ++i)
        part[i] = match.captured(i + 1).toUInt() & 0xFFFF;
    return {part[0] << 16 | part[1], part[2] << 16 | part[3]};
}

QByteArray fixedFileInfo(const QList<StringTable> &tables)
{
    QString fileVersion;
    QString productVersion;
    if (!tables.isEmpty()) {
        // Only the first table is consulted, and if a name appears twice the later value wins.
        for (const auto &[name, text] : tables.first().strings) {
            if (name == u"FileVersion")
                fileVersion = text;
            else if (name == u"ProductVersion")
                productVersion = text;
        }
    }
    const auto file = versionNumbers(fileVersion);
    const auto product = versionNumbers(productVersion);
    // Thirteen 32-bit fields, 52 bytes in total, are written in the order the fixed-info layout
    // expects.
    Writer w;
    w.u32(0xFEEF04BD);  // dwSignature
    w.u32(0x00010000);  // dwStrucVersion
    w.u32(file.first);
    w.u32(file.second);
    w.u32(product.first);
    w.u32(product.second);
    w.u32(0x3F);        // dwFileFlagsMask
    w.u32(0);           // dwFileFlags
    w.u32(0x00040004);  // dwFileOS: VOS_NT_WINDOWS32
    w.u32(1);           // dwFileType: VFT_APP
    w.u32(0);           // dwFileSubtype
    w.u32(0);           // dwFileDateMS
    w.u32(0);           // dwFileDateLS
    return w.bytes;
}

QByteArray manifest()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "  <assemblyIdentity type=\"win32\" name=\"Nuvato.Fixture\" version=\"1.0.0.0\"/>\r\n"
        "</assembly>\r\n");
}

struct Resource
{
    quint16 type;
    quint16 language;
    QByteArray data;
};

// The resource section: a three-level directory (type, name 1, language) with one
// entry per resource, sorted by type, then the data entries and the data.
// versionOffset tells where in the section the data of type 16 went.
QByteArray resourceSection(const QList<Resource> &resources, qsizetype *versionOffset)
{
    // With two resources, the root is 32 bytes, the two subtrees take 96 bytes, the data entries
    // start at 128 and the data starts at 160.
    const quint32 count = quint32(resources.size());
    // The root directory is a 16-byte header plus one 8-byte entry per resource.
    const quint32 rootSize = 16 + 8 * count;
    const quint32 typeTreeSize = 2 * (16 + 8);  // a name directory and a language directory
    const quint32 dataEntries = rootSize + count * typeTreeSize;
    Writer w;

    const auto directory = [&w](quint16 numberedEntries) {
        w.u32(0);  // Characteristics
        w.u32(0);  // TimeDateStamp
        w.u16(4);  // MajorVersion
        w.u16(0);  // MinorVersion
        w.u16(0);  // NumberOfNamedEntries
        w.u16(numberedEntries);
    };
    directory(quint16(count));
    for (quint32 i = 0; i < count; ++i) {
        w.u32(resources[i].type);
        // The high bit marks the offset as pointing to a subdirectory rather than to a data entry.
        // The root keeps the caller's order, so callers must pass resources in ascending type
        // order with no repeated type.
        w.u32(0x80000000u | (rootSize + i * typeTreeSize));
    }
    for (quint32 i = 0; i < count; ++i) {
        const quint32 names = rootSize + i * typeTreeSize;
        directory(1);
        w.u32(1);  // name 1
        // The language directory sits right after the name directory's 16-byte header and 8-byte
        // entry, which is 24 bytes.
        w.u32(0x80000000u | (names + 24));
        directory(1);
        w.u32(resources[i].language);
        // No high bit is set here, so this offset points to a 16-byte data entry.
        w.u32(dataEntries + i * 16);
    }
    // This must match the padTo(8) calls in the write loop below, because w.size() there starts at
    // dataEntries + count * 16.
    quint32 data = alignUp(dataEntries + count * 16, 8);
    for (quint32 i = 0; i < count; ++i) {
        // Data entries hold RVAs, so this is only correct when the section is mapped at
        // kResourceRva.
        w.u32(kResourceRva + data);
        w.u32(quint32(resources[i].data.size()));
        w.u32(0);  // CodePage
        w.u32(0);  // Reserved
        data = alignUp(data + quint32(resources[i].data.size()), 8);
    }
    for (const Resource &resource : resources) {
        w.padTo(8);
        // If several type-16 resources were passed, the offset of the last one is kept. The value
        // is relative to the start of the section.
        if (resource.type == 16 && versionOffset)
            *versionOffset = w.size();
        w.raw(resource.data);
    }
    return w.bytes;
}

quint16 languageId(const QString &tableKey)
{
    bool ok = false;
    // Reads the first four hex digits as the language, so "041F04B0" gives 0x041F. Anything that
    // does not parse as hex falls back to 0x0409.
    const quint16 id = quint16(tableKey.left(4).toUInt(&ok, 16));
    return ok ? id : 0x0409;
}

void sectionHeader(Writer &w, const char (&name)[9], quint32 virtualSize, quint32 rva, quint32 rawSize,
                   quint32 rawOffset, quint32 characteristics)
{
    // The literal includes its terminator, so only the first 8 bytes are copied, giving a 40-byte
    // header.
    w.bytes.append(name, 8);
    w.u32(virtualSize);
    w.u32(rva);
    w.u32(rawSize);
    w.u32(rawOffset);
    w.u32(0);  // PointerToRelocations
    w.u32(0);  // PointerToLinenumbers
    w.u16(0);  // NumberOfRelocations
    w.u16(0);  // NumberOfLinenumbers
    w.u32(characteristics);
}

} // namespace

QByteArray versionInfo(const QList<StringTable> &tables)
{
    QList<QByteArray> stringTables;
    Writer translations;
    for (const StringTable &table : tables) {
        QList<QByteArray> strings;
        for (const auto &[name, text] : table.strings)
            strings.append(stringBlock(name, text));
        // A table has no value of its own. Its children are the string blocks.
        stringTables.append(versionBlock(table.language, {}, 0, 1, strings));
        translations.u16(languageId(table.language));
        // The code page is the last four hex digits. A part that does not parse gives 0.
        translations.u16(quint16(table.language.mid(4, 4).toUInt(nullptr, 16)));
    }
    const QByteArray stringFileInfo = versionBlock(QStringLiteral("StringFileInfo"), {}, 0, 1, stringTables);
    // Type 0 marks binary data, so wValueLength here counts bytes, which is 4 per table.
    const QByteArray translation =
        versionBlock(QStringLiteral("Translation"), translations.bytes, quint16(translations.size()), 0);
    const QByteArray varFileInfo = versionBlock(QStringLiteral("VarFileInfo"), {}, 0, 1, {translation});
    const QByteArray fixed = fixedFileInfo(tables);
    return versionBlock(QStringLiteral("VS_VERSION_INFO"), fixed, quint16(fixed.size()), 0,
                        {stringFileInfo, varFileInfo});
}

Image build(const Options &options)
{
    Image image;
    QList<Resource> resources;
    if (options.resources == Resources::Version) {
        // The version resource's directory language comes from the first table, matching what
        // fixedFileInfo reads.
        const quint16 language = options.tables.isEmpty() ? 0x0409 : languageId(options.tables.first().language);
        // The version resource is always appended first, which build relies on below when it reads
        // resources.first().
        resources.append({16, language, versionInfo(options.tables)});
    }
    if (options.resources != Resources::None)
        resources.append({24, 0x0409, manifest()});
    qsizetype versionInSection = -1;
    // An empty resource list skips the section entirely, so resourceSection never builds a
    // directory with zero entries.
    const QByteArray rsrc = resources.isEmpty() ? QByteArray() : resourceSection(resources, &versionInSection);

    const QByteArray code = QByteArrayLiteral("\x31\xC0\xC3");  // xor eax, eax; ret
    const quint32 textRaw = kHeadersSize;
    const quint32 rsrcRaw = textRaw + kFileAlignment;
    const quint32 rsrcRawSize = alignUp(quint32(rsrc.size()), kFileAlignment);
    const quint16 sectionCount = rsrc.isEmpty() ? 1 : 2;
    // Without resources, the image ends where the code section's page ends. For example, a
    // 0x300-byte resource section gives an image size of 0x3000 and a raw size of 0x400.
    const quint32 imageSize = rsrc.isEmpty() ? kResourceRva
                                             : kResourceRva + alignUp(quint32(rsrc.size()), kSectionAlignment);
    const bool plus = options.pe32Plus;

    Writer w;
    // DOS header and stub.
    w.raw(QByteArrayLiteral("MZ"));
    w.u16(0x90);    // bytes on the last page
    w.u16(3);       // pages
    w.u16(0);       // relocations
    w.u16(4);       // header paragraphs
    w.u16(0);       // minimum extra paragraphs
    w.u16(0xFFFF);  // maximum extra paragraphs
    w.u16(0);       // ss
    w.u16(0xB8);    // sp
    w.u16(0);       // checksum
    w.u16(0);       // ip
    w.u16(0);       // cs
    w.u16(0x40);    // relocation table
    w.fillTo(0x3C);
    // This points the loader to offset 0x80, where the PE signature is written below.
    w.u32(0x80);    // e_lfanew
    w.raw(QByteArrayLiteral("\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"
                            "This program cannot be run in DOS mode.\r\r\n$"));
    w.fillTo(0x80);

    // PE signature and COFF header.
    w.raw(QByteArrayLiteral("PE\0\0"));
    w.u16(plus ? 0x8664 : 0x014C);   // Machine
    w.u16(sectionCount);
    w.u32(0);                        // TimeDateStamp
    w.u32(0);                        // PointerToSymbolTable
    w.u32(0);                        // NumberOfSymbols
    // PE32+ has no BaseOfData but widens the four stack and heap fields to 8 bytes each, so it is
    // 224 + 16 bytes.
    w.u16(plus ? 240 : 224);         // SizeOfOptionalHeader
    w.u16(plus ? 0x0023 : 0x0103);   // relocations stripped, executable, (large address | 32 bit)

    // Optional header.
    w.u16(plus ? 0x20B : 0x10B);
    w.u8(14);                        // linker version
    w.u8(0);
    w.u32(kFileAlignment);           // SizeOfCode
    w.u32(rsrcRawSize);              // SizeOfInitializedData
    w.u32(0);                        // SizeOfUninitializedData
    w.u32(kTextRva);                 // AddressOfEntryPoint
    w.u32(kTextRva);                 // BaseOfCode
    if (plus) {
        w.u64(0x140000000ull);       // ImageBase
    } else {
        w.u32(kResourceRva);         // BaseOfData
        w.u32(0x400000);             // ImageBase
    }
    w.u32(kSectionAlignment);
    w.u32(kFileAlignment);
    w.u16(6);                        // operating system version
    w.u16(0);
    w.u16(0);                        // image version
    w.u16(0);
    w.u16(6);                        // subsystem version
    w.u16(0);
    w.u32(0);                        // Win32VersionValue
    w.u32(imageSize);
    w.u32(kHeadersSize);
    w.u32(0);                        // CheckSum
    w.u16(3);                        // Subsystem: console
    w.u16(0x8100);                   // DllCharacteristics: NX compatible, terminal-server aware
    // These four fields are 8 bytes wide in PE32+ and 4 bytes wide in PE32.
    const auto stackOrHeap = [&](quint64 v) { plus ? w.u64(v) : w.u32(quint32(v)); };
    stackOrHeap(0x100000);           // SizeOfStackReserve
    stackOrHeap(0x1000);             // SizeOfStackCommit
    stackOrHeap(0x100000);           // SizeOfHeapReserve
    stackOrHeap(0x1000);             // SizeOfHeapCommit
    w.u32(0);                        // LoaderFlags
    w.u32(16);                       // NumberOfRvaAndSizes
    for (int i = 0; i < 16; ++i) {
        // Data directory index 2 is the resource table.
        const bool resourceDirectory = i == 2 && !rsrc.isEmpty();
        w.u32(resourceDirectory ? kResourceRva : 0);
        w.u32(resourceDirectory ? quint32(rsrc.size()) : 0);
    }

    // Section table.
    sectionHeader(w, ".text\0\0\0", quint32(code.size()), kTextRva, kFileAlignment, textRaw,
                  0x60000020);  // code, execute, read
    if (!rsrc.isEmpty())
        sectionHeader(w, ".rsrc\0\0\0", quint32(rsrc.size()), kResourceRva, rsrcRawSize, rsrcRaw,
                      0x40000040);  // initialised data, read
    // The headers come to at most 0x80 + 4 + 20 + 240 + 80 = 472 bytes, so they fit below 0x200.
    w.fillTo(textRaw);

    w.raw(code);
    w.fillTo(rsrcRaw);
    if (!rsrc.isEmpty()) {
        w.raw(rsrc);
        // The raw size is padded to the file alignment declared in the section header.
        w.fillTo(rsrcRaw + rsrcRawSize);
    }

    image.bytes = w.bytes;
    if (versionInSection >= 0) {
        // This turns the offset within the section into a file offset.
        image.versionOffset = rsrcRaw + versionInSection;
        image.versionSize = resources.first().data.size();
    }
    return image;
}

bool write(const QString &fileName, const Options &options, QString *error)
{
    QSaveFile file(fileName);
    const QByteArray bytes = build(options).bytes;
    // QSaveFile writes to a temporary file and only replaces fileName on commit, so a failed write
    // leaves any existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool parseArguments(const QStringList &arguments, Options &options, QString *error)
{
    // Options is not reset, so arguments add to whatever tables the caller already put there.
    for (const QString &argument : arguments) {
        if (argument == u"--pe32+") {
            options.pe32Plus = true;
        } else if (argument == u"--no-version") {
            // When both --no-version and --no-resources are given, the later one decides.
            options.resources = Resources::ManifestOnly;
        } else if (argument == u"--no-resources") {
            options.resources = Resources::None;
        } else if (argument.startsWith(u"--lang=")) {
            StringTable table;
            // Every --lang starts a new table, so a repeated language yields two tables.
            table.language = argument.mid(7);
            options.tables.append(table);
        } else if (!argument.startsWith(u"--") && argument.indexOf(u'=') > 0) {
            if (options.tables.isEmpty())
                options.tables.append(StringTable());
            const qsizetype equals = argument.indexOf(u'=');
            options.tables.last().strings.append({argument.left(equals), argument.mid(equals + 1)});
        } else {
            if (error)
                *error = QStringLiteral("unknown argument: %1").arg(argument);
            return false;
        }
    }
    return true;
}

} // namespace PeFixture
