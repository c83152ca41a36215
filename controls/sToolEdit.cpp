/*
 * Implements a masked date edit with a drop-down calendar, working in day serials where zero means
 * no date. DateEditText holds the text rules (field order, year width, separator, blanks
 * character): it builds the mask and moves between text and serials. TsCustomDateEdit keeps m_date
 * in step with the text. Change reads the text, and WriteDateText writes it, under m_writingText
 * and the shared g_dateTextChanging so neither undoes the other. UpdateMask rebuilds the rules
 * when the format, locale or skin changes. DateEditPopup and DateCalendar show the calendar and
 * hand every picked date back through AcceptCalendarDate.
 */
#include "sToolEdit.h"

#include "App.Global.h"
#include "ConvertErrors.h"
#include "HelperOyDateTime.h"
#include "OyCustomDialogsU.h"
#include "SkinManager.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One flag for every date edit: a text change that a date edit's own text handling
// causes is not handled again, in that edit or another.
bool g_dateTextChanging = false;

// The date edit whose calendar was dropped down last.
QPointer<QWidget> &OpenCalendar()
{
    // Holds the popup window stored by DropDown, not the edit itself; the QPointer turns null when
    // that window is destroyed, so a deleted popup is never hidden.
    static QPointer<QWidget> calendar;
    return calendar;
}

bool IsDigit(QChar c)
{
    // Only ASCII digits count, unlike QChar::isDigit, which also accepts digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString Digits(int value, int width)
{
    // Zero-pads to width without truncating: Digits(7, 2) gives "07", but Digits(2024, 2) stays
    // "2024".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// A calendar glyph for the edit's button, drawn rather than shipped as a file.
QIcon CalendarGlyph(const QPalette &palette)
{
    // The glyph is a 16×16 transparent pixmap: an outlined page, a filled header band, and a 4×3
    // grid of 2×1 dots at x 3, 6, 9, 12 and y 7, 9, 11, all in the palette's button-text colour.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor ink = palette.color(QPalette::ButtonText);
    painter.setPen(ink);
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, ink);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            painter.fillRect(3 + column * 3, 7 + row * 2, 2, 1, ink);
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------------------------------
// DateEditText

DateEditText::DateEditText(Order order, bool fourDigitYears, QChar separator, QChar blanksChar)
    : m_order(order), m_fourDigitYears(fourDigitYears), m_separator(separator), m_blanksChar(blanksChar)
{
}

// Only the first of the letters M, Y, D (in any case) decides the order. "yyyy-MM-dd" gives
// YearMonthDay, "M/d/yy" gives MonthDayYear, and a format with none of them falls back to
// DayMonthYear.
DateEditText::Order DateEditText::OrderOf(const QString &shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'M':
            return Order::MonthDayYear;
        case 'Y':
            return Order::YearMonthDay;
        case 'D':
            return Order::DayMonthYear;
        default:
            break;
        }
    }
    return Order::DayMonthYear;
}

// The first character that is not a letter, digit, space or quote is the separator, so
// "dd.MM.yyyy" gives '.'; a format without one, such as "dd MMM yyyy", gives '/'.
QChar DateEditText::SeparatorOf(const QString &shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        if (!c.isLetterOrNumber() && !c.isSpace() && c != QLatin1Char('\'') && c != QLatin1Char('"'))
            return c;
    }
    return QLatin1Char('/');
}

bool DateEditText::HasFourDigitYears(const QString &shortDateFormat)
{
    // Case-insensitive, so "yyyy" counts, while "yy" alone means two-digit years.
    return shortDateFormat.toUpper().contains(QLatin1String("YYYY"));
}

// Maps a two-digit year into the hundred years from currentYear−50 to currentYear+49. With 2024
// the base is 1974 and the century is 1900: 30 → 1930 < 1974 → 2030, 80 → 1980, 73 → 2073.
int DateEditText::ExpandTwoDigitYear(int year, int currentYear)
{
    const int centuryBase = currentYear - 50;
    year += centuryBase / 100 * 100;
    if (year < centuryBase)
        year += 100;
    return year;
}

// A layout template in which GroupOf finds each field's position by its letter. The '/' marks
// separator places whatever the real separator is. "DD/MM/YYYY" puts day at 0, month at 3 and year
// at 6 with length 4, matching Write's output.
QString DateEditText::Format() const
{
    const QString year = m_fourDigitYears ? QStringLiteral("YYYY") : QStringLiteral("YY");
    switch (m_order) {
    case Order::MonthDayYear:
        return QStringLiteral("MM/DD/") + year;
    case Order::YearMonthDay:
        return year + QStringLiteral("/MM/DD");
    case Order::DayMonthYear:
        break;
    }
    return QStringLiteral("DD/MM/") + year;
}

