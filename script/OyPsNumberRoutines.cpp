/*
 * Binds the number and text routines that scripts call by name: each Bind pairs a name with a
 * lambda that reads its arguments from the HostCall and answers through it. Results that must fit
 * an Integer pass through toInteger, and Power and Exp errors are rethrown through fail so that
 * they reach the host as ScriptException. Texts that scripts pass as integers live in the
 * StringCells store: StrToPString makes or overwrites a cell, PStringToStr and PCharToStr read
 * one, and PStringToStrAndDispose and PDispose free one. The random routines share one generator,
 * which Randomize reseeds.
 */
#include "OyPsRoutinesU.h"

#include "OYAlphaControl.h"
#include "OyGenelU.h"
#include "uPSR_dateutils.h"
#include "PasRuntime.h"
#include "ShortCuts.h"

#include <QByteArray>
#include <QVariantMap>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <unordered_map>

namespace oyps {

namespace {

// Raises a script-visible error under the class name given, such as EIntOverflow; it never
// returns, so callers need nothing after it.
[[noreturn]] void fail(const char *className, const QString &message)
{
    throw pas::ScriptException(QString::fromLatin1(className), message);
}

// The run time's Power and Exp, whose overflow reaches the host as this library's errors do.
template <class Compute> long double checkedMath(Compute compute)
{
    // A ScriptError becomes a ScriptException with the same class name and message, so these
    // overflows reach the host like every other error raised in this file.
    try {
        return compute();
    } catch (const pas::ScriptError &e) {
        fail(e.className.c_str(), QString::fromLatin1(e.message));
    }
}

// ---- string cells ------------------------------------------------------------------------
// Scripts pass texts to one another through integers (message parameters, the store).
// A cell is a text this program keeps under a number; a number that names no live cell is
// an error, so a script can never make the host read or free memory it chooses.

class StringCells {
public:
    // One store for the whole program, made on first use; every string cell routine goes through
    // it.
    static StringCells &instance()
    {
        static StringCells cells;
        return cells;
    }

    /// Stores the text in cell `id`, or in a new cell when id is below 1; the cell's number.
    int64_t Store(int64_t id, const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A number below 1, such as 0 for nil, asks for a new cell; any other number must name a
        // live cell, else find throws EInvalidPointer and nothing is stored.
        if (id < 1) {
            id = nextId();
            m_cells.emplace(id, text);
            return id;
        }
        find(id) = text;
        return id;
    }

    QString Text(int64_t id) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // find is non-const only because it returns a writable reference; reading through it here
        // leaves the cell unchanged.
        return const_cast<StringCells *>(this)->find(id);
    }

    QString Take(int64_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // find throws before erase runs for an unknown number, so a second Take of the same cell
        // fails instead of returning an empty text.
        QString text = find(id);
        m_cells.erase(id);
        return text;
    }

private:
    // Cell numbers start far above the engine's object handles, which count up from 1,
    // so that an object handle passed by mistake is not taken for a cell.
    static constexpr int64_t kFirstId = 0x40000000;
    // The top of a 32-bit Integer, so every cell number fits the Integer that scripts hold.
    static constexpr int64_t kLastId = 0x7FFFFFFF;

    int64_t nextId()
    {
        // Counts up and wraps from kLastId back to kFirstId, skipping numbers still held by live
        // cells; because m_next starts at kFirstId - 1, the first cell made is kFirstId.
        do {
            m_next = m_next >= kLastId ? kFirstId : m_next + 1;
        } while (m_cells.count(m_next));
        return m_next;
    }

    QString &find(int64_t id)
    {
        auto it = m_cells.find(id);
        if (it == m_cells.end())
            fail("EInvalidPointer", QStringLiteral("%1 is no string cell of this program (or it was released)").arg(id));
        return it->second;
    }

