// The installer's window and its start-up road, driven through its real controls and
// dialogs, against the demo servers on 127.0.0.1.
#include "InstallerTestSupport.h"

#include "AboutU.h"
#include "FileSearch.h"
#include "K_ControlPanelBilgiU.h"
#include "OYFormHeader.h"
#include "ScreenFit.h"
#include "K_KurulumTipU.h"
#include "SkinManager.h"
#include "YardimPopupU.h"
#include "YardimU.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QWheelEvent>

namespace {

using namespace installertest;

// Records the addresses the desktop is asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Registers this object as the handler for http, https and file addresses through
    // QDesktopServices::setUrlHandler, naming the slot "Open". Any QDesktopServices::openUrl call
    // for those schemes then lands in Open instead of reaching the desktop. The handlers are
    // process-wide per scheme: a second instance replaces the first one's handlers, and whichever
    // is destroyed first unsets them for both.
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // Unsets the three schemes so that later tests no longer reach this object once it is gone.
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Qt finds this method by the name given to setUrlHandler, so it must stay invokable and keep
    // this exact name and signature. Each address is stored in string form, in the order it was
    // opened, so tests can compare whole lists.
    Q_INVOKABLE void Open(const QUrl &url) { urls << url.toString(); }

    // Every address opened while the object lives, oldest first. Tests clear it between checks
    // that compare exact lists.
    QStringList urls;
};

// Adds two helpers to the shared installer fixture: writing the settings file byte for byte, and
// waiting until the window has really finished.
class AnaForm : public InstallerFixture
{
protected:
    // Writes text unchanged, so a test can store values or line ends that WriteSettings would not
    // produce, such as INSTALLTYPE=x. A failed write is a fatal failure, but it returns only from
    // this helper.
    void WriteRawSettings(const QByteArray &text)
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(SettingsFile(), text));
    }

    // Both conditions are needed. Closing while a load runs hides the window at once but leaves it
    // busy until the load ends, as ClosingWhileTheListLoadsEndsOnceItHasLoaded checks. Returns
    // false after 30 seconds.
    bool WaitForClosed(TAnaFormF &window)
    {
        return QTest::qWaitFor([&window] { return !window.isVisible() && !window.Busy(); }, 30000);
    }
};

