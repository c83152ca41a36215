/*
 * Implements the text rules of the time edit and two edit widgets that use them. TimeEditText
 * holds only a separator, a mask character and a seconds flag, and does the string work without a
 * widget: it builds the mask, completes a typed time, reads the text into a DaySerial value and
 * writes a value back. TOyTimeEdit builds a fresh TimeEditText from its own fields through Rules()
 * on every call, so each setter resets the mask and renormalises the text at once. TOyBtnEdit
 * keeps its text on one line by stripping carriage returns and line feeds on change and on paste.
 */
#include "OyEdit.h"

#include "ConvertErrors.h"
#include "HelperOyDateTime.h"
#include "SkinManager.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <cmath>

namespace {

// Two blanks are what Part reports for a part nobody typed, and what WriteTime writes for every
// part of an empty time.
const QLatin1String kBlankPart("  ");

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A digit followed by a blank gets a "0" after it, a blank followed by a digit a "0"
// before it: "7 " is 70, " 7" is 07.
QString PadPart(QString part)
{
    // Callers pass the two-character parts Part returns, so both indexes are in range; two digits
    // or two blanks fall through unchanged.
    if (IsDigit(part[0]) && part[1] == QLatin1Char(' '))
        part[1] = QLatin1Char('0');
    else if (part[0] == QLatin1Char(' ') && IsDigit(part[1]))
        part[0] = QLatin1Char('0');
    return part;
}

// A minute or second part when the hour is given: blank is "00", above 59 is "00".
QString NormalizeMinutePart(const QString &part)
{
    if (part == kBlankPart)
        return QStringLiteral("00");
    const QString padded = PadPart(part);
    // This is a string comparison, which matches numeric order for two digits: "75" becomes "00"
    // and "45" stays.
    return padded > QLatin1String("59") ? QStringLiteral("00") : padded;
}

// A part as a number; 0 when it does not read as one (a blank in it).
int PartValue(const QString &part)
{
    // Both characters must be digits; otherwise the part counts as 0, so "07:  " reads as seven
    // hours and zero minutes.
    if (!IsDigit(part[0]) || !IsDigit(part[1]))
        return 0;
    return part.toInt();
}

QString RemoveLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TimeEditText

QString TimeEditText::Mask() const
{
    QString mask = QStringLiteral("!99") + m_separator + QStringLiteral("99");
    if (m_withSeconds)
        mask += m_separator + QStringLiteral("99");
    return mask + QStringLiteral(";1;") + m_maskChar;
}

QString TimeEditText::Part(const QString &text, int index) const
{
    // Parts start every three characters: the hour at 0, the minute at 3 and the second at 6. A
    // short text is padded with blanks, so Part("07:3", 1) is "3 ".
    return text.mid(index * 3, 2).leftJustified(2, QLatin1Char(' '));
}

QString TimeEditText::Normalize(const QString &text) const
{
    QString hour = Part(text, 0);
    // A lone digit typed as the hour is that hour: "7" is 07, never 70.
    if (IsDigit(hour[0]) && hour[1] == QLatin1Char(' '))
        hour = QStringLiteral("0") + hour[0];
    hour = PadPart(hour);
    // Any hour from "24" to "99" compares above "23" as a string and is reset to "00".
    if (hour > QLatin1String("23"))
        hour = QStringLiteral("00");
    QString minute = Part(text, 1);
    QString second = Part(text, 2);
    // With a blank hour the minute and second are kept as typed, so a blank edit stays blank and
    // still reads as kEmptyTime.
    if (hour != kBlankPart) {
        minute = NormalizeMinutePart(minute);
        if (m_withSeconds)
            second = NormalizeMinutePart(second);
    }
    QString result = hour + m_separator + minute;
    if (m_withSeconds)
        result += m_separator + second;
    return result;
}

double TimeEditText::ReadTime(const QString &text) const
{
    // Only the hour decides emptiness: "  :30" reads as no time even though minutes were typed.
    if (Part(text, 0) == kBlankPart)
        return kEmptyTime;
    const int hour = PartValue(Part(text, 0));
    const int minute = PartValue(Part(text, 1));
    const int second = m_withSeconds ? PartValue(Part(text, 2)) : 0;
    // "07:30" gives hour 7, minute 30 and second 0. A failed encoding returns nothing and is
    // raised as ConvertError; Normalize keeps each part in range beforehand.
    const std::optional<double> time = DaySerial::TryEncodeTime(hour, minute, second, 0);
    if (!time)
        throw platform::ConvertError(QStringLiteral("Invalid argument to time encode"));
    return *time;
}

QString TimeEditText::WriteTime(double time) const
{
    // The empty time writes blank parts between the separators, e.g. "  :  " or "  :  :  ".
    if (time == kEmptyTime) {
        QString blank = kBlankPart + m_separator + kBlankPart;
        if (m_withSeconds)
            blank += m_separator + kBlankPart;
        return blank;
    }
    QTime clock = DaySerial::ToTime(time);
    // An invalid clock falls back to midnight, so the text still holds digits.
    if (!clock.isValid())
        clock = QTime(0, 0);
    // Pads each value to two digits with zeros, so 7 becomes "07".
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString result = two(clock.hour()) + m_separator + two(clock.minute());
    if (m_withSeconds)
        result += m_separator + two(clock.second());
    return result;
}

// ---------------------------------------------------------------------------------------
// TOyBtnEdit

TOyBtnEdit::TOyBtnEdit(QWidget *parent) : TsComboEdit(parent)
{
    Button()->setCursor(Qt::PointingHandCursor);
    Button()->setText(QStringLiteral("..."));
}

QString TOyBtnEdit::GetTanim() const
{
    return QStringLiteral("VELMORAN - TOyBtnEdit %1: tek satırlık, butonlu metin kutusu").arg(About());
}

void TOyBtnEdit::Change()
{
    const QString current = text();
    // The return below keeps the base Change from running for the text that still holds breaks.
    // The caret is clamped because removing the breaks shortens the text.
    if (current.contains(QLatin1Char('\r')) || current.contains(QLatin1Char('\n'))) {
        // Writing the text back changes it once more; that change is the one reported.
        const int caret = cursorPosition();
        setText(RemoveLineBreaks(current));
        setCursorPosition(qMin(caret, int(text().size())));
        return;
    }
    // With an active skin, the edit is repainted on every change.
    if (platform::SkinManager::Instance().Active())
        update();
    TsComboEdit::Change();
}

void TOyBtnEdit::PasteFromClipboard()
{
    // Read-only and masked edits use the base paste unchanged.
    if (isReadOnly() || !Mask().IsEmpty()) {
        TsComboEdit::PasteFromClipboard();
        return;
    }
    const QString pasted = RemoveLineBreaks(QGuiApplication::clipboard()->text());
    const QString current = text();
    // The insertion point is the start of the selection, or the caret. The length is 0 without a
    // selection, so the paste only inserts.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    setText(RemoveLineBreaks(current.left(start) + pasted + current.mid(start + length)));
    setCursorPosition(start + int(pasted.size()));
    // The paste counts as a user change of the text.
    setModified(true);
}

void TOyBtnEdit::focusInEvent(QFocusEvent *event)
{
    TsComboEdit::focusInEvent(event);
    // All text is selected only when focus moves within the window and the left button is not
    // held, so a click that places the caret is not overridden.
    if (FocusMovesWithinWindow(event) && AutoSelect() && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

// ---------------------------------------------------------------------------------------
// TOyTimeEdit

TOyTimeEdit::TOyTimeEdit(QWidget *parent) : TsMaskEdit(parent)
{
    // Sets the mask from the default ':' separator, '_' mask character and hours-and-minutes
    // format.
    UpdateTimeMask();
}

void TOyTimeEdit::SetTimeSeperator(QChar separator)
{
    m_separator = separator;
    UpdateTimeMask();
}

void TOyTimeEdit::SetMaskChar(QChar maskChar)
{
    m_maskChar = maskChar;
    UpdateTimeMask();
}

void TOyTimeEdit::SetTimeFormat(TOyTimeFormat format)
{
    m_format = format;
    UpdateTimeMask();
}

void TOyTimeEdit::UpdateTimeMask()
{
    // The mask is set first and the text normalised after it, so existing text fits the new
    // layout.
    SetEditMask(Rules().Mask(), QLatin1Char('/'), m_separator);
    NormalizeTimeText();
}

double TOyTimeEdit::Time() const
{
    // Can throw platform::ConvertError for out-of-range text.
    return Rules().ReadTime(Text());
}

void TOyTimeEdit::SetTime(double time)
{
    SetText(Rules().WriteTime(time));
}

bool TOyTimeEdit::IsEmpty() const
{
    // Goes through Time, so it throws for out-of-range text just as Time does.
    return Time() == TimeEditText::kEmptyTime;
}

double TOyTimeEdit::GetDate() const
{
    const double time = Time();
    // The empty value 1.0 is mapped to 0 here.
    return time == TimeEditText::kEmptyTime ? 0 : time;
}

QString TOyTimeEdit::GetTanim() const
{
    return QStringLiteral("VELMORAN - TOyTimeEdit %1: saat girişi").arg(About());
}

void TOyTimeEdit::NormalizeTimeText()
{
    SetText(Rules().Normalize(Text()));
}

void TOyTimeEdit::DoExit()
{
    // Leaving the edit only completes the time; the exit event does not run.
    NormalizeTimeText();
}

void TOyTimeEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Only printable text is filtered; arrows, Backspace, Delete and other keys without printable
    // text reach the base edit.
    if (!typed.isEmpty() && typed.front().isPrint()) {
        const QChar c = typed.front();
        // Other printable characters are swallowed by accepting the event; digits and the '.' and
        // ':' separators pass.
        if (!IsDigit(c) && c != QLatin1Char('.') && c != QLatin1Char(':')) {
            event->accept();
            return;
        }
    }
    TsMaskEdit::keyPressEvent(event);
}
