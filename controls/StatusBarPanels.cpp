/*
 * TStatusPanels owns each TStatusPanel through unique_ptr, while the panel's QLabel is a Qt child
 * of the bar. Panels reach the list back through the bar, so every width change, add and delete
 * ends in Relayout.
 */
#include "StatusBarPanels.h"

#include <QLabel>

QString TStatusPanel::Text() const
{
    return m_label->text();
}

void TStatusPanel::SetText(const QString &Value)
{
    m_label->setText(Value);
}

void TStatusPanel::SetWidth(int Value)
{
    m_width = qMax(0, Value);
    // Negative widths become 0; all labels are laid out again.
    m_bar->Panels().Relayout();
}

void TStatusPanel::SetAlignment(Qt::Alignment Value)
{
    // Vertical bits are dropped; the label is always vertically centred.
    m_alignment = Value & Qt::AlignHorizontal_Mask;
    m_label->setAlignment(m_alignment | Qt::AlignVCenter);
}

int TStatusPanel::Index() const
{
    const auto &items = m_bar->Panels().m_items;
    // Linear search; -1 when this panel is not in the list.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

TStatusPanel *TStatusPanels::Items(int Index) const
{
    return Index >= 0 && Index < Count() ? m_items[size_t(Index)].get() : nullptr;
}

TStatusPanel *TStatusPanels::Add()
{
    auto *label = new QLabel(m_bar);
    label->setObjectName(QStringLiteral("Panel%1").arg(Count()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_items.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(m_bar, label)));
    Relayout();
    return m_items.back().get();
}

void TStatusPanels::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    QLabel *label = m_items[size_t(Index)]->m_label;
    // The panel does not own its label, so the label is removed and deleted here before the panel
    // is erased.
    m_bar->removeWidget(label);
    delete label;
    m_items.erase(m_items.begin() + Index);
    Relayout();
}

void TStatusPanels::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

void TStatusPanels::Relayout()
{
    // QStatusBar keeps a widget's stretch from when it was added: all are added again.
    for (const auto &panel : m_items)
        m_bar->removeWidget(panel->m_label);
    for (size_t i = 0; i < m_items.size(); ++i) {
        QLabel *label = m_items[i]->m_label;
        const bool last = i + 1 == m_items.size();
        label->setMinimumWidth(m_items[i]->m_width);
        label->setMaximumWidth(last ? QWIDGETSIZE_MAX : m_items[i]->m_width);
        m_bar->addWidget(label, last ? 1 : 0);
        label->show();
    }
}

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent), m_panels(this)
{
    setSizeGripEnabled(false);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::RefreshFirstPanel()
{
    // A temporary message hides the bar's normal widgets; clearing it shows the panels again.
    clearMessage();
    if (TStatusPanel *first = m_panels.Items(0))
        first->Label()->update();
}
