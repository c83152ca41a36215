#pragma once

#include "OyDBComboBox.h"
#include "OyDBEdit.h"
#include "sDBCheckBox.h"
#include "sDBDateEdit.h"

#include <QPointer>

class TOYRXDBGrid;

// The editors the family's grid lays over its current cell: dates, times, flags and
// coded values. Each hands Tab, Enter and the arrows back to its grid, which moves on
// as if the key had been pressed on the grid itself.

namespace gridkeys {

/// Gives grid the focus and sends it a press of key (what an editor hands back).
void SendKeyToGrid(TOYRXDBGrid *grid, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
/// Queues a press of Enter to editor: it runs after what is already queued.
void PostEnter(QWidget *editor);
/// Whether the event is Tab without Ctrl or Alt (the key an editor asks for).
bool IsPlainTab(const QEvent *event);
bool IsEnter(const QKeyEvent *event);
bool IsVerticalArrow(const QKeyEvent *event);

} // namespace gridkeys

/// The date editor: the typed date goes into the field when the editor is left.
class TOyDGDateEdit : public TsDBDateEdit
{
    Q_OBJECT

public:
    explicit TOyDGDateEdit(TOYRXDBGrid *grid);
    TOYRXDBGrid *DBGrid() const { return m_grid; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// While the record is edited, a date writes it into the field and no date clears it.
    void DoExit() override;

private:
    QPointer<TOYRXDBGrid> m_grid;
};

/// The time editor.
class TOyDGTimeEdit : public TOyDBTimeEdit
{
    Q_OBJECT

public:
    explicit TOyDGTimeEdit(TOYRXDBGrid *grid);
    TOYRXDBGrid *DBGrid() const { return m_grid; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<TOYRXDBGrid> m_grid;
};

/// The check-box editor of the fields a grid lists in BoolControlsList.
class TOyDGCheckBox : public TsDBCheckBox
{
    Q_OBJECT
    Q_PROPERTY(QString Caption2 READ Caption2 WRITE SetCaption2)

public:
    explicit TOyDGCheckBox(TOYRXDBGrid *grid);
    TOYRXDBGrid *DBGrid() const { return m_grid; }

    /// "ticked caption;unticked caption": the caption follows the box's state.
    QString Caption2() const { return m_caption2; }
    void SetCaption2(const QString &v) { m_caption2 = v; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;

private:
    QPointer<TOYRXDBGrid> m_grid;
    QString m_caption2;
};

/// The combo editor of the fields a grid lists in Oy_ComboList: items shown, values stored.
class TOyDGComboBox : public TOyDBComboBox
{
    Q_OBJECT

public:
    explicit TOyDGComboBox(TOYRXDBGrid *grid);
    TOYRXDBGrid *DBGrid() const { return m_grid; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<TOYRXDBGrid> m_grid;
};
