#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TOyGenelCmp;

namespace platform {
class TDataSet;
class TDataSource;
class TField;
} // namespace platform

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

/// The rest of what the general services reach in the family's data grid without
/// linking the grid library: its columns, data, picked-rows filter and layout hooks.
/// A widget on a form is such a grid when dynamic_cast<IOyDataGrid *> answers it.
class IOyDataGrid : public IOyGridColumns
{
public:
    /// The grid itself.
    virtual QWidget *GridWidget() = 0;

    virtual int ColumnCount() const = 0;
    /// Field name, title caption, width, drop-down rows and pick list of column Index.
    virtual TOyGridColumnDef ColumnAt(int Index) const = 0;
    virtual bool ColumnVisible(int Index) const = 0;
    virtual void SetColumnVisible(int Index, bool Visible) = 0;
    /// Removes column Index.
    virtual void DeleteColumn(int Index) = 0;

    virtual platform::TDataSource *GridDataSource() const = 0;
    /// The data source's dataset; nullptr without one.
    virtual platform::TDataSet *GridDataSet() const = 0;
    /// The field of the current column; nullptr when none.
    virtual platform::TField *GridSelectedField() const = 0;

    /// The condition of the rows picked in multi-select mode for the filter group;
    /// empty for another group, without a key origin or without picked rows.
    virtual QString GetSelectedFilterCode(const QString &FilterGroup) const = 0;
    virtual QString F_FilterGroup() const = 0;
    virtual QString F_FieldOrigin() const = 0;

    /// Whether the field's column is visible in the user's stored layout; every field
    /// is, unless the grid keeps such layouts.
    virtual bool GetUserColVisible(const QString & /*FieldName*/) const { return true; }
    /// Kept for the forms that call it on their report grids; a grid does nothing.
    virtual void RaporGridSakla() {}

    /// Height of one data row in pixels (the grid's rows-height setting); by default a
    /// table view's default row height, 0 for any other widget.
    virtual int GridRowsHeight() const;
    /// The current cell in the grid's own coordinates (title row included); an empty
    /// rectangle without a current cell.
    virtual QRect GridCurrentCellRect() const;

    // What the form display sets on every grid of a form it shows.
    /// Hands the grid the general-services component (the grid then loads its layouts).
    virtual void SetOyGenel1(TOyGenelCmp *OyGenel) = 0;
    /// Whether Ctrl+End may go to the last record.
    virtual void SetKeyVK_END(bool Value) = 0;
    /// Export_Graphics in the grid's Oy_Options; kept here until a grid overrides both.
    virtual bool Oy_ExportGraphics() const { return m_exportGraphics; }
    virtual void SetOy_ExportGraphics(bool On) { m_exportGraphics = On; }
    /// The component set's switches of the same names; kept here until a grid that acts
    /// on one overrides its pair.
    virtual bool UseXPThemes() const { return m_useXPThemes; }
    virtual void SetUseXPThemes(bool On) { m_useXPThemes = On; }
    virtual bool BooleanEditor() const { return m_booleanEditor; }
    virtual void SetBooleanEditor(bool On) { m_booleanEditor = On; }
    virtual bool TitleButtonAllowMove() const { return m_titleButtonAllowMove; }
    virtual void SetTitleButtonAllowMove(bool On) { m_titleButtonAllowMove = On; }

private:
    bool m_exportGraphics = false;
    bool m_useXPThemes = true;
    bool m_booleanEditor = true;
    bool m_titleButtonAllowMove = false;
};

/// Makes the full-screen, read-only view of Grid for OyGenel, already bound to the grid
/// (the caller translates, shows it modally and frees it); nullptr when Grid is no
/// data grid of the grid library.
using TGridFullScreenFactory = std::function<std::unique_ptr<QDialog>(IOyDataGrid *Grid, TOyGenelCmp *OyGenel)>;

/// Registered by the grid library when its first grid is made.
void SetGridFullScreenFactory(TGridFullScreenFactory Factory);
/// The registered factory; empty before any grid was made.
const TGridFullScreenFactory &GridFullScreenFactory();
