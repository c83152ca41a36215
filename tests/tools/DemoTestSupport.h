#pragma once

// The demo programs' tests share one demo database a program: made once, on first use,
// in a temporary folder that lives until the program ends.

#include "FirebirdTestSupport.h"

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

struct DemoData
{
    QTemporaryDir dir;
    QString folder, error;
};

/// The demo data folder ("data/" in a temporary folder) with the database Ensure makes
/// there; error says why there is none (Firebird missing, or Ensure's answer).
template <QString (*Ensure)(const QString &folder, bool *made)>
DemoData &DemoDataOnce()
{
    static DemoData data = [] {
        DemoData d;
        d.error = FirebirdMissing();
        if (d.error.isEmpty() && EmbeddedFirebirdRoot().isEmpty())
            d.error = QStringLiteral("cannot make the Firebird test root");
        d.folder = d.dir.path() + QStringLiteral("/data/");
        if (d.error.isEmpty())
            d.error = Ensure(d.folder, nullptr);
        return d;
    }();
    return data;
}

} // namespace testsupport
