// Numbers as text, the way the family's scripts expect them: FloatToStr's fifteen
// significant digits and the Format routine's directives.

#include "NumberText.h"
#include "PasRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

namespace pas {

namespace {

// Rounds a digit string half away from zero so that `keep` digits remain (none or a
// single "1" when keep is zero or less); `exponent` follows a carry out of the first digit.
void roundDigitsHalfUp(std::string &digits, int &exponent, int keep)
{
    if (keep >= static_cast<int>(digits.size()))
        return;
    if (keep < 0) {
        digits.clear();
        return;
    }
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (!up)
        return;
    int k = keep - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') {
        digits[static_cast<size_t>(k)] = '0';
        --k;
    }
    if (k >= 0) {
        ++digits[static_cast<size_t>(k)];
    } else {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
        if (keep == 0)
            digits = "1";
    }
}

std::string specialText(double v)
{
    if (std::isnan(v))
        return "Nan";
    return v > 0 ? "Inf" : "-Inf";
}

// Fixed notation rounded on the value's fifteen significant decimal digits, halves away
// from zero: 2.25 gives 2.3 and 1.005 gives 1.01, as the value was written.
std::string fixedText(double v, int decimals, bool thousands)
{
    if (!std::isfinite(v))
        return specialText(v);
    if (decimals > 18)
        decimals = 18;
    if (decimals < 0)
        decimals = 0;
    double a = std::fabs(v);
    std::string intPart, fracPart;
    if (a >= 1e15 || a == 0) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
        std::string s = buf;
        size_t dot = s.find('.');
        intPart = dot == std::string::npos ? s : s.substr(0, dot);
        fracPart = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    } else {
        std::string digits;
        int exponent = 0;   // a = 0.digits * 10^exponent
        platform::DecimalDigits(a, 15, digits, exponent);
        roundDigitsHalfUp(digits, exponent, exponent + decimals);
        if (exponent > 0) {
            std::string d = digits;
            if (static_cast<int>(d.size()) < exponent)
                d.append(static_cast<size_t>(exponent) - d.size(), '0');
            intPart = d.substr(0, static_cast<size_t>(exponent));
            fracPart = d.substr(static_cast<size_t>(exponent));
        } else {
            intPart = "0";
            fracPart = std::string(static_cast<size_t>(-exponent), '0') + digits;
        }
        if (intPart.empty())
            intPart = "0";
        if (static_cast<int>(fracPart.size()) > decimals)
            fracPart.resize(static_cast<size_t>(decimals));
        fracPart.append(static_cast<size_t>(decimals) - fracPart.size(), '0');
    }
    bool nonZero = intPart.find_first_not_of('0') != std::string::npos || fracPart.find_first_not_of('0') != std::string::npos;
    if (thousands && intPart.size() > 3) {
        std::string grouped;
        for (size_t k = 0; k < intPart.size(); ++k) {
            grouped += intPart[k];
            size_t left = intPart.size() - k - 1;
            if (left > 0 && left % 3 == 0)
                grouped += ',';
        }
        intPart = grouped;
    }
    std::string out = (v < 0 && nonZero) ? "-" : "";
    out += intPart;
    if (decimals > 0)
        out += "." + fracPart;
    return out;
}

std::string scientificText(double v, int precision)
{
    if (!std::isfinite(v))
        return specialText(v);
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    std::string digits;
    int exponent = 0;
    if (v == 0) {
        digits.assign(static_cast<size_t>(precision), '0');
        exponent = 1;
    } else {
        platform::DecimalDigits(v, precision, digits, exponent);
    }
    std::string s = v < 0 ? "-" : "";
    s += digits[0];
    if (precision > 1)
        s += "." + digits.substr(1);
    int e = v == 0 ? 0 : exponent - 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%03d", e < 0 ? '-' : '+', std::abs(e));
    return s + buf;
}

