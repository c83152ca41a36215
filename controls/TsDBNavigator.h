#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include "DataSet.h"
#include "ImageList.h"

#include <functional>

/// The navigator's buttons, by index.
enum TNavigateBtn { nbFirst = 0, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

/// One button of a record navigator: a tool button that knows its place.
class TsNavButton : public QToolButton
{
    Q_OBJECT

public:
    TsNavButton(TNavigateBtn index, QWidget *navigator);
    TNavigateBtn Index() const { return m_index; }
    /// Whether the caption shows beside the picture.
    bool ShowCaption() const { return toolButtonStyle() == Qt::ToolButtonTextBesideIcon; }
    void SetShowCaption(bool on);

private:
    TNavigateBtn m_index;
};

// The skinned record navigator: ten buttons (first, prior, next, last, insert, delete,
// edit, post, cancel, refresh) that move and edit the dataset of a data source, each
// enabled only where its operation makes sense. Pictures come from Images starting at
// FirstImageIndex (drawn ones without an image list); Hints hold one text per button.
class TsDBNavigator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int FirstImageIndex READ FirstImageIndex WRITE SetFirstImageIndex)
    Q_PROPERTY(QStringList Hints READ Hints WRITE SetHints)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE SetConfirmDelete)
    Q_PROPERTY(int VisibleButtons READ VisibleButtons WRITE SetVisibleButtons)

public:
    static constexpr int ButtonCount = 10;
    using TNavClickEvent = std::function<void(QObject *Sender, TNavigateBtn Button)>;
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TConfirmEvent = std::function<bool(QObject *Sender)>;
    using TErrorEvent = std::function<void(QObject *Sender, const QString &Message)>;

    Q_INVOKABLE explicit TsDBNavigator(QWidget *owner = nullptr);
    ~TsDBNavigator() override;

    platform::TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(platform::TDataSource *source);

    /// The picture list (not owned); null draws the built-in pictures.
    TImageList *Images() const { return m_images; }
    void SetImages(TImageList *images);
    /// The image of the first button; button i shows image FirstImageIndex + i.
    int FirstImageIndex() const { return m_firstImageIndex; }
    void SetFirstImageIndex(int index);
    /// One hint per button, by index; missing entries leave the button without one.
    QStringList Hints() const { return m_hints; }
    void SetHints(const QStringList &hints);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }
    /// Whether Delete asks first (default on).
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool on) { m_confirmDelete = on; }
    /// A bit per button (1 << index); all ten by default.
    int VisibleButtons() const { return m_visibleButtons; }
    void SetVisibleButtons(int mask);

    TsNavButton *Button(TNavigateBtn index) const;
    QList<TsNavButton *> Buttons() const { return m_buttons; }

    /// Runs the button's operation on the dataset, as a click does (a disabled or
    /// hidden button's too); raises the dataset's error.
    void BtnClick(TNavigateBtn index);
    /// Sets every button's enabled state from the dataset's position and state.
    void UpdateButtons();

    /// Called after a button's operation.
    void SetOnClick(TNavClickEvent handler) { m_onClick = std::move(handler); }
    TNavClickEvent OnClick() const { return m_onClick; }
    /// Called on every resize (and by whoever wants the layout re-applied).
    void SetOnResize(TNotifyEvent handler) { m_onResize = std::move(handler); }
    TNotifyEvent OnResize() const { return m_onResize; }
    /// Asks before a delete; without one a question box asks.
    void SetOnConfirmDelete(TConfirmEvent handler) { m_onConfirmDelete = std::move(handler); }
    /// Told the error of a clicked operation; without one a message box shows it.
    void SetOnError(TErrorEvent handler) { m_onError = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutButtons();
    void ApplyPictures();
    void ClickFromButton(TNavigateBtn index);

    QList<TsNavButton *> m_buttons;
    QPointer<platform::TDataSource> m_dataSource;
    QList<QMetaObject::Connection> m_sourceConnections;
    QPointer<TImageList> m_images;
    QMetaObject::Connection m_imagesConnection;
    int m_firstImageIndex = 0;
    QStringList m_hints;
    QString m_caption;
    bool m_confirmDelete = true;
    int m_visibleButtons = (1 << ButtonCount) - 1;
    TNavClickEvent m_onClick;
    TNotifyEvent m_onResize;
    TConfirmEvent m_onConfirmDelete;
    TErrorEvent m_onError;
};
