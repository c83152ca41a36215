/*
 * Tests TOYSurumKontrol, which asks a version page for the latest version, shows the outcome in a
 * dialog and keeps automatic-check settings in a file. IsNewer, ParseReply and IsWebLink are
 * checked on tables of cases. The other tests run against a local HTTP server whose handler
 * records each request and answers with a reply the test sets. Execute and OtoKontrolYap block in
 * a modal dialog, so a DialogUser built before the call polls for that dialog and acts on its
 * widgets by object name. Desktop URL handlers and the message hook only record, so nothing opens
 * or pops up.
 */
#include "OYSurumKontrol.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "HttpTestSupport.h"
#include "OyGenelU.h"
#include "UThreadStringList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

/// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Called by name through QDesktopServices::setUrlHandler, so it must stay Q_INVOKABLE; the moc
    // output is included at the end of the file for this.
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
    QList<QUrl> opened;
};

/// Acts on the version-check dialog, as a user would, once ready(dialog) holds; polls
/// on the event loop that the dialog's modal loop runs. Fails the test, and closes the
/// dialog, when it is not ready before the deadline; with no action it fails when any
/// dialog shows at all.
class DialogUser : public QObject
{
public:
    using Step = std::function<bool(QDialog *)>;
    // The timer and the 20-second deadline start at construction, so the object must exist before
    // the blocking call it watches.
    DialogUser(Step ready, Step act) : m_ready(std::move(ready)), m_act(std::move(act)), m_deadline(20000)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(1);
    }
    bool acted() const { return m_acted; }

private:
    void Poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // With no action, any visible modal dialog is a failure; hidden runs and automatic checks
        // use this to prove they stay silent.
        if (!m_act) {
            ADD_FAILURE() << "a dialog showed";
            dialog->close();
        } else if (!m_acted && m_ready(dialog)) {
            m_acted = true;
            m_act(dialog);
        } else if (m_deadline.hasExpired()) {
            ADD_FAILURE() << "the dialog never got ready";
            dialog->close();
        }
    }

    Step m_ready, m_act;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    bool m_acted = false;
};

// Widgets are found by object name, so these helpers tie the tests to the dialog's object names.
template <class T>
T *Child(QDialog *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}
QString Text(QDialog *dialog, const char *name) { return Child<QLabel>(dialog, name)->text(); }
bool Shown(QDialog *dialog, const char *name) { return Child<QWidget>(dialog, name)->isVisible(); }
void Click(QDialog *dialog, const char *name) { Child<QAbstractButton>(dialog, name)->click(); }
/// The check has run: the wait panel is gone.
bool Checked(QDialog *dialog) { return !Child<QWidget>(dialog, "PanelBekle")->isVisible(); }

// The texts LabelDurum is compared with for the two outcomes.
const QString kLatest = QStringLiteral("Şu anda programın son sürümünü kullanmaktasınız.");
const QString kUpdate = QStringLiteral("Güncelleme Yapılmalı.");

