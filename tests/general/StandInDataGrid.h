#pragma once

// A widget standing for the family's data grid where a test or benchmark only needs
// something the general services take for one: every grid member answers nothing.
// Derive and override what the caller watches.

#include "OyGridColumns.h"

template <class Base>
class TStandInDataGrid : public Base, public IOyDataGrid
{
public:
    using Base::Base;
    void AddColumn(const TOyGridColumnDef &) override {}
    QWidget *GridWidget() override { return this; }
    int ColumnCount() const override { return 0; }
    TOyGridColumnDef ColumnAt(int) const override { return {}; }
    bool ColumnVisible(int) const override { return true; }
    void SetColumnVisible(int, bool) override {}
    void DeleteColumn(int) override {}
    platform::TDataSource *GridDataSource() const override { return nullptr; }
    platform::TDataSet *GridDataSet() const override { return nullptr; }
    platform::TField *GridSelectedField() const override { return nullptr; }
    QString GetSelectedFilterCode(const QString &) const override { return {}; }
    QString F_FilterGroup() const override { return {}; }
    QString F_FieldOrigin() const override { return {}; }
    void SetOyGenel1(TOyGenelCmp *) override {}
    void SetKeyVK_END(bool) override {}
};
