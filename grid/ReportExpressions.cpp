/*
 * Evaluates report expressions by recursive descent into a TQREvResult tagged by kind. The grammar
 * covers quoted text, whole and decimal numbers, parentheses, the + operator, TRUE and FALSE,
 * named constants and function calls. Functions and constants come from one process-wide library,
 * built on first use with a line-break constant and two functions: text replacement and an amount
 * written in words. QREvaluate is the entry point. Syntax faults and faults thrown inside a
 * function both come back as error results, and + passes an error operand on unchanged.
 */
#include "ReportExpressions.h"

#include "OyGenelU.h"

#include <exception>

// Each factory sets Kind and only the field that kind reads; the other fields keep their defaults.
TQREvResult TQREvResult::Int(qint64 Value)
{
    TQREvResult r;
    r.Kind = TQREvResultType::resInt;
    r.intResult = Value;
    return r;
}

TQREvResult TQREvResult::Float(double Value)
{
    TQREvResult r;
    r.Kind = TQREvResultType::resDouble;
    r.dblResult = Value;
    return r;
}

TQREvResult TQREvResult::String(const QString &Value)
{
    TQREvResult r;
    r.Kind = TQREvResultType::resString;
    r.strResult = Value;
    return r;
}

TQREvResult TQREvResult::Bool(bool Value)
{
    TQREvResult r;
    r.Kind = TQREvResultType::resBool;
    r.booResult = Value;
    return r;
}

// The error's text is QREvErrorPrefix followed by Reason, held in the same field as a string
// result.
TQREvResult TQREvResult::Error(const QString &Reason)
{
    TQREvResult r;
    r.Kind = TQREvResultType::resError;
    r.strResult = QString::fromUtf16(QREvErrorPrefix) + Reason;
    return r;
}

// Takes exactly three text arguments: input, old value and new value; any other count or kind
// gives an error. Matching is case-sensitive and every occurrence is replaced, e.g. ('a-b-c', '-',
// '+') gives 'a+b+c'.
TQREvResult TQREvReplaceFunction::Calculate(const QList<TQREvResult> &Args)
{
    if (Args.size() != 3)
        return TQREvResult::Error();
    for (const TQREvResult &arg : Args)
        if (arg.Kind != TQREvResultType::resString)
            return TQREvResult::Error();
    QString text = Args[0].strResult;
    // QString::replace would put NewVal between every two characters of an empty OldVal.
    if (!Args[1].strResult.isEmpty())
        text.replace(Args[1].strResult, Args[2].strResult, Qt::CaseSensitive);
    return TQREvResult::String(text);
}

namespace {

// A missing or non-text argument silently falls back to Default.
QString StringArg(const QList<TQREvResult> &Args, int Index, const QString &Default)
{
    if (Index < Args.size() && Args[Index].Kind == TQREvResultType::resString)
        return Args[Index].strResult;
    return Default;
}

} // namespace

// Writes the amount in words with two decimals, using the currency symbol, the subunit symbol and
// the language "TR", "AZR" or, for any other language text, the English conversion.
TQREvResult TQREvYaziIleFunction::Calculate(const QList<TQREvResult> &Args)
{
    if (Args.isEmpty())
        return TQREvResult::Error();
    const QString paraSimge = StringArg(Args, 1, QStringLiteral("TL"));
    const QString kurusSimge = StringArg(Args, 2, QStringLiteral("Kr"));
    const QString dil = StringArg(Args, 3, QStringLiteral("TR"));

    double amount = 0;
    switch (Args[0].Kind) {
    case TQREvResultType::resInt:
        amount = double(Args[0].intResult);
        break;
    case TQREvResultType::resDouble:
        amount = Args[0].dblResult;
        break;
    // Traced: "1.234,50" loses its point to "1234,50", then the comma becomes a point, giving
    // 1234.5; a text written as "12.5" thus reads as 125.
    case TQREvResultType::resString: {
        // "1.234,50": points group thousands, the comma is the decimal point.
        QString text = Args[0].strResult;
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        amount = text.trimmed().toDouble(&ok);
        if (!ok)
            return TQREvResult::Error();
        break;
    }
    default:
        return TQREvResult::Error();
    }

    // This check comes before the language choice, so without the global component even the AZR
    // and English conversions, which are static, return an error.
    TOyGenelCmp *genel = GlobalOyGenel();
    if (!genel)
        return TQREvResult::Error();
    // A conversion that throws yields an error result instead of leaving the evaluation.
    try {
        if (dil == QLatin1String("TR"))
            return TQREvResult::String(genel->SayiyiYaziyaCevir(amount, 2, paraSimge, kurusSimge));
        if (dil == QLatin1String("AZR"))
            return TQREvResult::String(TOyGenelCmp::SayiyiYaziyaCevirAzr(amount, 2, paraSimge, kurusSimge));
        return TQREvResult::String(TOyGenelCmp::SayiyiYaziyaCevirEng(amount, 2, paraSimge, kurusSimge));
    } catch (const std::exception &) {
        return TQREvResult::Error();
    }
}