// The version page on 127.0.0.1 answers what the test sets; the program folder is a
// temporary one and the message hook records what would be shown.
class SurumKontrolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
        // Each message is marked accepted and its text recorded, so tests compare the list of
        // messages.
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            accept = true;
            messages << text;
        });
        // The handler runs on the server's thread, so every field it shares with the test is read
        // and written under m_lock. It records the prg parameter and the Accept and User-Agent
        // headers. While m_stall is set it holds the reply for up to 20 seconds or until TearDown
        // clears the flag, so a shorter client timeout expires first.
        m_server.server().Get("/musteri/dorvanixinterface/versiyonkontrol.php",
                              [this](const httplib::Request &req, httplib::Response &res) {
                                  std::unique_lock<std::mutex> guard(m_lock);
                                  ++requests;
                                  program = req.get_param_value("prg");
                                  accept = req.get_header_value("Accept");
                                  agent = req.get_header_value("User-Agent");
                                  if (m_stall)
                                      m_wake.wait_for(guard, std::chrono::seconds(20), [this] { return !m_stall; });
                                  res.set_content(reply, "text/html");
                              });
        m_server.Start();
        // Points the maker's own pages at the local server as well, so the fallback page a link
        // opens stays local; TearDown clears it again.
        SurumKontrol::SetMakerWebHost(m_server.Url(QString()));
        check.SetWebServicePage(m_server.Url(QStringLiteral("/musteri/dorvanixinterface/versiyonkontrol.php")));
        check.OyGenel = &genel;
        check.SetProgName(QStringLiteral("Nuvato Muhasebe"));
        check.SetProgKod(QStringLiteral("NMH9"));
        check.SetProgVers(QStringLiteral("s9.01.05"));
        // Every scheme a link could use goes to the recorder instead of the desktop.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        {
            // The stall is cleared under the lock and the handler woken before Stop, so a held
            // request does not delay shutdown by its full 20-second wait.
            std::lock_guard<std::mutex> guard(m_lock);
            m_stall = false;
        }
        m_wake.notify_all();
        m_server.Stop();
        SurumKontrol::SetMakerWebHost(QString());
    }

    // Reply, Stall and Requests take m_lock because the server thread reads reply and m_stall and
    // writes requests.
    void Reply(const std::string &text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        reply = text;
    }
    void Stall()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stall = true;
    }
    int Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return requests;
    }
    // Reads the same file the component writes, so tests see exactly what it stored.
    TStringList Settings()
    {
        TStringList settings;
        settings.LoadFromFile(check.AyarDosyasi());
        return settings;
    }
    void WriteSettings(const QStringList &lines)
    {
        TStringList settings;
        settings.AddStrings(lines);
        settings.SaveToFile(check.AyarDosyasi());
    }
    // A part starting with 'G' gives the day, 'A' the month and anything else the year of the date
    // that many days back, written without leading zeros. Month and year can differ from today's
    // near a month's or year's start.
    static QString DaysAgo(int days, const char *part)
    {
        const QDate date = QDate::currentDate().addDays(-days);
        return QString::number(part[0] == 'G' ? date.day() : part[0] == 'A' ? date.month() : date.year());
    }

    QTemporaryDir m_dir;
    TOyGenelCmp genel;
    TOYSurumKontrol check;
    QStringList messages;
    UrlRecorder recorder;
    testsupport::TestHttpServer m_server;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stall = false;
    // Matches the program version set in SetUp, minus its leading 's', so runs given no other
    // reply find no newer version.
    std::string reply = "SURUM=9.01.05";
    int requests = 0;
    std::string program, accept, agent;
};

// --- the comparison and the reply ---------------------------------------------------------------

TEST(SurumKontrolRules, IsNewerComparesAsTheVersionPageExpects)
{
    struct Case
    {
        const char *what;
        const char *running;
        const char *web;
        bool newer;
    } const cases[] = {
        {"a later release", "9.01.05", "9.01.06", true},
        {"the same version", "9.01.05", "9.01.05", false},
        {"an earlier web version", "9.01.06", "9.01.05", false},
        {"a web major with one more digit", "9.05.07", "10.00.01", true},
        {"a running major with one more digit", "10.00.01", "9.05.07", false},
        {"a build number beyond the web text is ignored", "26.02.01.1234", "26.02.01", false},
        {"a build number does not hide a newer release", "26.02.01.1234", "26.02.02", true},
        {"twelve digits still compare as numbers", "26.02.01.12", "26.02.01.13", true},
    };
    // The parts compare as numbers, so 10 beats 9. Parts of the running version beyond the web
    // text are ignored, while a fourth part present on both sides still counts.
    for (const auto &c : cases)
        EXPECT_EQ(SurumKontrol::IsNewer(QLatin1String(c.running), QLatin1String(c.web)), c.newer) << c.what;
}

TEST(SurumKontrolRules, AReplyWithoutAVersionIsAFailedCheck)
{
    struct Case
    {
        const char *what;
        const char *text;
        bool ok;
        const char *version;
        const char *link;
    } const cases[] = {
        {"version and link, <br> separated", "SURUM=9.01.06<br>DOWNLOADLINK=https://x.org/s.zip", true, "9.01.06",
         "https://x.org/s.zip"},
        {"names in any case, CR LF lines", "surum=9.1\r\ndownloadlink=", true, "9.1", ""},
        {"an empty page", "", false, "", ""},
        {"a link alone", "DOWNLOADLINK=https://x.org", false, "", ""},
        {"an empty version", "SURUM=", false, "", ""},
        {"a version that is no number", "SURUM=yeni", false, "", ""},
        {"an error page", "<html><body>500</body></html>", false, "", ""},
    };
    // Fields may be split by <br> or line breaks, and names match in any case. A reply counts only
    // with a numeric version, and a failed one must carry an error text; version and link are
    // checked only on success.
    for (const auto &c : cases) {
        const TVersionPageReply reply = SurumKontrol::ParseReply(QString::fromUtf8(c.text));
        EXPECT_EQ(reply.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(reply.version, QLatin1String(c.version)) << c.what;
            EXPECT_EQ(reply.downloadLink, QLatin1String(c.link)) << c.what;
        } else {
            EXPECT_FALSE(reply.error.isEmpty()) << c.what;
        }
    }
}

