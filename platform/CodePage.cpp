#include "CodePage.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <map>
#include <mutex>

#include <iconv.h>

namespace platform {

namespace {

constexpr int kDefaultAnsiCodePage = 1254;

/// Closes an iconv descriptor when the scope ends.
class IconvHandle
{
public:
    IconvHandle(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle &) = delete;
    IconvHandle &operator=(const IconvHandle &) = delete;

    bool IsOpen() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

enum class ByteMeaning { Character, Undefined, NotSingleByte };

/// What one byte of the page decodes to, through iconv.
ByteMeaning DecodeOneByte(const IconvHandle &cd, uchar byte, char16_t &ch)
{
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    char in = char(byte);
    char *inPtr = &in;
    size_t inLeft = 1;
    unsigned char out[16];
    char *outPtr = reinterpret_cast<char *>(out);
    size_t outLeft = sizeof out;
    if (iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        // EINVAL: the byte starts a longer sequence, so the page is not single-byte.
        return errno == EINVAL ? ByteMeaning::NotSingleByte : ByteMeaning::Undefined;
    // Pages with combining marks (1255, 1258) hold a letter back until the next byte.
    iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft);
    const size_t produced = sizeof out - outLeft;
    if (produced != 2)
        return produced == 0 ? ByteMeaning::Undefined : ByteMeaning::NotSingleByte;
    ch = char16_t(out[0] | (out[1] << 8));
    return ByteMeaning::Character;
}

struct CodePageRegistry
{
    std::mutex mutex;
    std::map<int, std::shared_ptr<const SingleByteCodePage>> built; // nullptr: not a page
    std::shared_ptr<const SingleByteCodePage> ansi;
    int ansiNumber = kDefaultAnsiCodePage;
};

CodePageRegistry &Registry()
{
    static CodePageRegistry registry;
    return registry;
}

/// The ANSI page, built on first use. Null when the system's iconv lacks it (a
/// stripped-down system); the callers then fall back on Latin-1.
std::shared_ptr<const SingleByteCodePage> CurrentAnsiPage()
{
    CodePageRegistry &registry = Registry();
    int number = 0;
    {
        std::lock_guard lock(registry.mutex);
        if (registry.ansi)
            return registry.ansi;
        number = registry.ansiNumber;
    }
    std::shared_ptr<const SingleByteCodePage> page = SingleByteCodePage::Find(number);
    if (!page) {
        static std::once_flag warned;
        std::call_once(warned, [number] {
            qWarning("Code page %d is not available through iconv; ANSI texts are written as Latin-1", number);
        });
        return nullptr;
    }
    // Only SetAnsiCodePage changes the number, and it sets the page with it.
    std::lock_guard lock(registry.mutex);
    if (!registry.ansi)
        registry.ansi = std::move(page);
    return registry.ansi;
}

QByteArray Latin1OrQuestionMark(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = text[i].unicode() < 256 ? char(text[i].unicode()) : '?';
    return bytes;
}

} // namespace

std::shared_ptr<const SingleByteCodePage> SingleByteCodePage::Find(int number)
{
    CodePageRegistry &registry = Registry();
    {
        std::lock_guard lock(registry.mutex);
        const auto it = registry.built.find(number);
        if (it != registry.built.end())
            return it->second;
    }
    // Built outside the lock: iconv takes a while and two threads building the same
    // page at once only waste a little work.
    std::shared_ptr<const SingleByteCodePage> page = Build(number);
    std::lock_guard lock(registry.mutex);
    return registry.built.try_emplace(number, page).first->second;
}

void SingleByteCodePage::FreeTable::operator()(quint16 *table) const
{
    std::free(table);
}

std::shared_ptr<const SingleByteCodePage> SingleByteCodePage::Build(int number)
{
    if (number <= 0)
        return nullptr;
    const QByteArray name = "CP" + QByteArray::number(number);
    const IconvHandle cd("UTF-16LE", name.constData());
    if (!cd.IsOpen())
        return nullptr;

    std::shared_ptr<SingleByteCodePage> page(new SingleByteCodePage);
    page->m_number = number;
    page->m_fromUnicode.reset(static_cast<quint16 *>(std::calloc(0x10000, sizeof(quint16))));
    if (!page->m_fromUnicode)
        throw std::bad_alloc();
    for (int byte = 0; byte < 256; ++byte) {
        char16_t ch = 0;
        switch (DecodeOneByte(cd, uchar(byte), ch)) {
        case ByteMeaning::NotSingleByte:
            return nullptr;
        case ByteMeaning::Undefined:
            ch = char16_t(byte);
            break;
        case ByteMeaning::Character:
            break;
        }
        page->m_toUnicode[byte] = ch;
    }
    // The first byte that reads as a character is the one that writes it.
    for (int byte = 0; byte < 256; ++byte) {
        quint16 &slot = page->m_fromUnicode[page->m_toUnicode[byte]];
        if (slot == 0)
            slot = quint16(byte + 1);
    }
    return page;
}

QByteArray SingleByteCodePage::Encode(QStringView text) const
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += '?';
            ++i;
            continue;
        }
        const quint16 slot = m_fromUnicode[ch];
        bytes += slot ? char(slot - 1) : '?';
    }
    return bytes;
}

QString SingleByteCodePage::Decode(QByteArrayView bytes) const
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(m_toUnicode[uchar(bytes[i])]);
    return text;
}

int AnsiCodePage()
{
    CodePageRegistry &registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.ansiNumber;
}

bool SetAnsiCodePage(int number)
{
    std::shared_ptr<const SingleByteCodePage> page = SingleByteCodePage::Find(number);
    if (!page)
        return false;
    CodePageRegistry &registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.ansiNumber = number;
    registry.ansi = std::move(page);
    return true;
}

QByteArray ToAnsi(QStringView text)
{
    if (const auto page = CurrentAnsiPage())
        return page->Encode(text);
    return Latin1OrQuestionMark(text);
}

QString FromAnsi(QByteArrayView bytes)
{
    if (const auto page = CurrentAnsiPage())
        return page->Decode(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace platform
