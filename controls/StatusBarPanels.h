#pragma once

#include <QStatusBar>

#include <memory>
#include <vector>

class QLabel;
class TStatusBar;

/// One part of a status bar: a label of a set width showing its text. The last panel
/// takes the room left over (at least its width).
class TStatusPanel
{
public:
    QString Text() const;
    void SetText(const QString &Value);
    /// Width in pixels.
    int Width() const { return m_width; }
    void SetWidth(int Value);
    /// Horizontal alignment of the text (left by default).
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment Value);
    /// Position among the bar's panels.
    int Index() const;
    /// The label that shows the panel.
    QLabel *Label() const { return m_label; }

private:
    friend class TStatusPanels;
    TStatusPanel(TStatusBar *bar, QLabel *label) : m_bar(bar), m_label(label) {}

    TStatusBar *m_bar;
    QLabel *m_label; // owned by the bar (Qt parent)
    int m_width = 50;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

/// The panels of a status bar, in order from the left.
class TStatusPanels
{
public:
    int Count() const { return int(m_items.size()); }
    /// The panel at Index; nullptr outside 0..Count-1.
    TStatusPanel *Items(int Index) const;
    TStatusPanel *operator[](int Index) const { return Items(Index); }
    /// A new empty panel at the right end.
    TStatusPanel *Add();
    /// Removes the panel at Index; an index outside the list does nothing.
    void Delete(int Index);
    void Clear();

private:
    friend class TStatusBar;
    friend class TStatusPanel;
    explicit TStatusPanels(TStatusBar *bar) : m_bar(bar) {}
    /// Lays the labels out again: fixed widths, the last one stretched.
    void Relayout();

    TStatusBar *m_bar;
    std::vector<std::unique_ptr<TStatusPanel>> m_items;
};

/// A status bar made of panels, each a label with its own text, width and alignment
/// (a form writes, for example, a record count into one of them).
class TStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TStatusBar(QWidget *parent = nullptr);
    ~TStatusBar() override;

    TStatusPanels &Panels() { return m_panels; }
    const TStatusPanels &Panels() const { return m_panels; }
    /// Shows the first panel's text again and drops a temporary message; nothing
    /// without panels.
    void RefreshFirstPanel();

private:
    TStatusPanels m_panels;
};
