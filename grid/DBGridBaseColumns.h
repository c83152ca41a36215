#pragma once

#include "DataSet.h"

#include <QFont>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// The grid's columns (the fields they show, their titles, fonts, colours and widths)
// and the rows picked in multi-select mode.

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

/// A font with the colour the family keeps beside it (a family colour integer).
struct TDBGridFont
{
    QFont Font;
    qint32 Color = qint32(0xFF000008); // clWindowText
};

class TDBGridBase;

/// A column's title: its caption, font and background.
struct TColumnTitle
{
    QString Caption;
    TDBGridFont Font;
    qint32 Color = qint32(0xFF00000F); // clBtnFace
};

/// One column of the grid, showing the dataset field FieldName.
class TColumn
{
public:
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &v);
    /// The dataset's field of FieldName; nullptr without an open dataset or such field.
    platform::TField *Field() const;
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    qint32 Color() const { return m_color; }
    void SetColor(qint32 v);
    TDBGridFont &Font() { return m_font; }
    const TDBGridFont &Font() const { return m_font; }
    /// The grid's font, which a new column starts with.
    TDBGridFont DefaultFont() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TColumnButtonStyle v) { m_buttonStyle = v; }
    int DropDownRows() const { return m_dropDownRows; }
    void SetDropDownRows(int v) { m_dropDownRows = v; }
    /// The alignment set on the column; until one is set, its field's (numbers right,
    /// others left).
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment v);
    /// Whether the column has an alignment of its own.
    bool AlignmentAssigned() const { return m_alignmentAssigned; }
    /// Back to the field's alignment.
    void RestoreDefaultAlignment();
    QStringList &PickList() { return m_pickList; }
    const QStringList &PickList() const { return m_pickList; }
    void SetPickList(const QStringList &v) { m_pickList = v; }
    /// Position in the collection; setting it moves the column there.
    int Index() const;
    void SetIndex(int v);
    TColumnTitle &Title() { return m_title; }
    const TColumnTitle &Title() const { return m_title; }
    /// Copies every setting except the place in the collection.
    void Assign(const TColumn &other);

private:
    friend class TDBGridColumns;
    friend class TDBGridBase;
    explicit TColumn(TDBGridBase *grid);
    void Changed();

    TDBGridBase *m_grid;
    QString m_fieldName;
    bool m_visible = true, m_readOnly = false;
    int m_width = 64, m_dropDownRows = 7;
    qint32 m_color = qint32(0xFF000005); // clWindow
    TDBGridFont m_font;
    TColumnButtonStyle m_buttonStyle = cbsAuto;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_alignmentAssigned = false;
    QStringList m_pickList;
    TColumnTitle m_title;
};

/// The grid's columns, in the order the view shows them.
class TDBGridColumns
{
public:
    explicit TDBGridColumns(TDBGridBase *grid) : m_grid(grid) {}
    int Count() const { return int(m_items.size()); }
    TColumn *Items(int i) const { return m_items.at(size_t(i)).get(); }
    TColumn *operator[](int i) const { return Items(i); }
    TColumn *Add();
    void Delete(int i);
    void Clear();
    /// The first column showing the field of that name (any case); nullptr when none.
    TColumn *ColumnByFieldName(const QString &name) const;
    /// Becomes a copy of other's columns.
    void Assign(const TDBGridColumns &other);
    /// Changes between BeginUpdate and the last EndUpdate reach the view once.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    /// One column per visible field of the open dataset, each at least as wide as its
    /// title.
    void RebuildFromFields();
    /// The width column needs to show its whole title.
    static int TitleWidth(const TColumn &column);

private:
    friend class TColumn;
    void Move(int from, int to);
    void Changed();

    TDBGridBase *m_grid;
    std::vector<std::unique_ptr<TColumn>> m_items;
    int m_updating = 0;
    bool m_pending = false;
};

/// The rows picked in multi-select mode, as bookmarks in picking order.
class TBookmarkList
{
public:
    explicit TBookmarkList(TDBGridBase *grid) : m_grid(grid) {}
    int Count() const { return int(m_items.size()); }
    platform::TBookmark Items(int i) const { return m_items.value(i); }
    const QList<platform::TBookmark> &List() const { return m_items; }
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool v);
    void Clear();
    /// Drops bookmarks whose records are gone.
    void Refresh();

private:
    friend class TDBGridBase;
    TDBGridBase *m_grid;
    QList<platform::TBookmark> m_items;
};