// Names match case-insensitively, so registering "stringreplace" replaces STRINGREPLACE in place
// and keeps its position in the list.
void TQRFunctionLibrary::RegisterFunction(const TQRFunctionEntry &Entry)
{
    for (TQRFunctionEntry &existing : m_entries) {
        if (existing.Name.compare(Entry.Name, Qt::CaseInsensitive) == 0) {
            existing = Entry;
            return;
        }
    }
    m_entries.append(Entry);
}

// Returns a pointer into m_entries, so it stays valid only while no entry is added to the library.
const TQRFunctionEntry *TQRFunctionLibrary::Find(const QString &Name) const
{
    for (const TQRFunctionEntry &entry : m_entries)
        if (entry.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// Constants follow the same case-insensitive replace-or-append rule; Expression is kept as text
// and parsed anew each time the name is used.
void TQRFunctionLibrary::DefineConstant(const QString &Name, const QString &Expression)
{
    for (auto &constant : m_constants) {
        if (constant.first.compare(Name, Qt::CaseInsensitive) == 0) {
            constant.second = Expression;
            return;
        }
    }
    m_constants.append({Name, Expression});
}

// Returns a null string for an unknown name, which Name() tests with isNull().
QString TQRFunctionLibrary::ConstantExpression(const QString &Name) const
{
    for (const auto &constant : m_constants)
        if (constant.first.compare(Name, Qt::CaseInsensitive) == 0)
            return constant.second;
    return QString();
}

QStringList TQRFunctionLibrary::ConstantNames() const
{
    QStringList names;
    for (const auto &constant : m_constants)
        names << constant.first;
    return names;
}

// The static local is built once, on the first call. LineBreak holds a quoted literal, so it
// evaluates to the text CR LF. Each function entry carries its name, a usage text, a short code,
// the vendor and a factory that makes a fresh function object.
TQRFunctionLibrary &QRFunctionLibrary()
{
    // Registered on first use rather than by a start-up hook: a static library's
    // initialisers are dropped when nothing else of its object file is linked.
    static TQRFunctionLibrary library = [] {
        TQRFunctionLibrary lib;
        lib.DefineConstant(QStringLiteral("LineBreak"), QStringLiteral("'\r\n'"));
        const QString vendor = QStringLiteral("VELMORAN");
        lib.RegisterFunction({QStringLiteral("STRINGREPLACE"),
                              QStringLiteral("STRINGREPLACE(<INPUTVAL>, <OLDVAL>, <NEWVAL>)|StringReplace Function"),
                              QStringLiteral("5ZVV"), vendor,
                              [] { return std::make_unique<TQREvReplaceFunction>(); }});
        lib.RegisterFunction({QStringLiteral("YAZIILE"),
                              QStringLiteral("YAZIILE(<INPUTVAL>, <PARASIMGE>, <KURUSSIMGE>, <DIL>)|SayiyiYaziyaCevir Function"),
                              QStringLiteral("5ZVY"), vendor,
                              [] { return std::make_unique<TQREvYaziIleFunction>(); }});
        return lib;
    }();
    return library;
}

namespace {

/// Recursive descent over the expression text; a fault throws ParseError.
class ExpressionParser
{
public:
    // Thrown anywhere in the descent and turned into an error result by QREvaluate.
    struct ParseError
    {
        QString Reason;
    };

    // m_text refers to the caller's string, so the parser must not outlive it; Depth counts nested
    // constant expansions.
    ExpressionParser(const QString &Text, int Depth) : m_text(Text), m_depth(Depth) {}

    // The whole text must be consumed: "1 2" fails, quoting at most ten characters of the rest.
    TQREvResult Parse()
    {
        TQREvResult value = Sum();
        SkipBlanks();
        if (m_pos < m_text.size())
            throw ParseError{QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_pos, 10))};
        return value;
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Skips blanks first, so any token may be preceded by whitespace.
    bool Take(QChar c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // The left error wins over the right one. Text plus text concatenates and int plus int stays
    // qint64. Mixed numbers become double, e.g. 1 + 2.5 gives 3.5. Text with a number, or a
    // boolean, gives an error.
    static TQREvResult Add(const TQREvResult &a, const TQREvResult &b)
    {
        using K = TQREvResultType;
        if (a.Kind == K::resError)
            return a;
        if (b.Kind == K::resError)
            return b;
        if (a.Kind == K::resString && b.Kind == K::resString)
            return TQREvResult::String(a.strResult + b.strResult);
        if (a.Kind == K::resInt && b.Kind == K::resInt)
            return TQREvResult::Int(a.intResult + b.intResult);
        const bool aNum = a.Kind == K::resInt || a.Kind == K::resDouble;
        const bool bNum = b.Kind == K::resInt || b.Kind == K::resDouble;
        if (aNum && bNum) {
            const double x = a.Kind == K::resInt ? double(a.intResult) : a.dblResult;
            const double y = b.Kind == K::resInt ? double(b.intResult) : b.dblResult;
            return TQREvResult::Float(x + y);
        }
        return TQREvResult::Error(QStringLiteral("cannot add these values"));
    }

    // + is the only operator, folded left to right: 'a' + 'b' + 'c' is ('a' + 'b') + 'c'.
    TQREvResult Sum()
    {
        TQREvResult value = Term();
        while (Take(QLatin1Char('+')))
            value = Add(value, Term());
        return value;
    }

    TQREvResult Term()
    {
        SkipBlanks();
        if (m_pos >= m_text.size())
            throw ParseError{QStringLiteral("value expected")};
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('\''))
            return StringLiteral();
        // A leading minus only starts a number; "-(1)" reaches Number, reads just "-" and fails as
        // a bad number.
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'))
            return Number();
        if (c == QLatin1Char('(')) {
            ++m_pos;
            TQREvResult value = Sum();
            if (!Take(QLatin1Char(')')))
                throw ParseError{QStringLiteral("\")\" expected")};
            return value;
        }
        if (c.isLetter() || c == QLatin1Char('_'))
            return Name();
        throw ParseError{QStringLiteral("unexpected \"%1\"").arg(c)};
    }

    // Inside the quotes a doubled quote stands for one, so 'it''s' gives it's; text without a
    // closing quote throws.
    TQREvResult StringLiteral()
    {
        ++m_pos;
        QString text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c != QLatin1Char('\'')) {
                text += c;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                text += c;
                ++m_pos;
                continue;
            }
            return TQREvResult::String(text);
        }
        throw ParseError{QStringLiteral("unterminated text")};
    }

    TQREvResult Number()
    {
        const int start = m_pos;
        if (m_text[m_pos] == QLatin1Char('-'))
            ++m_pos;
        bool point = false;
        while (m_pos < m_text.size()
               && (m_text[m_pos].isDigit() || (!point && m_text[m_pos] == QLatin1Char('.')))) {
            point = point || m_text[m_pos] == QLatin1Char('.');
            ++m_pos;
        }
        const QString digits = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (!point) {
            const qint64 value = digits.toLongLong(&ok);
            if (ok)
                return TQREvResult::Int(value);
        }
        const double value = digits.toDouble(&ok);
        if (!ok)
            throw ParseError{QStringLiteral("bad number \"%1\"").arg(digits)};
        return TQREvResult::Float(value);
    }

    // A name followed by "(" is a call; otherwise TRUE and FALSE are tried first, then constants,
    // then functions called without parentheses. A constant therefore hides a same-named function
    // used without parentheses.
    TQREvResult Name()
    {
        const int start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start);
        if (Take(QLatin1Char('(')))
            return Call(name);
        if (name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return TQREvResult::Bool(true);
        if (name.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return TQREvResult::Bool(false);
        const QString constant = QRFunctionLibrary().ConstantExpression(name);
        if (!constant.isNull()) {
            // A constant refers to other constants at most this deep; a cycle is an error.
            if (m_depth >= 16)
                throw ParseError{QStringLiteral("constant \"%1\" refers to itself").arg(name)};
            return ExpressionParser(constant, m_depth + 1).Parse();
        }
        if (QRFunctionLibrary().Find(name))
            return Invoke(name, {});
        throw ParseError{QStringLiteral("unknown name \"%1\"").arg(name)};
    }

    // "()" gives no arguments; each argument is a full sum, and arguments are separated by commas.
    TQREvResult Call(const QString &Name)
    {
        QList<TQREvResult> args;
        if (!Take(QLatin1Char(')'))) {
            do
                args << Sum();
            while (Take(QLatin1Char(',')));
            if (!Take(QLatin1Char(')')))
                throw ParseError{QStringLiteral("\")\" expected")};
        }
        return Invoke(Name, args);
    }

    // Each call gets a fresh function object from the entry's factory. An unknown name is a syntax
    // fault that fails the whole expression, while an exception from Calculate only makes this
    // value an error.
    static TQREvResult Invoke(const QString &Name, const QList<TQREvResult> &Args)
    {
        const TQRFunctionEntry *entry = QRFunctionLibrary().Find(Name);
        if (!entry)
            throw ParseError{QStringLiteral("unknown function \"%1\"").arg(Name)};
        try {
            return entry->Create()->Calculate(Args);
        } catch (const std::exception &) {
            return TQREvResult::Error();
        }
    }

    const QString &m_text;
    int m_pos = 0;
    int m_depth;
};

} // namespace

// Syntax faults become an error result with their reason. Function errors arrive as values and
// flow through + like any other result.
TQREvResult QREvaluate(const QString &Expression)
{
    try {
        return ExpressionParser(Expression, 0).Parse();
    } catch (const ExpressionParser::ParseError &error) {
        return TQREvResult::Error(error.Reason);
    }
}
