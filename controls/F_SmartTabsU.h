#pragma once

#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QAction;
class QListWidget;
class TOySmartTabs;

/// The result form of the smart tab bar's menu search: a panel holding the list of the
/// matching menu commands (icon, caption without accelerator marks, the command
/// itself), in the order the search found them. The panel is shown by the bar's pop-up
/// host; choosing an entry runs its command from the event loop.
class TF_SmartTabsF : public QWidget
{
    Q_OBJECT

public:
    /// Posted to the form to run a chosen command once the current input is done.
    static constexpr QEvent::Type kRunCommandEvent = QEvent::Type(QEvent::User + 9216);
    /// The role of a list entry that holds its command.
    static constexpr int kCommandRole = Qt::UserRole + 1;

    explicit TF_SmartTabsF(QWidget *owner = nullptr);
    ~TF_SmartTabsF() override;

    QFrame *PanelPopupAramaSonuc = nullptr;
    QListWidget *JvImageListBox1 = nullptr;
    QPointer<TOySmartTabs> FOySmartTabs;

    /// The command of list entry Row; null for a bad row or a command destroyed meanwhile.
    QAction *CommandAt(int Row) const;
    /// Posts the running of Command (a guarded reference travels with the event).
    void PostRun(QAction *Command);

protected:
    void customEvent(QEvent *event) override;
};
