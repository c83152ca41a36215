#pragma once

// GoogleTest's failure messages show a QString as its text, not as its bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
