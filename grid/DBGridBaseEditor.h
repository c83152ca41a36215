#pragma once

#include <QLineEdit>

class QKeyEvent;

// The grid's in-place editor of a plain cell and the keys it shares with the grid.

/// The in-place editor of a plain cell: a line edit that knows whether the user changed
/// its text since it was loaded or stored.
class TDBGridInplaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDBGridInplaceEdit(QWidget *parent);
    bool Modified() const { return m_modified; }

private:
    friend class TDBGridBase;
    bool m_modified = false;
};

/// Whether the key is one the in-place editor leaves to the grid: it moves to another
/// cell, stores or throws away what was typed.
bool IsGridKey(const QKeyEvent *event);

/// The character a key types: printable, without Ctrl or Alt; null otherwise.
QChar TypedCharacter(const QKeyEvent *event);
