/*
 * Turns dotted version text into a TVersiyonRec and back, and compares versions. ParseVersiyon is
 * the only parser: SetVersiyon, CompareVersiyon and TextVersiyonFloat all get their numbers
 * through it, and FormatVersiyon and VersiyonFloat read the fields it fills. The
 * anonymous-namespace helpers strip each part to its digits and then convert them, so overflow is
 * caught before any field is set.
 */
#include "HelperOyVersion.h"

#include "HelperOyStr.h"
#include "HelperOyUtils.h"

#include <limits>
#include <optional>

namespace {

// Keeps only digit characters and writes each as ASCII, so a digit from another script goes in by
// its value. For example "v26a" gives "26".
QString digitsOf(const QString &part)
{
    QString digits;
    for (QChar c : part) {
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    }
    return digits;
}

// Digits as a 32-bit number; empty gives 0, digits that do not fit give nothing.
std::optional<quint32> digitsToNumber(const QString &digits)
{
    quint64 value = 0;
    for (QChar c : digits) {
        // Before each step the value is at most the 32-bit maximum, so value * 10 + 9 always fits
        // the 64-bit accumulator.
        value = value * 10 + quint64(c.unicode() - u'0');
        if (value > std::numeric_limits<quint32>::max())
            return std::nullopt;
    }
    return quint32(value);
}

} // namespace

void ClearVersiyon(TVersiyonRec &rec)
{
    rec = TVersiyonRec{};
}

void ParseVersiyon(TVersiyonRec &rec, const QString &text)
{
    const QString url = rec.FURL;
    // The reset comes first, so every early return below leaves all numbers 0, the "no version"
    // value.
    rec = TVersiyonRec{};
    rec.FURL = url;

    const QStringList parts = TStr::Split(text, QStringLiteral("."));
    if (parts.size() < 3)
        return;

    const QString major = digitsOf(parts[0]);
    const QString minor = digitsOf(parts[1]);
    const QString release = digitsOf(parts[2]);
    const auto joined = digitsToNumber(major + minor + release);
    const auto majorValue = digitsToNumber(major);
    const auto minorValue = digitsToNumber(minor);
    const auto releaseValue = digitsToNumber(release);
    // The family writes two-digit parts and stores the joined number; a version whose
    // joined digits overflow is not a version at all.
    if (!joined || !majorValue || !minorValue || !releaseValue)
        return;

    rec.Major = *majorValue;
    rec.Minor = *minorValue;
    rec.Release = *releaseValue;
    rec.FVersiyonInt = *joined;
    if (parts.size() > 3)
        rec.Beta = digitsToNumber(digitsOf(parts[3])).value_or(0);
}

void SetVersiyon(TVersiyonRec &rec, const QString &version, const QString &url)
{
    ParseVersiyon(rec, version);
    rec.FURL = url;
}

QString FormatVersiyon(const TVersiyonRec &rec, const QString &prefix)
{
    QString text = prefix + QString::asprintf("%u.%.2u.%.2u", rec.Major, rec.Minor, rec.Release);
    if (rec.Beta != 0)
        text += QString::asprintf(" (Beta-%u)", rec.Beta);
    return text;
}

QString VersiyonText(const TVersiyonRec &rec)
{
    return FormatVersiyon(rec, QStringLiteral("s"));
}

qint16 CompareVersiyon(const TVersiyonRec &rec, const QString &text)
{
    TVersiyonRec other;
    // Text that does not parse gives FVersiyonInt 0, which is below any parsed record, so the
    // result is -1.
    ParseVersiyon(other, text);
    // Integers, not the float form: a beta of 100 or more must not shift the version.
    if (other.FVersiyonInt < rec.FVersiyonInt)
        return -1;
    if (other.FVersiyonInt > rec.FVersiyonInt)
        return 1;
    return 0;
}

double VersiyonFloat(const TVersiyonRec &rec)
{
    return TUtils::IntToFloat(rec.Beta, 2, rec.FVersiyonInt);
}

double TextVersiyonFloat(const QString &text)
{
    TVersiyonRec rec;
    ParseVersiyon(rec, text);
    return VersiyonFloat(rec);
}

bool IsBeta(const TVersiyonRec &rec)
{
    return rec.Beta != 0;
}
