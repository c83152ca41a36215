#pragma once

// One table of names for every sorter of text a person reads: the order it must give
// under a Turkish locale and under C.UTF-8. Each sorter's test feeds the names through
// its own API or widgets and compares with the order of the locale the test sets.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

namespace collationtest {

/// The names as a form might receive them: no order at all.
inline QStringList Shuffled()
{
    return {QStringLiteral("Zeki"),   QStringLiteral("Şule"),  QStringLiteral("Çınar"), QStringLiteral("Ünal"),
            QStringLiteral("Cem"),    QStringLiteral("İnci"),  QStringLiteral("Ilgaz"), QStringLiteral("Ömer"),
            QStringLiteral("Dost"),   QStringLiteral("Uğur"),  QStringLiteral("Osman"), QStringLiteral("Ğ Blok"),
            QStringLiteral("Işık"),   QStringLiteral("Serkan"), QStringLiteral("Doğan"), QStringLiteral("Irmak"),
            QStringLiteral("Gül")};
}

/// The Turkish alphabet's order: a b c ç d e f g ğ h ı i j k l m n o ö p r s ş t u ü v
/// y z; I is the capital of ı and comes before İ, the capital of i.
inline QStringList TurkishOrder()
{
    return {QStringLiteral("Cem"),   QStringLiteral("Çınar"), QStringLiteral("Doğan"),  QStringLiteral("Dost"),
            QStringLiteral("Gül"),   QStringLiteral("Ğ Blok"), QStringLiteral("Ilgaz"), QStringLiteral("Irmak"),
            QStringLiteral("Işık"),  QStringLiteral("İnci"),  QStringLiteral("Osman"),  QStringLiteral("Ömer"),
            QStringLiteral("Serkan"), QStringLiteral("Şule"), QStringLiteral("Uğur"),   QStringLiteral("Ünal"),
            QStringLiteral("Zeki")};
}

/// C.UTF-8 has no collation: code points, so every letter outside ASCII comes after
/// "Z" (Ç U+00C7, Ö, Ü, Ğ U+011E, İ U+0130, Ş U+015E) and "ğ" after "s". With or
/// without regard to case the order is the same for these names.
inline QStringList CodePointOrder()
{
    return {QStringLiteral("Cem"),   QStringLiteral("Dost"),   QStringLiteral("Doğan"), QStringLiteral("Gül"),
            QStringLiteral("Ilgaz"), QStringLiteral("Irmak"),  QStringLiteral("Işık"),  QStringLiteral("Osman"),
            QStringLiteral("Serkan"), QStringLiteral("Uğur"),  QStringLiteral("Zeki"),  QStringLiteral("Çınar"),
            QStringLiteral("Ömer"),  QStringLiteral("Ünal"),   QStringLiteral("Ğ Blok"), QStringLiteral("İnci"),
            QStringLiteral("Şule")};
}

/// The texts in one line, for readable comparisons and failure messages.
inline std::string Joined(const QStringList &texts)
{
    return texts.join(QStringLiteral(", ")).toStdString();
}

/// A locale a sorter's test runs under: the name given to QLocale, and the order the
/// names must come in.
struct LocaleCase
{
    const char *locale;
    bool turkish;

    QLocale Locale() const { return QLocale(QString::fromLatin1(locale)); }
    QStringList Expected() const { return turkish ? TurkishOrder() : CodePointOrder(); }
};

inline void PrintTo(const LocaleCase &c, std::ostream *os)
{
    *os << c.locale;
}

/// The two locales every collation test runs under, for ::testing::ValuesIn.
inline std::vector<LocaleCase> Locales()
{
    return {LocaleCase{"tr_TR", true}, LocaleCase{"C", false}};
}

/// Names the instances after their locale ("tr_TR", "C").
inline std::string LocaleName(const ::testing::TestParamInfo<LocaleCase> &info)
{
    return info.param.locale;
}

/// A parameterised test that makes its case's locale the default QLocale (the user's
/// locale the library sorts by) for the test's life, whatever LANG the run has.
class CollationTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void SetUp() override { QLocale::setDefault(GetParam().Locale()); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace collationtest