// Digit slots line up with Format's groups: four-digit year-first puts the four slots first, and
// both other four-digit orders share one layout because the year is last.
QString DateEditText::Mask() const
{
    QString layout;
    if (!m_fourDigitYears)
        layout = QStringLiteral("!99/99/99");
    else if (m_order == Order::YearMonthDay)
        layout = QStringLiteral("!9999/99/99");
    else
        layout = QStringLiteral("!99/99/9999");
    return layout + QStringLiteral(";1;") + m_blanksChar;
}

// Measures the run of the letter in Format; 'Y' in "MM/DD/YYYY" gives start 6, length 4.
DateEditText::Group DateEditText::GroupOf(char letter) const
{
    const QString format = Format();
    const int start = int(format.indexOf(QLatin1Char(letter)));
    int length = 0;
    while (start + length < format.size() && format[start + length] == QLatin1Char(letter))
        ++length;
    return Group{start, length};
}

// Groups are sorted into text order. A cursor on the separator just after a group (start + length)
// selects that group, and one beyond every group selects the last. In "DD/MM/YYYY", cursor 2
// selects the day and cursor 3 the month.
DateEditText::Group DateEditText::GroupAtCursor(int cursor) const
{
    Group groups[] = {DayGroup(), MonthGroup(), YearGroup()};
    std::sort(std::begin(groups), std::end(groups), [](const Group &a, const Group &b) { return a.start < b.start; });
    for (const Group &group : groups) {
        // The separator after a group still selects that group.
        if (cursor >= group.start && cursor <= group.start + group.length)
            return group;
    }
    return groups[2];
}

// True when any character other than NUL, space, the separator or the blanks character appears;
// mask literals alone count as empty.
bool DateEditText::HasContent(const QString &text) const
{
    for (const QChar c : text) {
        if (c != QChar(0) && c != QLatin1Char(' ') && c != m_separator && c != m_blanksChar)
            return true;
    }
    return false;
}

// True when any position of any group is blank or lies beyond the text, so a partly typed date
// counts as incomplete.
bool DateEditText::HasBlank(const QString &text) const
{
    for (const Group &group : {DayGroup(), MonthGroup(), YearGroup()}) {
        for (int i = group.start; i < group.start + group.length; ++i) {
            if (i >= text.size() || text[i] == QLatin1Char(' ') || text[i] == m_blanksChar)
                return true;
        }
    }
    return false;
}

// Each group may hold blanks around its digits (" 5" reads as 5) but must not be empty or hold a
// non-digit. Only a year typed with at most two digits is expanded. "31/02/24" is passed on as
// TryEncodeDate(2024, 2, 31) when the current year is 2024.
std::optional<double> DateEditText::Read(const QString &text, int currentYear) const
{
    int values[3] = {0, 0, 0};
    int yearDigits = 0;
    const Group groups[3] = {DayGroup(), MonthGroup(), YearGroup()};
    for (int g = 0; g < 3; ++g) {
        QString part = text.mid(groups[g].start, groups[g].length);
        part.replace(m_blanksChar, QLatin1Char(' '));
        part = part.trimmed();
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), IsDigit))
            return std::nullopt;
        values[g] = part.toInt();
        if (g == 2)
            yearDigits = int(part.size());
    }
    int year = values[2];
    if (yearDigits <= 2)
        year = ExpandTwoDigitYear(year, currentYear);
    return DaySerial::TryEncodeDate(year, values[1], values[0]);
}

// Zero or a serial with no valid date gives empty text. The output uses the real separator, and
// two-digit years keep year % 100, so 2024 becomes "24".
QString DateEditText::Write(double date) const
{
    if (date == 0)
        return QString();
    const QDate day = DaySerial::ToDate(date);
    if (!day.isValid())
        return QString();
    const QString year = m_fourDigitYears ? Digits(day.year(), 4) : Digits(day.year() % 100, 2);
    const QString month = Digits(day.month(), 2);
    const QString dayText = Digits(day.day(), 2);
    switch (m_order) {
    case Order::MonthDayYear:
        return month + m_separator + dayText + m_separator + year;
    case Order::YearMonthDay:
        return year + m_separator + month + m_separator + dayText;
    case Order::DayMonthYear:
        break;
    }
    return dayText + m_separator + month + m_separator + year;
}