TEST_F(AnaForm, TheWindowAndItsComponents)
{
    TAnaFormF &window = QuietWindow();
    // The global accessor must return this very window.
    EXPECT_EQ(AnaFormF(), &window);
    // 739 x 621 is the window's design size. The layout and small-screen tests compare against the
    // same numbers.
    EXPECT_EQ(window.size(), QSize(739, 621));
    EXPECT_EQ(window.windowTitle(), SelfApp()->VersionFull());
    EXPECT_EQ(window.sLabelFX1->text(), SelfApp()->NameApp());
    EXPECT_EQ(window.TimerProgramYukle->interval(), 150);
    EXPECT_EQ(window.ExeFolder(), m_exeFolder);
    EXPECT_TRUE(window.IsTurkish());
    // The window's own component was created first, so the global one is the window's.
    EXPECT_EQ(GlobalOyGenel(), window.OyGenel()) << "the window's component is the first one";
    EXPECT_EQ(window.OyGenel()->FileSearch(), window.FileSearch1);
    EXPECT_EQ(window.FsAyar->FileName(), m_exeFolder + QStringLiteral("settings.ini"));
    // findChild searches every descendant by objectName, so each of these names must stay set on
    // its control.
    for (const char *name : {"OYFormHeader1", "sLabelFX1", "Image2", "sPanel3", "Arama", "sSpeedButton1", "sSpeedButton2",
                             "sPanel2", "sScrollBox1", "PopupMenu1", "TumunuSec", "TumunuIptalEt", "sPanel1",
                             "ButtonIslem", "CheckBoxHizli", "ButtonYardim", "CheckBoxDownload", "ButtonInstallType",
                             "PanelWait", "Image1", "WaitLabel", "SpeedButtonConnectCancel", "TimerProgramYukle", "FsAyar",
                             "FileSearch1", "OYAbout1", "ImgList_x24", "ActAramaTemizle"})
        EXPECT_TRUE(window.findChild<QObject *>(QString::fromLatin1(name))) << name;
    // Before the first tick: only the title bar and the empty list area.
    EXPECT_FALSE(window.sPanel3->isVisible()) << "the installer never shows the search bar";
    // Before the first timer tick nothing but the title bar and the empty list area is shown.
    EXPECT_FALSE(window.PanelWait->isVisible());
    EXPECT_FALSE(window.ButtonIslem->isVisible());
    EXPECT_FALSE(window.ButtonInstallType->isVisible());
    EXPECT_EQ(window.ButtonIslem->text(), QStringLiteral("İşleme Başla"));
    // Tag 1 marks the start state of ButtonIslem; StartEvent(true) switches it to 2, the cancel
    // state.
    EXPECT_EQ(platform::Tag(window.ButtonIslem), 1);
    EXPECT_EQ(window.ButtonInstallType->toolTip(), QStringLiteral("Kurulum tipini değiştirmek için tıklayınız"));
    EXPECT_EQ(window.ActAramaTemizle->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    // The two menu actions are told apart by tag: 1 ticks every row, 2 unticks them.
    EXPECT_EQ(platform::Tag(window.TumunuSec), 1);
    EXPECT_EQ(platform::Tag(window.TumunuIptalEt), 2);
    EXPECT_EQ(window.PanelWait->size(), QSize(321, 246));
    // Worked numbers: (739 - 321) / 2 = 209 and (621 - 246) / 2 = 187, so the panel's top left is
    // at (209, 187).
    EXPECT_EQ(window.PanelWait->pos(), QPoint((739 - 321) / 2, (621 - 246) / 2)) << "centred on the client area";
}

TEST_F(AnaForm, TextsAndAddresses)
{
    // CRLF line ends here, LF in StoredInstallKinds, so both are read.
    WriteRawSettings("[OyStored]\r\nKPIP=10.0.0.7\r\nKPGUNCELLEMEPORT=4000\r\n");
    TAnaFormF &window = QuietWindow();
    EXPECT_EQ(window.KPAdres(), QStringLiteral("http://10.0.0.7:4000"));
    // With no language file, Cevir returns the text itself with its '&' removed.
    EXPECT_EQ(window.Cevir(QStringLiteral("&Tamam")), QStringLiteral("Tamam")) << "no language file: the text, no '&'";
    EXPECT_EQ(window.InstallTypeCaption(itServer), QStringLiteral("Sunucu"));
    EXPECT_EQ(window.InstallTypeCaption(itClient), QStringLiteral("İstemci"));
    EXPECT_EQ(window.InstallTypeCaption(itServerClient), QStringLiteral("Sunucu - İstemci"));
    // itNone has no caption, not even a space.
    EXPECT_TRUE(window.InstallTypeCaption(itNone).isEmpty());
    // The button's text is the kind's caption followed by "Kurulumu".
    window.SetInstallType(itServerClient);
    EXPECT_EQ(window.ButtonInstallType->text(), QStringLiteral("Sunucu - İstemci Kurulumu"));
    // Checks that no ".new" file appears beside the settings file when only the kind changes.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile() + QStringLiteral(".new"))) << "setting the kind saves nothing";

    // StartEvent(true) turns the start button into "İptal Et" with tag 2. While the wait panel is
    // shown the button is hidden; StartEvent(false) restores text and tag, hides the panel and
    // shows the button again.
    window.StartEvent(true);
    EXPECT_EQ(window.ButtonIslem->text(), QStringLiteral("İptal Et"));
    EXPECT_EQ(platform::Tag(window.ButtonIslem), 2);
    window.SetWaitPanel(true, QStringLiteral("bekleyiniz"));
    EXPECT_TRUE(window.PanelWait->isVisible());
    EXPECT_EQ(window.WaitLabel->text(), QStringLiteral("bekleyiniz"));
    EXPECT_FALSE(window.ButtonIslem->isVisible());
    window.StartEvent(false);
    EXPECT_EQ(window.ButtonIslem->text(), QStringLiteral("İşleme Başla"));
    EXPECT_EQ(platform::Tag(window.ButtonIslem), 1);
    EXPECT_FALSE(window.PanelWait->isVisible());
    EXPECT_TRUE(window.ButtonIslem->isVisible());
}

TEST_F(AnaForm, StoredInstallKinds)
{
    struct Case
    {
        const char *stored;
        TInstallType expected;
    };
    // Only 1, 2 and 3 map to a kind. Negative, zero, too large and non-numeric values all read as
    // itNone.
    const Case cases[] = {{"-1", itNone}, {"0", itNone}, {"7", itNone}, {"x", itNone},
                          {"1", itServer}, {"2", itClient}, {"3", itServerClient}};
    for (const Case &c : cases) {
        // Written with LF line ends only.
        WriteRawSettings(QByteArray("[OyStored]\nINSTALLTYPE=") + c.stored + '\n');
        TAnaFormF &window = QuietWindow();
        EXPECT_EQ(window.InstallType(), c.expected) << c.stored;
        // Drops the fixture's window, so the next pass builds a new one that reads the newly
        // written file.
        m_window.reset();
    }
}

TEST_F(AnaForm, AFirstStartAsksForTheKindAndGivingUpEndsWithoutSettings)
{
    // Answers are queued with Then and used in the order the modal windows appear; Done reports
    // whether every queued answer was used.
    DialogAnswerer answers;
    QStringList choices;
    // Records the dialog's header and its three choices, then gives up with ButtonVazgec.
    answers.Then(Click<TK_KurulumTipF>("ButtonVazgec", [&choices](TK_KurulumTipF *dialog) {
        choices << dialog->OYFormHeader1->Title() << dialog->ButtonSunucu->text() << dialog->ButtonIstemci->text()
                << dialog->ButtonSunucuIstemci->text();
    }));
    TAnaFormF &window = OpenWindow();
    // Giving up on the first start ends the window.
    ASSERT_TRUE(WaitForClosed(window));
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(choices, (QStringList{"Kurulum Şeklini Seçiniz",
                                    "Bu bilgisayar sunucu (server) bilgisayar olarak kullanılacak",
                                    "Bu bilgisayar istemci (client) bilgisayar olarak kullanılacak",
                                    "Bu bilgisayar hem sunucu hem istemci bilgisayar olarak kullanılacak"}));
    // Giving up must leave no settings file behind.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
    EXPECT_FALSE(window.sScrollBox1->isVisible());
}

TEST_F(AnaForm, ANewcomerWhoChoosesClientSeesTheControlPanelServersList)
{
    DialogAnswerer answers;
    answers.Then(Click<TK_KurulumTipF>("ButtonIstemci"));
    // The demo control-panel server listens on a port chosen at run time, so the dialog is filled
    // with that port.
    const int port = m_panelServer->port();
    answers.Then(Click<TK_ControlPanelBilgiF>("ButtonTamam", [port](TK_ControlPanelBilgiF *dialog) {
        // The spaces around the address are stored trimmed; see the KPIP check below.
        dialog->EditIP->setText(QStringLiteral("  127.0.0.1 "));
        dialog->EditPORT->setText(QString::number(port));
    }));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    EXPECT_TRUE(answers.Done());

    QStringList expectedCodes;
    // Each offer of the demo control panel must appear as a row, and the code list must keep the
    // server's order.
    for (const DemoSetups::Offer &offer : DemoSetups::ControlPanelOffers()) {
        expectedCodes << QString::fromLatin1(offer.code);
        TAppPanel *row = Row(QString::fromLatin1(offer.code));
        ASSERT_TRUE(row) << offer.code;
        // The latest-version label shows the offered version prefixed with "s", e.g. "s26.03.01".
        EXPECT_EQ(row->LabelLatest->text(), QStringLiteral("s") + QString::fromLatin1(offer.version)) << offer.code;
        // A client row downloads the product's setup base name plus ".exe" from the panel server.
        EXPECT_EQ(row->URL(), PanelUrl(DemoSetups::SetupBaseName(QString::fromLatin1(offer.code)) + QStringLiteral(".exe")));
    }
    EXPECT_EQ(RowCodes(), expectedCodes) << "the rows follow the server's list";
    EXPECT_EQ(window.InstallType(), itClient);
    EXPECT_TRUE(window.ButtonInstallType->isVisible());
    EXPECT_EQ(window.ButtonInstallType->text(), QStringLiteral("İstemci Kurulumu"));
    EXPECT_TRUE(window.ButtonIslem->isVisible());
    EXPECT_FALSE(window.PanelWait->isVisible());

    // Reads the file through the same stored-value definitions the installer uses. INSTALLTYPE "2"
    // is itClient, as the StoredInstallKinds table shows.
    TOyStorage stored;
    AddInstallerStoredValues(*stored.StoredValues());
    stored.SetFileName(SettingsFile());
    EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("INSTALLTYPE")).toString(), QStringLiteral("2"));
    EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("KPIP")).toString(), QStringLiteral("127.0.0.1")) << "trimmed";
    EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("KPGUNCELLEMEPORT")).toString(), QString::number(port));
    EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("SURUCU")).toString(), QStringLiteral("C"));
}

