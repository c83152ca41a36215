#pragma once

// The setting of the appearance-menu tests: a general-services component whose program
// folder is a temporary one, with the messages it would show recorded.

#include "HelperOyUtils.h"
#include "OyGenelU.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

struct AppearanceSetting
{
    /// Creates the component over a fresh program folder.
    void Start()
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
        genel = std::make_unique<TOyGenelCmp>();
        genel->SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            accept = true;
            messages << text;
        });
        styleFile = genel->IniDizini() + QStringLiteral("InputStyle.ini");
    }

    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    QString styleFile; ///< the user's "InputStyle.ini"
    QStringList messages;
};

} // namespace testsupport