// The text is padded to Length() so the year positions exist. A blank in either of the first two
// year places takes the whole current year, so a half-typed year is discarded. Two digits typed
// into four places are expanded, e.g. "05/03/24  " → "05/03/2024" in 2024. Anything else returns
// the text as it came, unpadded.
QString DateEditText::CompleteYear(const QString &text, int currentYear) const
{
    const Group group = YearGroup();
    QString result = text.leftJustified(Length(), QLatin1Char(' '));
    const QString year = result.mid(group.start, group.length);
    const auto blank = [this](QChar c) { return c == QLatin1Char(' ') || c == m_blanksChar; };
    QString completed;
    if (blank(year[0]) || blank(year[1]))
        completed = m_fourDigitYears ? Digits(currentYear, 4) : Digits(currentYear % 100, 2);
    else if (const std::optional<int> typed = TwoTypedYearDigits(year))
        completed = Digits(ExpandTwoDigitYear(*typed, currentYear), 4);
    else
        return text;
    result.replace(group.start, group.length, completed);
    return result;
}

// Applies only to four-digit years: exactly two digits followed by two blanks, e.g. "24  " → 24.
std::optional<int> DateEditText::TwoTypedYearDigits(const QString &year) const
{
    const auto blank = [this](QChar c) { return c == QLatin1Char(' ') || c == m_blanksChar; };
    if (!m_fourDigitYears || year.size() != 4 || !IsDigit(year[0]) || !IsDigit(year[1]) || !blank(year[2])
        || !blank(year[3]))
        return std::nullopt;
    return year.left(2).toInt();
}

// A group that is short or holds any blank or non-digit reads as 0, as does "00", so callers treat
// 0 as missing.
int DateEditText::GroupNumber(const QString &text, Group group) const
{
    const QString part = text.mid(group.start, group.length);
    if (part.size() != group.length || !std::all_of(part.begin(), part.end(), IsDigit))
        return 0;
    return part.toInt();
}

// The day is required. A missing month takes today's month and a missing year today's year: on
// 2024-06-10, "15/  /    " gives 2024-06-15. In two-digit mode "15/06/30" gives 2030.
std::optional<double> DateEditText::Complete(const QString &text, QDate today) const
{
    const int day = GroupNumber(text, DayGroup());
    if (day == 0)
        return std::nullopt;
    int month = GroupNumber(text, MonthGroup());
    const Group yearGroup = YearGroup();
    int year = GroupNumber(text, yearGroup);
    // Two year digits typed into four places read as on leaving the edit.
    const std::optional<int> typed = TwoTypedYearDigits(text.mid(yearGroup.start, yearGroup.length));
    if (month == 0)
        month = today.month();
    if (typed)
        year = ExpandTwoDigitYear(*typed, today.year());
    else if (year == 0)
        year = today.year();
    else if (!m_fourDigitYears)
        year = ExpandTwoDigitYear(year, today.year());
    return DaySerial::TryEncodeDate(year, month, day);
}

// ---------------------------------------------------------------------------------------
// The drop-down calendar

