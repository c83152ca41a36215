#pragma once

#include "ComboEdit.h"

#include <QString>

/// How a time text is laid out and read: hours at characters 1-2, minutes at 4-5 and,
/// with seconds, seconds at 7-8, the separator between them. Without a widget.
class TimeEditText
{
public:
    /// The time value that stands for "no time".
    static constexpr double kEmptyTime = 1.0;

    TimeEditText(QChar separator, QChar maskChar, bool withSeconds)
        : m_separator(separator), m_maskChar(maskChar), m_withSeconds(withSeconds)
    {
    }

    /// The edit mask: "!99" + separator + "99;1;" + mask character, or with seconds
    /// "!99" + separator + "99" + separator + "99;1;" + mask character.
    QString Mask() const;

    /// The text on leaving the edit: a lone digit typed as the hour is that hour ("7 "
    /// is 07); in the minute and second parts a digit followed by a blank gets "0" as
    /// its second character; a blank followed by a digit gets "0" as its first; an hour
    /// above "23" becomes "00". When the hour is not blank, a blank minute (or second)
    /// part becomes "00" and one above "59" becomes "00".
    QString Normalize(const QString &text) const;

    /// The time of the text: kEmptyTime when the hour is two blanks, else hour, minute and
    /// second encoded, a part that does not read as a number counting 0. Throws
    /// platform::ConvertError for an hour above 23 or a minute or second above 59.
    double ReadTime(const QString &text) const;

    /// The text of a time: blanks in every part for kEmptyTime, else the parts with two
    /// digits each (seconds only with seconds).
    QString WriteTime(double time) const;

private:
    QString Part(const QString &text, int index) const;

    QChar m_separator;
    QChar m_maskChar;
    bool m_withSeconds;
};

/// The button edit: a skinned combo edit with a button (hand cursor) that keeps its
/// text on one line: line breaks typed, pasted or set are removed.
class TOyBtnEdit : public TsComboEdit
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)

public:
    /// The kinds of value a text filter compares (see the filter edit).
    enum TOyFFieldType { FtString, ftInteger };
    Q_ENUM(TOyFFieldType)

    explicit TOyBtnEdit(QWidget *parent = nullptr);

    QString About() const { return QStringLiteral("s1.04"); }
    void SetAbout(const QString &) {}

    Q_INVOKABLE QString GetTanim() const;
    /// The button's width when the button is shown, else 0.
    Q_INVOKABLE int ButtonWidth() const { return TsComboEdit::ButtonWidth(); }

    /// Pastes the clipboard's text in place of the selection, without its line breaks;
    /// the caret stands after the pasted text. Read-only: nothing.
    void PasteFromClipboard() override;

protected:
    void Change() override;
    void focusInEvent(QFocusEvent *event) override;
};

using TOyFFieldType = TOyBtnEdit::TOyFFieldType;
using enum TOyBtnEdit::TOyFFieldType;

/// The time edit: a masked edit for a time of day, hours and minutes or hours, minutes
/// and seconds. The time 1.0 stands for an empty edit.
class TOyTimeEdit : public TsMaskEdit
{
    Q_OBJECT
    Q_PROPERTY(QChar TimeSeperator READ TimeSeperator WRITE SetTimeSeperator)
    Q_PROPERTY(QChar MaskChar READ MaskChar WRITE SetMaskChar)
    Q_PROPERTY(TOyTimeFormat TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(double Time READ Time WRITE SetTime)

public:
    enum TOyTimeFormat { AtfSSDD, AtfSSDDSS };
    Q_ENUM(TOyTimeFormat)

    explicit TOyTimeEdit(QWidget *parent = nullptr);

    QChar TimeSeperator() const { return m_separator; }
    void SetTimeSeperator(QChar separator);
    QChar MaskChar() const { return m_maskChar; }
    void SetMaskChar(QChar maskChar);
    TOyTimeFormat TimeFormat() const { return m_format; }
    void SetTimeFormat(TOyTimeFormat format);
    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}

    /// The time of the text (1.0 when empty); throws platform::ConvertError for a text
    /// whose hour is above 23 or minute or second above 59 (before it was normalised).
    double Time() const;
    void SetTime(double time);

    /// Whether the time is 1.0 (no time).
    Q_INVOKABLE bool IsEmpty() const;
    /// 0 when empty, else Time.
    Q_INVOKABLE double GetDate() const;
    Q_INVOKABLE QString GetTanim() const;

    /// Rewrites the text as TimeEditText::Normalize does.
    void NormalizeTimeText();

    /// The rules of this edit's text.
    TimeEditText Rules() const { return TimeEditText(m_separator, m_maskChar, m_format == AtfSSDDSS); }

protected:
    void UpdateTimeMask();
    void DoExit() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QChar m_separator = QLatin1Char(':');
    QChar m_maskChar = QLatin1Char('_');
    TOyTimeFormat m_format = AtfSSDD;
};

using TOyTimeFormat = TOyTimeEdit::TOyTimeFormat;
using enum TOyTimeEdit::TOyTimeFormat;