TEST_F(AnaForm, ANewcomerWhoChoosesServerSeesTheWebServicesVersions)
{
    DialogAnswerer answers;
    answers.Then(Click<TK_KurulumTipF>("ButtonSunucu"));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // For the server kind the rows are the installer's whole product list, whatever the service
    // offers.
    EXPECT_EQ(RowCodes(), InstallerProductCodes());
    for (const DemoSetups::Offer &offer : DemoSetups::WebServiceOffers())
        EXPECT_EQ(Row(QString::fromLatin1(offer.code))->LabelLatest->text(),
                  QStringLiteral("s") + QString::fromLatin1(offer.version))
            << offer.code;
    // A server row points at a zip file rather than an .exe.
    EXPECT_EQ(Row(QStringLiteral("QCR"))->URL(), FileUrl(QStringLiteral("qcrsetup.zip")));
    EXPECT_EQ(window.ButtonInstallType->text(), QStringLiteral("Sunucu Kurulumu"));
    // Choosing a kind writes the settings file, unlike giving up.
    EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
}

TEST_F(AnaForm, AClientWhoseServerCannotBeReachedIsAskedForItsKindAgain)
{
    // With the panel server stopped, the stored client kind cannot load its list.
    m_panelServer->Stop();
    WriteSettings(itClient);
    DialogAnswerer answers;
    // The failure shows one message box first; only then is the kind dialog shown again.
    answers.Then(AnswerMessageBox());
    answers.Then(Click<TK_KurulumTipF>("ButtonVazgec"));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForClosed(window));
    EXPECT_TRUE(answers.Done());
    // Exactly one message, with the connection text.
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz.")});
}