namespace {

// Paints the cells of a date edit's calendar, letting the edit's cell callbacks choose each day's
// font and background.
class DateCalendar : public QCalendarWidget
{
public:
    DateCalendar(TsCustomDateEdit *edit, QWidget *parent) : QCalendarWidget(parent), m_edit(edit) {}

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override
    {
        TsCustomDateEdit *edit = m_edit;
        // With either callback set, every cell is painted by PaintDay. OnGetCellParams runs before
        // OnDrawDay, so the second sees the first's changes; without callbacks Qt paints the cell.
        if (edit && (edit->OnGetCellParams() || edit->OnDrawDay())) {
            QFont font = this->font();
            QColor background;
            const double serial = DaySerial::FromDate(date);
            if (edit->OnGetCellParams())
                edit->OnGetCellParams()(edit, serial, font, background);
            if (edit->OnDrawDay())
                edit->OnDrawDay()(edit, serial, font, background);
            PaintDay(painter, rect, date, font, background);
        } else {
            QCalendarWidget::paintCell(painter, rect, date);
        }
        // The today outline uses the edit's clock and is drawn on both paths; the rect is inset by
        // one pixel so its right and bottom edges stay inside the cell.
        if (edit && edit->ShowCurrentDate() && date == DaySerial::ToDate(edit->Today())) {
            painter->save();
            painter->setPen(palette().color(QPalette::Highlight));
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    // Selection fill wins over the callback's background, and an invalid colour means no fill. Ink
    // comes from the date's own format, else the weekday format where ConfigureCalendar sets
    // weekend colours. Selected days use highlighted text and days of other months the disabled
    // colour.
    void PaintDay(QPainter *painter, const QRect &rect, QDate date, const QFont &font, const QColor &background) const
    {
        painter->save();
        const bool selected = date == selectedDate();
        if (selected)
            painter->fillRect(rect, palette().color(QPalette::Highlight));
        else if (background.isValid())
            painter->fillRect(rect, background);
        QColor ink = dateTextFormat(date).foreground().color();
        if (dateTextFormat(date).foreground().style() == Qt::NoBrush)
            ink = weekdayTextFormat(Qt::DayOfWeek(date.dayOfWeek())).foreground().color();
        if (selected)
            ink = palette().color(QPalette::HighlightedText);
        else if (date.month() != monthShown())
            ink = palette().color(QPalette::Disabled, QPalette::Text);
        painter->setPen(ink);
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter->restore();
    }

    QPointer<TsCustomDateEdit> m_edit;
};

} // namespace

/// The drop-down window of a date edit: the calendar and, when shown, the today button.
class DateEditPopup : public QFrame
{
public:
    // A Qt::Popup window parented to the edit, so it closes on an outside click and is destroyed
    // with the edit; the object names let styles and lookups find the parts.
    explicit DateEditPopup(TsCustomDateEdit *edit) : QFrame(edit, Qt::Popup), m_edit(edit)
    {
        setObjectName(QStringLiteral("CalendarWindow"));
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        m_calendar = new DateCalendar(edit, this);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        m_calendar->setGridVisible(false);
        layout->addWidget(m_calendar);
        m_today = new QToolButton(this);
        m_today->setObjectName(QStringLiteral("TodayButton"));
        m_today->setAutoRaise(true);
        m_today->setFocusPolicy(Qt::NoFocus);
        m_today->setFixedHeight(16);
        m_today->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(m_today);
        // Both a click and activation (Return or double-click) hand the date to the edit.
        QObject::connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) { Accept(date); });
        QObject::connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { Accept(date); });
        // The today button uses the edit's clock, not the system date, and does nothing once the
        // edit is gone.
        QObject::connect(m_today, &QToolButton::clicked, this, [this] {
            if (m_edit)
                Accept(DaySerial::ToDate(m_edit->Today()));
        });
    }

    QCalendarWidget *Calendar() const { return m_calendar; }
    QToolButton *TodayButton() const { return m_today; }

protected:
    // Gets the keys that TsCustomDateEdit::keyPressEvent forwards while the calendar is open.
    // Escape hides without choosing a date, and + or − moves the selection a month, which QDate
    // clamps, so 31 January + 1 gives 29 February 2024. T jumps to the edit's today, and Enter
    // accepts the selection.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        const QChar c = typed.isEmpty() ? QChar() : typed.front();
        if (event->key() == Qt::Key_Escape) {
            hide();
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            m_calendar->setSelectedDate(m_calendar->selectedDate().addMonths(c == QLatin1Char('+') ? 1 : -1));
        } else if ((c == QLatin1Char('T') || c == QLatin1Char('t')) && m_edit) {
            m_calendar->setSelectedDate(DaySerial::ToDate(m_edit->Today()));
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Accept(m_calendar->selectedDate());
        } else {
            QFrame::keyPressEvent(event);
        }
    }

private:
    // The edit may still veto the date through its accept callback; see AcceptCalendarDate.
    void Accept(QDate date)
    {
        if (m_edit)
            m_edit->AcceptCalendarDate(date);
    }

    QPointer<TsCustomDateEdit> m_edit;
    DateCalendar *m_calendar = nullptr;
    QToolButton *m_today = nullptr;
};

// ---------------------------------------------------------------------------------------
// TsCustomDateEdit

TsCustomDateEdit::TsCustomDateEdit(QWidget *parent) : TsCustomComboEdit(parent), m_clock(&DaySerial::Now)
{
    // The glyph is drawn once from the palette at construction. A skin change rebuilds the mask
    // and rewrites the text, and the first UpdateMask writes the initial date with the starting
    // rules.
    Button()->setIcon(CalendarGlyph(palette()));
    resize(86, sizeHint().height());
    connect(&platform::SkinManager::Instance(), &platform::SkinManager::SkinChanged, this,
            &TsCustomDateEdit::UpdateMask);
    UpdateMask();
}

TsCustomDateEdit::~TsCustomDateEdit() = default;

void TsCustomDateEdit::SetClock(TClock clock)
{
    // An empty clock falls back to DaySerial::Now, so m_clock is always callable.
    m_clock = clock ? std::move(clock) : TClock(&DaySerial::Now);
}

