#include "Collation.h"

#include <QCollator>
#include <QListWidget>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

namespace {

struct ThreadCollators
{
    std::optional<QLocale> locale;
    std::optional<QCollator> sensitive, insensitive;
};

// Making an ICU collator costs far more than a comparison: one pair per thread, remade
// only when the default locale is no longer the one they were made for.
QCollator &UserCollator(Qt::CaseSensitivity cs)
{
    thread_local ThreadCollators cache;
    const QLocale current;
    if (!cache.locale || *cache.locale != current) {
        cache.sensitive.emplace(current);
        cache.sensitive->setCaseSensitivity(Qt::CaseSensitive);
        cache.insensitive.emplace(current);
        cache.insensitive->setCaseSensitivity(Qt::CaseInsensitive);
        cache.locale = current;
    }
    return cs == Qt::CaseSensitive ? *cache.sensitive : *cache.insensitive;
}

} // namespace

int CollateCompare(QStringView a, QStringView b, Qt::CaseSensitivity cs)
{
    return UserCollator(cs).compare(a, b);
}

QCollatorSortKey CollateSortKey(const QString &text, Qt::CaseSensitivity cs)
{
    const QCollator &collator = UserCollator(cs);
    // Under the C locale Qt's keys are the bare code points whatever the case setting,
    // while its comparison folds case: folding first makes both agree.
    if (cs == Qt::CaseInsensitive && collator.locale().language() == QLocale::C)
        return collator.sortKey(text.toCaseFolded());
    return collator.sortKey(text);
}

void CollateSort(QStringList &texts, Qt::CaseSensitivity cs)
{
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keyed;
    keyed.reserve(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        keyed.emplace_back(CollateSortKey(texts.at(i), cs), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &x, const auto &y) { return x.first.compare(y.first) < 0; });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const auto &entry : keyed)
        sorted << texts.at(entry.second);
    texts = std::move(sorted);
}

bool TCollatedListItem::operator<(const QListWidgetItem &other) const
{
    return CollateCompare(text(), other.text(), Qt::CaseInsensitive) < 0;
}

QListWidgetItem *TCollatedListItem::clone() const
{
    return new TCollatedListItem(*this);
}

void AddCollatedItems(QListWidget *list, const QStringList &texts)
{
    for (const QString &text : texts)
        new TCollatedListItem(text, list);
}

} // namespace platform