TEST_F(AnaForm, AServerWhoseServiceFailsMayRetryOrChooseAnotherKind)
{
    WriteSettings(itServer);
    m_webService.SetFault(TDemoWebApi::Fault::ServerError);
    DialogAnswerer answers;
    answers.Then(AnswerMessageBox());
    TAnaFormF &window = OpenWindow();
    // For the server kind a failed load does not ask for the kind again. It leaves the wait panel
    // up with retry, change-kind and cancel buttons; waiting on Busy makes sure the failed load
    // has fully ended.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.SpeedButtonRetry->isVisible() && !window.Busy(); }, 30000));
    EXPECT_TRUE(window.PanelWait->isVisible());
    EXPECT_TRUE(window.SpeedButtonChangeKind->isVisible());
    EXPECT_TRUE(window.SpeedButtonConnectCancel->isVisible());
    EXPECT_EQ(window.WaitLabel->text(), QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz."));
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz.")});

    // Another kind, then thought better of it: nothing changes.
    answers.Then(Click<TK_KurulumTipF>("ButtonVazgec"));
    // Giving up in the kind dialog keeps the server kind and the wait panel as they were.
    QTest::mouseClick(window.SpeedButtonChangeKind, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&answers] { return answers.Done(); }, 10000));
    EXPECT_EQ(window.InstallType(), itServer);
    EXPECT_TRUE(window.PanelWait->isVisible());

    // The service is back: once more.
    m_webService.SetFault(TDemoWebApi::Fault::None);
    // After the fault is cleared, retry reloads the list and hides the retry button again.
    QTest::mouseClick(window.SpeedButtonRetry, Qt::LeftButton);
    ASSERT_TRUE(WaitForRows());
    EXPECT_FALSE(window.SpeedButtonRetry->isVisible());
    // The demo web service offers 26.03.01 for QCR.
    EXPECT_EQ(Row(QStringLiteral("QCR"))->LabelLatest->text(), QStringLiteral("s26.03.01"));
}

TEST_F(AnaForm, TheInstallKindButtonRunsTheRoadAgain)
{
    WriteSettings(itServer);
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // The server kind shows 22 rows; the client kind from the control panel shows 5.
    ASSERT_EQ(RowCodes().size(), 22);
    DialogAnswerer answers;
    answers.Then(Click<TK_KurulumTipF>("ButtonIstemci"));
    answers.Then(Click<TK_ControlPanelBilgiF>("ButtonTamam"));  // the stored server as it stands
    QTest::mouseClick(window.ButtonInstallType, Qt::LeftButton);
    // Waiting for the count alone is not enough: the road may still be busy after the rows appear.
    ASSERT_TRUE(QTest::qWaitFor([this] { return RowCodes().size() == 5 && !m_window->Busy(); }, 30000));
    EXPECT_EQ(window.InstallType(), itClient);
    EXPECT_EQ(RowCodes().first(), QStringLiteral("QCR"));
    EXPECT_EQ(window.ButtonInstallType->text(), QStringLiteral("İstemci Kurulumu"));
}

TEST_F(AnaForm, ALanguageFileSwitchesTheTexts)
{
    // The file starts with the language name. Each line holds Turkish=translation, and "^M" stands
    // for a line break inside an entry.
    ASSERT_TRUE(testsupport::WriteFileBytes(
        m_exeFolder + QStringLiteral("language.lng"),
        "English\r\n"
        "İşleme Başla=Start\r\n"
        "İptal Et=Cancel\r\n"
        "Hızlı Kurulum Yap=Fast installation\r\n"
        "Sadece Dosyaları İndir=Download files only\r\n"
        "Program Adı=Program\r\n"
        "Sunucu=Server\r\n"
        "Kurulumu=installation\r\n"
        "Bu program hakkında daha çok bilgi=More about this program\r\n"
        "Satır bir^MSatır iki=Line one^MLine two\r\n"));
    WriteSettings(itServer);
    OpenedUrls opened;
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // A language file being loaded means the window is no longer Turkish.
    EXPECT_FALSE(window.IsTurkish());
    EXPECT_EQ(window.ButtonIslem->text(), QStringLiteral("Start"));
    EXPECT_EQ(window.CheckBoxHizli->text(), QStringLiteral("Fast installation"));
    EXPECT_EQ(window.CheckBoxDownload->text(), QStringLiteral("Download files only"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("LabelBaslikProgram"))->text(), QStringLiteral("Program"));
    // "Sunucu" and "Kurulumu" are translated separately and joined: "Server" + " " +
    // "installation".
    EXPECT_EQ(window.ButtonInstallType->text(), QStringLiteral("Server installation"));
    // Worked example: "Satır bir\r\nSatır iki" is looked up as "Satır bir^MSatır iki", and the
    // result's "^M" becomes "\n".
    EXPECT_EQ(window.Cevir(QStringLiteral("Satır bir\r\nSatır iki")), QStringLiteral("Line one\nLine two"));
    // A text without an entry comes back unchanged.
    EXPECT_EQ(window.Cevir(QStringLiteral("Yardım")), QStringLiteral("Yardım")) << "no entry: the text itself";
    TAppPanel *erp = Row(QStringLiteral("QCR"));
    EXPECT_EQ(erp->LabelBilgi->text(), QStringLiteral("More about this program"));
    EXPECT_EQ(erp->LabelGuncel->URL(), TAnaFormF::MakerSite() + QStringLiteral("media-center/program-news.php?detay=QCR9"));

    // The help menu leaves out the Turkish-only topics; its text window is in English.
    DialogAnswerer answers;
    // Starts true, so the check fails if the topics popup is never answered.
    bool turkishTopicsShown = true;
    answers.Then([&turkishTopicsShown](QWidget *modal) {
        auto *popup = qobject_cast<TYardimPopup *>(modal);
        if (!popup)
            return false;
        // Topics 2 and 6 are the Turkish-only ones and must be hidden in English.
        turkishTopicsShown = popup->Topic(2)->isVisible() || popup->Topic(6)->isVisible();
        // Topic 1 opens the help text window, which the next queued answer closes.
        QTest::mouseClick(popup->Topic(1), Qt::LeftButton);
        return true;
    });
    bool englishShown = false;
    // In English only the English memo may be shown.
    answers.Then(Click<TYardimF>("ButtonTamam", [&englishShown](TYardimF *help) {
        englishShown = help->MemoEnglish->isVisible() && !help->MemoTurkce->isVisible();
    }));
    QTest::mouseClick(window.ButtonYardim, Qt::LeftButton);
    EXPECT_TRUE(answers.Done());
    EXPECT_FALSE(turkishTopicsShown);
    EXPECT_TRUE(englishShown);

    // Topic 4 in English opens the English knowledge-base address, not the Turkish one.
    answers.Then(Click<TYardimPopup>("ButtonKonu4"));
    QTest::mouseClick(window.ButtonYardim, Qt::LeftButton);
    EXPECT_EQ(opened.urls, QStringList{TAnaFormF::MakerSite() + QStringLiteral("en/knowledge-base/")});
}

