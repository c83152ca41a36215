// The administrator settings: variables bound to named settings, the enciphered file,
// values that do not fit, the file replaced in one step, and the short cut with its
// password prompt shared by every component.

#include "AppTestSupport.h"
#include "FileTestSupport.h"

#include "HelperOyUtils.h"
#include "OyAdminUserU.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// The variables of a program and their defaults.
struct Settings
{
    QString baslik = QStringLiteral("Varsayılan");
    bool logAcik = false;
    qint32 sayi = 7;
    qint64 buyuk = 5;
    double oran = 0.5;
    // Bound with a trailing false in Bind; the first test expects it to be neither written nor
    // restored, so it keeps "dokunma".
    QString gizli = QStringLiteral("dokunma");
};

// Registers all six fields with type tags that match their variables. ASSERT_NE here only returns
// from Bind, so the calling test goes on after a failed registration but is already marked failed.
// Names given in mixed case, such as Baslik, come back upper-cased in the stored text as BASLIK.
void Bind(TOyAdminUser &admin, Settings &s)
{
    ASSERT_NE(admin.Add(QStringLiteral("Baslik"), QStringLiteral("Başlık"), &s.baslik, auVtString), nullptr);
    ASSERT_NE(admin.Add(QStringLiteral("LogAcik"), QStringLiteral("Log"), &s.logAcik, auVtBoolean), nullptr);
    ASSERT_NE(admin.Add(QStringLiteral("Sayi"), QString(), &s.sayi, auVtInteger), nullptr);
    ASSERT_NE(admin.Add(QStringLiteral("Buyuk"), QString(), &s.buyuk, auVtInt64), nullptr);
    ASSERT_NE(admin.Add(QStringLiteral("Oran"), QString(), &s.oran, auVtExtended), nullptr);
    ASSERT_NE(admin.Add(QStringLiteral("Gizli"), QString(), &s.gizli, auVtString, false), nullptr);
}

class AdminUserTest : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary folder as the program folder. The exe path is set before
    // genel is made, and the expected store path is built from genel's ini folder.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.path() + QStringLiteral("/program"));
        genel = std::make_unique<TOyGenelCmp>();
        file = genel->IniDizini() + QStringLiteral("AdminUser.oyf");
    }

    // Reads the whole Error.Log. Tests count its lines before and after a load so they can require
    // exactly one new entry.
    QString ErrorLog() const
    {
        return QString::fromLocal8Bit(testsupport::ReadFileBytes(genel->IniDizini() + QStringLiteral("Error.Log")));
    }

    // Plants arbitrary lines, bad values included, enciphered with the store key, as if SaveStore
    // had written them.
    void WriteStore(const QString &plain)
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(file, TUtils::MadSifrele(plain, TOyAdminUser::StoreKey()).toUtf8()));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TOyGenelCmp> genel;
    QString file;
};

