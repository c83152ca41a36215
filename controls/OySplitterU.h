#pragma once

#include "OyAlign.h"

#include <QColor>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

class QAction;
class TOySplitter;

/// The bar of TOySplitter: a gradient with a grip of ten dots; a double click collapses
/// or restores the neighbour pane.
class TOySplitterHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    TOySplitterHandle(Qt::Orientation orientation, TOySplitter *parent);

    /// Where the grip starts and ends along the bar (X for a horizontal bar, else Y).
    int GripStart() const { return m_gripStart; }
    int GripEnd() const { return m_gripEnd; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TOySplitter *Owner() const;
    bool m_dragging = false;
    int m_gripStart = 0, m_gripEnd = 0;
};

/// A splitter of two panes whose bar collapses its neighbour pane to HideMinSize and
/// restores it on a double click or through its action. Align names the neighbour:
/// alTop and alLeft the pane before the bar, alBottom and alRight the one after it;
/// alTop/alBottom stack the panes, alLeft/alRight put them side by side.
class TOySplitter : public QSplitter
{
    Q_OBJECT
    Q_PROPERTY(int HideMinSize MEMBER HideMinSize)
    Q_PROPERTY(QColor Oy_ColorA READ Oy_ColorA WRITE SetOy_ColorA)
    Q_PROPERTY(QColor Oy_ColorB READ Oy_ColorB WRITE SetOy_ColorB)
    Q_PROPERTY(bool Oy_AutoResize MEMBER Oy_AutoResize)
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(OyAlign::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(QString About READ About WRITE SetAbout)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TOySplitter(TAlign align = alLeft, QWidget *parent = nullptr);

    int HideMinSize = 1;
    bool Oy_AutoResize = true;
    QColor Oy_ColorA() const { return m_colorA; }
    void SetOy_ColorA(const QColor &c);
    QColor Oy_ColorB() const { return m_colorB; }
    void SetOy_ColorB(const QColor &c);
    int MinSize() const { return m_minSize; }
    /// The smallest size a pane can be dragged to.
    void SetMinSize(int size);
    int Width() const { return handleWidth(); }
    void SetWidth(int width) { setHandleWidth(width); }
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    QString About() const { return QStringLiteral("TOySplitter 1.0"); }
    void SetAbout(const QString &) {}

    /// The action whose execution toggles the neighbour; its hint and shortcut become
    /// the bar's tool tip.
    QAction *Action() const { return m_action; }
    void SetAction(QAction *action);
    /// Runs on a double click before the toggle.
    TNotifyEvent OnDblClick;

    /// The neighbour pane; null without one.
    QWidget *Neighbour() const;
    /// The neighbour's size when first shown.
    QSize RememberedSize() const { return m_remembered; }
    /// Collapses or restores the neighbour.
    void Toggle();
    /// Whether the last mouse press followed a toggle (and started no drag).
    bool DoubleClicked() const { return m_dblClick; }

protected:
    QSplitterHandle *createHandle() override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TOySplitterHandle;
    int NeighbourIndex() const;
    void ApplyMinSize();

    TAlign m_align = alLeft;
    QColor m_colorA = Qt::white;
    QColor m_colorB = QColor(0xC0, 0xC0, 0xC0);
    int m_minSize = 1;
    QPointer<QAction> m_action;
    QSize m_remembered;
    bool m_rememberedOnce = false;
    bool m_dblClick = false;
};
