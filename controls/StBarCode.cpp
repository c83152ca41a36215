/*
 * Encode turns printable ASCII into Code 128 symbol values: a start symbol for set B or C, one
 * value per character or digit pair with switch symbols between the sets, a weighted check value
 * and the stop symbol. SetCode caches the result, and paintEvent expands each symbol through
 * kPatterns into alternating bars and spaces scaled to whole-pixel modules.
 */
#include "StBarCode.h"

#include <QPainter>

namespace {

// Bar and space widths (in modules) of the 107 Code 128 symbols, bar first.
const char *const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kCodeB = 100;
constexpr int kCodeC = 99;
constexpr int kStop = 106;
constexpr int kQuietModules = 10;

int DigitRun(const QString &text, qsizetype from)
{
    int run = 0;
    // isDigit also accepts non-ASCII digits, which set C cannot carry, so the code point must be
    // below 128.
    while (from + run < text.size() && text.at(from + run).isDigit() && text.at(from + run).unicode() < 128)
        ++run;
    return run;
}

} // namespace

QList<int> TStBarCode::Encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    for (const QChar c : text) {
        // Any character outside space to tilde empties the result, and IsValid then reports false.
        if (c.unicode() < 32 || c.unicode() > 126)
            return {};
    }
    QList<int> symbols;
    // "12" or "123456" starts in set C; "123" starts in set B, sends '1' there, then switches for
    // "23".
    bool setC = DigitRun(text, 0) >= 4 || (DigitRun(text, 0) == text.size() && text.size() % 2 == 0);
    symbols << (setC ? kStartC : kStartB);
    qsizetype i = 0;
    while (i < text.size()) {
        const int run = DigitRun(text, i);
        if (setC) {
            if (run >= 2) {
                symbols << text.mid(i, 2).toInt();
                i += 2;
                continue;
            }
            // Fewer than two digits left: switch back and fall through, so the same character is
            // handled in set B below; "12345" gives 12, 34, the switch, then 5 in set B.
            symbols << kCodeB;
            setC = false;
        }
        // Four digits or more (or an even run that ends the text) are cheaper in set C;
        // an odd run keeps its first digit in set B.
        if (run >= 4 || (run >= 2 && i + run == text.size() && run % 2 == 0)) {
            // "AB12345": at the run of five, '1' goes out in set B, then the switch and the pairs
            // 23 and 45.
            if (run % 2 == 1) {
                symbols << text.at(i).unicode() - 32;
                ++i;
            }
            symbols << kCodeC;
            setC = true;
            continue;
        }
        // A set B value is the code point minus 32: 'A' (65) becomes 33.
        symbols << text.at(i).unicode() - 32;
        ++i;
    }
    // The start value plus each later symbol times its position, modulo 103: for "12", 105 + 12×1
    // = 117 gives 14.
    int check = symbols.first();
    for (qsizetype k = 1; k < symbols.size(); ++k)
        check += symbols.at(k) * int(k);
    symbols << check % 103 << kStop;
    return symbols;
}

TStBarCode::TStBarCode(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStBarCode::SetCode(const QString &value)
{
    FCode = value;
    FSymbols = Encode(value);
    update();
}

void TStBarCode::SetShowCode(bool value)
{
    FShowCode = value;
    update();
}

void TStBarCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (FSymbols.isEmpty())
        return;
    // Sums the widths of every pattern plus a quiet zone on each side.
    int modules = 2 * kQuietModules;
    for (const int symbol : FSymbols) {
        for (const char *p = kPatterns[symbol]; *p; ++p)
            modules += *p - '0';
    }
    // Whole-pixel modules keep every bar edge sharp for a scanner.
    const int module = std::max(1, width() / modules);
    const int textHeight = FShowCode ? fontMetrics().height() + 2 : 0;
    const int barHeight = std::max(1, height() - textHeight);
    // Centres the code and skips the left quiet zone: 66 modules in a 300-pixel widget give module
    // 4, 264 pixels of code and a first bar at 18 + 40 = 58.
    int x = (width() - modules * module) / 2 + kQuietModules * module;
    for (const int symbol : FSymbols) {
        bool bar = true;
        for (const char *p = kPatterns[symbol]; *p; ++p) {
            const int w = (*p - '0') * module;
            if (bar)
                painter.fillRect(x, 0, w, barHeight, Qt::black);
            x += w;
            bar = !bar;
        }
    }
    if (FShowCode) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, barHeight, width(), textHeight), Qt::AlignCenter, FCode);
    }
}