TEST_F(AnaForm, TheHelpMenu)
{
    WriteSettings(itServer);
    ASSERT_TRUE(testsupport::WriteFileBytes(m_exeFolder + QStringLiteral("nuvatokurulum.pdf"), "%PDF-1.4\n"));
    OpenedUrls opened;
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    DialogAnswerer answers;
    // Picks a topic; then, when given, answers the window the topic opens.
    const auto choose = [&](int choice, DialogAnswerer::Handler then = {}) {
        // Returns false for any modal that is not the topics popup, and true once it has clicked
        // the chosen topic.
        answers.Then([choice](QWidget *modal) {
            auto *popup = qobject_cast<TYardimPopup *>(modal);
            if (!popup)
                return false;
            EXPECT_TRUE(popup->Topic(2)->isVisible() && popup->Topic(6)->isVisible()) << "Turkish topics shown";
            QTest::mouseClick(popup->Topic(choice), Qt::LeftButton);
            return true;
        });
        // An optional second answer, for the window the topic opens.
        if (then)
            answers.Then(std::move(then));
        // The popup is modal, so the queued answers run inside its event loop before this click
        // returns.
        QTest::mouseClick(window.ButtonYardim, Qt::LeftButton);
    };
    // Topics 2, 3, 4 and 6 each open one address, in this order: two articles around the
    // knowledge-base index and the local PDF.
    for (int choice : {2, 3, 4, 6})
        choose(choice);
    EXPECT_EQ(opened.urls,
              (QStringList{TAnaFormF::MakerSite() + QStringLiteral("bilgi-bankasi/nuvato-9-programlari-nasil-indirilir-ve-kurulur"),
                           QUrl::fromLocalFile(m_exeFolder + QStringLiteral("nuvatokurulum.pdf")).toString(),
                           TAnaFormF::MakerSite() + QStringLiteral("bilgi-bankasi/"),
                           TAnaFormF::MakerSite() + QStringLiteral("bilgi-bankasi/nuvato-8-den-nuvato-9-a-nasil-gecilir")}));

    bool turkishShown = false;
    // Topic 1 in Turkish shows only the Turkish memo.
    choose(1, Click<TYardimF>("ButtonTamam", [&turkishShown](TYardimF *help) {
               turkishShown = help->MemoTurkce->isVisible() && !help->MemoEnglish->isVisible();
           }));
    EXPECT_TRUE(turkishShown);

    QString aboutTitle;
    QString aboutVersion;
    // Topic 5 opens the about box. Its title must name the program and its version text must hold
    // 26.02.01.
    choose(5, [&](QWidget *modal) {
        auto *about = qobject_cast<TAboutF *>(modal);
        if (!about)
            return false;
        aboutTitle = about->LabelTitle->text();
        aboutVersion = about->LabelVersion->text();
        about->findChild<QPushButton *>(QStringLiteral("BtnTamam"))->click();
        return true;
    });
    EXPECT_TRUE(answers.Done());
    EXPECT_TRUE(aboutTitle.contains(SelfApp()->NameApp())) << qPrintable(aboutTitle);
    EXPECT_TRUE(aboutVersion.contains(QStringLiteral("26.02.01"))) << qPrintable(aboutVersion);

    // Closed without a choice: nothing.
    opened.urls.clear();
    // Escape closes the popup with no topic chosen, so nothing is opened.
    answers.Then([](QWidget *modal) {
        auto *popup = qobject_cast<TYardimPopup *>(modal);
        if (!popup)
            return false;
        QTest::keyClick(popup, Qt::Key_Escape);
        return true;
    });
    QTest::mouseClick(window.ButtonYardim, Qt::LeftButton);
    EXPECT_TRUE(opened.urls.isEmpty());

    // The maker's mark and a row's link open the maker's pages.
    QTest::mouseClick(window.Image2, Qt::LeftButton);
    // The maker's image opens the site root; a row's info label opens the program page with its
    // code plus "9".
    QTest::mouseClick(Row(QStringLiteral("QCR"))->LabelBilgi, Qt::LeftButton);
    EXPECT_EQ(opened.urls, (QStringList{TAnaFormF::MakerSite(),
                                        TAnaFormF::MakerSite() + QStringLiteral("programlar/prg.php?id=QCR9")}));
}

