#pragma once

#include <QFrame>
#include <QString>

// The skinned panel: a frame with an outer and an inner bevel, a border style and a
// caption drawn in the middle. The skin section is kept for the appearance settings
// that read it; the skin itself is Qt's style.

enum TBevelCut { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };
enum TPanelBorderStyle { bsNone = 0, bsSingle = 1 };

class TsPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int BevelOuter READ BevelOuterInt WRITE SetBevelOuterInt)
    Q_PROPERTY(int BevelInner READ BevelInnerInt WRITE SetBevelInnerInt)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderStyle READ BorderStyleInt WRITE SetBorderStyleInt)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString SkinSection READ SkinSection WRITE SetSkinSection)

public:
    Q_INVOKABLE explicit TsPanel(QWidget *owner = nullptr);

    /// Raised outside, no inner bevel, no border, width 1: a new panel's look.
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    /// Pixels of each bevel; at least 1.
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int value);
    TPanelBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TPanelBorderStyle value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    QString SkinSection() const { return m_skinSection; }
    void SetSkinSection(const QString &value) { m_skinSection = value; }

    /// Pixels the border and bevels take on each side; children laid out by the panel
    /// keep clear of them.
    int FrameSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int BevelOuterInt() const { return m_bevelOuter; }
    void SetBevelOuterInt(int value) { SetBevelOuter(TBevelCut(value)); }
    int BevelInnerInt() const { return m_bevelInner; }
    void SetBevelInnerInt(int value) { SetBevelInner(TBevelCut(value)); }
    int BorderStyleInt() const { return m_borderStyle; }
    void SetBorderStyleInt(int value) { SetBorderStyle(TPanelBorderStyle(value)); }
    void UpdateMargins();

    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    TPanelBorderStyle m_borderStyle = bsNone;
    QString m_caption;
    QString m_skinSection = QStringLiteral("PANEL");
};
