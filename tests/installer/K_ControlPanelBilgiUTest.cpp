// The control-panel connection dialog, on the real main window.
#include "InstallerTestSupport.h"

#include "K_ControlPanelBilgiU.h"

namespace {

using namespace installertest;

// Adds to the shared fixture a fresh storage object bound to the settings file, so a test can
// check what the dialog wrote to the file itself, not what the open window holds in memory.
class ControlPanelBilgi : public InstallerFixture
{
protected:
    // Each call replaces m_stored with a new storage object, so the reference it returns is valid
    // only until the next call. The installer's stored values are registered before the file name
    // is set, so the names the test reads, such as "KPIP", are known to the storage.
    TOyStorage &Stored()
    {
        m_stored = std::make_unique<TOyStorage>();
        AddInstallerStoredValues(*m_stored->StoredValues());
        m_stored->SetFileName(SettingsFile());
        return *m_stored;
    }

    std::unique_ptr<TOyStorage> m_stored;
};

TEST_F(ControlPanelBilgi, TheAddressIsCheckedBeforeItIsStored)
{
    struct Case
    {
        const char *what;
        const char *ip;
        const char *port;
        // Exactly one message is expected for a refused input, and an empty text marks an accepted
        // one.
        const char *message;  // "" when accepted
        // Only read when the case is accepted: " server-1.local " must be stored trimmed as
        // "server-1.local".
        const char *storedIp;
    };
    const Case cases[] = {
        {"no address", "", "3056", "IP adresini giriniz", ""},
        {"blanks only", "   ", "3056", "IP adresini giriniz", ""},
        {"no IPv4 address", "192.168.1.300", "3056", "Geçerli bir IP adresi veya sunucu adı giriniz", ""},
        {"no host name", "bad host!", "3056", "Geçerli bir IP adresi veya sunucu adı giriniz", ""},
        {"port 0", "10.0.0.5", "0", "Güncelleme port numarasını giriniz", ""},
        {"no port", "10.0.0.5", "", "Güncelleme port numarasını giriniz", ""},
        {"port above 65535", "10.0.0.5", "70000", "Güncelleme port numarasını giriniz", ""},
        {"host name, trimmed", " server-1.local ", "3057", "", "server-1.local"},
        {"IPv4", "10.0.0.5", "65535", "", "10.0.0.5"},
        {"IPv6", "::1", "1", "", "::1"},
    };
    WriteSettings(itClient, QStringLiteral("192.168.1.100"), 3056);
    TAnaFormF &window = QuietWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The messages, the settings file and the window's settings are all reset for each case,
        // so an accepted case cannot carry its address into the next one.
        m_hookMessages.clear();
        WriteSettings(itClient, QStringLiteral("192.168.1.100"), 3056);
        window.FsAyar->RestoreValues();
        TK_ControlPanelBilgiF dialog(&window);
        dialog.show();
        EXPECT_EQ(dialog.EditIP->text(), QStringLiteral("192.168.1.100")) << "the stored values on showing";
        EXPECT_EQ(dialog.EditPORT->text(), QStringLiteral("3056"));
        dialog.EditIP->setText(QString::fromLatin1(c.ip));
        dialog.EditPORT->setText(QString::fromLatin1(c.port));
        QTest::mouseClick(dialog.ButtonTamam, Qt::LeftButton);
        // An empty message text means its first character is the terminating zero, so
        // `!*c.message` is true only for accepted cases.
        const bool accepted = !*c.message;
        // A refused input keeps the dialog open and leaves its result other than Accepted; an
        // accepted one closes it.
        EXPECT_EQ(dialog.isVisible(), !accepted);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
        TOyStorage &stored = Stored();
        if (accepted) {
            EXPECT_TRUE(m_hookMessages.isEmpty());
            // The stored port text must equal the typed one, e.g. "65535" for the IPv4 case.
            EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("KPIP")).toString(), QString::fromLatin1(c.storedIp));
            EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("KPGUNCELLEMEPORT")).toString(), QString::fromLatin1(c.port));
        } else {
            EXPECT_EQ(m_hookMessages, QStringList{QString::fromUtf8(c.message)});
            // After a refusal the file still holds the address written at the start of the case.
            EXPECT_EQ(stored.ReadStoredValue(QStringLiteral("KPIP")).toString(), QStringLiteral("192.168.1.100"));
        }
    }
}

// With the message hook cleared, the error goes to a real message box, which the DialogAnswerer
// closes and whose text it records.
TEST_F(ControlPanelBilgi, WithoutAHookTheMessageBoxShowsAndTheFieldTakesTheFocus)
{
    WriteSettings(itClient);
    TAnaFormF &window = QuietWindow();
    window.OyGenel()->SetOnMessageHook({});
    TK_ControlPanelBilgiF dialog(&window);
    dialog.show();
    dialog.activateWindow();
    // The dialog must be the active window, otherwise focusWidget() could not show where the focus
    // went after the message.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.EditIP->clear();
    DialogAnswerer answers;
    answers.Then(AnswerMessageBox());
    QTest::mouseClick(dialog.ButtonTamam, Qt::LeftButton);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("IP adresini giriniz")});
    EXPECT_TRUE(dialog.isVisible()) << "the operation ended silently; the dialog stays";
    EXPECT_EQ(dialog.focusWidget(), dialog.EditIP) << "the field to correct has the focus";
}

// Pressing the cancel button after typing a new address must leave the settings file byte for byte
// as it was.
TEST_F(ControlPanelBilgi, VazgecStoresNothing)
{
    WriteSettings(itClient, QStringLiteral("192.168.1.100"), 3056);
    TAnaFormF &window = QuietWindow();
    const QByteArray before = testsupport::ReadFileBytes(SettingsFile());
    TK_ControlPanelBilgiF dialog(&window);
    dialog.show();
    dialog.EditIP->setText(QStringLiteral("10.9.9.9"));
    QTest::mouseClick(dialog.ButtonVazgec, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(testsupport::ReadFileBytes(SettingsFile()), before);
    EXPECT_EQ(window.KPAdres(), QStringLiteral("http://192.168.1.100:3056"));
}

TEST(ControlPanelBilgiHosts, IsValidHost)
{
    struct Case
    {
        const char *host;
        bool valid;
    };
    const Case cases[] = {{"127.0.0.1", true}, {" 10.1.2.3 ", true}, {"fe80::1", true}, {"cp-server", true},
                          {"cp.example.com", true}, {"", false}, {"256.1.1.1", false}, {"1.2.3", false},
                          {"-cp", false}, {"cp_server", false}, {"a b", false}, {"cp..local", false},
                          {"10.1", false}, {"1.2.3.04", true}, {"1.2.3.4.5", false}, {"::ffff:10.0.0.1", true}};
    for (const Case &c : cases)
        EXPECT_EQ(TK_ControlPanelBilgiF::IsValidHost(QString::fromLatin1(c.host)), c.valid) << c.host;
}

} // namespace