TEST(SurumKontrolRules, OnlyWebAddressesAreOpened)
{
    struct Case
    {
        const char *link;
        bool web;
    } const cases[] = {
        {"https://x.org/setup.zip", true}, {"HTTP://X.ORG/a", true},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},    {"ftp://x.org/a", false},   {"www.x.org", false},
        {"", false},                       {"https://", false},        {"/usr/bin/xterm", false},
    };
    // Only http and https links with a host count, in any letter case; schemes, bare host names,
    // paths and empty text are refused.
    for (const auto &c : cases)
        EXPECT_EQ(SurumKontrol::IsWebLink(QLatin1String(c.link)), c.web) << c.link;
}

// --- runs against the version page -------------------------------------------------------------

TEST_F(SurumKontrolTest, HiddenRunWithoutANewerVersionShowsNothing)
{
    // A hidden run with the same version returns false, sends exactly one request, shows nothing,
    // records no message and creates no settings file.
    DialogUser noDialog(nullptr, nullptr);
    EXPECT_FALSE(check.Execute(true));
    EXPECT_TRUE(check.LastCheckSucceeded());
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(program, "NMH9");
    // Both headers are expected byte for byte as fixed strings.
    EXPECT_EQ(accept, "text/html, */*");
    EXPECT_EQ(agent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFile::exists(check.AyarDosyasi()));
}

TEST_F(SurumKontrolTest, HiddenRunWithANewerVersionOffersTheDownloadLink)
{
    Reply("SURUM=9.01.06<br>DOWNLOADLINK=https://indir.example.org/nmh.zip");
    QStringList labels;
    bool updateShown = false;
    // Acts only once the wait panel is gone, that is once the request has finished and the labels
    // hold its outcome.
    DialogUser user(Checked, [&](QDialog *dialog) {
        labels = {Text(dialog, "LabelPAdi"), Text(dialog, "LabelPKodu"), Text(dialog, "LabelPSurum"),
                  Text(dialog, "LabelKSurum"), Text(dialog, "LabelDurum")};
        updateShown = Shown(dialog, "PanelGuncel") && !Shown(dialog, "PanelTamam");
        Click(dialog, "BtnGuncelle");
        return true;
    });
    EXPECT_TRUE(check.Execute(true));
    EXPECT_TRUE(user.acted());
    // The code label reads NMH, although the code sent to the page was NMH9. The web version comes
    // first, then the running version without its 's'.
    EXPECT_EQ(labels, QStringList({QStringLiteral("Nuvato Muhasebe"), QStringLiteral("NMH"), QStringLiteral("9.01.06"),
                                   QStringLiteral("9.01.05"), kUpdate}));
    EXPECT_TRUE(updateShown);
    // The update button opens the link from the reply, which the recorder catches; Execute then
    // returns true.
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://indir.example.org/nmh.zip"))});
}

TEST_F(SurumKontrolTest, ALinkThatIsNoWebAddressIsNeverOpened)
{
    Reply("SURUM=9.01.06<br>DOWNLOADLINK=file:///etc/passwd");
    DialogUser user(Checked, [](QDialog *dialog) {
        Click(dialog, "BtnGuncelle");
        return true;
    });
    // The file link is refused, so the maker's news page on the local server is opened instead.
    EXPECT_TRUE(check.Execute(true));
    // The update news page of the maker instead.
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.at(0).scheme(), QStringLiteral("http"));
    EXPECT_EQ(recorder.opened.at(0).path(), QStringLiteral("/programlar/guncelhaber.php"));
    // The query carries an empty id and a surum value taken from the running version.
    EXPECT_EQ(recorder.opened.at(0).query(), QStringLiteral("id=&surum=01.05"));
}

