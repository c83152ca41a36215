#pragma once

#include <QString>
#include <QStringList>

#include <memory>

/// A fluent text object: one text with a cursor on one of its characters.
/// Positions count UTF-16 code units from 1.
class TStr
{
public:
    explicit TStr(const QString &value = QString());

    /// A new object in a shared holder that frees it with the last reference.
    static std::shared_ptr<TStr> New(const QString &value);

    const QString &Value() const { return FValue; }
    /// Stores the text and puts the cursor on its first character.
    TStr &SetValue(const QString &value);
    int Size() const { return FSize; }
    int Position() const { return FPosition; }
    /// The character at the cursor; QChar(0) outside 1..Size.
    QChar C() const { return FChar; }

    /// Cuts the text at every occurrence of sep into list (cleared first). Pieces
    /// are trimmed when allowTrim; empty pieces are kept only when allowEmptyString;
    /// the rest after the last separator is added as it is.
    TStr &ToStrings(const QString &sep, QStringList &list, bool allowEmptyString, bool allowTrim);

    /// ToStrings, then every piece trimmed of white space.
    QStringList Split(const QString &sep, bool allowEmpty = false, bool allowTrim = true) const;
    static QStringList Split(const QString &text, const QString &sep, bool allowEmpty = false,
                             bool allowTrim = true);

    /// White space of this class: codes 9 to 13 and the blank.
    static bool IsWhiteSpace(QChar c) { return c == u' ' || (c.unicode() >= 9 && c.unicode() <= 13); }
    static QString TrimWhiteSpace(const QString &text);

private:
    void MoveTo(int position);

    QString FValue;
    int FSize = 0;
    QChar FChar;
    int FPosition = 0;
    QString FError;
};
