#pragma once

#include "DBGridBase.h"

#include <QAction>
#include <QCheckBox>
#include <QPointer>

class TOyLangComboBox;

/// Binds a grid's title clicks to a list form's sort selector: the combo's FieldList
/// holds the field origin of each sort choice, the check box asks for descending order,
/// and the action re-runs the list query.
class TOyDBGridSorter
{
public:
    QAction *FilterAction() const { return m_filterAction; }
    void SetFilterAction(QAction *v) { m_filterAction = v; }
    TOyLangComboBox *SortCombo() const;
    void SetSortCombo(TOyLangComboBox *v);
    QCheckBox *DescCheck() const { return m_descCheck; }
    void SetDescCheck(QCheckBox *v) { m_descCheck = v; }

private:
    friend class TOYRXDBGrid;
    QPointer<QAction> m_filterAction;
    QPointer<QObject> m_sortCombo;
    QPointer<QCheckBox> m_descCheck;
};

/// The data grid of the family's list forms: alternate row colours, the sort selector
/// binding and the picked rows as a filter fragment of the list query.
class TOYRXDBGrid : public TDBGridBase
{
    Q_OBJECT

public:
    explicit TOYRXDBGrid(QWidget *parent = nullptr);

    /// Background of odd records; clNone turns alternate colours off.
    qint32 Oy_AlternateColor() const { return m_alternateColor; }
    void SetOy_AlternateColor(qint32 v);
    TOyDBGridSorter &Oy_Sorter() { return m_sorter; }
    /// Whether the sorter and its three references, the data source and dataset are set.
    bool SorterBound() const;

    QString F_FieldOrigin() const { return m_fieldOrigin; }
    void SetF_FieldOrigin(const QString &v) { m_fieldOrigin = v; }
    QString F_FilterGroup() const { return m_filterGroup; }
    void SetF_FilterGroup(const QString &v) { m_filterGroup = v; }
    /// The filter fragment of the picked rows, recomputed by SetSelectedFilterCode.
    QString LastFilterCode() const { return m_lastFilterCode; }
    /// Recomputes LastFilterCode from the picked rows: " AND origin IN (-1,v1,v2...)",
    /// each key written as an SQL literal; empty without picked rows or key field.
    void SetSelectedFilterCode();
    /// LastFilterCode for the grid's own filter group; empty for any other.
    QString GetSelectedFilterCode(const QString &FilterGroup) const;

    /// Takes over OnGetCellParams for the alternate colours (a form's own handler
    /// keeps only the highlight colours).
    void Loaded() override;

protected:
    void TitleClick(TColumn *column) override;
    void LinkActive(bool value) override;

private:
    void AlternateCellParams(QObject *Sender, platform::TField *Field, TDBGridFont &AFont, qint32 &Background,
                             bool Highlight);

    qint32 m_alternateColor;
    TOyDBGridSorter m_sorter;
    TGetCellParamsEvent m_savedCellParams;
    bool m_hasSavedCellParams = false;
    QString m_fieldOrigin, m_filterGroup, m_lastFilterCode;
};