std::string generalText(double v, int precision)
{
    if (!std::isfinite(v))
        return specialText(v);
    if (v == 0)
        return "0";
    if (precision < 1 || precision > 18)
        precision = 15;
    std::string digits;
    int exponent = 0;
    platform::DecimalDigits(v, precision, digits, exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string s = v < 0 ? "-" : "";
    if (exponent > precision || exponent < -3) {
        s += digits[0];
        if (digits.size() > 1)
            s += "." + digits.substr(1);
        int e = exponent - 1;
        s += "E";
        if (e < 0)
            s += "-";
        s += std::to_string(std::abs(e));
        return s;
    }
    if (exponent <= 0) {
        s += "0." + std::string(static_cast<size_t>(-exponent), '0') + digits;
        return s;
    }
    if (static_cast<int>(digits.size()) <= exponent) {
        s += digits + std::string(static_cast<size_t>(exponent) - digits.size(), '0');
        return s;
    }
    s += digits.substr(0, static_cast<size_t>(exponent)) + "." + digits.substr(static_cast<size_t>(exponent));
    return s;
}

[[noreturn]] void formatError(const std::string &format)
{
    raiseError("EConvertError", "Format '" + format + "' invalid or incompatible with argument");
}

// How Write lays out each float type: significant digits of the plain form, digits of
// the exponent, the digits that are exact from the value and those rounded on first.
struct FloatLayout {
    int defaultDigits;   // significant digits without a width
    int exponentDigits;
    int roundFirst;      // shorter requests are rounded from this many digits, halves up
    int exactDigits;     // digits past these are zeros
};

FloatLayout floatLayout(Kind kind)
{
    switch (kind) {
    case Kind::Single: return {10, 2, 10, 10};
    case Kind::Extended: return {21, 4, 15, 17};
    case Kind::Currency: return {19, 2, 19, 19};
    default: return {17, 3, 15, 17};
    }
}

// `count` significant digits of |v| (v = 0.digits * 10^exponent), or, with count <= 0,
// the digits rounded at that position before the first one.
void writeDigits(double v, int64_t currency, Kind kind, int count, std::string &digits, int &exponent)
{
    FloatLayout l = floatLayout(kind);
    if (kind == Kind::Currency) {
        uint64_t mag = currency < 0 ? 0 - static_cast<uint64_t>(currency) : static_cast<uint64_t>(currency);
        digits = std::to_string(mag);
        exponent = static_cast<int>(digits.size()) - 4;
        if (mag == 0) {
            digits = "0";
            exponent = 1;
        }
        roundDigitsHalfUp(digits, exponent, count);
    } else if (v == 0) {
        digits = "0";
        exponent = 1;
    } else if (count <= l.roundFirst) {
        platform::DecimalDigits(v, l.roundFirst, digits, exponent);
        roundDigitsHalfUp(digits, exponent, count);
    } else {
        platform::DecimalDigits(v, std::min(count, l.exactDigits), digits, exponent);
    }
    if (count > static_cast<int>(digits.size()))
        digits.append(static_cast<size_t>(count) - digits.size(), '0');
}

std::string writeFloat(double v, int64_t currency, Kind kind, bool hasWidth, int64_t width, bool hasPrecision, int64_t precision)
{
    FloatLayout l = floatLayout(kind);
    bool negative = kind == Kind::Currency ? currency < 0 : std::signbit(v);
    if (kind != Kind::Currency && !std::isfinite(v))
        return std::isnan(v) ? "Nan" : negative ? "-Inf" : "+Inf";
    std::string digits;
    int exponent = 0;
    std::string out;
    if (hasPrecision && precision >= 0) {
        int decimals = static_cast<int>(std::min<int64_t>(precision, 4000));
        // the position of the last kept digit decides how many significant digits there are
        std::string probe;
        int probeExp = 0;
        writeDigits(v, currency, kind, l.roundFirst, probe, probeExp);
        writeDigits(v, currency, kind, probeExp + decimals, digits, exponent);
        std::string intPart, fracPart;
        if (digits.empty()) {
            intPart = "0";
        } else if (exponent > 0) {
            std::string d = digits;
            if (static_cast<int>(d.size()) < exponent)
                d.append(static_cast<size_t>(exponent) - d.size(), '0');
            intPart = d.substr(0, static_cast<size_t>(exponent));
            fracPart = d.substr(static_cast<size_t>(exponent));
        } else {
            intPart = "0";
            fracPart = std::string(static_cast<size_t>(-exponent), '0') + digits;
        }
        if (static_cast<int>(fracPart.size()) > decimals)
            fracPart.resize(static_cast<size_t>(decimals));
        fracPart.append(static_cast<size_t>(decimals) - fracPart.size(), '0');
        out = negative ? "-" : "";
        out += intPart;
        if (decimals > 0)
            out += "." + fracPart;
        return out;
    }
    int count = l.defaultDigits;
    if (hasWidth)
        count = static_cast<int>(std::clamp<int64_t>(width - 4 - l.exponentDigits, 2, l.defaultDigits));
    writeDigits(v, currency, kind, count, digits, exponent);
    bool zero = digits.find_first_not_of('0') == std::string::npos;
    int e = zero ? 0 : exponent - 1;
    out = negative ? "-" : " ";
    out += digits[0];
    out += ".";
    out += digits.substr(1);
    out += e < 0 ? "E-" : "E+";
    std::string ed = std::to_string(std::abs(e));
    if (static_cast<int>(ed.size()) < l.exponentDigits)
        ed.insert(0, static_cast<size_t>(l.exponentDigits) - ed.size(), '0');
    return out + ed;
}

} // namespace

