#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

#include <QFrame>
class QLabel;
#include <QWidget>

namespace platform {

/// A balloon hint: a small pop-up with a bold header, an icon and a text, pointing at
/// a control, that goes away by itself after a while, on a click, or when its control
/// is destroyed. One hint at a time: showing another replaces the first.
class BalloonHint : public QObject
{
    Q_OBJECT

public:
    enum Icon { NoIcon, Information, Warning, Error };
    Q_ENUM(Icon)

    explicit BalloonHint(QObject *parent = nullptr);
    ~BalloonHint() override;

    /// Shows the hint below anchor (above it when there is no room below) for
    /// visibleMs milliseconds (0: until cancelled). Without an anchor nothing shows.
    void ActivateHint(QWidget *anchor, const QString &header, const QString &text, Icon icon, int visibleMs);
    /// Shows the hint with its top-left corner at a screen point (kept on that screen)
    /// for visibleMs milliseconds (0: until cancelled); it has no anchor.
    void ActivateHintAt(QPoint globalPos, const QString &header, const QString &text, Icon icon, int visibleMs);
    /// Hides the hint; nothing when none shows.
    void CancelHint();

    /// Whether a hint shows now.
    bool Active() const;
    /// What the current (or last) hint shows, and where.
    QString Header() const { return m_header; }
    QString Text() const { return m_text; }
    Icon CurrentIcon() const { return m_icon; }
    QWidget *Anchor() const { return m_anchor; }
    /// The pop-up window, created on first use.
    QWidget *HintWindow() const;

private:
    void EnsureWindow();

    QString m_header;
    QString m_text;
    Icon m_icon = NoIcon;
    QPointer<QWidget> m_anchor;
    QPointer<QFrame> m_window;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_headerLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QTimer m_hideTimer;
};

} // namespace platform