    // Guards both m_cells and m_next; each public method holds it for its whole body.
    mutable std::mutex m_mutex;
    std::unordered_map<int64_t, QString> m_cells;
    int64_t m_next = kFirstId - 1;
};

// ---- numbers -----------------------------------------------------------------------------

std::mt19937 &randomGenerator()
{
    // A fixed seed, so until Randomize is called, each run of the program draws the same sequence.
    static std::mt19937 generator(20240901u);
    return generator;
}

/// 0 to range - 1; 0 for an empty range.
int64_t randomBelow(int64_t range)
{
    // For example, range 6 gives 0 to 5, while range 0 or a negative range gives 0 without drawing
    // a number.
    if (range <= 0)
        return 0;
    std::uniform_int_distribution<int64_t> dist(0, range - 1);
    return dist(randomGenerator());
}

/// A whole number for an Integer result; out of range is an error, not a wrapped value.
int64_t toInteger(double v, const char *routine)
{
    // NaN, infinities and values outside the 32-bit range raise EIntOverflow; for example,
    // Ceil(2.1) gives 3, while Floor(3e9) fails instead of wrapping.
    if (!std::isfinite(v) || v < double(std::numeric_limits<int32_t>::min()) || v > double(std::numeric_limits<int32_t>::max()))
        fail("EIntOverflow", QStringLiteral("%1: %2 does not fit an Integer").arg(QLatin1String(routine)).arg(v));
    return static_cast<int64_t>(v);
}

void bindNumbers(TRoutineBinder &b)
{
    b.Bind("Min", [](pas::HostCall &c) { c.ReturnFloat(TOyGenelCmp::OyMin(c.Float(0), c.Float(1), false)); });
    b.Bind("Max", [](pas::HostCall &c) { c.ReturnFloat(TOyGenelCmp::OyMax(c.Float(0), c.Float(1))); });
    b.Bind("Ceil", [](pas::HostCall &c) { c.Return(toInteger(std::ceil(c.Float(0)), "Ceil")); });
    b.Bind("Floor", [](pas::HostCall &c) { c.Return(toInteger(std::floor(c.Float(0)), "Floor")); });
    // declared on Extended: computed with all its 80 bits
    b.Bind("Frac", [](pas::HostCall &c) { c.ReturnExtended(c.Extended(0) - std::trunc(c.Extended(0))); });
    b.Bind("Exp", [](pas::HostCall &c) { c.ReturnExtended(checkedMath([&] { return pas::checkedExp(c.Extended(0)); })); });
    b.Bind("Int", [](pas::HostCall &c) { c.ReturnExtended(std::trunc(c.Extended(0))); });
    b.Bind("Power", [](pas::HostCall &c) { c.ReturnExtended(checkedMath([&] { return pas::checkedPower(c.Extended(0), c.Extended(1)); })); });
    b.Bind("Sqrt", [](pas::HostCall &c) { c.ReturnExtended(std::sqrt(c.Extended(0))); });
    // IfThen chooses only between Integer arguments; IfThenStr does the same for texts.
    b.Bind("IfThen", [](pas::HostCall &c) { c.Return(c.Bool(0) ? c.Int(1) : c.Int(2)); });
    b.Bind("IfThenStr", [](pas::HostCall &c) { c.ReturnStr(c.Bool(0) ? c.Str(1) : c.Str(2)); });

    b.Bind("SayiYuvarla", [](pas::HostCall &c) {
        c.ReturnFloat(TOyGenelCmp::SayiYuvarla(c.Float(0), c.Float(1), static_cast<int>(c.Int(2))));
    });
    b.Bind("OyFrac", [](pas::HostCall &c) { c.ReturnFloat(TOyGenelCmp::OyFrac(c.Float(0))); });
    b.Bind("SQLSayiCevir", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::SQLSayiCevir(c.Float(0))); });
    b.Bind("IsNumeric", [](pas::HostCall &c) { c.ReturnBool(TOyGenelCmp::IsNumeric(c.Str(0))); });
    b.Bind("KesisenSureInt", [](pas::HostCall &c) {
        c.Return(TOyGenelCmp::KesisenSureInt(c.Float(0), c.Float(1), c.Float(2), c.Float(3)));
    });
    b.Bind("KesisenSureExt", [](pas::HostCall &c) {
        c.ReturnFloat(TOyGenelCmp::KesisenSureExt(c.Float(0), c.Float(1), c.Float(2), c.Float(3)));
    });
    b.Bind("OyIfThenV", [](pas::HostCall &c) { c.ReturnVar(TOyGenelCmp::OyIfThenV(c.Bool(0), c.Var(1), c.Var(2))); });

    b.Bind("Random", [](pas::HostCall &c) { c.Return(randomBelow(c.Int(0))); });
    b.Bind("RandomRange", [](pas::HostCall &c) {
        const int64_t from = c.Int(0), to = c.Int(1);
        // The ends may come in either order: from 5 and to 2 gives randomBelow(3) + 2, so 2 to 4,
        // the same as from 2 and to 5. The larger end is returned only when both ends are equal.
        c.Return(from > to ? randomBelow(from - to) + to : randomBelow(to - from) + from);
    });
    b.Bind("Randomize", [](pas::HostCall &) {
        // Mixes the wall clock with the steady clock, then folds the high 32 bits into the low
        // ones, since the cast to the 32-bit seed type keeps only the low bits.
        const auto now = std::chrono::system_clock::now().time_since_epoch().count()
                         ^ std::chrono::steady_clock::now().time_since_epoch().count();
        randomGenerator().seed(static_cast<std::mt19937::result_type>(now ^ (now >> 32)));
    });

    b.Bind("NumaraUret", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::NumaraUret(c.Float(0), static_cast<int>(c.Int(1)))); });
    // The routines that need Genel() capture the binder by pointer and call it only when they run,
    // so the binder must outlive every routine bound here.
    TRoutineBinder *binder = &b;
    b.Bind("AnalizGunBul", [binder](pas::HostCall &c) {
        // The period's key comes back in YilSira; scripts do not get it.
        double yilSira = std::trunc(c.Float(2));
        c.ReturnStr(binder->Genel().AnalizGunBul(static_cast<int>(c.Int(0)), std::trunc(c.Float(1)), yilSira));
    });
    b.Bind("SayiyiYaziyaCevir", [binder](pas::HostCall &c) {
        c.ReturnStr(binder->Genel().SayiyiYaziyaCevir(c.Float(0), static_cast<int>(c.Int(1)), c.Str(2), c.Str(3)));
    });
    b.Bind("SayiyiYaziyaCevirEng", [](pas::HostCall &c) {
        c.ReturnStr(TOyGenelCmp::SayiyiYaziyaCevirEng(c.Float(0), static_cast<int>(c.Int(1)), c.Str(2), c.Str(3)));
    });
    b.Bind("SureyiYaziyaCevir", [binder](pas::HostCall &c) {
        c.ReturnStr(binder->Genel().SureyiYaziyaCevir(static_cast<int>(c.Int(0))));
    });
    b.Bind("AnalizGunBulDB", [binder](pas::HostCall &c) { c.ReturnStr(binder->Genel().AnalizGunBulDB(c.Str(0))); });

    // Each date part routine is the one DateRoutine_R builds for its own name.
    for (const char *name : {"YearOf", "MonthOf", "WeekOf", "DayOf", "HourOf", "MinuteOf", "SecondOf", "MilliSecondOf"})
        b.Bind(name, oyps::DateRoutine_R(name));

    // The open array argument goes back to the script as one Variant value.
    b.Bind("VarArrayOf", [](pas::HostCall &c) { c.ReturnVar(c.OpenArray(0)); });
    b.Bind("GetTickCount", [](pas::HostCall &c) { c.Return(TsBitBtnOY::SystemTickCount()); });
    b.Bind("Point", [](pas::HostCall &c) {
        // A point comes back as a map with X and Y keys, not as a record.
        c.ReturnVar(QVariantMap{{QStringLiteral("X"), qlonglong(c.Int(0))}, {QStringLiteral("Y"), qlonglong(c.Int(1))}});
    });
}