double TsCustomDateEdit::Today() const
{
    // floor drops the time-of-day fraction; every "today" in the edit comes from this injectable
    // clock.
    return std::floor(m_clock());
}

int TsCustomDateEdit::CurrentYear() const
{
    return DaySerial::ToDate(Today()).year();
}

quint16 TsCustomDateEdit::GecerliYil() const
{
    return quint16(CurrentYear());
}

quint16 TsCustomDateEdit::GecerliAy() const
{
    return quint16(DaySerial::ToDate(Today()).month());
}

// m_date counts only while every group of the text is filled. A partly typed text reads as today,
// or as 0 without m_defaultToday, even if m_date still holds an earlier value.
double TsCustomDateEdit::Date() const
{
    if (!m_rules.HasBlank(Text()) && m_date != 0)
        return std::floor(m_date);
    return m_defaultToday ? Today() : 0;
}

// Change skips reading the text while m_writingText is set, so the text just written is not parsed
// back into m_date. The old flag is restored so nested calls keep the outer state.
void TsCustomDateEdit::WriteDateText(double date)
{
    const bool writing = m_writingText;
    m_writingText = true;
    SetText(m_rules.Write(date));
    m_writingText = writing;
}

// Zero or an invalid serial becomes today or 0. The text is not rewritten while any date edit is
// inside Change. The modified flag is set from whether Date() changed, so setting the same date
// clears it.
void TsCustomDateEdit::SetDate(double value)
{
    const double before = Date();
    if (value != 0 && DaySerial::ToDate(value).isValid())
        m_date = value;
    else
        m_date = m_defaultToday ? Today() : 0;
    if (!g_dateTextChanging)
        WriteDateText(m_date);
    const double after = Date();
    setModified(before != after);
    if (before != after)
        update();
}

// Zero means no bound. A minimum above a nonzero maximum is ignored, and a current date below the
// new minimum is raised to it.
void TsCustomDateEdit::SetMinDate(double value)
{
    if (value != 0 && m_maxDate != 0 && value > m_maxDate)
        return;
    m_minDate = value;
    if (value != 0 && m_date != 0 && Date() != 0 && Date() < value)
        SetDate(value);
}

// Mirrors SetMinDate: a maximum below a nonzero minimum is ignored, and a later current date is
// lowered to the new maximum.
void TsCustomDateEdit::SetMaxDate(double value)
{
    if (value != 0 && m_minDate != 0 && value < m_minDate)
        return;
    m_maxDate = value;
    if (value != 0 && m_date != 0 && Date() > value)
        SetDate(value);
}

void TsCustomDateEdit::SetBlanksChar(QChar c)
{
    // Control characters, NUL included, become a space, so the blanks character is always
    // printable.
    m_blanksChar = c.unicode() < 32 ? QLatin1Char(' ') : c;
    UpdateMask();
}

void TsCustomDateEdit::SetYearDigits(TYearDigits digits)
{
    m_yearDigits = digits;
    UpdateMask();
}

void TsCustomDateEdit::SetCalendarHints(const QStringList &hints)
{
    // At most four hints, used in order as tooltips for the previous-month, next-month, month and
    // year buttons. They apply now if the popup exists, otherwise at the next drop-down.
    m_calendarHints = hints.mid(0, 4);
    if (m_popup)
        ConfigureCalendar();
}

void TsCustomDateEdit::SetShortDateFormat(const QString &format)
{
    // An unchanged format skips the rebuild. An empty format means the locale's short format,
    // which UpdateMask picks up.
    if (format == m_shortDateFormat)
        return;
    m_shortDateFormat = format;
    UpdateMask();
}

// E.g. with dyDefault and a locale format of "dd.MM.yyyy" the rules become day-month-year,
// four-digit years and '.'.
void TsCustomDateEdit::UpdateMask()
{
    const QString shortFormat =
        m_shortDateFormat.isEmpty() ? locale().dateFormat(QLocale::ShortFormat) : m_shortDateFormat;
    const bool fourDigits =
        m_yearDigits == dyFour || (m_yearDigits == dyDefault && DateEditText::HasFourDigitYears(shortFormat));
    // Setting the mask may rewrite the text and reach Change, so m_date is saved and m_writingText
    // set around it. The date is then written back in the new layout.
    const double date = m_date;
    m_rules = DateEditText(DateEditText::OrderOf(shortFormat), fourDigits, DateEditText::SeparatorOf(shortFormat),
                           m_blanksChar);
    const bool writing = m_writingText;
    m_writingText = true;
    SetEditMask(m_rules.Mask(), m_rules.Separator());
    m_writingText = writing;
    m_date = date;
    WriteDateText(m_date);
}

