#pragma once

#include <QString>

/// A version: the digits of its first three dotted parts joined into one number
/// (26.02.01 gives 260201, so 26.2.1 differs), with an optional fourth part, the
/// beta number, and the address the version can be downloaded from.
/// FVersiyonInt 0 means "no version".
struct TVersiyonRec
{
    QString FURL;
    quint32 FVersiyonInt = 0;
    quint32 Major = 0;
    quint32 Minor = 0;
    quint32 Release = 0;
    quint32 Beta = 0;
};
using PVersiyonRec = TVersiyonRec *;

/// Empties the address and zeroes the numbers.
void ClearVersiyon(TVersiyonRec &rec);

/// Parses dotted text into the numbers, keeping FURL. Fewer than three parts, or
/// joined digits that do not fit in 32 bits, leave every number 0.
void ParseVersiyon(TVersiyonRec &rec, const QString &text);

/// The parsed version with the given download address.
void SetVersiyon(TVersiyonRec &rec, const QString &version, const QString &url);

/// prefix + "%d.%.2d.%.2d", or with " (Beta-%d)" when there is a beta number.
QString FormatVersiyon(const TVersiyonRec &rec, const QString &prefix);

/// FormatVersiyon with the prefix "s".
QString VersiyonText(const TVersiyonRec &rec);

/// -1, 0 or 1 as the version of text is below, equal to or above the record's
/// FVersiyonInt. The beta number never counts.
qint16 CompareVersiyon(const TVersiyonRec &rec, const QString &text);

/// FVersiyonInt + Beta / 100.
double VersiyonFloat(const TVersiyonRec &rec);
double TextVersiyonFloat(const QString &text);

bool IsBeta(const TVersiyonRec &rec);