std::u16string writeArgumentText(const Type *t, const void *reg, bool hasWidth, int64_t width, bool hasPrecision, int64_t precision)
{
    std::u16string text;
    auto i32 = [&]() { int32_t v; std::memcpy(&v, reg, 4); return v; };
    auto i64 = [&]() { int64_t v; std::memcpy(&v, reg, 8); return v; };
    auto str = [&]() { StrRec *r; std::memcpy(&r, reg, sizeof r); return r; };
    switch (t->kind) {
    case Kind::Char:
        text.assign(1, ansiCharToWide(static_cast<unsigned char>(i32())));
        break;
    case Kind::WideChar:
        text.assign(1, static_cast<char16_t>(i32()));
        break;
    case Kind::Enum: {
        int64_t v = i32();
        if (t->isBoolean) {
            text = v ? u"TRUE" : u"FALSE";
            break;
        }
        size_t at = t->enumNames.size();
        if (t->enumValues.empty()) {
            if (v >= 0 && static_cast<uint64_t>(v) < t->enumNames.size())
                at = static_cast<size_t>(v);
        } else {
            at = static_cast<size_t>(std::find(t->enumValues.begin(), t->enumValues.end(), v) - t->enumValues.begin());
        }
        text = at < t->enumNames.size() ? ansiToWide(t->enumNames[at]) : ansiToWide(std::to_string(v));
        break;
    }
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::S32:
        text = ansiToWide(std::to_string(i32()));
        break;
    case Kind::U32: case Kind::S64:
        text = ansiToWide(std::to_string(i64()));
        break;
    case Kind::Single: case Kind::Double: case Kind::Extended: {
        double d;
        std::memcpy(&d, reg, 8);
        text = ansiToWide(writeFloat(d, 0, t->kind, hasWidth, width, hasPrecision, precision));
        break;
    }
    case Kind::Currency:
        text = ansiToWide(writeFloat(0, i64(), Kind::Currency, hasWidth, width, hasPrecision, precision));
        break;
    case Kind::AnsiString: case Kind::PChar:
        text = ansiToWide(ansiOf(str()));
        break;
    case Kind::WideString: case Kind::UnicodeString:
        text = wideOf(str());
        break;
    case Kind::Variant:
        text = varToWide(static_cast<const Variant *>(reg));
        break;
    default:
        raiseError("EInvalidCast", "Can't write variables of type " + typeDisplayName(t));
    }
    if (hasWidth && width > static_cast<int64_t>(text.size())) {
        size_t pad = static_cast<size_t>(std::min<int64_t>(width, 1 << 20)) - text.size();
        // enumeration names stand on the left of their field, everything else on the right
        if (t->kind == Kind::Enum && !t->isBoolean)
            text.append(pad, u' ');
        else
            text.insert(0, pad, u' ');
    }
    return text;
}

std::string floatToText(double v, int significant)
{
    return generalText(v, significant);
}

std::string formatText(const std::string &format, const Variant *args, size_t count)
{
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        auto readNumber = [&](int &value) -> bool {
            if (i < format.size() && format[i] == '*') {
                ++i;
                if (argIndex >= count || !varIsInteger(&args[argIndex]))
                    formatError(format);
                value = static_cast<int>(varToInt(&args[argIndex++]));
                return true;
            }
            bool any = false;
            value = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                value = std::min(value * 10 + (format[i] - '0'), 100000);
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        size_t save = i;
        if (readNumber(number) && i < format.size() && format[i] == ':') {
            argIndex = static_cast<size_t>(number);
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1;
        int w = 0;
        if (readNumber(w))
            width = w;
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            int p = 0;
            readNumber(p);
            precision = p;
        }
        if (i >= format.size())
            formatError(format);
        char type = static_cast<char>(format[i] | 0x20);
        ++i;
        if (argIndex >= count)
            formatError(format);
        const Variant *a = &args[argIndex++];
        std::string text;
        switch (type) {
        case 'd':
        case 'u': {
            if (!varIsInteger(a) || a->vt == varBoolean)
                formatError(format);
            int64_t v = a->i;
            if (type == 'u')
                v = static_cast<int64_t>(static_cast<uint32_t>(v));
            bool neg = v < 0;
            std::string digits = neg ? std::to_string(v).substr(1) : std::to_string(v);
            if (precision > 0 && static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            text = (neg ? "-" : "") + digits;
            break;
        }
        case 'x': {
            if (!varIsInteger(a) || a->vt == varBoolean)
                formatError(format);
            char buf[32];
            uint64_t v = static_cast<uint64_t>(a->i);
            if (a->vt != varInt64)
                v &= 0xFFFFFFFFu;
            std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
            text = buf;
            if (precision > 0 && static_cast<int>(text.size()) < precision)
                text.insert(0, static_cast<size_t>(precision) - text.size(), '0');
            break;
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            if (!varIsFloat(a) && !(varIsInteger(a) && a->vt != varBoolean))
                formatError(format);
            if (varIsInteger(a) && a->vt != varBoolean)
                formatError(format);
            double v = varToFloat(a);
            if (type == 'e')
                text = scientificText(v, precision < 0 ? 15 : precision);
            else if (type == 'f')
                text = fixedText(v, precision < 0 ? 2 : precision, false);
            else if (type == 'n')
                text = fixedText(v, precision < 0 ? 2 : precision, true);
            else if (type == 'm')
                text = fixedText(v, precision < 0 ? 2 : precision, true);
            else
                text = generalText(v, precision < 0 ? 15 : precision);
            break;
        }
        case 's': {
            if (!varIsString(a))
                formatError(format);
            text = varToAnsi(a);
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<size_t>(precision));
            break;
        }
        case 'p': {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a->i));
            text = buf;
            break;
        }
        default:
            formatError(format);
        }
        if (width > 0 && static_cast<int>(text.size()) < width) {
            std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

} // namespace pas
