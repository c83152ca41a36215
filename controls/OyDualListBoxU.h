#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPointer>

class QLabel;
class QPushButton;
class TOYFormHeader;
class TOyDualListDialog;
class TOyDualListBoxF;

/// One side of the two-list form: sorted in the user's language order, several entries
/// selectable, dragged to and dropped from the other side only.
class TOyDualList : public QListWidget
{
    Q_OBJECT

public:
    explicit TOyDualList(TOyDualListBoxF *form);

    /// The side whose drags this one takes.
    TOyDualList *Partner = nullptr;
    /// The data a drag of the selected entries carries.
    QMimeData *DragData() const;
    /// Whether data comes from the partner (a drop this side takes).
    bool FromPartner(const QMimeData *data) const;
    QStringList Entries() const;

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TOyDualListBoxF *m_form;
};

/// The form of the two-list dialog.
class TOyDualListBoxF : public QDialog
{
    Q_OBJECT

public:
    explicit TOyDualListBoxF(QWidget *parent = nullptr);

    TOYFormHeader *OYFormHeader1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    TOyDualList *ListBox1 = nullptr;
    TOyDualList *ListBox2 = nullptr;
    QPushButton *IncBtn = nullptr;
    QPushButton *IncAllBtn = nullptr;
    QPushButton *ExclBtn = nullptr;
    QPushButton *ExclAllBtn = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    /// The running dialog (not owned).
    QPointer<TOyDualListDialog> OyDualListDialog;

    /// Moves the selected entries of source to the other list.
    void MoveSelected(TOyDualList *source);
    /// Selects every entry of source, then moves them.
    void MoveAll(TOyDualList *source);
    /// Enables each button by its list's entries and selection.
    void UpdateButtons();
    /// Fills the form from the dialog and translates it (done when shown).
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
