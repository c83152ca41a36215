#include "HelperOyStr.h"

TStr::TStr(const QString &value)
{
    SetValue(value);
}

std::shared_ptr<TStr> TStr::New(const QString &value)
{
    return std::make_shared<TStr>(value);
}

TStr &TStr::SetValue(const QString &value)
{
    FValue = value;
    FSize = int(value.size());
    FPosition = 0;
    FChar = QChar(0);
    FError.clear();
    if (!value.isEmpty())
        MoveTo(1);
    return *this;
}

void TStr::MoveTo(int position)
{
    FPosition = position;
    FChar = (position >= 1 && position <= FSize) ? FValue.at(position - 1) : QChar(0);
}

QString TStr::TrimWhiteSpace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && IsWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

TStr &TStr::ToStrings(const QString &sep, QStringList &list, bool allowEmptyString, bool allowTrim)
{
    list.clear();
    QString rest = FValue;
    if (!sep.isEmpty()) {
        qsizetype at;
        while ((at = rest.indexOf(sep)) >= 0) {
            QString piece = rest.left(at);
            if (allowTrim)
                piece = TrimWhiteSpace(piece);
            if (!piece.isEmpty() || allowEmptyString)
                list.append(piece);
            rest.remove(0, at + sep.size());
        }
    }
    if (!rest.isEmpty())
        list.append(rest);
    return *this;
}

QStringList TStr::Split(const QString &sep, bool allowEmpty, bool allowTrim) const
{
    QStringList pieces;
    TStr(FValue).ToStrings(sep, pieces, allowEmpty, allowTrim);
    for (QString &piece : pieces)
        piece = TrimWhiteSpace(piece);
    return pieces;
}

QStringList TStr::Split(const QString &text, const QString &sep, bool allowEmpty, bool allowTrim)
{
    return TStr(text).Split(sep, allowEmpty, allowTrim);
}