TEST_F(SurumKontrolTest, WithoutTheUpdateButtonTheMessageTextIsAdded)
{
    // A newer version, but with the update button hidden the OK panel shows instead and nothing is
    // opened.
    Reply("SURUM=9.02.00");
    check.SetUpdateButtonVisible(false);
    check.SetUpdateMessageText(QStringLiteral("Bayinizi arayınız."));
    QString status;
    bool okShown = false;
    DialogUser user(Checked, [&](QDialog *dialog) {
        status = Text(dialog, "LabelDurum");
        okShown = Shown(dialog, "PanelTamam") && !Shown(dialog, "PanelGuncel");
        Click(dialog, "BtnTamam");
        return true;
    });
    EXPECT_TRUE(check.Execute(true));
    // The message text is appended after a single blank.
    EXPECT_EQ(status, kUpdate + QStringLiteral(" Bayinizi arayınız."));
    EXPECT_TRUE(okShown);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(SurumKontrolTest, HiddenRunWithoutAVersionFailsSilently)
{
    // A page with no version makes a hidden run fail without a dialog or a message, and
    // LastCheckSucceeded reports the failure.
    Reply("<html>bakımda</html>");
    DialogUser noDialog(nullptr, nullptr);
    EXPECT_FALSE(check.Execute(true));
    EXPECT_FALSE(check.LastCheckSucceeded());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SurumKontrolTest, VisibleRunTellsTheOutcomeAndStoresTheSettings)
{
    // A visible run with automatic checking on shows its panel, and pressing OK stores both the
    // flag and the slider's interval.
    check.SetOtoKontrol(true);
    QString status;
    bool autoPanel = false;
    DialogUser user(Checked, [&](QDialog *dialog) {
        status = Text(dialog, "LabelDurum");
        autoPanel = Shown(dialog, "PanelOtoKontrol");
        // Moving the slider updates LabelAralik at once.
        Child<QSlider>(dialog, "TrackAralik")->setValue(21);
        EXPECT_EQ(Text(dialog, "LabelAralik"), QStringLiteral("21"));
        Click(dialog, "BtnTamam");
        return true;
    });
    EXPECT_FALSE(check.Execute(false));
    EXPECT_TRUE(user.acted());
    EXPECT_EQ(status, kLatest);
    EXPECT_TRUE(autoPanel);
    const TStringList settings = Settings();
    EXPECT_EQ(settings.Values(QStringLiteral("OTOKONTROL")), QStringLiteral("True"));
    EXPECT_EQ(settings.Values(QStringLiteral("ARALIK")), QStringLiteral("21"));
}

TEST_F(SurumKontrolTest, VisibleRunReadsTheSettingsAndKeepsOtherLines)
{
    // Existing settings are loaded into the dialog: the unticked box hides the interval group and
    // the slider takes 12.
    WriteSettings({QStringLiteral("OTOKONTROL=False"), QStringLiteral("ARALIK=12"), QStringLiteral("SONKONTROLGUN=3")});
    check.SetOtoKontrol(true);
    bool ticked = true, groupShown = true;
    int interval = 0;
    DialogUser user(Checked, [&](QDialog *dialog) {
        auto *box = Child<QCheckBox>(dialog, "CheckOtoKontrol");
        ticked = box->isChecked();
        groupShown = Shown(dialog, "GroupAralik");
        interval = Child<QSlider>(dialog, "TrackAralik")->value();
        // Ticking the box shows the interval group again.
        box->click();
        EXPECT_TRUE(Shown(dialog, "GroupAralik"));
        // Closed with reject, yet the file afterwards holds OTOKONTROL=True; the other lines keep
        // their order and values.
        dialog->reject();
        return true;
    });
    check.Execute(false);
    EXPECT_FALSE(ticked);
    EXPECT_FALSE(groupShown);
    EXPECT_EQ(interval, 12);
    EXPECT_EQ(Settings().ToStringList(), QStringList({QStringLiteral("OTOKONTROL=True"), QStringLiteral("ARALIK=12"),
                                                      QStringLiteral("SONKONTROLGUN=3")}));
}

TEST_F(SurumKontrolTest, VisibleRunReportsAFailedRequest)
{
    // After a failed check no dialog may stay open, and exactly this message is recorded, both for
    // a reply without a version and for a timed-out request.
    const QString failed = QStringLiteral("İstek zaman aşımına uğradı.\r\nLütfen internet bağlantınızı kontrol ediniz.");
    DialogUser closer(Checked, [](QDialog *dialog) {
        ADD_FAILURE() << "the dialog stayed open after a failed check";
        dialog->close();
        return true;
    });
    Reply("SURUM=");
    EXPECT_FALSE(check.Execute(false));
    EXPECT_EQ(messages, QStringList(failed));
    EXPECT_FALSE(check.LastCheckSucceeded());

    messages.clear();
    // The server holds the reply for up to 20 seconds, so the 1000 ms request timeout expires
    // first and the run fails like a bad reply.
    Stall();
    check.SetRequestTimeout(1000);
    EXPECT_FALSE(check.Execute(false));
    EXPECT_EQ(messages, QStringList(failed));
}

// --- the automatic check ---------------------------------------------------------------------

TEST_F(SurumKontrolTest, FirstAutomaticCheckOnlyCreatesTheSettings)
{
    DialogUser noDialog(nullptr, nullptr);
    // With no settings file, the first automatic check sends no request and only writes the
    // defaults: checking on, a 7-day interval and today's day, month and year.
    check.OtoKontrolYap();
    EXPECT_EQ(Requests(), 0);
    const TStringList settings = Settings();
    EXPECT_EQ(settings.Values(QStringLiteral("OTOKONTROL")), QStringLiteral("True"));
    EXPECT_EQ(settings.Values(QStringLiteral("ARALIK")), QStringLiteral("7"));
    EXPECT_EQ(settings.Values(QStringLiteral("SONKONTROLGUN")), DaysAgo(0, "G"));
    EXPECT_EQ(settings.Values(QStringLiteral("SONKONTROLAY")), DaysAgo(0, "A"));
    EXPECT_EQ(settings.Values(QStringLiteral("SONKONTROLYIL")), DaysAgo(0, "Y"));
    // A second call on the same day still sends nothing.
    check.OtoKontrolYap();
    EXPECT_EQ(Requests(), 0);
}

TEST_F(SurumKontrolTest, AutomaticCheckRunsWhenTheIntervalHasPassed)
{
    DialogUser noDialog(nullptr, nullptr);
    // Six days after the last check with a 7-day interval, no request is made.
    WriteSettings({QStringLiteral("OTOKONTROL=True"), QStringLiteral("ARALIK=7"),
                   QStringLiteral("SONKONTROLGUN=") + DaysAgo(6, "G"), QStringLiteral("SONKONTROLAY=") + DaysAgo(6, "A"),
                   QStringLiteral("SONKONTROLYIL=") + DaysAgo(6, "Y")});
    check.OtoKontrolYap();
    EXPECT_EQ(Requests(), 0);

    // After seven days the check runs once, and the stored date moves to today.
    WriteSettings({QStringLiteral("OTOKONTROL=True"), QStringLiteral("ARALIK=7"),
                   QStringLiteral("SONKONTROLGUN=") + DaysAgo(7, "G"), QStringLiteral("SONKONTROLAY=") + DaysAgo(7, "A"),
                   QStringLiteral("SONKONTROLYIL=") + DaysAgo(7, "Y")});
    check.OtoKontrolYap();
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(Settings().Values(QStringLiteral("SONKONTROLGUN")), DaysAgo(0, "G"));
    EXPECT_EQ(Settings().Values(QStringLiteral("SONKONTROLYIL")), DaysAgo(0, "Y"));
}

TEST_F(SurumKontrolTest, AutomaticCheckStoresTheDateOnlyAfterASuccess)
{
    DialogUser noDialog(nullptr, nullptr);
    // An interval that is no number, with a last check in 2001, still leads to a request. The
    // failed reply leaves the stored year at 2001 and shows no message.
    WriteSettings({QStringLiteral("OTOKONTROL=True"), QStringLiteral("ARALIK=yedi"), QStringLiteral("SONKONTROLYIL=2001")});
    Reply("<html>bakımda</html>");
    check.OtoKontrolYap();
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(Settings().Values(QStringLiteral("SONKONTROLYIL")), QStringLiteral("2001"));
    EXPECT_TRUE(messages.isEmpty());

    // With checking turned off, no request is made, so the count stays at 1.
    WriteSettings({QStringLiteral("OTOKONTROL=False"), QStringLiteral("SONKONTROLYIL=2001")});
    check.OtoKontrolYap();
    EXPECT_EQ(Requests(), 1);
}

TEST_F(SurumKontrolTest, AyarDosyasiIsPerUserAndComputer)
{
    // The path is the ini folder, then guncellemeayar_, the machine name and .ini.
    EXPECT_EQ(check.AyarDosyasi(),
              genel.IniDizini() + QStringLiteral("guncellemeayar_") + genel.GetMachine() + QStringLiteral(".ini"));
    // Once a login user name is set, the file moves into a folder named after that user.
    genel.SetLoginUserName(QStringLiteral("ayse"));
    EXPECT_TRUE(check.AyarDosyasi().contains(QStringLiteral("/ayse/guncellemeayar_")));
}

TEST_F(SurumKontrolTest, WebdeSurumKontrolAsksForTheProductGiven)
{
    DialogUser noDialog(nullptr, nullptr);
    // WebdeSurumKontrol asks with the code passed to it, not the code set on check. The page
    // answers the same version, so it returns false and shows nothing.
    Reply("SURUM=26.02.01");
    EXPECT_FALSE(genel.WebdeSurumKontrol(QStringLiteral("NKR"), QStringLiteral("Nuvato Kurulum"),
                                         QStringLiteral("s26.02.01")));
    EXPECT_EQ(program, "NKR");
    EXPECT_EQ(Requests(), 1);
}

} // namespace

#include "OYSurumKontrolTest.moc"