TEST_F(AnaForm, TheSkinBesideTheExecutableWhateverTheWorkingFolder)
{
    platform::SkinManager &skin = platform::SkinManager::Instance();
    // Switches off a skin left active by an earlier test, so the check below sees this window
    // switch it on.
    if (skin.Active())
        skin.SetActive(false);
    // A minimal skin with three sections. The DRAGBAR check below shows the file's contents were
    // read.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_exeFolder + QStringLiteral("QAL.oyz"),
                                            "[GLOBAL]\nColor=#EEF2F7\nFontColor=#1F2D3D\n[TOOLBAR]\nColor=#2F5D91\n"
                                            "FontColor=#FFFFFF\n[DRAGBAR]\nColor=#FFF4D6\n"));
    const QString before = QDir::currentPath();
    // The working folder is moved to the test folder, so the skin is found only if the window
    // looks beside the executable. The folder is restored before any check can fail.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    QuietWindow();
    QDir::setCurrent(before);
    EXPECT_TRUE(skin.Active());
    EXPECT_EQ(QFileInfo(skin.SkinFile()).absoluteFilePath(), m_exeFolder + QStringLiteral("QAL.oyz"));
    EXPECT_TRUE(skin.HasSection(QStringLiteral("DRAGBAR")));
    // Leaves the skin off for later tests.
    skin.SetActive(false);
}

TEST_F(AnaForm, ClosingWhileTheListLoadsEndsOnceItHasLoaded)
{
    WriteSettings(itServer);
    // NoAnswer keeps the list load waiting, so the window can be closed in the middle of it.
    m_webService.SetFault(TDemoWebApi::Fault::NoAnswer);
    TAnaFormF &window = OpenWindow();
    // Runs the action once the condition holds while the test waits; Done tells whether it ran.
    Meanwhile meanwhile;
    bool installKindLocked = false;
    bool hiddenAtOnce = false;
    meanwhile.When([&window] { return window.Loading() && window.PanelWait->isVisible(); },
                   [&] {
                       // The install-kind button must be locked while the list loads.
                       installKindLocked = !window.ButtonInstallType->isEnabled();
                       QTest::mouseClick(window.SpeedButtonConnectCancel, Qt::LeftButton);  // "İptal"
                       // Right after cancel the window is hidden but still busy with the load.
                       hiddenAtOnce = !window.isVisible() && window.Busy();
                       // Lets the service answer, so the waiting load can end and the window can
                       // finish.
                       m_webService.SetFault(TDemoWebApi::Fault::None);
                   });
    ASSERT_TRUE(WaitForClosed(window));
    EXPECT_TRUE(meanwhile.Done());
    EXPECT_TRUE(installKindLocked);
    EXPECT_TRUE(hiddenAtOnce) << "the window goes at once and ends once the list has loaded";
    // Rows arriving after the close are not added.
    EXPECT_EQ(window.RowsHost->layout()->count(), 0) << "no rows after the window was closed";
}

TEST_F(AnaForm, TheWheelScrollsTheRowsAndTheMenuTicksThem)
{
    WriteSettings(itServer);
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    QScrollBar *bar = window.sScrollBox1->verticalScrollBar();
    // More than 48 pixels of room, so two steps down are not clamped by the maximum.
    ASSERT_GT(bar->maximum(), 48);
    TAppPanel *row = Row(QStringLiteral("QCR"));
    const auto turn = [](QWidget *over, int steps) {
        // 120 units per step; a negative angle turns the wheel down.
        QWheelEvent wheel(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * steps),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    };
    // A wheel turned over a row reaches the viewport on its way up (Qt passes only
    // spontaneous wheel events up, so the test hands it there).
    turn(window.sScrollBox1->viewport(), -2);
    // Worked numbers: two steps down give 48, so each step scrolls 24 pixels.
    EXPECT_EQ(bar->value(), 48);
    // One step up over a row's version combo scrolls the list back to 24 and leaves the combo at
    // index 0.
    turn(row->EditGuncel, 1);
    EXPECT_EQ(bar->value(), 24) << "the version list does not take the wheel";
    EXPECT_EQ(row->EditGuncel->currentIndex(), 0);

    // Only visible, enabled boxes are checked: hidden or locked rows are left as they are.
    window.TumunuSec->trigger();
    for (const TAppInfoPtr &product : InstallerList().List) {
        QCheckBox *box = TInstallerList::RowOf(product)->CheckProcess;
        if (!box->isHidden() && box->isEnabled())
            EXPECT_TRUE(box->isChecked()) << qPrintable(product->_Code());
    }
    window.TumunuIptalEt->trigger();
    for (const TAppInfoPtr &product : InstallerList().List) {
        QCheckBox *box = TInstallerList::RowOf(product)->CheckProcess;
        if (!box->isHidden() && box->isEnabled())
            EXPECT_FALSE(box->isChecked()) << qPrintable(product->_Code());
    }
    // QBE's box is locked ticked and keeps its tick after untick-all.
    EXPECT_TRUE(Row(QStringLiteral("QBE"))->CheckProcess->isChecked()) << "a locked row keeps its tick";
}

