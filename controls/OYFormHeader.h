#pragma once

#include "ImageList.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>


/// The title bar of the maker's forms: a panel at the top of a form showing a title, an
/// optional image from an image list (or a small filled circle) and, when no skin is
/// on, a colour gradient from StartColor at the left to EndColor at the right. With a
/// skin the panel takes the skin's "TOOLBAR" look and the title the skin's text colour.
///
/// The image list and the menu item are guarded references: when either is destroyed
/// the header forgets it and repaints.
class TOYFormHeader : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QColor StartColor READ StartColor WRITE SetStartColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE SetEndColor)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QFont TitleFont READ TitleFont WRITE SetTitleFont)
    Q_PROPERTY(QColor TitleFontColor READ TitleFontColor WRITE SetTitleFontColor)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool ElipsCiz READ ElipsCiz WRITE SetElipsCiz)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    /// The name of the property through which a form receives the title bars loaded on
    /// it (or, on the main form, on any form).
    static constexpr const char *kHandOverProperty = "OYFormHeaderAyarla";
    /// The dynamic property of a menu item (QAction) that holds its image index.
    static constexpr const char *kMenuItemImageIndexProperty = "ImageIndex";

    explicit TOYFormHeader(QWidget *parent = nullptr);
    ~TOYFormHeader() override;

    QColor StartColor() const { return m_startColor; }
    void SetStartColor(const QColor &color);
    QColor EndColor() const { return m_endColor; }
    void SetEndColor(const QColor &color);
    QString Title() const { return m_title; }
    /// A new title repaints and runs OnTitleChange.
    void SetTitle(const QString &title);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont &font);
    /// The title's colour (white at creation); follows the skin while a skin is on.
    QColor TitleFontColor() const { return m_titleFontColor; }
    void SetTitleFontColor(const QColor &color);
    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}
    TImageList *ImageList() const { return m_imageList; }
    void SetImageList(TImageList *list);
    int ImageIndex() const { return m_imageIndex; }
    /// A new index repaints and runs OnImageIndexChange.
    void SetImageIndex(int index);
    /// The menu item that gives the title (its text without "&") and the image index.
    QAction *MenuItem() const { return m_menuItem; }
    void SetMenuItem(QAction *item);
    /// Draw a filled circle (EndColor) where no image is drawn.
    bool ElipsCiz() const { return m_elipsCiz; }
    void SetElipsCiz(bool on);

    TNotifyEvent OnTitleChange() const { return m_onTitleChange; }
    void SetOnTitleChange(TNotifyEvent handler) { m_onTitleChange = std::move(handler); }
    TNotifyEvent OnImageIndexChange() const { return m_onImageIndexChange; }
    void SetOnImageIndexChange(TNotifyEvent handler) { m_onImageIndexChange = std::move(handler); }
    /// Runs on a double click on the bar (a form display may maximise the form with it).
    TNotifyEvent OnDblClick() const { return m_onDblClick; }
    void SetOnDblClick(TNotifyEvent handler) { m_onDblClick = std::move(handler); }

    Q_INVOKABLE QString GetTanim() const;
    /// Copies from another title bar the title colour and the two gradient colours, and
    /// with withImage its image list and image index as they are (no change event).
    Q_INVOKABLE void AssignComponent(TOYFormHeader *other, bool withImage);

    /// Completes a title bar of a built form (call it once the form's controls are in
    /// place): the skin section becomes "TOOLBAR", and the bar is handed to the main
    /// form's property "OYFormHeaderAyarla", or, when the main form has none, to its own
    /// form's. Never fails.
    void Loaded();

    /// The image index in effect: the menu item's when a menu item is set, else
    /// ImageIndex.
    int EffectiveImageIndex() const;
    /// Whether an image is drawn: an image list is set and the effective index is 0 or
    /// more.
    bool DrawsImage() const;
    /// Where the title is drawn: x (right of the image, or of the circle, or 10) and y
    /// (centred on the text height).
    QPoint TitlePosition() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Repaint();
    void FollowParentWidth();

    QColor m_startColor;
    QColor m_endColor;
    QString m_title;
    QFont m_titleFont;
    QColor m_titleFontColor;
    QPointer<TImageList> m_imageList;
    int m_imageIndex = -1;
    QPointer<QAction> m_menuItem;
    TNotifyEvent m_onTitleChange;
    TNotifyEvent m_onImageIndexChange;
    TNotifyEvent m_onDblClick;
    bool m_elipsCiz = false;
};
