#pragma once

#include "ImageList.h"
#include "OyMdiForms.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTabBar>

#include <functional>

class TOYFormHeader;

/// A tab bar listing the MDI child forms that carry a title bar, switched on with
/// Active and shown only from MinVisibleTab tabs on; captions are cut to
/// CaptionMaxSize. A form's tab goes when the form is destroyed (a hidden form keeps
/// it). Tabs are known by the forms' object names.
class TOyJvTabMenu : public QTabBar
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int MinVisibleTab READ MinVisibleTab WRITE SetMinVisibleTab)
    Q_PROPERTY(int CaptionMaxSize READ CaptionMaxSize WRITE SetCaptionMaxSize)

public:
    using TTabEvent = std::function<void(QObject *Sender, int Index)>;

    /// The menu's per-form hook; holds the menu by a guarded pointer and finds its tab
    /// by the form's name, so a tab cleared meanwhile is left alone.
    class TFormEventControl : public oymdi::TFormWatch
    {
    public:
        TFormEventControl(QWidget *form, TOyJvTabMenu *menu);
        ~TFormEventControl() override;
        bool HasTab() const { return FHasTab; }

    protected:
        void FormActivated() override;
        void TitleChanged() override;
        void FormClosed() override;

    private:
        QPointer<TOyJvTabMenu> FMenu;
        QPointer<TOYFormHeader> FOyFormHeader;
        QString FName;
        bool FHasTab = false;
    };

    explicit TOyJvTabMenu(QWidget *parent = nullptr);
    ~TOyJvTabMenu() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    int MinVisibleTab() const { return FMinVisibleTab; }
    void SetMinVisibleTab(int Value);
    int CaptionMaxSize() const { return FCaptionMaxSize; }
    void SetCaptionMaxSize(int Value) { FCaptionMaxSize = Value; }
    /// Icons copied into the bar's own list when Active is switched.
    TImageList *ImagesSource() const { return FImagesSource; }
    void SetImagesSource(TImageList *Images) { FImagesSource = Images; }
    /// The bar's own icons.
    const QList<QIcon> &Images() const { return FImages; }

    /// Gives form its hook when the menu is active.
    void MenuOlustur(QWidget *Form);
    /// The form names in tab order.
    const QStringList &Formlar() const { return FFormlar; }
    /// A title cut to CaptionMaxSize - 3 characters and "..." when longer.
    QString CutCaption(const QString &Title) const;
    /// Visible exactly when active with at least MinVisibleTab tabs.
    void UpdateVisibility();

    /// Handlers that the menu's own tab handling calls after its work.
    TTabEvent OnTabSelected;
    TTabEvent OnTabClosing;

private:
    void TabSelected(int Index);
    void TabClosing(int Index);
    int IndexOfName(const QString &Name) const;
    void SetTabImage(int Index, int ImageIndex);
    QWidget *FormOfTab(int Index) const;

    QStringList FFormlar;
    bool FActive = false;
    int FMinVisibleTab = 2;
    QPointer<TImageList> FImagesSource;
    bool FYeniTabEkleniyor = false;
    int FCaptionMaxSize = 30;
    QList<QIcon> FImages;
};