// The window's bars, its wait panel and the installer's dialogs show every text whole,
// with no control over another; the bars keep their places while the rows are hidden.
// WindowLayoutAtTextScale runs these again with text at 125 % and 150 %.
class WindowLayout : public InstallerFixture
{
};

TEST_F(WindowLayout, BarsStayInPlaceAndShowTheirTextsWhole)
{
    // The run is expected to use the font resolution it asked for.
    ExpectAskedFontResolution();
    WriteSettings(itServerClient);
    m_webService.SetFault(TDemoWebApi::Fault::NoAnswer);
    QRect header;
    QRect titles;
    QRect bottom;
    {
        // While the list loads (from a service that does not answer) the rows are hidden.
        TAnaFormF &loading = OpenWindow();
        Meanwhile meanwhile;
        QStringList waitProblems;
        // The bar geometries are taken while the rows are hidden, to be compared once the rows are
        // there.
        meanwhile.When([&loading] { return loading.Loading() && loading.PanelWait->isVisible(); },
                       [&] {
                           header = loading.OYFormHeader1->geometry();
                           titles = loading.sPanel2->geometry();
                           bottom = loading.sPanel1->geometry();
                           waitProblems = LayoutProblems(loading.PanelWait);
                           QTest::mouseClick(loading.SpeedButtonConnectCancel, Qt::LeftButton);  // "İptal": given up
                       });
        // Cancel ends this window; the next one opens only after it has fully finished.
        ASSERT_TRUE(QTest::qWaitFor([&loading] { return !loading.isVisible() && !loading.Busy(); }, 30000));
        ASSERT_TRUE(meanwhile.Done());
        EXPECT_EQ(waitProblems, QStringList());
    }
    m_webService.SetFault(TDemoWebApi::Fault::None);
    // The same window with its rows.
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // Runs pending layout requests, so the geometries compared are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The header and both bars must not move when the rows appear.
    EXPECT_EQ(window.OYFormHeader1->geometry(), header);
    EXPECT_EQ(window.sPanel2->geometry(), titles) << "the column titles stay where they were";
    EXPECT_EQ(window.sPanel1->geometry(), bottom) << "the bottom bar stays where it was";
    EXPECT_EQ(window.size(), QSize(739, 621));
    EXPECT_EQ(window.windowTitle(), SelfApp()->VersionFull());
    for (QWidget *bar : {static_cast<QWidget *>(window.OYFormHeader1), static_cast<QWidget *>(window.sPanel2),
                         static_cast<QWidget *>(window.sPanel1)})
        EXPECT_EQ(LayoutProblems(bar), QStringList());
    EXPECT_TRUE(window.ButtonInstallType->isVisible());
    EXPECT_EQ(window.ButtonInstallType->text(), QStringLiteral("Sunucu - İstemci Kurulumu"));

    // The wait panel after a failed load, with its three ways on.
    window.SpeedButtonRetry->show();
    window.SpeedButtonChangeKind->show();
    window.SetWaitPanel(true, QStringLiteral("Sunucu bağlantısı yapılamadı lütfen daha sonra tekrar deneyiniz."));
    // The wait panel with its three buttons must lie wholly inside the window.
    EXPECT_TRUE(QRect(QPoint(), window.size()).contains(window.PanelWait->geometry()));
    EXPECT_EQ(LayoutProblems(window.PanelWait), QStringList());
    window.SetWaitPanel(false);
}

TEST_F(WindowLayout, DialogsShowTheirTextsWhole)
{
    ExpectAskedFontResolution();
    WriteSettings(itServer);
    TAnaFormF &window = QuietWindow();
    TK_KurulumTipF kind(&window);
    TK_ControlPanelBilgiF panel(&window);
    TYardimPopup topics(&window);
    topics.SetTurkishTopicsVisible(true);
    TYardimF help(&window);
    // Each dialog is shown and exposed before it is checked, since layout problems show only on a
    // laid-out window. Each dialog takes the main window's title.
    for (QDialog *dialog : std::initializer_list<QDialog *>{&kind, &panel, &topics, &help}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(LayoutProblems(dialog), QStringList()) << qPrintable(dialog->objectName());
        EXPECT_EQ(dialog->windowTitle(), window.windowTitle()) << qPrintable(dialog->objectName());
        dialog->hide();
    }
}

class WindowLayoutAtTextScale : public TextScaleRun
{
};

// Runs every WindowLayout test again at each text scale given by TextScales.
TEST_P(WindowLayoutAtTextScale, BarsAndDialogsStillShowTheirTextsWhole)
{
    Check(QStringLiteral("WindowLayout.*"));
}

// The empty prefix leaves the suite name as it is; TextScaleName names each case.
INSTANTIATE_TEST_SUITE_P(, WindowLayoutAtTextScale, TextScales(), TextScaleName);

