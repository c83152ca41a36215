#include "ItemRowHeight.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace {

class TallRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QFont font = option.font;
        if (const QVariant own = index.data(Qt::FontRole); own.canConvert<QFont>())
            font = own.value<QFont>();
        // The capitals' ink from the top of the marks to the cedilla's tail, and a pixel
        // above and below it.
        const int ink = QFontMetrics(font).boundingRect(QStringLiteral("ÖÜİÇŞĞ")).height() + 2;
        size.setHeight(qMax(size.height(), ink + 2));
        return size;
    }
};

} // namespace

void KeepMarksAboveCapitals(QAbstractItemView *view)
{
    if (view)
        view->setItemDelegate(new TallRowDelegate(view));
}

void KeepMarksAboveCapitals(QComboBox *combo)
{
    if (combo)
        combo->setItemDelegate(new TallRowDelegate(combo));
}
