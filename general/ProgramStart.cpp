#include "ProgramStart.h"

#include "FileSearch.h"
#include "HelperOyUtils.h"
#include "NeutralCLocale.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

struct StartState
{
    bool started = false;
    QPointer<TFileSearch> translator;
};

StartState &State()
{
    static StartState state;
    return state;
}

} // namespace

bool LoadQtTexts(const QString &language)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    auto *translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's texts for \"%s\" (qtbase_%s.qm, package qt6-translations-l10n) are not installed",
                 qUtf8Printable(language), qUtf8Printable(language));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QIcon FamilyIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/general/FamilyIcon-%1.png").arg(size), QSize(size, size));
    return icon;
}

TFileSearch *ProgramTranslator()
{
    return State().translator.data();
}

TFileSearch *StartProgram()
{
    QCoreApplication *application = QCoreApplication::instance();
    StartState &state = State();
    if (!application || state.started)
        return state.translator.data();
    state.started = true;

    // The application object has just set the C locale from the environment.
    platform::EnsureNeutralCLocale();
    QLocale::setDefault(QLocale::system());
    // Windows laid out for a large screen at 100 % still fit a small one at 150 %.
    platform::FitEveryWindowToScreen();

    const QString languageFile = TUtils::Folder()->ExeFolder() + QStringLiteral("language.lng");
    if (QFileInfo::exists(languageFile)) {
        // The first translator made is the process-wide one; the application owns it.
        auto *translator = new TFileSearch(application);
        translator->setObjectName(QStringLiteral("ProgramTranslator"));
        translator->SetFilename(languageFile);
        state.translator = translator;
    } else {
        LoadQtTexts(QStringLiteral("tr"));
    }

    if (qobject_cast<QApplication *>(application))
        QApplication::setWindowIcon(FamilyIcon());
    return state.translator.data();
}