TEST_F(AdminUserTest, SettingsSurviveTheFileAndOnlyTheKeptOnes)
{
    Settings s;
    {
        TOyAdminUser admin;
        Bind(admin, s);
        // Attaching the admin to genel gives it its default file name, which the next line
        // compares with the path built in SetUp.
        genel->SetOyAdminUser(&admin);
        EXPECT_EQ(admin.FileName(), file);
        s.baslik = QStringLiteral("İki\r\nsatır = bir");
        s.logAcik = true;
        // INT_MIN is spelled -2147483647 - 1 because the literal 2147483648 does not fit in int;
        // the lowest qint32 must survive the round trip.
        s.sayi = -2147483647 - 1;
        // Above 2^32, so only a 64-bit read gives it back.
        s.buyuk = 9000000000000LL;
        s.oran = 1234.75;
        s.gizli = QStringLiteral("değişti");
        admin.SaveStore();
    }
    // The first admin was destroyed at the closing brace, so the file is complete when it is read
    // here.
    const QByteArray stored = testsupport::ReadFileBytes(file);
    EXPECT_FALSE(stored.contains("BASLIK")) << "the file is enciphered";
    const QString plain = TUtils::MadSifreCoz(QString::fromUtf8(stored).trimmed(), TOyAdminUser::StoreKey());
    EXPECT_TRUE(plain.startsWith(QStringLiteral("BASLIK=İki^Msatır = bir\r\nLOGACIK=True\r\n"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("GIZLI")));

    // A second instance with fresh defaults loads on SetFileName. gizli keeps "dokunma" because it
    // was never stored.
    Settings fresh;
    TOyAdminUser again;
    Bind(again, fresh);
    again.SetFileName(file);
    EXPECT_EQ(fresh.baslik, QStringLiteral("İki\r\nsatır = bir"));
    EXPECT_TRUE(fresh.logAcik);
    EXPECT_EQ(fresh.sayi, -2147483647 - 1);
    EXPECT_EQ(fresh.buyuk, 9000000000000LL);
    EXPECT_DOUBLE_EQ(fresh.oran, 1234.75);
    EXPECT_EQ(fresh.gizli, QStringLiteral("dokunma"));

    // A setting added after loading gets its stored value at once.
    qint32 late = 0;
    // Here the file is set before any Add. The later Add, with the name in lower case, is expected
    // to take the already loaded SAYI value at once.
    TOyAdminUser third;
    third.SetFileName(file);
    third.Add(QStringLiteral("sayi"), QString(), &late, auVtInteger);
    EXPECT_EQ(late, -2147483647 - 1);
}

TEST_F(AdminUserTest, StoredValuesThatDoNotFitKeepTheDefaults)
{
    struct Case
    {
        const char *line;
        const char *name;
    };
    // Each first line holds a value its type cannot take: words for an integer, 3000000000 above
    // the qint32 maximum 2147483647, a fraction for the 64-bit integer, a word that is not a
    // boolean, and a comma list for a double. BASLIK follows so the test can check that reading
    // goes on after the bad line.
    const Case cases[] = {
        {"SAYI=on iki", "SAYI"},
        {"SAYI=3000000000", "SAYI"},
        {"BUYUK=12.5", "BUYUK"},
        {"LOGACIK=belki", "LOGACIK"},
        {"ORAN=1,2,3", "ORAN"},
    };
    for (const Case &c : cases) {
        WriteStore(QString::fromLatin1(c.line) + QStringLiteral("\r\nBASLIK=okundu"));
        // Counted before the load, so the check below can require exactly one new log line naming
        // the rejected setting.
        const int before = int(ErrorLog().count(u'\n'));
        Settings s;
        TOyAdminUser admin;
        Bind(admin, s);
        EXPECT_NO_THROW(admin.SetFileName(file)) << c.line;
        const Settings defaults;
        EXPECT_EQ(s.sayi, defaults.sayi) << c.line;
        EXPECT_EQ(s.buyuk, defaults.buyuk) << c.line;
        EXPECT_EQ(s.logAcik, defaults.logAcik) << c.line;
        EXPECT_EQ(s.oran, defaults.oran) << c.line;
        EXPECT_EQ(s.baslik, QStringLiteral("okundu")) << "the other settings are read: " << c.line;
        const QStringList log = ErrorLog().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(log.size(), before + 1) << c.line;
        EXPECT_TRUE(log.last().contains(QString::fromLatin1(c.name))) << log.last().toStdString();
    }
}

TEST_F(AdminUserTest, DamagedFileLeavesDefaultsAndSaysSo)
{
    // Bytes the cipher never produced: the load is expected to keep every default and log a
    // message naming AdminUser.oyf.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "not a store"));
    Settings s;
    TOyAdminUser admin;
    Bind(admin, s);
    admin.SetFileName(file);
    EXPECT_EQ(s.baslik, Settings().baslik);
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("AdminUser.oyf")));
}

