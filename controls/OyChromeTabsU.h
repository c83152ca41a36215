#pragma once

#include "OyMdiForms.h"

#include <QMenuBar>
#include <QPointer>
#include <QTabBar>

#include <functional>

class TOYFormHeader;

/// A tab strip with one tab per MDI child form: choosing a tab brings its form
/// forward, the tab's close button or a middle click closes the form, and, as an
/// application-wide shortcut handler, it runs the shortcuts of a menu the main form
/// does not own. A form's tab goes whenever the form closes (hidden or freed).
class TOyChromeTabs : public QTabBar
{
    Q_OBJECT

public:
    using TMouseEvent = std::function<void(QObject *Sender, QMouseEvent *Event)>;

    /// The strip's per-form hook; holds the strip by a guarded pointer.
    class TFormEventControl : public oymdi::TFormWatch
    {
    public:
        TFormEventControl(QWidget *form, TOyChromeTabs *strip);
        ~TFormEventControl() override;

    protected:
        void FormActivated() override;
        void FormShown() override;
        void TitleChanged() override;
        void FormClosed() override;

    private:
        void RefreshTitle();
        QPointer<TOYFormHeader> FOyFormHeader;
        QPointer<TOyChromeTabs> FOyChromeTabs;
    };

    /// The word in the program's file name that marks the family's internal tool, for
    /// which the strip stays as designed.
    static constexpr const char *kInternalToolWord = "oytools";
    /// Tabs are never narrower than this.
    static constexpr int kMinTabWidth = 100;

    explicit TOyChromeTabs(QWidget *parent = nullptr);
    ~TOyChromeTabs() override;

    /// Run-time set-up (call once the strip is in place): the strip's look and the
    /// application's shortcut handler. Nothing inside the internal tool.
    void Loaded();
    bool IsLoaded() const { return FOnLoaded; }

    void AddForm(QWidget *Form);
    int AddObject(const QString &Caption, QObject *Object);
    /// The first tab whose data is Object; -1 none.
    int FindTab(const QObject *Object) const;
    QObject *TabObject(int Index) const;
    bool ReplaceTitle(const QString &Caption, QObject *Object);
    bool ActiveTabObj(QObject *Object);
    bool DeleteTab(const QObject *Object);

    QMenuBar *MainMenu() const { return FMainMenu; }
    void SetMainMenu(QMenuBar *Menu) { FMainMenu = Menu; }

    /// The strip's mouse-down handler: the middle-click close until another is set.
    TMouseEvent OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent Handler) { FOnMouseDown = std::move(Handler); }

    /// The menu command whose shortcut is Key (depth first, enabled and visible); null
    /// when none.
    QAction *FindShortcut(const QKeySequence &Key) const;

    /// While true a tab change does not bring a form forward.
    bool NotTabActiveChange = false;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DoOnActiveTabChanged(int Index);
    void DoOnButtonCloseTabClick(int Index);
    void MiddleClick(QMouseEvent *Event);
    bool RunShortcut(QKeyEvent *Event);

    QPointer<QMenuBar> FMainMenu;
    bool FOnLoaded = false;
    TMouseEvent FOnMouseDown;
    int FHandledKey = 0;
};
