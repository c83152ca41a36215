#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class TOYFormHeader;

/// A simple host for a panel: a frameless window with a title bar that closes on Esc
/// or when it loses the activation, and gives the panel back to its old parent.
class TK_PanelPopupFormF : public QWidget
{
    Q_OBJECT

public:
    explicit TK_PanelPopupFormF(QWidget *parent = nullptr);
    ~TK_PanelPopupFormF() override;

    TOYFormHeader *OYFormHeader1 = nullptr;
    QAction *Kapat = nullptr;
    /// Set once the close handling ran.
    bool Closed = false;
    QPointer<QWidget> ExTsPanel;
    QPointer<QWidget> ExTsPanelOldParent;

    /// Takes panel (remembering its parent) under the title bar titled title.
    void HostPanel(QWidget *panel, const QString &title);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void GiveBack();
};