void TsCustomDateEdit::Change()
{
    // Only text changes the edit did not write itself, outside any date edit's own handling, are
    // read. A complete but unreadable text leaves m_date as it was, and an empty or partly blank
    // one gives today or 0. The base notification is skipped while CheckValidDate holds it.
    if (!m_writingText && !g_dateTextChanging) {
        g_dateTextChanging = true;
        const QString text = Text();
        if (m_rules.HasContent(text) && !m_rules.HasBlank(text)) {
            if (const std::optional<double> date = m_rules.Read(text, CurrentYear()))
                m_date = *date;
        } else {
            m_date = m_defaultToday ? Today() : 0;
        }
        g_dateTextChanging = false;
    }
    if (!m_holdChange)
        TsCustomComboEdit::Change();
}

void TsCustomDateEdit::TakeFocusBack()
{
    // Later, once the focus change under way has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked when the queued call runs, since the edit may have been disabled or hidden
            // meanwhile.
            if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
                setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Empty text returns false. Otherwise a missing year is completed before reading, and a valid date
// is set with the base change notification held. An invalid date goes to the validate-error
// callback, or throws ConvertError when CreateRaise is set. Any exception, this one included,
// restores the hold and queues the focus back before leaving.
bool TsCustomDateEdit::CheckValidDate(bool CreateRaise)
{
    const QString text = Text();
    if (!m_rules.HasContent(text))
        return false;
    const bool held = m_holdChange;
    m_holdChange = true;
    try {
        const std::optional<double> date = m_rules.Read(m_rules.CompleteYear(text, CurrentYear()), CurrentYear());
        if (date) {
            SetDate(*date);
            m_holdChange = held;
            return true;
        }
        m_holdChange = held;
        if (m_onValidateError) {
            m_onValidateError(this, QStringLiteral("Invalid date") + QStringLiteral(": ") + text);
            return false;
        }
        if (CreateRaise)
            throw platform::ConvertError(QStringLiteral("Invalid date"));
        return false;
    } catch (...) {
        m_holdChange = held;
        TakeFocusBack();
        throw;
    }
}

// Runs on leaving the edit: a valid date outside a nonzero bound is clamped to it, e.g. 45010 with
// a maximum of 45000 becomes 45000. An invalid entry shows the message and returns before the base
// DoExit, so m_keyDegisti stays set. Empty text skips the clamping.
void TsCustomDateEdit::DoExit()
{
    try {
        if (CheckValidDate(true)) {
            const double date = Date();
            if (m_maxDate != 0 && date > m_maxDate)
                SetDate(m_maxDate);
            else if (m_minDate != 0 && date < m_minDate)
                SetDate(m_minDate);
            else if (const std::optional<double> read = m_rules.Read(Text(), CurrentYear()))
                SetDate(*read);
        }
    } catch (const platform::ConvertError &) {
        // The focus is already on its way back to the edit.
        ShowInvalidEntry(QStringLiteral("Geçersiz tarih"), Text());
        return;
    }
    TsCustomComboEdit::DoExit();
    m_keyDegisti = false;
}

void TsCustomDateEdit::SetDateAndSelect(double value)
{
    // Selecting all after the change lets the next keystroke replace the whole date.
    SetDate(value);
    selectAll();
}

void TsCustomDateEdit::SetTarih()
{
    // Only runs after a keystroke since the last exit. Complete takes a missing month and year
    // from the clock's today, not the system date.
    if (!m_keyDegisti)
        return;
    if (const std::optional<double> date = m_rules.Complete(Text(), DaySerial::ToDate(Today())))
        SetDateAndSelect(*date);
}

void TsCustomDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const QString typed = event->text();
    const QChar c = typed.isEmpty() ? QChar() : typed.front();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;

    // While the calendar is open, Escape, Enter and character keys go to the popup's own handler.
    // Navigation keys, which carry no text, go to the calendar's focus proxy (or the calendar
    // itself), as a copy with the same key, modifiers and text.
    if (DroppedDown()) {
        const bool calendarKey = enter || key == Qt::Key_Escape || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                                 || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
                                 || key == Qt::Key_Down || c == QLatin1Char('+') || c == QLatin1Char('-')
                                 || c == QLatin1Char('T') || c == QLatin1Char('t');
        if (calendarKey) {
            QWidget *calendar = m_popup->Calendar();
            QWidget *target = (key == Qt::Key_Escape || enter || !c.isNull())
                                  ? static_cast<QWidget *>(m_popup)
                                  : (calendar->focusProxy() ? calendar->focusProxy() : calendar);
            QKeyEvent copy(event->type(), key, event->modifiers(), typed);
            QCoreApplication::sendEvent(target, &copy);
            return;
        }
    }

    const bool editable = DirectInput() && !isReadOnly();
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Up or Down, and keypad + or − without Shift, Ctrl or Alt, step the date by one day. An empty
    // date steps from today, so Up gives tomorrow.
    if (!held && editable) {
        int step = 0;
        if (key == Qt::Key_Up || (key == Qt::Key_Plus && keypad))
            step = 1;
        else if (key == Qt::Key_Down || (key == Qt::Key_Minus && keypad))
            step = -1;
        if (step != 0) {
            const double date = Date();
            SetDateAndSelect((date != 0 ? date : Today()) + step);
            return;
        }
    }

    // Enter first completes a partial date, then goes to the base handler.
    if (enter) {
        SetTarih();
        TsCustomComboEdit::keyPressEvent(event);
        return;
    }
    // Here '+' and '−' come from the main keyboard or carry a held modifier; they are swallowed
    // but still count as a change.
    if (editable && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
        m_keyDegisti = true;
        return;
    }
    if (editable && (c == QLatin1Char('T') || c == QLatin1Char('t'))) {
        SetDateAndSelect(Today());
        m_keyDegisti = true;
        return;
    }
    // Any other key that produces text marks the entry as changed for SetTarih.
    TsCustomComboEdit::keyPressEvent(event);
    if (!typed.isEmpty())
        m_keyDegisti = true;
}