// ---- texts -------------------------------------------------------------------------------

void bindTexts(TRoutineBinder &b)
{
    TRoutineBinder *binder = &b;
    b.Bind("FUPEng", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::FUPEng(c.Str(0))); });
    b.Bind("OyUpperCase", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::OyUpperCase(c.Str(0))); });
    b.Bind("MadSifrele", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::MadSifrele(c.Str(0), c.Str(1))); });
    b.Bind("MadSifreCoz", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::MadSifreCoz(c.Str(0), c.Str(1))); });
    b.Bind("_", [binder](pas::HostCall &c) { c.ReturnStr(binder->Genel()._(c.Str(0))); });
    b.Bind("AdSoyadAyir", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::AdSoyadAyir(c.Str(0), static_cast<int>(c.Int(1)))); });
    b.Bind("CheckTCNoA", [](pas::HostCall &c) { c.ReturnBool(TOyGenelCmp::CheckTCNoA(c.Str(0))); });
    b.Bind("CepTelKontrol", [binder](pas::HostCall &c) { c.ReturnStr(binder->Genel().CepTelKontrol(c.Str(0))); });
    b.Bind("CepTelHarfDuzelt", [](pas::HostCall &c) { c.ReturnStr(TOyGenelCmp::CepTelHarfDuzelt(c.Str(0))); });
    b.Bind("GetValueItems", [](pas::HostCall &c) {
        c.ReturnStr(TOyGenelCmp::GetValueItems(c.Str(0), static_cast<int>(c.Int(1)), c.Str(2)));
    });
    b.Bind("OyIn", [](pas::HostCall &c) {
        // Each open array element is converted to text before it is handed to OyIn.
        QStringList items;
        for (const QVariant &v : c.OpenArray(1))
            items << v.toString();
        c.ReturnBool(TOyGenelCmp::OyIn(c.Str(0), items));
    });

    b.Bind("Base64Decode", [](pas::HostCall &c) {
        // Line breaks are removed first, since wrapped Base64 would otherwise fail the strict
        // decode; any other bad character raises EConvertError, and the decoded bytes are read as
        // UTF-8.
        QByteArray coded = QByteArray::fromStdString(c.Ansi(0));
        coded.replace('\r', QByteArray()).replace('\n', QByteArray());
        QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(coded, QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            fail("EConvertError", QStringLiteral("Base64Decode: the text is no Base64 code"));
        c.ReturnStr(QString::fromUtf8(*bytes));
    });
    // The inverse of Base64Decode: the text's UTF-8 bytes are encoded and handed back as an Ansi
    // string.
    b.Bind("Base64Encode", [](pas::HostCall &c) { c.ReturnAnsi(c.Str(0).toUtf8().toBase64().toStdString()); });
    b.Bind("StringToLineText", [](pas::HostCall &c) {
        QStringList lines;
        for (const QVariant &v : c.OpenArray(0))
            lines << v.toString();
        // Elements are joined with CR LF, with no line break after the last; an empty array gives
        // an empty text.
        c.ReturnStr(lines.join(QStringLiteral("\r\n")));
    });
    b.Bind("TextToShortCut", [](pas::HostCall &c) { c.Return(platform::TextToShortCutCode(c.Str(0))); });
    b.Bind("OrdToChar", [](pas::HostCall &c) {
        const int64_t code = c.Int(0);
        // Only a single UTF-16 code unit is accepted, so 65 gives 'A', while 0x10000 or a negative
        // code raises ERangeError.
        if (code < 0 || code > 0xFFFF)
            fail("ERangeError", QStringLiteral("OrdToChar: %1 is no character code").arg(code));
        c.ReturnVar(QString(QChar(static_cast<char16_t>(code))));
    });

    b.Bind("PCharToStr", [](pas::HostCall &c) {
        // A nil text is empty; the text ends at its first zero character.
        const int64_t id = c.Int(0);
        if (id == 0) {
            c.ReturnStr(QString());
            return;
        }
        // A non-zero number that names no live cell raises EInvalidPointer from the store.
        const QString text = StringCells::instance().Text(id);
        const qsizetype end = text.indexOf(QChar(0));
        c.ReturnStr(end < 0 ? text : text.left(end));
    });
    b.Bind("PStringToStr", [](pas::HostCall &c) { c.ReturnStr(StringCells::instance().Text(c.Int(0))); });
    // Reads and frees the cell in one step; using the number again afterwards raises
    // EInvalidPointer.
    b.Bind("PStringToStrAndDispose", [](pas::HostCall &c) { c.ReturnStr(StringCells::instance().Take(c.Int(0))); });
    b.Bind("PDispose", [](pas::HostCall &c) {
        // Releasing nil does nothing, as freeing nil does.
        if (c.Int(0) != 0)
            StringCells::instance().Take(c.Int(0));
    });
    // With 0 as the first argument, a new cell is made and its number is returned; with a live
    // cell's number, that cell's text is replaced and the same number comes back.
    b.Bind("StrToPString", [](pas::HostCall &c) { c.Return(StringCells::instance().Store(c.Int(0), c.Str(1))); });
}

} // namespace

// Numbers are bound before texts, and both groups go to the same binder.
void BindNumberTextRoutines(TRoutineBinder &b)
{
    bindNumbers(b);
    bindTexts(b);
}

} // namespace oyps
