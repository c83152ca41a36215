#pragma once

#include "ComboEdit.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QCalendarWidget;
class QToolButton;
class DateEditPopup;

/// How a date edit lays out, reads and completes its text: the order of day, month and
/// year, two or four year digits, the separator. The text is the edit's value text:
/// every position not typed yet holds a blank (" "). Without a widget.
class DateEditText
{
public:
    enum class Order { DayMonthYear, MonthDayYear, YearMonthDay };

    /// One of the text's number groups: where it starts and how many characters it has.
    struct Group
    {
        int start = 0;
        int length = 0;
    };

    DateEditText() = default;
    DateEditText(Order order, bool fourDigitYears, QChar separator, QChar blanksChar);

    /// The order of a locale's short date format (Qt notation, "dd.MM.yyyy"): the first
    /// of the letters d, m, y in any case decides; M gives month first, Y year first,
    /// anything else day first.
    static Order OrderOf(const QString &shortDateFormat);
    /// The date separator of a short date format: its first character that is neither a
    /// letter, a digit, a blank nor a quote; "/" when there is none.
    static QChar SeparatorOf(const QString &shortDateFormat);
    /// Whether the short date format, upper-cased, contains "YYYY".
    static bool HasFourDigitYears(const QString &shortDateFormat);
    /// A year written with one or two digits, in the hundred years around currentYear
    /// (from 50 years before it to 49 after): 24 is 2024 in 2025, 80 is 1980.
    static int ExpandTwoDigitYear(int year, int currentYear);

    Order DateOrder() const { return m_order; }
    bool FourDigitYears() const { return m_fourDigitYears; }
    QChar Separator() const { return m_separator; }
    QChar BlanksChar() const { return m_blanksChar; }
    int Length() const { return m_fourDigitYears ? 10 : 8; }

    /// The date format, "/" standing for the separator: "DD/MM/YYYY", "MM/DD/YYYY",
    /// "YYYY/MM/DD", with "YY" for two-digit years.
    QString Format() const;
    /// The edit mask: "!99/99/9999;1;", "!9999/99/99;1;" for year first, "!99/99/99;1;"
    /// for two-digit years, followed by the blanks character.
    QString Mask() const;

    Group DayGroup() const { return GroupOf('D'); }
    Group MonthGroup() const { return GroupOf('M'); }
    Group YearGroup() const { return GroupOf('Y'); }
    /// The group to select for a caret at cursor (a separator belongs to the group
    /// before it; past the end, the last group).
    Group GroupAtCursor(int cursor) const;

    /// Whether the text holds anything but NUL, blanks, separators and blanks characters.
    bool HasContent(const QString &text) const;
    /// Whether a digit position of the text holds a blank (or the blanks character).
    bool HasBlank(const QString &text) const;

    /// The date of the text, each group read as a number (blanks around it allowed, an
    /// empty group not), two-digit years expanded around currentYear; no value when it
    /// does not read or is no date.
    std::optional<double> Read(const QString &text, int currentYear) const;
    /// The text of a date; empty for 0 or a value that is no date.
    QString Write(double date) const;

    /// The year completed as on leaving the edit: a year whose first digit, or second
    /// digit, is missing becomes currentYear; with four-digit years a year of which only
    /// the first two digits were typed is expanded around currentYear as a two-digit
    /// year ("24" is 2024 and "99" 1999 in 2025).
    QString CompleteYear(const QString &text, int currentYear) const;

    /// The date completion: day, month and year read as numbers, a group holding a
    /// blank counting 0. No value when the day is 0 or the result is no date; a month of
    /// 0 becomes today's month and a year of 0 today's year; two-digit years, and two
    /// year digits typed into a four-digit year, are expanded around today's year.
    std::optional<double> Complete(const QString &text, QDate today) const;

private:
    Group GroupOf(char letter) const;
    /// With four-digit years, the number of a year group of which only the first two
    /// digits were typed; no value otherwise.
    std::optional<int> TwoTypedYearDigits(const QString &year) const;
    int GroupNumber(const QString &text, Group group) const;

    Order m_order = Order::DayMonthYear;
    bool m_fourDigitYears = true;
    QChar m_separator = QLatin1Char('/');
    QChar m_blanksChar = QLatin1Char(' ');
};