TEST_F(AdminUserTest, FailedWriteKeepsTheOldFile)
{
    Settings s;
    TOyAdminUser admin;
    Bind(admin, s);
    admin.SetFileName(file);
    s.sayi = 42;
    admin.SaveStore();
    const QByteArray old = testsupport::ReadFileBytes(file);

    // A file-size limit below the new content makes the write fail part-way.
    s.baslik = QString(4000, u'x');
    s.sayi = 43;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it makes
    // the write fail with an error instead, and SaveStore is expected to report that as
    // std::system_error.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
        admin.SaveStore();
    } catch (const std::system_error &) {
        thrown = true;
    }
    // The limit and the signal handler are restored before any check, so the reads below and later
    // tests are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(thrown) << "the failure is reported";
    // The file still holds the first save byte for byte, and a fresh load gives 42, not 43.
    EXPECT_EQ(testsupport::ReadFileBytes(file), old);
    Settings fresh;
    TOyAdminUser again;
    Bind(again, fresh);
    again.SetFileName(file);
    EXPECT_EQ(fresh.sayi, 42);
}

TEST_F(AdminUserTest, NamesAreUniqueWithoutRegardToCase)
{
    Settings s;
    TOyAdminUser admin;
    Bind(admin, s);
    bool other = false;
    // Spaces are trimmed and case is ignored, so " logacik " clashes with LogAcik. Add returns
    // nullptr and adds nothing, leaving the count at six.
    EXPECT_EQ(admin.Add(QStringLiteral(" logacik "), QString(), &other, auVtBoolean), nullptr);
    EXPECT_EQ(admin.OyStore().Count(), 6);
    TOyStoreCollectionItem *item = admin.OyStore().FindItem(QStringLiteral("sayi"));
    ASSERT_NE(item, nullptr);
    try {
        // Renaming to a taken name throws with the trimmed name in the message and leaves the item
        // named SAYI.
        item->SetName(QStringLiteral(" Oran "));
        ADD_FAILURE() << "a taken name was accepted";
    } catch (const std::invalid_argument &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("\"Oran\" adında item mevcuttur."));
    }
    EXPECT_EQ(item->Name(), QStringLiteral("SAYI"));
    // A blank name is accepted; the display name then shows a placeholder.
    item->SetName(QStringLiteral("  "));
    EXPECT_EQ(item->DisplayName(), QStringLiteral("<.....>"));
    // A bool variable given under auVtInteger makes Add throw instead of returning nullptr, and no
    // item is added.
    EXPECT_THROW(admin.Add(QStringLiteral("Yanlis"), QString(), &other, auVtInteger), std::invalid_argument)
        << "a bool variable is no integer setting";
    EXPECT_EQ(admin.OyStore().Count(), 6);
}

TEST_F(AdminUserTest, ResetDeletesTheFile)
{
    Settings s;
    TOyAdminUser admin;
    Bind(admin, s);
    admin.SetFileName(file);
    admin.SaveStore();
    ASSERT_TRUE(QFile::exists(file));
    // Sifirla deletes the stored file, and Sifirlama reports the reset afterwards.
    admin.Sifirla();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(admin.Sifirlama());
}

// --- the short cut and the prompt -----------------------------------------------------------

// Counts the key presses it gets: the short cut must still reach the program.
class KeyCounter : public QWidget
{
public:
    int presses = 0;

protected:
    // Presses of Shift, Control or Alt alone are not counted, so a Shift+Ctrl+Alt+A click counts
    // as one press.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt)
            ++presses;
        QWidget::keyPressEvent(event);
    }
};

// typed is the text entered in the prompt. opened is the comma-joined object names of the
// components whose editors are expected, in order.
struct PromptCase
{
    const char *what;
    const char *typed; // nullptr: the prompt is cancelled
    const char *opened;
};

class AdminShortCut : public AdminUserTest, public ::testing::WithParamInterface<PromptCase>
{
};