// On a screen too small for the window at its scale (1280 x 950 pixels at 150 % is
// 853 x 633) the program's windows fit the work area with their frames when they show,
// and the window's bars still show their texts whole. The scale must be set before the
// application object exists: the test runs itself again in a child on that screen,
// with the fitting that every program's start switches on, and checks there.
class SmallScreen : public InstallerFixture, public testing::WithParamInterface<int>
{
protected:
    // In the parent run (percent 0) the fixture is not set up, since the parent only starts the
    // child and builds no window.
    void SetUp() override
    {
        if (testsupport::SmallScreenPercent() != 0)
            InstallerFixture::SetUp();
    }
    void TearDown() override
    {
        if (testsupport::SmallScreenPercent() != 0)
            InstallerFixture::TearDown();
    }
};

// In the parent, percent is 0: it starts the child on the small screen with this test's name as
// filter and expects no reported problems. A run already at a text scale skips, so the two kinds
// of run do not nest.
TEST_P(SmallScreen, EveryWindowFitsTheWorkArea)
{
    const int percent = testsupport::SmallScreenPercent();
    if (percent == 0) {
        if (!qEnvironmentVariableIsEmpty("NUVATO_TEST_FONT_DPI"))
            GTEST_SKIP() << "this run is itself at a text scale";
        testsupport::Application();  // the child is this program again, found through the application
        const QString name = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        EXPECT_EQ(RunOnSmallScreen(GetParam(), QStringLiteral("SmallScreen.") + name), QString());
        return;
    }
    // The child must run at the scale of the case that started it.
    ASSERT_EQ(percent, GetParam());
    platform::FitEveryWindowToScreen();
    WriteSettings(itServerClient);
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect area = window.screen()->availableGeometry();
    // The outer rectangle includes the window frame, so the frame must fit in the work area too.
    const auto outer = [](QWidget *shown) { return shown->geometry().marginsAdded(platform::FrameMargins(shown)); };
    EXPECT_TRUE(area.contains(outer(&window))) << percent << " %: " << window.height() << " high in " << area.height();
    // Worked numbers: at 125 % the 1280 x 950 screen is 1024 x 760, which holds 739 x 621. At 150
    // % it is 853 x 633, so only the height has to shrink.
    if (percent <= 125)
        EXPECT_EQ(window.size(), QSize(739, 621)) << "a screen that holds the window leaves it as it is";
    else
        EXPECT_EQ(window.width(), 739) << "only as much smaller as the screen asks";
    EXPECT_TRUE(window.rect().contains(window.sPanel1->geometry())) << "the buttons are on the window";
    // Shrinking must still leave more than 200 pixels for the rows.
    EXPECT_GT(window.sScrollBox1->height(), 200) << "room left for the rows";
    for (QWidget *bar : {static_cast<QWidget *>(window.OYFormHeader1), static_cast<QWidget *>(window.sPanel2),
                         static_cast<QWidget *>(window.sPanel1)})
        EXPECT_EQ(LayoutProblems(bar), QStringList());

    TK_KurulumTipF kind(&window);
    TK_ControlPanelBilgiF panel(&window);
    TYardimPopup topics(&window);
    TYardimF help(&window);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&kind, &panel, &topics, &help}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(area.contains(outer(dialog))) << qPrintable(dialog->objectName());
        dialog->hide();
    }
}

// The cases are named Scale100, Scale125 and Scale150.
INSTANTIATE_TEST_SUITE_P(, SmallScreen, testing::Values(100, 125, 150),
                         [](const testing::TestParamInfo<int> &info) { return "Scale" + std::to_string(info.param); });

// The window with its rows on a virtual display, saved as a picture in the build folder.
TEST(AnaFormScreenshot, TheWindowWithItsRows)
{
    // Without xvfb-run there is no virtual display to draw on.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    const QString picture = QStringLiteral(SCREENSHOT_FILE);
    QDir().mkpath(QFileInfo(picture).absolutePath());
    // Removes an earlier picture, so a stale file cannot pass the checks.
    QFile::remove(picture);
    QProcess shot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // xcb makes the child draw on the X display that xvfb-run starts.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("SCREENSHOT_FILE"), picture);
    shot.setProcessEnvironment(environment);
    shot.setProcessChannelMode(QProcess::MergedChannels);
    // -a picks a free display number; -s hands the server a 1280 x 800 screen at 24 bits.
    shot.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                      QStringLiteral(SCREENSHOT_PROGRAM)});
    ASSERT_TRUE(shot.waitForFinished(120000)) << "the screenshot did not finish";
    // Output is merged, so a failure shows everything the child printed.
    ASSERT_EQ(shot.exitCode(), 0) << shot.readAll().constData();
    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << qPrintable(picture);
    // On 1280 x 800 at normal scale the window keeps its design size.
    EXPECT_EQ(image.size(), QSize(739, 621));
    // Rows drawn: many distinct colours, not a blank window.
    QSet<QRgb> colours;
    // Samples every third pixel both ways: 247 x 207 = 51129 samples of the 739 x 621 picture.
    // More than 50 distinct colours means rows were drawn.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50);
}

} // namespace

#include "AnaFormUTest.moc"
