#pragma once

#include <QMetaObject>
#include <QString>

#include <initializer_list>

namespace platform { class TDataSet; }

// The designed fields of the demos' list queries.

namespace griddemo {

/// One designed field: its class, name, caption, display width in characters and
/// display format (nullptr for none).
struct FieldDesign
{
    const QMetaObject *cls;
    const char *name;
    const char *label;
    int width;
    const char *format;
};

/// Creates the designed fields on dataset, in order, each with the origin
/// originPrefix + its name ("I." for "I.AMOUNT"); string fields hold 60 characters.
void CreateDesignedFields(platform::TDataSet *dataset, const QString &originPrefix,
                          std::initializer_list<FieldDesign> fields);

} // namespace griddemo