TEST_P(AdminShortCut, ThePasswordOpensTheEditorsItBelongsTo)
{
    const PromptCase &c = GetParam();
    // Three components, two of which share one password. The typed texts differ in case from the
    // set ones ("birinci" against "Birinci", "IKINCI" against "ikinci"), so the expected matches
    // require a comparison that ignores case.
    TOyAdminUser first;
    first.setObjectName(QStringLiteral("first"));
    first.SetShortCutPass(QStringLiteral("Birinci"));
    TOyAdminUser second;
    second.setObjectName(QStringLiteral("second"));
    second.SetShortCutPass(QStringLiteral("ikinci"));
    TOyAdminUser shared;
    shared.setObjectName(QStringLiteral("shared"));
    shared.SetShortCutPass(QStringLiteral("ikinci"));
    int logins = 0;
    second.SetOnLogin([&](QObject *) { ++logins; });

    QStringList opened;
    bool promptHidden = false;
    // The factory records which component asked for an editor and returns no dialog, so nothing
    // stays open.
    SetAdminUserEditorFactory([&](TOyAdminUser *admin) {
        opened << admin->objectName();
        return std::unique_ptr<QDialog>();
    });
    KeyCounter window;
    window.show();
    QCoreApplication::processEvents(); // the components watch the keys once the loop runs
    ASSERT_TRUE(first.CompLoaded() && second.CompLoaded() && shared.CompLoaded());

    bool answered = false;
    // Queued on the event loop and run inside whatever loop is running when the prompt opens. It
    // re-queues itself until an input dialog is the active modal widget, then checks the texts and
    // types the password or cancels.
    std::function<void()> answer = [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, answer);
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Admin Girişi"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Giriş Şifresi"));
        auto *edit = dialog->findChild<QLineEdit *>();
        // Records whether the password is hidden; checked after the loop.
        promptHidden = edit->echoMode() == QLineEdit::Password;
        if (c.typed) {
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::keyClick(edit, Qt::Key_Escape);
        }
        answered = true;
    };
    QTimer::singleShot(0, answer);
    // Shift+Ctrl+Alt+A is the short cut; it must still reach the window once.
    QTest::keyClick(&window, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window.presses, 1) << "the key is not taken away from the program";
    // Waits up to 20 seconds, in 50 ms slices, for the answer to run.
    const QDeadlineTimer deadline(20000);
    while (!answered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass handles what the answer queued, such as the editors opened after Return.
    QCoreApplication::processEvents();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(promptHidden);
    EXPECT_EQ(opened.join(u','), QString::fromLatin1(c.opened)) << c.what;
    // Only second has a login callback: it must fire once if second's editor opened, and never
    // otherwise.
    EXPECT_EQ(logins, opened.contains(QStringLiteral("second")) ? 1 : 0);
    EXPECT_EQ(second.LoginState(), opened.contains(QStringLiteral("second")));
    // The factory is set through a free function, so it is cleared here so other tests get the
    // normal editor.
    SetAdminUserEditorFactory({});
}

// "   " counts as empty after trimming, so it opens nothing, like a wrong or cancelled entry.
const PromptCase kPromptCases[] = {
    {"one component's password", "birinci", "first"},
    {"a password two share opens both, in order", "IKINCI", "second,shared"},
    {"a wrong password", "ucuncu", ""},
    {"an empty prompt", "   ", ""},
    {"a cancelled prompt", nullptr, ""},
};
INSTANTIATE_TEST_SUITE_P(Prompt, AdminShortCut, ::testing::ValuesIn(kPromptCases));

TEST_F(AdminUserTest, OtherKeysOpenNothing)
{
    TOyAdminUser admin;
    KeyCounter window;
    window.show();
    QCoreApplication::processEvents();
    // Ctrl+Alt+A lacks Shift, and Shift+Ctrl+Alt+B is the wrong letter. Both reach the window (two
    // presses), and no prompt opens.
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_B, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window.presses, 2);
}

} // namespace
