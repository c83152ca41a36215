// Shows the installer's window with its rows on the display it is given (AnaFormUTest
// runs it under xvfb-run) and saves the window as a picture in $SCREENSHOT_FILE.
#include "InstallerTestSupport.h"

#include <QImage>
#include <QPixmap>

namespace {

using namespace installertest;

class Screenshot : public InstallerFixture
{
};

TEST_F(Screenshot, MainWindowWithRows)
{
    const QString picture = qEnvironmentVariable("SCREENSHOT_FILE");
    ASSERT_FALSE(picture.isEmpty()) << "SCREENSHOT_FILE names the picture to write";
    // The skin the program carries, beside the executable as it is installed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SKIN_FILE), m_exeFolder + QStringLiteral("QAL.oyz")));
    WriteSettings(itServer);
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));
    InstallProduct(QStringLiteral("QDM"), QStringLiteral("26.02.05"));
    InstallProduct(QStringLiteral("QJK"), QStringLiteral("26.03.09"));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitForRows());
    QTest::mouseClick(window.CheckBoxHizli, Qt::LeftButton, {}, QPoint(5, 5));
    Tick(Row(QStringLiteral("QST")));
    // A row as it looks while its package downloads.
    TAppPanel *busy = Row(QStringLiteral("QHJ"));
    busy->setFixedHeight(TAppPanel::kRowHeight + TAppPanel::kBusyGrowth);
    busy->AProgres->show();
    busy->AProgres->setValue(42);
    busy->LabelHiz->show();
    busy->ShowRowProgress(1536 * 1024, 3 * 1024 * 1024 + 1000, 42);
    busy->LabelDownload->show();
    QTest::qWait(200);
    const QImage image = window.grab().toImage();
    ASSERT_TRUE(image.save(picture, "PNG")) << qPrintable(picture);
}

} // namespace
