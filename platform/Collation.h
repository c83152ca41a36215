#pragma once

#include <QCollatorSortKey>
#include <QListWidgetItem>
#include <QString>
#include <QStringList>

// Texts a person reads are ordered the way the user's language orders them: the
// collation of the default QLocale (ICU's rules; "Ç" after "C", "ı" before "i" in
// Turkish). Identifiers, keys and file names keep their plain code-point order.
//
// Each thread keeps its own collators (QCollator is not thread-safe) and makes them
// anew when the default locale changed.

namespace platform {

/// Orders two texts as the user's language does: below 0 when a comes first, 0 when
/// they are equal for the collation, above 0 when b comes first.
int CollateCompare(QStringView a, QStringView b, Qt::CaseSensitivity cs);

/// A key that orders as CollateCompare does; for sorting many texts, one key each.
QCollatorSortKey CollateSortKey(const QString &text, Qt::CaseSensitivity cs);

/// Sorts texts in the user's language order; texts equal for the collation keep their
/// order.
void CollateSort(QStringList &texts, Qt::CaseSensitivity cs);

/// An entry of a sorted list widget that takes its place by the user's language order,
/// without regard to letter case, as a sorted list box of the desktop does.
class TCollatedListItem : public QListWidgetItem
{
public:
    explicit TCollatedListItem(const QString &text, QListWidget *list = nullptr)
        : QListWidgetItem(text, list, QListWidgetItem::UserType)
    {
    }
    bool operator<(const QListWidgetItem &other) const override;
    QListWidgetItem *clone() const override;
};

/// Adds texts to list as TCollatedListItem entries (a sorting list puts each in place).
void AddCollatedItems(QListWidget *list, const QStringList &texts);

} // namespace platform