void TsCustomDateEdit::mousePressEvent(QMouseEvent *event)
{
    TsCustomComboEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !DirectInput())
        return;
    const int cursor = cursorPosition();
    // A click past the end of the text leaves an automatic selection alone.
    const bool pastText = cursor >= int(text().size()) && event->position().x() > cursorRect().right();
    // Without AutoSelect, or inside the text, the click selects the whole group under the cursor:
    // in "DD/MM/YYYY" a click at position 4 selects 3–5, the month.
    if (!AutoSelect() || !pastText) {
        const DateEditText::Group group = m_rules.GroupAtCursor(cursor);
        setSelection(group.start, group.length);
    }
}

void TsCustomDateEdit::changeEvent(QEvent *event)
{
    TsCustomComboEdit::changeEvent(event);
    // A locale change matters when m_shortDateFormat is empty and the locale's format is in use.
    if (event->type() == QEvent::LocaleChange)
        UpdateMask();
}

QWidget *TsCustomDateEdit::PopupWindow()
{
    // Created on first request, as a child of the edit, and kept for later drop-downs.
    if (!m_popup)
        m_popup = new DateEditPopup(this);
    return m_popup;
}

QCalendarWidget *TsCustomDateEdit::Calendar() const
{
    return m_popup ? m_popup->Calendar() : nullptr;
}

QWidget *TsCustomDateEdit::CalendarWindow() const
{
    return m_popup;
}

void TsCustomDateEdit::DropDown()
{
    // Another edit's open popup is hidden first. The calendar is reconfigured on every drop-down
    // so bounds, selected date and colours are current, and then this popup is remembered.
    QPointer<QWidget> &open = OpenCalendar();
    PopupWindow();
    if (open && open != m_popup)
        open->hide();
    ConfigureCalendar();
    TsCustomComboEdit::DropDown();
    open = m_popup;
}