/// The library's date edit: a combo edit for a date with a drop-down calendar, laid out
/// by the locale's short date order, that completes a date typed without month or year.
/// Its date is a day serial (0: no date).
class TsCustomDateEdit : public TsCustomComboEdit
{
    Q_OBJECT
    Q_PROPERTY(double Date READ Date WRITE SetDate)
    Q_PROPERTY(double MinDate READ MinDate WRITE SetMinDate)
    Q_PROPERTY(double MaxDate READ MaxDate WRITE SetMaxDate)
    Q_PROPERTY(bool DefaultToday READ DefaultToday WRITE SetDefaultToday)
    Q_PROPERTY(bool CheckOnExit READ CheckOnExit WRITE SetCheckOnExit)
    Q_PROPERTY(QChar BlanksChar READ BlanksChar WRITE SetBlanksChar)
    Q_PROPERTY(TYearDigits YearDigits READ YearDigits WRITE SetYearDigits)
    Q_PROPERTY(QString DialogTitle READ DialogTitle WRITE SetDialogTitle)
    Q_PROPERTY(QStringList CalendarHints READ CalendarHints WRITE SetCalendarHints)
    Q_PROPERTY(TCalDayOfWeek StartOfWeek READ StartOfWeek WRITE SetStartOfWeek)
    Q_PROPERTY(TDaysOfWeek Weekends READ Weekends WRITE SetWeekends)
    Q_PROPERTY(QColor WeekendColor READ WeekendColor WRITE SetWeekendColor)
    Q_PROPERTY(bool ShowCurrentDate READ ShowCurrentDate WRITE SetShowCurrentDate)
    Q_PROPERTY(bool ShowWeeks READ ShowWeeks WRITE SetShowWeeks)
    Q_PROPERTY(bool ShowTodayBtn READ ShowTodayBtn WRITE SetShowTodayBtn)
    Q_PROPERTY(bool Animated READ Animated WRITE SetAnimated)

public:
    enum TYearDigits { dyDefault, dyFour, dyTwo };
    Q_ENUM(TYearDigits)
    enum TCalDayOfWeek { dowSunday, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday,
                         dowLocaleDefault };
    Q_ENUM(TCalDayOfWeek)
    enum TDayOfWeekFlag {
        dwSunday = 0x01,
        dwMonday = 0x02,
        dwTuesday = 0x04,
        dwWednesday = 0x08,
        dwThursday = 0x10,
        dwFriday = 0x20,
        dwSaturday = 0x40
    };
    Q_DECLARE_FLAGS(TDaysOfWeek, TDayOfWeekFlag)
    Q_FLAG(TDaysOfWeek)

    /// A date chosen in the calendar; clearing CanAccept refuses it, ADate may change it.
    using TAcceptDateEvent = std::function<void(QObject *Sender, double &ADate, bool &CanAccept)>;
    /// The look of one calendar day: its font and background (invalid: the calendar's).
    using TDayParamsEvent = std::function<void(QObject *Sender, double ADate, QFont &AFont, QColor &Background)>;
    using TGetPopupFontEvent = std::function<void(QObject *Sender, QFont &PopupFont)>;
    /// A text that is no date, reported instead of the conversion error.
    using TValidateErrorEvent = std::function<void(QObject *Sender, const QString &Message)>;
    /// The current date-time as a day serial.
    using TClock = std::function<double()>;

    explicit TsCustomDateEdit(QWidget *parent = nullptr);
    ~TsCustomDateEdit() override;

    /// The date: the stored one when the text is complete, else today with
    /// DefaultToday, else 0; always a whole day.
    double Date() const;
    /// Stores a date (0, or a value that is no date, stores 0, or today with
    /// DefaultToday) and writes it as the text; Modified tells whether the date changed.
    void SetDate(double value);

    double MinDate() const { return m_minDate; }
    /// A minimum above a non-zero maximum is ignored; a date below it moves up to it.
    void SetMinDate(double value);
    double MaxDate() const { return m_maxDate; }
    /// A maximum below a non-zero minimum is ignored; a date above it moves down to it.
    void SetMaxDate(double value);
    bool DefaultToday() const { return m_defaultToday; }
    void SetDefaultToday(bool on) { m_defaultToday = on; }
    /// Always true: the text is always checked on leaving the edit.
    bool CheckOnExit() const { return true; }
    void SetCheckOnExit(bool on) { m_checkOnExit = on; }
    QChar BlanksChar() const { return m_blanksChar; }
    /// Characters below a blank are stored as a blank.
    void SetBlanksChar(QChar c);
    TYearDigits YearDigits() const { return m_yearDigits; }
    void SetYearDigits(TYearDigits digits);
    /// The calendar window's title.
    QString DialogTitle() const { return m_dialogTitle; }
    void SetDialogTitle(const QString &title) { m_dialogTitle = title; }
    QStringList CalendarHints() const { return m_calendarHints; }
    /// Keeps at most four hints: those of the calendar's first four buttons.
    void SetCalendarHints(const QStringList &hints);
    TCalDayOfWeek StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(TCalDayOfWeek day) { m_startOfWeek = day; }
    TDaysOfWeek Weekends() const { return m_weekends; }
    void SetWeekends(TDaysOfWeek days) { m_weekends = days; }
    QColor WeekendColor() const { return m_weekendColor; }
    void SetWeekendColor(const QColor &color) { m_weekendColor = color; }
    bool ShowCurrentDate() const { return m_showCurrentDate; }
    void SetShowCurrentDate(bool on) { m_showCurrentDate = on; }
    bool ShowWeeks() const { return m_showWeeks; }
    void SetShowWeeks(bool on) { m_showWeeks = on; }
    bool ShowTodayBtn() const { return m_showTodayBtn; }
    void SetShowTodayBtn(bool on) { m_showTodayBtn = on; }
    /// Kept for the forms that set it; the calendar opens at once.
    bool Animated() const { return m_animated; }
    void SetAnimated(bool on) { m_animated = on; }

