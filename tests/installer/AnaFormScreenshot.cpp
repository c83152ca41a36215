// Shows the installer's window with its rows on the display it is given (AnaFormUTest
// runs it under xvfb-run) and saves the window as a picture in $SCREENSHOT_FILE; beside
// it, pictures of the rows in each state, the wait panel, the dialogs and the message
// boxes, for people to look at.
#include "InstallerTestSupport.h"

#include "InstallerProgram.h"
#include "ProgramStart.h"
#include "K_ControlPanelBilgiU.h"
#include "K_KurulumTipU.h"
#include "YardimPopupU.h"
#include "YardimU.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>

#include "ScreenFit.h"
#include "SystemMessageBox.h"

namespace {

using namespace installertest;

class Screenshot : public InstallerFixture
{
protected:
    // A picture named name beside $SCREENSHOT_FILE.
    static QString PictureFile(const QString &name)
    {
        return QFileInfo(qEnvironmentVariable("SCREENSHOT_FILE")).absolutePath() + u'/' + name + QStringLiteral(".png");
    }

    static void Save(QWidget *widget, const QString &name)
    {
        ASSERT_TRUE(widget->grab().toImage().save(PictureFile(name), "PNG")) << qPrintable(name);
    }

    // Shows a modal box or dialog with show, saves its picture once it is up, answers it
    // with answer and returns its caption.
    static QString SaveModal(const QString &name, const std::function<void()> &show,
                             const std::function<void(QWidget *)> &answer, bool messageBoxOnly = false)
    {
        QString caption;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || !QTest::qWaitForWindowExposed(modal, 0)
                || (messageBoxOnly && !qobject_cast<QMessageBox *>(modal)))
                return;
            poll.stop();
            caption = modal->windowTitle();
            Save(modal, name);
            answer(modal);
        });
        poll.start();
        show();
        return caption;
    }

    static void PressFirstButton(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->buttons().value(0)->click();
        else
            modal->close();
    }
};

TEST_F(Screenshot, MainWindowWithRows)
{
    const QString picture = qEnvironmentVariable("SCREENSHOT_FILE");
    ASSERT_FALSE(picture.isEmpty()) << "SCREENSHOT_FILE names the picture to write";
    LoadQtTexts(QStringLiteral("tr"));
    // As the program's start does: its windows fit a small screen at a large scale.
    platform::FitEveryWindowToScreen();
    // The skin the program carries, beside the executable as it is installed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SKIN_FILE), m_exeFolder + QStringLiteral("QAL.oyz")));
    WriteSettings(itServer);
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));
    InstallProduct(QStringLiteral("QDM"), QStringLiteral("26.02.05"));
    InstallProduct(QStringLiteral("QJK"), QStringLiteral("26.03.09"));
    InstallProduct(QStringLiteral("QHJ"), QStringLiteral("26.02.01.7"));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitForRows());
    QTest::mouseClick(window.CheckBoxHizli, Qt::LeftButton, {}, QPoint(5, 5));
    Tick(Row(QStringLiteral("QST")));
    // A row as it looks while its package downloads, and one whose processing failed.
    TAppPanel *busy = Row(QStringLiteral("QRS"));
    busy->SetBusy(true);
    busy->ShowRowProgress(1536 * 1024, 3 * 1024 * 1024 + 1000, 42);
    Row(QStringLiteral("QEF"))->SetRowError(
        QStringLiteral("Kurulum programı başlatılamadı: Windows kurulum programları için wine kurulu olmalıdır."));
    QTest::qWait(200);
    const QImage image = window.grab().toImage();
    ASSERT_TRUE(image.save(picture, "PNG")) << qPrintable(picture);
    // The rows further down.
    window.sScrollBox1->verticalScrollBar()->setValue(window.sScrollBox1->verticalScrollBar()->maximum());
    QTest::qWait(50);
    Save(&window, QStringLiteral("rows-lower"));
    window.sScrollBox1->verticalScrollBar()->setValue(0);
    // Download-only mode.
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(50);
    Save(&window, QStringLiteral("rows-download-only"));
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    busy->SetBusy(false);

    // The wait panel: loading, and after a failed load.
    window.SetWaitPanel(true, window.Cevir(QStringLiteral("Sunucuya Bağlanıyor...")));
    QTest::qWait(50);
    Save(&window, QStringLiteral("wait-loading"));
    window.SpeedButtonRetry->show();
    window.SpeedButtonChangeKind->show();
    window.SetWaitPanel(true, window.Cevir(QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz.")));
    QTest::qWait(50);
    Save(&window, QStringLiteral("wait-failed"));
    window.SpeedButtonRetry->hide();
    window.SpeedButtonChangeKind->hide();
    window.SetWaitPanel(false);

    // The dialogs.
    const auto close = [](QWidget *modal) { modal->close(); };
    EXPECT_EQ(SaveModal(QStringLiteral("dialog-install-kind"), [&] { TK_KurulumTipF(&window).exec(); }, close),
              window.windowTitle());
    EXPECT_EQ(SaveModal(QStringLiteral("dialog-control-panel"), [&] { TK_ControlPanelBilgiF(&window).exec(); }, close),
              window.windowTitle());
    SaveModal(QStringLiteral("dialog-help-topics"),
              [&] {
                  TYardimPopup topics(&window);
                  topics.SetTurkishTopicsVisible(true);
                  topics.exec();
              },
              close);
    SaveModal(QStringLiteral("dialog-help-text"), [&] { TYardimF(&window).exec(); }, close);

    // The message boxes, as the window and the library show them (no hook answers).
    window.OyGenel()->SetOnMessageHook({});
    const QString title = SelfApp()->NameFull();
    EXPECT_EQ(SaveModal(QStringLiteral("message-info"),
                        [&] {
                            window.OyGenel()->MesajBilgi(window.Cevir(QStringLiteral(
                                "Yapılacak herhangi bir yükleme veya güncelleme işlemi bulunamadı.")));
                        },
                        PressFirstButton),
              title + QStringLiteral(" - Bilgi"));
    EXPECT_EQ(SaveModal(QStringLiteral("message-yes-no"),
                        [&] { window.OyGenel()->MesajYESNO(QStringLiteral("Bu kaydı silmek istediğinizden emin misiniz?")); },
                        PressFirstButton),
              title + QStringLiteral(" Soru"));
    EXPECT_EQ(SaveModal(QStringLiteral("message-connection"),
                        [&] {
                            platform::SystemMessageBox(
                                window.Cevir(QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz.")),
                                window.windowTitle(), platform::MbOk | platform::MbIconWarning);
                        },
                        PressFirstButton),
              window.windowTitle());
    EXPECT_EQ(SaveModal(QStringLiteral("message-control-panel-ip"),
                        [&] {
                            TK_ControlPanelBilgiF panel(&window);
                            QTimer::singleShot(0, &panel, [&panel] {
                                panel.EditIP->clear();
                                panel.ButtonTamam->click();
                                panel.reject();
                            });
                            panel.exec();
                        },
                        PressFirstButton, true),
              title + QStringLiteral(" - Bilgi"));
}

} // namespace