void TsCustomDateEdit::ConfigureCalendar()
{
    // Dereferences m_popup: callers run this only once PopupWindow has created it.
    DateEditPopup *popup = m_popup;
    QCalendarWidget *calendar = popup->Calendar();

    popup->setWindowTitle(m_dialogTitle);
    // A window takes no locale from its parent: month and weekday names as the edit's.
    popup->setLocale(locale());
    QFont font = this->font();
    if (m_onGetPopupFont)
        m_onGetPopupFont(this, font);
    popup->setFont(font);

    // A zero bound leaves that end open, at the widest dates QDate takes here.
    calendar->setDateRange(m_minDate != 0 ? DaySerial::ToDate(m_minDate) : QDate(1, 1, 1),
                           m_maxDate != 0 ? DaySerial::ToDate(m_maxDate) : QDate(9999, 12, 31));
    const double date = Date();
    calendar->setSelectedDate(DaySerial::ToDate(date != 0 ? date : Today()));

    // dowLocaleDefault uses the locale and dowSunday maps to Qt::Sunday. Any other value is used
    // as a Qt::DayOfWeek number as it stands.
    calendar->setFirstDayOfWeek(m_startOfWeek == dowLocaleDefault ? locale().firstDayOfWeek()
                                                                   : Qt::DayOfWeek(m_startOfWeek == dowSunday
                                                                                       ? Qt::Sunday
                                                                                       : int(m_startOfWeek)));
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        // Monday to Saturday map to bits 1–6 and Sunday to bit 0. Days outside m_weekends get an
        // empty format, clearing earlier colouring.
        const TDayOfWeekFlag flag = TDayOfWeekFlag(1 << (day % 7)); // Sunday is bit 0
        QTextCharFormat format;
        if (m_weekends.testFlag(flag))
            format.setForeground(m_weekendColor);
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), format);
    }
    calendar->setVerticalHeaderFormat(m_showWeeks ? QCalendarWidget::ISOWeekNumbers
                                                  : QCalendarWidget::NoVerticalHeader);

    popup->TodayButton()->setVisible(m_showTodayBtn);
    // The button shows today in the edit's own layout, e.g. "10/06/2024" for day-month-year with
    // four-digit years and '/'.
    popup->TodayButton()->setText(m_rules.Write(Today()));

    // The skin's colour when the skin is on, else the button face.
    const platform::SkinManager &skin = platform::SkinManager::Instance();
    // Fills both the window and base roles, so the calendar's background follows the skin.
    const QColor color = skin.Active() ? skin.GlobalColor() : palette().color(QPalette::Button);
    QPalette colors = popup->palette();
    colors.setColor(QPalette::Window, color);
    colors.setColor(QPalette::Base, color);
    popup->setPalette(colors);

    static const char *const kButtons[] = {"qt_calendar_prevmonth", "qt_calendar_nextmonth",
                                           "qt_calendar_monthbutton", "qt_calendar_yearbutton"};
    for (int i = 0; i < 4; ++i) {
        // Buttons are found by Qt's internal object names; a missing button is skipped, and a
        // missing hint gives an empty tooltip.
        if (QWidget *button = calendar->findChild<QWidget *>(QLatin1String(kButtons[i])))
            button->setToolTip(m_calendarHints.value(i));
    }

    // 144 pixels, 16 more with the today button; more when the font needs it, so that
    // the six week rows and the weekday names show whole inside the window's frame.
    popup->TodayButton()->setFixedHeight(qMax(16, popup->TodayButton()->sizeHint().height()));
    if (auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"))) {
        // The calendar's own size hint can be shorter than its rows may shrink to: ask
        // for the weekday names' row and six weeks at their least height, and for
        // columns that hold the widest weekday name.
        const QAbstractItemModel *model = days->model();
        const QFontMetrics metrics(days->font());
        int widest = 0;
        for (int column = 0; column < model->columnCount(); ++column)
            widest = qMax(widest, metrics.horizontalAdvance(model->index(0, column).data().toString()));
        // E.g. a font height of 13 asks for rows of 15 px, unless the header's minimum section
        // size is larger.
        const int rowHeight = qMax(days->verticalHeader()->minimumSectionSize(), metrics.height() + 2);
        const int columnWidth = qMax(days->horizontalHeader()->minimumSectionSize(), widest + 4);
        days->setMinimumSize(model->columnCount() * columnWidth + 2 * days->frameWidth(),
                             model->rowCount() * rowHeight + 2 * days->frameWidth());
    }
    // The geometry and layout are invalidated so the size hints below reflect the new fonts and
    // minimum sizes.
    calendar->updateGeometry();
    popup->layout()->invalidate();
    const QSize needed = popup->sizeHint().expandedTo(popup->minimumSizeHint());
    const int wanted = 144 + (m_showTodayBtn ? 16 : 0);
    // The height is at least 144, or 160 with the today button: a needed height of 150 with the
    // button gives 160.
    popup->setFixedSize(needed.width(), qMax(wanted, needed.height()));
}

void TsCustomDateEdit::AcceptCalendarDate(QDate date)
{
    // The callback may change the value or clear accept. A vetoed date still closes the popup, and
    // an accepted one marks the edit modified even when the date is unchanged.
    double value = DaySerial::FromDate(date);
    bool accept = true;
    if (m_onAcceptDate)
        m_onAcceptDate(this, value, accept);
    if (accept) {
        SetDateAndSelect(value);
        setModified(true);
    }
    CloseUp();
}