    TAcceptDateEvent OnAcceptDate() const { return m_onAcceptDate; }
    void SetOnAcceptDate(TAcceptDateEvent handler) { m_onAcceptDate = std::move(handler); }
    TDayParamsEvent OnGetCellParams() const { return m_onGetCellParams; }
    void SetOnGetCellParams(TDayParamsEvent handler) { m_onGetCellParams = std::move(handler); }
    TDayParamsEvent OnDrawDay() const { return m_onDrawDay; }
    void SetOnDrawDay(TDayParamsEvent handler) { m_onDrawDay = std::move(handler); }
    TGetPopupFontEvent OnGetPopupFont() const { return m_onGetPopupFont; }
    void SetOnGetPopupFont(TGetPopupFontEvent handler) { m_onGetPopupFont = std::move(handler); }
    TValidateErrorEvent OnValidateError() const { return m_onValidateError; }
    void SetOnValidateError(TValidateErrorEvent handler) { m_onValidateError = std::move(handler); }

    /// The clock that "today" comes from; DaySerial::Now unless replaced.
    TClock Clock() const { return m_clock; }
    void SetClock(TClock clock);
    /// Today as a day serial, by Clock().
    double Today() const;
    /// The year and month that complete a date typed without them: today's.
    quint16 GecerliYil() const;
    quint16 GecerliAy() const;

    /// Reads the text when it has content, completing a missing year first. A date sets
    /// Date and answers true. Otherwise "Invalid date: " and the text go to
    /// OnValidateError when set; else, with CreateRaise, platform::ConvertError
    /// "Invalid date" is thrown and the edit takes the focus back. False otherwise.
    Q_INVOKABLE bool CheckValidDate(bool CreateRaise);
    /// The edit mask of the current layout.
    Q_INVOKABLE QString GetDateMask() const { return m_rules.Mask(); }
    /// The date format of the current layout ("DD/MM/YYYY").
    Q_INVOKABLE QString GetDateFormat() const { return m_rules.Format(); }
    /// Lays the edit out again by the locale (or ShortDateFormat), YearDigits and
    /// BlanksChar, keeping the date.
    Q_INVOKABLE void UpdateMask();
    /// The date format whose order, separator and year digits the edit follows ("dd.mm.yyyy",
    /// the family's or Qt's notation); empty: the locale's short date format.
    QString ShortDateFormat() const { return m_shortDateFormat; }
    void SetShortDateFormat(const QString &format);
    /// The date completion (Enter): with a day typed since the edit was entered, the
    /// date of the text completed by today's month and year is set and selected; an
    /// incomplete or impossible date leaves the text as it is.
    Q_INVOKABLE void SetTarih();
    /// Sets Date, then selects the whole text.
    virtual void SetDateAndSelect(double value);

    /// The rules of the current layout.
    const DateEditText &Rules() const { return m_rules; }
    /// Whether a key other than Enter was typed since the edit was entered.
    bool KeyTyped() const { return m_keyDegisti; }

    /// The drop-down calendar; null until the first drop-down.
    QCalendarWidget *Calendar() const;
    /// The drop-down window; null until the first drop-down.
    QWidget *CalendarWindow() const;

    void DropDown() override;

protected:
    QWidget *PopupWindow() override;
    void Change() override;
    void DoExit() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class DateEditPopup;

    int CurrentYear() const;
    void WriteDateText(double date);
    void TakeFocusBack();
    void ConfigureCalendar();
    void AcceptCalendarDate(QDate date);

    DateEditText m_rules;
    QString m_shortDateFormat;
    double m_date = 0;
    double m_minDate = 0;
    double m_maxDate = 0;
    bool m_defaultToday = false;
    bool m_checkOnExit = true;
    QChar m_blanksChar = QLatin1Char(' ');
    TYearDigits m_yearDigits = dyFour;
    QString m_dialogTitle = QStringLiteral("Date select");
    QStringList m_calendarHints;
    TCalDayOfWeek m_startOfWeek = dowLocaleDefault;
    TDaysOfWeek m_weekends = dwSunday;
    QColor m_weekendColor = Qt::red;
    bool m_showCurrentDate = true;
    bool m_showWeeks = false;
    bool m_showTodayBtn = true;
    bool m_animated = true;

    TAcceptDateEvent m_onAcceptDate;
    TDayParamsEvent m_onGetCellParams;
    TDayParamsEvent m_onDrawDay;
    TGetPopupFontEvent m_onGetPopupFont;
    TValidateErrorEvent m_onValidateError;
    TClock m_clock;

    bool m_keyDegisti = false;
    bool m_writingText = false;
    bool m_holdChange = false;
    QPointer<DateEditPopup> m_popup;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TsCustomDateEdit::TDaysOfWeek)

using TYearDigits = TsCustomDateEdit::TYearDigits;
using enum TsCustomDateEdit::TYearDigits;

/// The published date edit.
class TsDateEdit : public TsCustomDateEdit
{
    Q_OBJECT

public:
    using TsCustomDateEdit::TsCustomDateEdit;
};
