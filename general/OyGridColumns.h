#pragma once

#include <QString>
#include <QStringList>

/// A column a service adds to a data grid.
struct TOyGridColumnDef
{
    QString FieldName;
    QString Title;
    int Width = 0;         ///< 0: the grid's default
    int DropDownRows = 0;  ///< 0: the grid's default
    QStringList PickList;
};

/// The column-adding side of a data grid: what the general services need of one.
class IOyGridColumns
{
public:
    virtual ~IOyGridColumns() = default;
    /// Adds a column at the end of the grid's columns.
    virtual void AddColumn(const TOyGridColumnDef &Column) = 0;
};
