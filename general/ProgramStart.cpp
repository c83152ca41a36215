#include "ProgramStart.h"

#include "FileSearch.h"
#include "HelperOyUtils.h"
#include "NeutralCLocale.h"
#include "ScreenFit.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTranslator>

#include <map>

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

// The family icon's pictures, read when a size is first asked for: a window shows one
// or two of them, and reading all four (the largest is 256 pixels) held up every
// program's start. A size between two pictures is the next larger one scaled down.
class FamilyIconEngine final : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        const QSize size = picture.size().scaled(rect.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - size.width()) / 2,
                                                          (rect.height() - size.height()) / 2),
                                  size),
                            picture);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = Side(size);
        return QSize(side, side).scaled(size, Qt::KeepAspectRatio).boundedTo(QSize(side, side));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture = Picture(Side(size));
        const QSize wanted = actualSize(size, mode, state);
        if (!picture.isNull() && picture.size() != wanted)
            picture = picture.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && !picture.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSides)
            sizes << QSize(side, side);
        return sizes;
    }

    QIconEngine *clone() const override { return new FamilyIconEngine(*this); }
    QString key() const override { return QStringLiteral("FamilyIconEngine"); }

private:
    static constexpr int kSides[] = {16, 32, 48, 256};

    // The picture to draw a size from: the smallest at least as large, else the largest.
    static int Side(const QSize &size)
    {
        const int wanted = std::max(size.width(), size.height());
        for (int side : kSides)
            if (side >= wanted)
                return side;
        return kSides[std::size(kSides) - 1];
    }

    QPixmap Picture(int side)
    {
        auto found = m_pictures.find(side);
        if (found == m_pictures.end()) {
            // Named as PNG, so that no image plug-in is asked whether it reads the file.
            QImageReader reader(QStringLiteral(":/general/FamilyIcon-%1.png").arg(side), "png");
            found = m_pictures.emplace(side, QPixmap::fromImage(reader.read())).first;
        }
        return found->second;
    }

    std::map<int, QPixmap> m_pictures;
};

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
    return QIcon(new FamilyIconEngine);
}

TFileSearch *ProgramTranslator()
{
    return State().translator.data();
}

void SetProgramTitle(const QString &title)
{
    QCoreApplication::setApplicationName(title);
}

TFileSearch *StartProgram()
{
    QCoreApplication *application = QCoreApplication::instance();
    StartState &state = State();
    if (!application || state.started)
        return state.translator.data();
    state.started = true;

    // SIGTERM, SIGINT and SIGHUP close the program as its close does, from here on: also
    // during a start-up step, a box, or once the database client has put its own
    // handlers in place.
    platform::OwnTerminationSignals();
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
