#include "ProgramStart.h"

#include "App.Global.h"
#include "FileSearch.h"
#include "HelperOyUtils.h"
#include "Interfaces.h"
#include "OyGenelU.h"
#include "ScreenFit.h"

#include "AppTestSupport.h"
#include "LocaleTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// StartProgram works once a process, so each start runs in a child process of its own
// (GoogleTest's death-test child), which reports what it found on its standard error.

namespace {

// Runs scenario in a child process with a fresh application whose executable lies in
// a temporary folder; the child ends with 0 when every check held.
void InChildProgram(const std::function<bool(const QString &exeFolder)> &scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            TUtils::Folder()->SetExePath(dir.path() + QStringLiteral("/program"));
            testsupport::Application();
            std::_Exit(scenario(dir.path() + u'/') ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

bool Check(bool condition, const char *what)
{
    if (!condition)
        std::fprintf(stderr, "failed: %s\n", what);
    return condition;
}

bool Check(const QString &got, const QString &expected, const char *what)
{
    if (got != expected)
        std::fprintf(stderr, "failed: %s: \"%s\" instead of \"%s\"\n", what, qUtf8Printable(got),
                     qUtf8Printable(expected));
    return got == expected;
}

QString ButtonText(QMessageBox::StandardButton which)
{
    QMessageBox box;
    box.setStandardButtons(which);
    return box.button(which)->text().remove(u'&');
}

// The icon a widget shows, as pixels, for comparing icons.
QImage Pixels(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ProgramStart, WithoutALanguageFileQtSpeaksTurkishAndEveryWindowHasTheFamilyIcon)
{
    InChildProgram([](const QString &) {
        bool ok = Check(StartProgram() == nullptr, "no translator without a language file");
        ok &= Check(GlobalTranslator() == nullptr, "no process-wide translator");
        // Qt's standard dialogs in Turkish.
        ok &= Check(ButtonText(QMessageBox::Yes), QStringLiteral("Evet"), "Yes button");
        ok &= Check(ButtonText(QMessageBox::No), QStringLiteral("Hayır"), "No button");
        ok &= Check(ButtonText(QMessageBox::Cancel), QStringLiteral("İptal"), "Cancel button");
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        const QList<QPushButton *> fileButtons = files.findChildren<QPushButton *>();
        bool turkishCancel = false;
        for (QPushButton *b : fileButtons)
            turkishCancel |= b->text().remove(u'&') == QStringLiteral("İptal");
        ok &= Check(turkishCancel, "the file dialog's cancel button says İptal");
        ok &= Check(QCoreApplication::translate("QColorDialog", "&Basic colors") != QStringLiteral("&Basic colors"),
                    "the colour dialog is translated");
        ok &= Check(QCoreApplication::translate("QFontDialog", "&Font") != QStringLiteral("&Font"),
                    "the font dialog is translated");
        // The family's icon on a window and on an MDI child.
        const QImage family = Pixels(FamilyIcon());
        ok &= Check(!FamilyIcon().isNull() && !family.isNull(), "the family icon exists");
        QWidget window;
        ok &= Check(Pixels(window.windowIcon()) == family, "a window shows the family icon");
        QMdiArea area;
        QMdiSubWindow *child = area.addSubWindow(new QWidget);
        ok &= Check(Pixels(child->windowIcon()) == family, "an MDI child shows the family icon");
        // The application's locale is the user's; the C library's case mapping neutral.
        ok &= Check(QLocale().name(), QLocale::system().name(), "default locale");
        ok &= Check(testsupport::PlainAsciiCaseMapping(), "neutral C case mapping");
        // A window larger than the screen fits its work area, frame included, once shown.
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget large;
        large.setFixedSize(work.size() + QSize(300, 300));
        large.move(work.topLeft());
        large.show();
        ok &= Check(work.contains(large.geometry().marginsAdded(platform::FrameMargins(&large))),
                    "a window larger than the screen fits it");
        // A second start changes nothing.
        ok &= Check(StartProgram() == nullptr, "second start");
        return ok;
    });
}

TEST(ProgramStart, ALanguageFileBecomesTheProcessWideTranslatorAndQtStaysEnglish)
{
    InChildProgram([](const QString &exeFolder) {
        QFile language(exeFolder + QStringLiteral("language.lng"));
        if (!language.open(QIODevice::WriteOnly))
            return Check(false, "cannot write language.lng");
        language.write(QStringLiteral("\r\nBilgi=Information\r\n^T%1^T alanına bir değer girilmelidir.=Field ^T%1^T "
                                      "needs a value\r\n")
                           .toUtf8());
        language.close();
        TFileSearch *translator = StartProgram();
        bool ok = Check(translator != nullptr, "a translator from the language file");
        if (!translator)
            return false;
        ok &= Check(GlobalTranslator() == static_cast<ITranslate *>(translator), "it is the process-wide one");
        ok &= Check(ProgramTranslator() == translator, "ProgramTranslator answers it");
        ok &= Check(TranslateText(QStringLiteral("Bilgi")), QStringLiteral("Information"), "translated text");
        ok &= Check(ButtonText(QMessageBox::Yes), QStringLiteral("Yes"), "Qt's texts stay English");
        // The library's database texts follow the language file too.
        TOyGenelCmp genel;
        genel.SetFileSearch(translator);
        const platform::EDatabaseError error(QStringLiteral("Field 'ADI' must have a value"),
                                             QStringLiteral("'%1' alanına bir değer girilmelidir."),
                                             {QStringLiteral("ADI")});
        ok &= Check(genel.UserErrorText(error), QStringLiteral("Field 'ADI' needs a value"), "database text");
        ok &= Check(StartProgram() == translator, "second start");
        return ok;
    });
}

TEST(ProgramStart, TheFamilyIconDrawsEverySizeFromItsPictures)
{
    testsupport::Application();
    const QIcon icon = FamilyIcon();
    auto pixels = [](const QPixmap &pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    QList<QSize> sides;
    for (int side : {16, 32, 48, 256}) {
        sides << QSize(side, side);
        const QImage picture(QStringLiteral(":/general/FamilyIcon-%1.png").arg(side));
        ASSERT_FALSE(picture.isNull()) << side;
        EXPECT_EQ(pixels(icon.pixmap(side, side)), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)) << side;
    }
    EXPECT_EQ(icon.availableSizes(), sides);
    // Between two pictures: the larger one scaled down; above the largest: the largest.
    const struct
    {
        QSize asked, got;
    } cases[] = {{{24, 24}, {24, 24}}, {{20, 40}, {20, 20}}, {{100, 100}, {100, 100}}, {{512, 512}, {256, 256}}};
    for (const auto &c : cases) {
        EXPECT_EQ(icon.actualSize(c.asked), c.got) << c.asked.width() << "x" << c.asked.height();
        EXPECT_EQ(icon.pixmap(c.asked).size(), c.got) << c.asked.width() << "x" << c.asked.height();
    }
    // A disabled window's icon is drawn by the style from the same picture.
    const QImage disabled = pixels(icon.pixmap(QSize(32, 32), QIcon::Disabled));
    EXPECT_EQ(disabled.size(), QSize(32, 32));
    EXPECT_NE(disabled, pixels(icon.pixmap(32, 32)));
    // Painting fills the rectangle as the pixmap of its size.
    QImage painted(48, 48, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        icon.paint(&painter, painted.rect());
    }
    const QImage expected = pixels(icon.pixmap(48, 48));
    int differ = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differ += painted.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(painted.size(), expected.size());
    EXPECT_EQ(differ, 0);
}
