/*
 * Tests TOyGenelCmp's behaviour that does not depend on the system: text coding and translation
 * through an attached TFileSearch, Turkish-aware case folding, the process-wide instance and
 * copying of settings, the program's folder layout and error log, message boxes and the message
 * hook, the message the user can switch off, posted callbacks and focus helpers, and the tools
 * that collect database field names into a language file. OyGenelTest gives each test a fresh
 * program folder (root/app) inside a temporary folder and can write language files. Dialogs are
 * answered by DialogAnswerer callbacks or kept from opening by NoDialog. RecordingHook captures
 * which message kinds reach the hook and with what text.
 */
#include "OyGenelU.h"

#include "Abort.h"
#include "AppTestSupport.h"
#include "controls/ControlsTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "K_DSA_MesajU.h"
#include "MainForm.h"
#include "MemTable.h"
#include "OyDebugViewerLib.h"
#include "OyCustomDialogsU.h"
#include "OyLangComboBox.h"
#include "OyMdiForms.h"
#include "OyStorage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

using testsupport::DialogAnswerer;
using testsupport::NoDialog;

// Set as the display name in SetUp; the message captions checked below are built from it.
const QString kTitle = QStringLiteral("Nuvato Deneme");

// Every test runs with the program folder in a temporary folder of its own.
class OyGenelTest : public ::testing::Test
{
protected:
    // The program path root/app/program makes m_exe, root/app/, the program folder and root/ its
    // parent. The "../" folders and the collection tools' marker files live in that parent.
    void SetUp() override
    {
        testsupport::Application();
        QGuiApplication::setApplicationDisplayName(kTitle);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("root/app"))));
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("root/app/program")));
        m_exe = m_dir.filePath(QStringLiteral("root/app/"));
    }

    // Writes english.lng as UTF-8 with CR LF line ends: a first line "header", then one key=value
    // entry per line. The first line is not read as an entry, as the collection test shows for its
    // Database line.
    QString LanguageFile(const QStringList &entries)
    {
        const QString path = m_dir.filePath(QStringLiteral("english.lng"));
        EXPECT_TRUE(testsupport::WriteFileBytes(path, (QStringLiteral("header\r\n") + entries.join(QStringLiteral("\r\n"))
                                                       + QStringLiteral("\r\n"))
                                                          .toUtf8()));
        return path;
    }

    QTemporaryDir m_dir;
    QString m_exe;
};

// --- codings and translation ----------------------------------------------------------

struct CodingCase
{
    const char *what;
    const char16_t *text;
    const char16_t *encoded;
    const char16_t *decoded; // LangStrDecode(encoded)
};

// Encoding turns CR LF, a lone CR and a lone LF each into ^M, while decoding always gives CR LF,
// so a text with lone breaks does not come back unchanged. Every & is removed, so "&&" leaves
// nothing between the spaces. ^T and ^E stand for ' and =, so an = in a text cannot split a
// key=value line of the language file.
const CodingCase kCodingCases[] = {
    {"CR LF, CR and LF each become ^M", u"a\r\nb\rc\nd", u"a^Mb^Mc^Md", u"a\r\nb\r\nc\r\nd"},
    {"every & is dropped", u"&Kaydet && Çık", u"Kaydet  Çık", u"Kaydet  Çık"},
    {"an apostrophe becomes ^T", u"Müşteri'nin", u"Müşteri^Tnin", u"Müşteri'nin"},
    {"= becomes ^E, as in the language file", u"a=b", u"a^Eb", u"a=b"},
    {"an empty text", u"", u"", u""},
};

TEST(OyGenelCoding, LangStrEncodeAndDecodeAgree)
{
    for (const CodingCase &c : kCodingCases) {
        const QString encoded = TOyGenelCmp::LangStrEncode(QString::fromUtf16(c.text));
        EXPECT_EQ(encoded, QString::fromUtf16(c.encoded)) << c.what;
        EXPECT_EQ(TOyGenelCmp::LangStrDecode(encoded), QString::fromUtf16(c.decoded)) << c.what;
    }
}

// EncodeLineBreak takes the separator to use and still drops every &: a\r\nb&c&&d gives a^Mbcd.
// DecodeLineBreak with an empty separator leaves the text as it is.
TEST(OyGenelCoding, LineBreakCodingTakesAnySeparator)
{
    EXPECT_EQ(TOyGenelCmp::EncodeLineBreak(QStringLiteral("a\r\nb&c&&d"), QStringLiteral("^M")),
              QStringLiteral("a^Mbcd"));
    EXPECT_EQ(TOyGenelCmp::EncodeLineBreak(QStringLiteral("a\nb\rc"), QStringLiteral("|")), QStringLiteral("a|b|c"));
    EXPECT_EQ(TOyGenelCmp::DecodeLineBreak(QStringLiteral("a|b"), QStringLiteral("|")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(TOyGenelCmp::DecodeLineBreak(QStringLiteral("a|b"), QString()), QStringLiteral("a|b"));
}

// Without a translator, _ returns the text and decodes only ^M. With one, the lookup key is the
// encoded text (Müşteri'nin is looked up as Müşteri^Tnin, Toplam=0 as Toplam^E0) and the value
// found is decoded. A missing entry returns the text with & removed, and an empty value counts as
// missing.
TEST_F(OyGenelTest, UnderscoreTranslatesThroughTheAttachedTranslator)
{
    TOyGenelCmp genel;
    struct Case
    {
        const char *what;
        QString text;
        QString withoutTranslator;
        QString withTranslator;
    };
    const Case cases[] = {
        {"an entry", QStringLiteral("Bilgi"), QStringLiteral("Bilgi"), QStringLiteral("Information")},
        {"a hot key without entry", QStringLiteral("&Yok"), QStringLiteral("&Yok"), QStringLiteral("Yok")},
        {"a coded line break without entry", QStringLiteral("a^Mb"), QStringLiteral("a\r\nb"),
         QStringLiteral("a\r\nb")},
        {"an apostrophe", QStringLiteral("Müşteri'nin"), QStringLiteral("Müşteri'nin"),
         QStringLiteral("The customer's")},
        {"an = in the text", QStringLiteral("Toplam=0"), QStringLiteral("Toplam=0"), QStringLiteral("Sum is 0")},
        {"a value with a line break", QStringLiteral("İki satır"), QStringLiteral("İki satır"),
         QStringLiteral("Two\r\nlines")},
        {"an empty entry counts as none", QStringLiteral("Boş"), QStringLiteral("Boş"), QStringLiteral("Boş")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(genel._(c.text), c.withoutTranslator) << c.what;

    TFileSearch search;
    search.SetFilename(LanguageFile({QStringLiteral("Bilgi=Information"), QStringLiteral("Müşteri^Tnin=The customer^Ts"),
                                     QStringLiteral("Toplam^E0=Sum is 0"), QStringLiteral("İki satır=Two^Mlines"),
                                     QStringLiteral("Boş=")}));
    genel.SetFileSearch(&search);
    for (const Case &c : cases)
        EXPECT_EQ(genel._(c.text), c.withTranslator) << c.what;
}

// Deleting the TFileSearch clears the component's pointer. Afterwards _ neither reaches a deleted
// object nor drops &, so "&Bilgi" comes back unchanged.
TEST_F(OyGenelTest, DestroyedTranslatorDetachesItself)
{
    TOyGenelCmp genel;
    auto search = std::make_unique<TFileSearch>();
    search->SetFilename(LanguageFile({QStringLiteral("Bilgi=Information")}));
    genel.SetFileSearch(search.get());
    ASSERT_EQ(genel._(QStringLiteral("Bilgi")), QStringLiteral("Information"));
    search.reset();
    EXPECT_EQ(genel.FileSearch(), nullptr);
    EXPECT_EQ(genel._(QStringLiteral("&Bilgi")), QStringLiteral("&Bilgi"));
}

// No translator or an empty file name means Turkish. turkce.lng counts in any letter case, and so
// does türkçe.lng in lower case, but TÜRKÇE.LNG does not.
TEST_F(OyGenelTest, TurkceAraYuzByFileName)
{
    TOyGenelCmp genel;
    EXPECT_TRUE(genel.TurkceAraYuz()) << "no translator";
    TFileSearch search;
    genel.SetFileSearch(&search);
    struct Case
    {
        const char *name;
        bool turkish;
    };
    const Case cases[] = {
        {"", true},
        {"/x/turkce.lng", true},
        {"/x/TURKCE.LNG", true},
        {"/x/türkçe.lng", true},
        {"/x/TÜRKÇE.LNG", false},
        {"/x/english.lng", false},
    };
    for (const Case &c : cases) {
        search.SetFilename(QString::fromUtf8(c.name));
        EXPECT_EQ(genel.TurkceAraYuz(), c.turkish) << c.name;
    }
}

// ControlDilYukle translates the captions of the form's children in place and does nothing without
// a translator. No TFormTrsObject is attached to the form, so nothing is kept for switching back.
TEST_F(OyGenelTest, ControlDilYukleTranslatesWithoutBackUp)
{
    TOyGenelCmp genel;
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Kaydet"), &form);
    genel.ControlDilYukle(&form);
    EXPECT_EQ(button->text(), QStringLiteral("Kaydet")) << "nothing without a translator";
    TFileSearch search;
    search.SetFilename(LanguageFile({QStringLiteral("Kaydet=Save")}));
    genel.SetFileSearch(&search);
    genel.ControlDilYukle(&form);
    EXPECT_EQ(button->text(), QStringLiteral("Save"));
    EXPECT_EQ(form.findChild<TFormTrsObject *>(), nullptr);
}

// SelectedLang.Ini in the program folder hands over a first-run language from setup. Its [Setup]
// languageFile value is stored under the given key, written to section OyStored of the storage's
// file, and the hand-over file is deleted. A second call finds no file and leaves the stored value
// alone.
TEST_F(OyGenelTest, FirstRunLanguageGoesIntoTheSettingsStore)
{
    const QString handOver = m_exe + QStringLiteral("SelectedLang.Ini");
    ASSERT_TRUE(testsupport::WriteFileBytes(handOver, "[Setup]\r\nlanguageFile=english.lng\r\nOther=1\r\n"));
    const QString settings = m_dir.filePath(QStringLiteral("settings.ini"));
    TOyStorage storage;
    storage.SetFileName(settings);
    TOyGenelCmp genel;
    genel.IlkCalistirmaDilAyarla(&storage, QStringLiteral("DIL"));
    EXPECT_FALSE(QFileInfo::exists(handOver)) << "the hand-over happens once";
    EXPECT_EQ(storage.ReadStoredValue(QStringLiteral("DIL")).toString(), QStringLiteral("english.lng"));
    EXPECT_EQ(platform::IniFile(settings).readString(u"OyStored", u"DIL"), QStringLiteral("english.lng"));

    genel.IlkCalistirmaDilAyarla(&storage, QStringLiteral("DIL"));
    EXPECT_EQ(storage.ReadStoredValue(QStringLiteral("DIL")).toString(), QStringLiteral("english.lng"))
        << "without the file nothing changes";
}

// --- text case -------------------------------------------------------------------------

TEST(OyGenelCase, FUPEngFoldsTurkishLettersAndKeepsTheLength)
{
    // FUPEng upper-cases and maps the Turkish letters ç ö ü ğ ı ş, their capitals and İ to plain
    // ASCII capitals. An apostrophe becomes the NUL character, so the length stays equal. Other
    // non-ASCII letters such as é and ß pass through untouched.
    struct Case
    {
        const char16_t *text;
        QString expected;
    };
    const Case cases[] = {
        {u"çığ'ı", QStringLiteral("CIG") + QChar(0) + QStringLiteral("I")},
        {u"ÇÖÜĞİŞ", QStringLiteral("COUGIS")},
        {u"çöüğış", QStringLiteral("COUGIS")},
        {u"abc-XYZ 12", QStringLiteral("ABC-XYZ 12")},
        {u"éß", QStringLiteral("éß")},
    };
    for (const Case &c : cases) {
        const QString result = TOyGenelCmp::FUPEng(QString::fromUtf16(c.text));
        EXPECT_EQ(result, c.expected) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(result.size(), QString::fromUtf16(c.text).size());
    }
}

// OyUpperCase and OyLowerCase follow the default locale: under Turkish, i pairs with İ and ı with
// I; under the C locale they do not. German ß stays ß in upper case, so the length does not grow.
// A letter outside the basic plane, stored as a surrogate pair, is kept while its neighbour
// changes. The default locale is set back afterwards for the following tests.
TEST(OyGenelCase, UpperAndLowerCaseFollowTheLocale)
{
    struct Case
    {
        QLocale locale;
        const char16_t *text;
        const char16_t *upper;
        const char16_t *lower;
    };
    const Case cases[] = {
        {QLocale(QLocale::Turkish, QLocale::Turkey), u"istanbul Irmak", u"İSTANBUL IRMAK", u"istanbul ırmak"},
        {QLocale(QLocale::Turkish, QLocale::Turkey), u"İĞDIR ılık", u"İĞDIR ILIK", u"iğdır ılık"},
        {QLocale::c(), u"istanbul Irmak", u"ISTANBUL IRMAK", u"istanbul irmak"},
        {QLocale(QLocale::German, QLocale::Germany), u"straße", u"STRAßE", u"straße"},
        {QLocale::c(), u"\U0001D400x", u"\U0001D400X", u"\U0001D400x"},
    };
    const QLocale saved;
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TOyGenelCmp::OyUpperCase(text), QString::fromUtf16(c.upper)) << c.locale.name().toStdString();
        EXPECT_EQ(TOyGenelCmp::OyLowerCase(text), QString::fromUtf16(c.lower)) << c.locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

// --- the process-wide component, settings ------------------------------------------------

TEST(OyGenelGlobal, FirstComponentIsTheProcessWideOneUntilDestroyed)
{
    // Needs no component alive at the start. The first component constructed becomes the global
    // one, a second one does not replace it, and destroying the first clears it.
    ASSERT_EQ(GlobalOyGenel(), nullptr);
    auto first = std::make_unique<TOyGenelCmp>();
    EXPECT_EQ(GlobalOyGenel(), first.get());
    {
        TOyGenelCmp second;
        EXPECT_EQ(GlobalOyGenel(), first.get());
    }
    first.reset();
    EXPECT_EQ(GlobalOyGenel(), nullptr);
}

// Assign copies the database, user, authority, message-kind and name settings and ProgramSurum.
// TouchScreen and the message hook stay with the source. YetkilimiFunc answers as Yetkili does.
TEST_F(OyGenelTest, AssignCopiesTheSessionSettingsOnly)
{
    TOyGenelCmp source;
    source.SetDatabaseType(dbtSQLServer);
    source.SetDBUserName(QStringLiteral("sa"));
    source.SetYetkili(true);
    source.SetMesajTipi(1);
    source.SetLoginUserName(QStringLiteral("ayse"));
    source.PersonelAdi = QStringLiteral("Ayşe");
    source.ProgramSurum = 26;
    source.TouchScreen = true;
    source.SetOnMessageHook([](bool &accept, TMesajHookType, const QString &, int &) { accept = true; });
    TOyGenelCmp target;
    target.Assign(&source);
    EXPECT_EQ(target.DatabaseType(), dbtSQLServer);
    EXPECT_EQ(target.DBUserName(), QStringLiteral("sa"));
    EXPECT_TRUE(target.Yetkili());
    EXPECT_TRUE(target.YetkilimiFunc());
    EXPECT_EQ(target.MesajTipi(), 1);
    EXPECT_EQ(target.LoginUserName(), QStringLiteral("ayse"));
    EXPECT_EQ(target.PersonelAdi, QStringLiteral("Ayşe"));
    EXPECT_EQ(target.ProgramSurum, 26u);
    EXPECT_FALSE(target.TouchScreen) << "not a session setting";
    EXPECT_FALSE(bool(target.OnMessageHook())) << "the hook stays with its component";
}

// AssignObject copies each named property from the source to each target in order. The first
// property missing on a target ends the whole copy and returns false. plain has none, so third is
// never reached; with Yok between the names, DBServer is copied but DBCharSet is not. With the
// last argument true, a box says which property was missing.
TEST_F(OyGenelTest, AssignObjectStopsAtTheFirstMissingProperty)
{
    TOyGenelCmp source;
    source.SetDBServer(QStringLiteral("db1"));
    source.SetDBCharSet(QStringLiteral("WIN1254"));
    TOyGenelCmp first;
    TOyGenelCmp second;
    QObject plain; // has none of the properties
    TOyGenelCmp third;
    EXPECT_TRUE(source.AssignObject(&source, {&first, &second}, {QStringLiteral("DBServer"), QStringLiteral("DBCharSet")},
                                    false));
    EXPECT_EQ(second.DBCharSet(), QStringLiteral("WIN1254"));

    EXPECT_FALSE(source.AssignObject(&source, {&plain, &third}, {QStringLiteral("DBServer")}, false));
    EXPECT_EQ(third.DBServer(), QString()) << "the copy ends for every remaining target";
    EXPECT_FALSE(source.AssignObject(&source, {&third}, {QStringLiteral("DBServer"), QStringLiteral("Yok"),
                                                         QStringLiteral("DBCharSet")},
                                     false));
    EXPECT_EQ(third.DBServer(), QStringLiteral("db1"));
    EXPECT_EQ(third.DBCharSet(), QString());

    QString shown;
    DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    EXPECT_FALSE(source.AssignObject(&source, {&third}, {QStringLiteral("Yok")}, true));
    EXPECT_EQ(shown, QStringLiteral("Yok property not found."));
}

// --- folder layout -----------------------------------------------------------------------

TEST_F(OyGenelTest, FolderLayoutWithAndWithoutLoginUser)
{
    // Each case gives a folder getter, its path below the program folder without and with a login
    // user, and whether the getter creates the folder. Without a login user the TEMP folders use
    // ADMIN; with one, the user's name is inserted under Settings/Ini/ and TEMP/. Reports, designs
    // and the "../" folders are answered but not created. Each path ends with a slash.
    const QString parent = m_dir.filePath(QStringLiteral("root/"));
    struct Case
    {
        const char *function;
        QString (TOyGenelCmp::*get)() const;
        QString withoutUser; // below m_exe unless it starts with "../"
        QString withUser;
        bool created;
    };
    const Case cases[] = {
        {"ProgramDizini", &TOyGenelCmp::ProgramDizini, QString(), QString(), true},
        {"DataDizini", &TOyGenelCmp::DataDizini, QStringLiteral("Settings/"), QStringLiteral("Settings/"), true},
        {"IniDizini", &TOyGenelCmp::IniDizini, QStringLiteral("Settings/Ini/"), QStringLiteral("Settings/Ini/ayse/"),
         true},
        {"GridDizini", &TOyGenelCmp::GridDizini, QStringLiteral("Settings/Ini/Grid/"),
         QStringLiteral("Settings/Ini/ayse/Grid/"), true},
        {"KisayolDizini", &TOyGenelCmp::KisayolDizini, QStringLiteral("Settings/Ini/ShortCuts/"),
         QStringLiteral("Settings/Ini/ayse/ShortCuts/"), true},
        {"FormAyarDizini", &TOyGenelCmp::FormAyarDizini, QStringLiteral("Settings/Ini/FormSetting/"),
         QStringLiteral("Settings/Ini/ayse/FormSetting/"), true},
        {"RaporIniDizini", &TOyGenelCmp::RaporIniDizini, QStringLiteral("Settings/Ini/Report/"),
         QStringLiteral("Settings/Ini/ayse/Report/"), true},
        {"TempDizini", &TOyGenelCmp::TempDizini, QStringLiteral("TEMP/ADMIN/"), QStringLiteral("TEMP/ayse/"), true},
        {"TempFileDizini", &TOyGenelCmp::TempFileDizini, QStringLiteral("TEMP/ADMIN/FileTemp/"),
         QStringLiteral("TEMP/ayse/FileTemp/"), true},
        {"RaporDizini", &TOyGenelCmp::RaporDizini, QStringLiteral("Reports/"), QStringLiteral("Reports/"), false},
        {"DefDizaynDizini", &TOyGenelCmp::DefDizaynDizini, QStringLiteral("DefDesign/"), QStringLiteral("DefDesign/"),
         false},
        {"UtilsDizini", &TOyGenelCmp::UtilsDizini, QStringLiteral("../Utils/"), QStringLiteral("../Utils/"), false},
        {"CommonDataDizini", &TOyGenelCmp::CommonDataDizini, QStringLiteral("../CommonData/"),
         QStringLiteral("../CommonData/"), false},
    };
    // "../Utils/" becomes root/Utils/: the prefix is taken off and the rest is joined to the
    // program folder's parent.
    const auto expected = [&](const QString &relative) {
        return relative.startsWith(QStringLiteral("../")) ? parent + relative.mid(3) : m_exe + relative;
    };
    // A fresh component for each pass, so the login user of one pass does not carry into the
    // other.
    for (const bool withUser : {false, true}) {
        TOyGenelCmp genel;
        if (withUser)
            genel.SetLoginUserName(QStringLiteral("ayse"));
        for (const Case &c : cases) {
            const QString path = (genel.*c.get)();
            EXPECT_EQ(path, expected(withUser ? c.withUser : c.withoutUser)) << c.function;
            EXPECT_TRUE(path.endsWith(u'/')) << c.function;
            EXPECT_EQ(QFileInfo(path).isDir(), c.created) << c.function;
        }
    }
    // WindowsTempDizini is the system's temporary folder, so only its trailing slash and its
    // existence are checked.
    TOyGenelCmp genel;
    EXPECT_TRUE(genel.WindowsTempDizini().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(genel.WindowsTempDizini()).isDir());
}

// Names that are . or .., or that contain a slash, backslash or NUL, are refused with
// std::invalid_argument, and the previous name stays. Dots inside a longer name, as in a..b, are
// allowed and used as the Ini subfolder.
TEST_F(OyGenelTest, LoginNameThatLeavesTheLayoutIsRefused)
{
    TOyGenelCmp genel;
    genel.SetLoginUserName(QStringLiteral("mehmet"));
    for (const QString &name : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../x"),
                                QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a") + QChar(0)}) {
        EXPECT_THROW(genel.SetLoginUserName(name), std::invalid_argument) << name.toStdString();
        EXPECT_EQ(genel.LoginUserName(), QStringLiteral("mehmet"));
    }
    genel.SetLoginUserName(QStringLiteral("a..b"));
    EXPECT_EQ(genel.IniDizini(), m_exe + QStringLiteral("Settings/Ini/a..b/"));
}

// A file named TEMP stands where the folder belongs, so TEMP/ADMIN/ cannot be made. TempDizini
// still returns the path and reports the failure both on the debug trace and in Error.Log in the
// Ini folder. Output and tracing are switched back right after the call, before any check.
TEST_F(OyGenelTest, FolderThatCannotBeCreatedIsLoggedAndStillAnswered)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(m_exe + QStringLiteral("TEMP"), "a file where the folder belongs"));
    TOyGenelCmp genel;
    QStringList trace;
    SetDebugTraceOn(true);
    SetDebugOutput([&](const QString &line) { trace << line; });
    const QString path = genel.TempDizini();
    SetDebugOutput(nullptr);
    SetDebugTraceOn(false);
    EXPECT_EQ(path, m_exe + QStringLiteral("TEMP/ADMIN/"));
    EXPECT_TRUE(trace.join(u'\n').contains(QStringLiteral("TEMP/ADMIN/")));
    const QString log = QString::fromLocal8Bit(testsupport::ReadFileBytes(genel.IniDizini() + QStringLiteral("Error.Log")));
    EXPECT_TRUE(log.contains(QStringLiteral("TEMP/ADMIN/"))) << log.toStdString();
}

// Each call appends a line "dd.MM.yyyy HH:mm : text" ending in CR LF, so two calls split into two
// lines and a final empty one.
TEST_F(OyGenelTest, AddErrorAppendsDatedLines)
{
    TOyGenelCmp genel;
    genel.AddError(QStringLiteral("birinci hata"));
    genel.AddError(QStringLiteral("ikinci hata"));
    const QString log = QString::fromLocal8Bit(testsupport::ReadFileBytes(genel.IniDizini() + QStringLiteral("Error.Log")));
    const QRegularExpression line(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d : (.*)$"));
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << log.toStdString();
    EXPECT_EQ(line.match(lines[0]).captured(1), QStringLiteral("birinci hata"));
    EXPECT_EQ(line.match(lines[1]).captured(1), QStringLiteral("ikinci hata"));
    EXPECT_TRUE(lines[2].isEmpty());
}

// Skipped where /dev/log is writable, since the output then goes to the system logger. Otherwise
// OutputString writes the program's file name, " - ", the text and a newline to standard error.
TEST_F(OyGenelTest, OutputStringNamesTheProgram)
{
    if (::access("/dev/log", W_OK) == 0)
        GTEST_SKIP() << "the system logger takes the debug output here";
    TOyGenelCmp genel;
    testing::internal::CaptureStderr();
    genel.OutputString(QStringLiteral("hazır"));
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(written, TUtils::Folder()->ExeFileName() + QStringLiteral(" - hazır\n"));
}

// --- messages and the hook -----------------------------------------------------------------

struct HookCall
{
    // One hook call: the message kind and its text.
    TMesajHookType kind;
    QString text;
};

// A hook that records its calls and accepts the kinds it is given.
struct RecordingHook
{
    // calls records every call in order; accepts lists the kinds the hook takes over, and for
    // those kinds answer becomes the result. Other kinds are left unaccepted, so the component
    // handles them itself.
    QList<HookCall> calls;
    QList<TMesajHookType> accepts;
    int answer = 0;

    // The lambda captures this, so the RecordingHook must outlive every component holding the
    // hook.
    TMesajHook Hook()
    {
        return [this](bool &accept, TMesajHookType kind, const QString &text, int &result) {
            calls.append({kind, text});
            if (accepts.contains(kind)) {
                accept = true;
                result = answer;
            }
        };
    }
    QList<TMesajHookType> Kinds() const
    {
        QList<TMesajHookType> kinds;
        for (const HookCall &call : calls)
            kinds << call.kind;
        return kinds;
    }
};

// Every kind is accepted, so no dialog opens and each function returns the hook's answer.
// MesajBilgiExitF gives true for 1 and false for 0; MesajYESNO and MesajGosterONAY give the number
// set. An accepted MesajBilgiExit does not abandon the operation. MesajGosterONAY passes its fixed
// question for the kind as the text.
TEST_F(OyGenelTest, HookAnswersEveryHookedDialog)
{
    NoDialog noDialog;
    TOyGenelCmp genel;
    RecordingHook hook;
    hook.accepts = {mhtMesajBilgi, mhtMesajBilgiExit, mhtMesajBilgiExitF, mhtMesajYesNo, mhtMesajOnay};
    genel.SetOnMessageHook(hook.Hook());

    genel.MesajBilgi(QStringLiteral("bilgi"));
    EXPECT_NO_THROW(genel.MesajBilgiExit(true, QStringLiteral("çıkış")));
    hook.answer = 1;
    EXPECT_TRUE(genel.MesajBilgiExitF(true, QStringLiteral("f1")));
    hook.answer = 0;
    EXPECT_FALSE(genel.MesajBilgiExitF(true, QStringLiteral("f0")));
    hook.answer = 6;
    EXPECT_EQ(genel.MesajYESNO(QStringLiteral("soru")), 6);
    hook.answer = 7;
    EXPECT_EQ(genel.MesajGosterONAY(mtKayitSil), 7);
    EXPECT_EQ(genel.MesajGosterONAY(mtFormClose), 7);

    const QList<TMesajHookType> kinds{mhtMesajBilgi, mhtMesajBilgiExit, mhtMesajBilgiExitF, mhtMesajBilgiExitF,
                                      mhtMesajYesNo, mhtMesajOnay,      mhtMesajOnay};
    EXPECT_EQ(hook.Kinds(), kinds);
    EXPECT_EQ(hook.calls[5].text, QStringLiteral("Bu kaydı silmek istediğinizden emin misiniz?"));
    EXPECT_EQ(hook.calls[6].text, QStringLiteral("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?"));

    // With a false condition neither Exit function calls the hook, and MesajBilgiExitF then
    // returns true.
    hook.calls.clear();
    EXPECT_NO_THROW(genel.MesajBilgiExit(false, QStringLiteral("koşul yok")));
    EXPECT_TRUE(genel.MesajBilgiExitF(false, QStringLiteral("koşul yok")));
    EXPECT_TRUE(hook.calls.isEmpty()) << "no condition, no message";
}

// Only mhtMesajBilgi is accepted, so MesajBilgiExit is not taken over. It shows its text as an
// ordinary information message, gives the focus to the control and throws EAbort. The hook sees
// the Exit kind first and the Bilgi kind second.
TEST_F(OyGenelTest, MesajBilgiExitAbandonsUnlessItsOwnKindIsAccepted)
{
    NoDialog noDialog;
    TOyGenelCmp genel;
    RecordingHook hook;
    hook.accepts = {mhtMesajBilgi};
    genel.SetOnMessageHook(hook.Hook());
    QWidget form;
    auto *edit = new QLineEdit(&form);
    new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(edit);
    form.show();

    EXPECT_THROW(genel.MesajBilgiExit(true, QStringLiteral("Adı boş olamaz."), 0, edit), platform::EAbort);
    EXPECT_EQ((hook.Kinds()), (QList<TMesajHookType>{mhtMesajBilgiExit, mhtMesajBilgi}));
    EXPECT_EQ(form.focusWidget(), edit) << "the control at fault has the focus";

    // With message kind 1 the B variant abandons just the same. CatchAbort returns false when the
    // call abandoned and true when it returned.
    genel.SetMesajTipi(1);
    EXPECT_THROW(genel.MesajBilgiExitB(true, QStringLiteral("tekrar"), edit), platform::EAbort);
    EXPECT_FALSE(platform::CatchAbort([&] { genel.MesajBilgiExit(true, QStringLiteral("yine")); }));
    EXPECT_TRUE(platform::CatchAbort([&] { genel.MesajBilgiExit(false, QStringLiteral("yok")); }));
}

// The records' controls were disabled for a loop that the failed check ends: they come
// back once, the message shows only when there is one, and the operation is abandoned.
TEST_F(OyGenelTest, MesajBilgiExitDsEnablesTheControlsOnceAndAbandons)
{
    // Two DisableControls calls nest. Each abandoning call undoes one disabling while the controls
    // are disabled and leaves enabled controls alone. An empty text shows no message, and a null
    // record set still abandons. A false condition changes nothing, and a hook accepting
    // mhtMesajBilgiExit keeps the call from abandoning or touching the records.
    NoDialog noDialog;
    TOyGenelCmp genel;
    RecordingHook hook;
    hook.accepts = {mhtMesajBilgi};
    genel.SetOnMessageHook(hook.Hook());
    platform::TMemTable records;
    records.DisableControls();
    records.DisableControls();

    EXPECT_THROW(genel.MesajBilgiExitDs(&records, true, QStringLiteral("Tutar boş olamaz.")), platform::EAbort);
    EXPECT_TRUE(records.ControlsDisabled()) << "one of two disablings is undone";
    EXPECT_EQ((hook.Kinds()), (QList<TMesajHookType>{mhtMesajBilgiExit, mhtMesajBilgi}));
    EXPECT_EQ(hook.calls.back().text, QStringLiteral("Tutar boş olamaz."));

    hook.calls.clear();
    EXPECT_THROW(genel.MesajBilgiExitDs(&records, true, QString()), platform::EAbort);
    EXPECT_FALSE(records.ControlsDisabled());
    EXPECT_EQ((hook.Kinds()), (QList<TMesajHookType>{mhtMesajBilgiExit})) << "no text, no message";
    EXPECT_THROW(genel.MesajBilgiExitDs(&records, true, QString()), platform::EAbort);
    EXPECT_FALSE(records.ControlsDisabled()) << "enabled controls are left alone";
    EXPECT_THROW(genel.MesajBilgiExitDs(nullptr, true, QString()), platform::EAbort);

    hook.calls.clear();
    records.DisableControls();
    EXPECT_NO_THROW(genel.MesajBilgiExitDs(&records, false, QStringLiteral("yok")));
    EXPECT_TRUE(hook.calls.isEmpty());
    EXPECT_TRUE(records.ControlsDisabled()) << "no condition, nothing changes";

    hook.accepts = {mhtMesajBilgiExit};
    EXPECT_NO_THROW(genel.MesajBilgiExitDs(&records, true, QStringLiteral("kabul")));
    EXPECT_TRUE(records.ControlsDisabled()) << "an accepting hook leaves the records alone";
}

// Information boxes are captioned with the display title, " - " and the translated Bilgi, and
// offer only OK. MesajYESNO uses the title, a space and the translated Soru, and its Yes answers
// 6.
TEST_F(OyGenelTest, MesajBilgiBoxIsCaptionedWithTitleAndTranslatedBilgi)
{
    TOyGenelCmp genel;
    TFileSearch search;
    search.SetFilename(LanguageFile({QStringLiteral("Bilgi=Information"), QStringLiteral("Soru=Question")}));
    genel.SetFileSearch(&search);
    QString caption, text;
    int buttons = 0;
    {
        DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
            caption = box->windowTitle();
            text = box->text();
            buttons = box->buttons().size();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        genel.MesajBilgi(QStringLiteral("Kayıt bulunamadı."), 1);
    }
    EXPECT_EQ(caption, kTitle + QStringLiteral(" - Information"));
    EXPECT_EQ(text, QStringLiteral("Kayıt bulunamadı."));
    EXPECT_EQ(buttons, 1);

    {
        DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
            caption = box->windowTitle();
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        EXPECT_EQ(genel.MesajYESNO(QStringLiteral("Devam?")), 6);
    }
    EXPECT_EQ(caption, kTitle + QStringLiteral(" Question"));
}

// Delete asks with Yes and No and defaults to Yes, or to No when the default state is 256. Save
// asks with Yes, No and Cancel and defaults to Yes in both cases. The answers are Yes 6, No 7 and
// Cancel 2. The caption is the untranslated Soru, without the title.
TEST_F(OyGenelTest, ConfirmationsOfferTheirButtons)
{
    TOyGenelCmp genel;
    struct Case
    {
        const char *what;
        int kind;
        int defaultState;
        QMessageBox::StandardButton clicked;
        int buttons;
        QMessageBox::StandardButton defaultButton;
        int answer;
    };
    const Case cases[] = {
        {"delete: yes", mtKayitSil, 0, QMessageBox::Yes, 2, QMessageBox::Yes, 6},
        {"delete with the second button as default: no", mtKayitSil, 256, QMessageBox::No, 2, QMessageBox::No, 7},
        {"save: cancel; the default state is not used", mtFormClose, 256, QMessageBox::Cancel, 3, QMessageBox::Yes,
         2},
        {"save: no", mtFormClose, 0, QMessageBox::No, 3, QMessageBox::Yes, 7},
    };
    for (const Case &c : cases) {
        int buttons = 0;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString caption;
        {
            DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
                buttons = box->buttons().size();
                defaultButton = box->standardButton(box->defaultButton());
                caption = box->windowTitle();
                box->button(c.clicked)->click();
                return true;
            });
            EXPECT_EQ(genel.MesajGosterONAY(c.kind, c.defaultState), c.answer) << c.what;
        }
        EXPECT_EQ(buttons, c.buttons) << c.what;
        EXPECT_EQ(defaultButton, c.defaultButton) << c.what;
        EXPECT_EQ(caption, QStringLiteral("Soru")) << c.what;
    }
    // Kind 5, neither delete nor save, answers 2 here.
    NoDialog noDialog;
    EXPECT_EQ(genel.MesajGosterONAY(5), 2);
}

// With a balloon hint set, message kind 0 and a control, MesajBilgi shows the hint at the control
// instead of a box, headed Bilgi with the information icon. Deleting the control hides the hint.
TEST_F(OyGenelTest, BalloonHintAtTheControlUnlessMessageKindIsOne)
{
    NoDialog noDialog;
    TOyGenelCmp genel;
    platform::BalloonHint balloon;
    genel.SetBalloonHint(&balloon);
    QWidget form;
    auto *edit = new QLineEdit(&form);
    form.show();
    genel.MesajBilgi(QStringLiteral("Tutar sıfır olamaz."), 0, edit);
    EXPECT_TRUE(balloon.Active());
    EXPECT_EQ(balloon.Anchor(), edit);
    EXPECT_EQ(balloon.Header(), QStringLiteral("Bilgi"));
    EXPECT_EQ(balloon.Text(), QStringLiteral("Tutar sıfır olamaz."));
    EXPECT_EQ(balloon.CurrentIcon(), platform::BalloonHint::Information);
    delete edit;
    EXPECT_FALSE(balloon.Active()) << "the hint goes with its control";
}

// Message kind 1 shows a box even when a balloon hint and a control are given, and the balloon
// stays inactive.
TEST_F(OyGenelTest, MessageKindOneShowsABoxEvenWithABalloonHint)
{
    TOyGenelCmp genel;
    platform::BalloonHint balloon;
    genel.SetBalloonHint(&balloon);
    QWidget form;
    auto *edit = new QLineEdit(&form);
    form.show();
    genel.SetMesajTipi(1);
    bool boxShown = false;
    {
        DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
            boxShown = true;
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        genel.MesajBilgiB(QStringLiteral("Kutu"), edit);
    }
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(balloon.Active());
}

// The layout request is sent first so that button sizes are final. In touch mode the answerer
// neither records nor clicks until OK has grown 50 pixels beyond its size hint. The box grows 50
// pixels in height only, and OK grows by the same 50.
TEST_F(OyGenelTest, TouchScreenMakesTheBoxTaller)
{
    TOyGenelCmp genel;
    struct Shape
    {
        QRect geometry;
        int buttonHeight = -1;
    };
    // The box as it settles, once enlarged when asked for.
    const auto showBox = [&](bool touch) {
        genel.TouchScreen = touch;
        Shape shape;
        DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
            QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            if (touch && ok->height() < ok->sizeHint().height() + 50)
                return false;
            shape = {box->geometry(), ok->height()};
            ok->click();
            return true;
        });
        genel.MesajBilgi(QStringLiteral("Dokunmatik ekran"), 1);
        return shape;
    };
    const Shape plain = showBox(false);
    const Shape touch = showBox(true);
    EXPECT_EQ(touch.geometry.height(), plain.geometry.height() + 50);
    EXPECT_EQ(touch.geometry.width(), plain.geometry.width());
    EXPECT_EQ(touch.buttonHeight, plain.buttonHeight + 50);
}

// DokunmatikMesajBuyut does nothing unless TouchScreen is set. Then each button grows 50 pixels
// and the box grows 50 pixels while moving up 25, so its centre stays on the same line; the width
// is kept.
TEST_F(OyGenelTest, TouchEnlargementMovesTheBoxUpAndKeepsItsWidth)
{
    TOyGenelCmp genel;
    QMessageBox box(QMessageBox::Question, kTitle, QStringLiteral("Evet mi?"), QMessageBox::Yes | QMessageBox::No);
    box.show();
    QCoreApplication::sendPostedEvents(&box, QEvent::LayoutRequest);
    const QRect before = box.geometry();
    const int yesHeight = box.button(QMessageBox::Yes)->height();
    genel.DokunmatikMesajBuyut(&box);
    EXPECT_EQ(box.geometry(), before) << "nothing without touch-screen mode";

    genel.TouchScreen = true;
    genel.DokunmatikMesajBuyut(&box);
    QCoreApplication::sendPostedEvents(&box, QEvent::LayoutRequest);
    EXPECT_EQ(box.geometry(), QRect(before.x(), before.y() - 25, before.width(), before.height() + 50));
    EXPECT_EQ(box.button(QMessageBox::Yes)->height(), yesHeight + 50);
    EXPECT_EQ(box.button(QMessageBox::No)->height(), yesHeight + 50);
}

// OzelDiyalog shows a TMessageForm with the given button captions. A click answers the result code
// at that button's index, and closing the window answers -1. The default button is the one whose
// code equals the last argument, 7, which is &Hayır. A blank caption becomes the title, a space
// and Soru. The hook is never asked, although it would accept every kind.
TEST_F(OyGenelTest, OzelDiyalogAnswersTheClickedButtonAndAsksNoHook)
{
    TOyGenelCmp genel;
    RecordingHook hook;
    hook.accepts = {mhtMesajBilgi, mhtMesajBilgiExit, mhtMesajBilgiExitF, mhtMesajYesNo, mhtMesajOnay};
    genel.SetOnMessageHook(hook.Hook());
    struct Case
    {
        const char *what;
        QString caption;
        QString expectedCaption;
        int clicked; // index of the button pressed; -1 closes the window
        int answer;
    };
    const Case cases[] = {
        {"a blank caption becomes the title and Soru", QStringLiteral("  "), kTitle + QStringLiteral(" Soru"), 2, 2},
        {"the caption as given", QStringLiteral("Aktarım"), QStringLiteral("Aktarım"), 0, 6},
        {"closed without a button", QStringLiteral("Aktarım"), QStringLiteral("Aktarım"), -1, -1},
    };
    for (const Case &c : cases) {
        QString caption;
        QStringList captions;
        QString defaultCaption;
        {
            DialogAnswerer<TMessageForm> answer([&](TMessageForm *form) {
                caption = form->windowTitle();
                for (QPushButton *button : form->Buttons()) {
                    captions << button->text();
                    if (button->isDefault())
                        defaultCaption = button->text();
                }
                if (c.clicked < 0)
                    form->close();
                else
                    QTest::mouseClick(form->Buttons().at(c.clicked), Qt::LeftButton);
                return true;
            });
            EXPECT_EQ(genel.OzelDiyalog(QMessageBox::Question, c.caption, QStringLiteral("Devam edilsin mi?"),
                                        {QStringLiteral("&Evet"), QStringLiteral("&Hayır"), QStringLiteral("Vazgeç")},
                                        {6, 7, 2}, 7),
                      c.answer)
                << c.what;
        }
        EXPECT_EQ(caption, c.expectedCaption) << c.what;
        EXPECT_EQ(captions, QStringList({QStringLiteral("&Evet"), QStringLiteral("&Hayır"), QStringLiteral("Vazgeç")}))
            << c.what;
        EXPECT_EQ(defaultCaption, QStringLiteral("&Hayır")) << c.what;
    }
    EXPECT_TRUE(hook.calls.isEmpty());
}

// --- the message the user can switch off ----------------------------------------------------

TEST_F(OyGenelTest, SwitchedOffMessageIsNotShown)
{
    // DSA.ini in the Ini folder holds, under [DSA], whether each named message is still on.
    // YedekUyari=0 means off, so DSAMesajGoster returns without opening its form.
    TOyGenelCmp genel;
    const QString dsa = genel.IniDizini() + QStringLiteral("DSA.ini");
    ASSERT_TRUE(testsupport::WriteFileBytes(dsa, "[DSA]\r\nYedekUyari=0\r\n"));
    NoDialog noDialog;
    genel.DSAMesajGoster(QStringLiteral("Yedek alınız."), QStringLiteral("YedekUyari"));
}

// The checkbox is clicked near its left edge, where its box sits, and then OK closes the form. The
// form is translated through the attached file, and without auto-close its countdown label is
// hidden. A ticked box writes false for the key; an unticked one writes true.
TEST_F(OyGenelTest, TickingTheBoxSwitchesTheMessageOff)
{
    TOyGenelCmp genel;
    TFileSearch search;
    search.SetFilename(LanguageFile({QStringLiteral("Tamam=OK")}));
    genel.SetFileSearch(&search);
    QString shownText, buttonText;
    bool countdownVisible = true;
    {
        DialogAnswerer<TK_DSA_MesajF> answer([&](TK_DSA_MesajF *form) {
            shownText = form->LabelMesaj->text();
            buttonText = form->OyWinButton1->text();
            countdownVisible = form->LabelOTOKAPAT->isVisible();
            QTest::mouseClick(form->CheckDSA, Qt::LeftButton, {}, QPoint(4, form->CheckDSA->height() / 2));
            QTest::mouseClick(form->OyWinButton1, Qt::LeftButton);
            return true;
        });
        genel.DSAMesajGoster(QStringLiteral("Yedek alınız."), QStringLiteral("YedekUyari"));
    }
    EXPECT_EQ(shownText, QStringLiteral("Yedek alınız."));
    EXPECT_EQ(buttonText, QStringLiteral("OK")) << "the dialog is translated";
    EXPECT_FALSE(countdownVisible);
    const platform::IniFile ini(genel.IniDizini() + QStringLiteral("DSA.ini"));
    EXPECT_FALSE(ini.readBool(u"DSA", u"YedekUyari", true));

    // Left unticked, the message stays on.
    {
        DialogAnswerer<TK_DSA_MesajF> answer([&](TK_DSA_MesajF *form) {
            QTest::mouseClick(form->OyWinButton1, Qt::LeftButton);
            return true;
        });
        genel.DSAMesajGoster(QStringLiteral("Başka"), QStringLiteral("BaskaUyari"));
    }
    EXPECT_TRUE(platform::IniFile(genel.IniDizini() + QStringLiteral("DSA.ini")).readBool(u"DSA", u"BaskaUyari", false));
}

// With auto-close and 5 seconds, the form starts a one-second timer; the test stops it and calls
// the tick handler itself. The label starts empty, each tick shows the seconds left from 4 down to
// 0, and the fifth tick closes the form.
TEST_F(OyGenelTest, AutoCloseCountsDownAndCloses)
{
    TOyGenelCmp genel;
    QStringList countdown;
    bool closed = false;
    {
        DialogAnswerer<TK_DSA_MesajF> answer([&](TK_DSA_MesajF *form) {
            EXPECT_TRUE(form->JvTimer1->isActive());
            EXPECT_EQ(form->JvTimer1->interval(), 1000);
            form->JvTimer1->stop(); // the test drives the seconds
            countdown << form->LabelOTOKAPAT->text();
            for (int second = 0; second < 5; ++second) {
                form->JvTimer1Timer();
                countdown << form->LabelOTOKAPAT->text();
            }
            closed = !form->isVisible();
            return true;
        });
        genel.DSAMesajGoster(QStringLiteral("Kapanacak"), QStringLiteral("OtoKapan"), true, 5);
    }
    const QString tail = QStringLiteral(" saniye sonra pencere kapanacaktır.");
    EXPECT_EQ(countdown, QStringList({QString(), QStringLiteral("4") + tail, QStringLiteral("3") + tail,
                                      QStringLiteral("2") + tail, QStringLiteral("1") + tail,
                                      QStringLiteral("0") + tail}));
    EXPECT_TRUE(closed);
}

// --- posted callbacks, focus, keys --------------------------------------------------------------

TEST_F(OyGenelTest, PostedCallbacksRunLaterOnTheComponentsThread)
{
    // ProsedurCalistir posts the callback instead of calling it. The callback gets the given
    // sender, or the component when none is given. A callback posted from another thread runs on
    // this thread in the event loop. A callback whose sender is destroyed before the loop runs is
    // dropped, and an empty callback is accepted.
    TOyGenelCmp genel;
    QList<QObject *> senders;
    std::thread::id ranOn;
    genel.ProsedurCalistir([&](QObject *sender) { senders << sender; });
    QObject other;
    genel.ProsedurCalistir([&](QObject *sender) { senders << sender; }, &other);
    EXPECT_TRUE(senders.isEmpty()) << "nothing runs before the event loop";

    std::thread poster([&] {
        genel.ProsedurCalistir([&](QObject *) { ranOn = std::this_thread::get_id(); });
    });
    poster.join();
    auto gone = std::make_unique<QObject>();
    bool ranForGone = false;
    genel.ProsedurCalistir([&](QObject *) { ranForGone = true; }, gone.get());
    gone.reset();
    genel.ProsedurCalistir({});

    // Waits up to 10 s for the callback posted from the other thread, then processes the remaining
    // events once.
    const QDeadlineTimer deadline(10000);
    while (ranOn == std::thread::id() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(senders, (QList<QObject *>{&genel, &other}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(ranForGone) << "a callback whose sender is gone is dropped";
}

// SetFocus first brings forward the tab page holding the control, then focuses the control. For a
// disabled control the page still comes forward but the focus does not move. A null control is
// accepted.
TEST_F(OyGenelTest, SetFocusBringsTheTabPageForward)
{
    TOyGenelCmp genel;
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    auto *first = new QWidget;
    auto *second = new QWidget;
    tabs->addTab(first, QStringLiteral("Bir"));
    tabs->addTab(second, QStringLiteral("İki"));
    auto *edit = new QLineEdit(second);
    auto *disabled = new QLineEdit(first);
    form.show();
    ASSERT_EQ(tabs->currentWidget(), first);
    genel.SetFocus(edit);
    EXPECT_EQ(tabs->currentWidget(), second);
    EXPECT_EQ(form.focusWidget(), edit);

    disabled->setEnabled(false);
    genel.SetFocus(disabled);
    EXPECT_EQ(tabs->currentWidget(), first);
    EXPECT_NE(form.focusWidget(), disabled) << "a disabled control takes no focus";
    genel.SetFocus(nullptr);
}

// TabMesaj for Enter clears the key to 0 and moves the focus to the next control. The move happens
// later through the event loop, hence the wait of up to 10 s.
TEST_F(OyGenelTest, TabMesajMovesTheFocusOn)
{
    TOyGenelCmp genel;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QChar key = u'\r';
    genel.TabMesaj(&form, key);
    EXPECT_EQ(key, QChar(0));
    const QDeadlineTimer deadline(10000);
    while (form.focusWidget() != second && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(form.focusWidget(), second);
}

// Skipped when the platform gives no window the focus. ControlExitMessage makes the focused editor
// finish its edit, so editingFinished is emitted once, while the focus stays where it was.
TEST_F(OyGenelTest, ControlExitMessageRunsTheEditorsExitValidation)
{
    TOyGenelCmp genel;
    QWidget form;
    auto *edit = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    int finished = 0;
    QObject::connect(edit, &QLineEdit::editingFinished, [&] { ++finished; });
    QTest::keyClicks(edit, QStringLiteral("abc"));
    if (QApplication::focusWidget() != edit)
        GTEST_SKIP() << "the platform plug-in gives no window the focus";
    genel.ControlExitMessage();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// --- the translators' collecting tools ----------------------------------------------

// A form with the sort frame's second combo holding these field origins (entry 0 is the
// empty choice); inside the frame "FR_FilterSort1" or, without it, on the form itself.
// For each preparation message of the bulk collection it logs what the component's
// flag said then.
class CollectedForm : public QWidget
{
public:
    // Inside the frame, a second ComboSIRA2 is placed directly on the form with an origin that
    // must never be collected, so the collection has to take the combo inside the frame.
    CollectedForm(const QStringList &origins, bool inFrame, const TOyGenelCmp *genel = nullptr,
                  QList<bool> *preparedLog = nullptr)
        : m_genel(genel), m_preparedLog(preparedLog)
    {
        QWidget *holder = this;
        if (inFrame) {
            holder = new QWidget(this);
            holder->setObjectName(QStringLiteral("FR_FilterSort1"));
            // A combo of the same name beside the frame is not the frame's.
            auto *decoy = new TOyLangComboBox(this);
            decoy->setObjectName(QStringLiteral("ComboSIRA2"));
            decoy->SetFieldList({QString(), QStringLiteral("YANLIS.ALAN")});
        }
        auto *combo = new TOyLangComboBox(holder);
        combo->setObjectName(QStringLiteral("ComboSIRA2"));
        combo->SetFieldList(QStringList{QString()} + origins);
    }

protected:
    // Records the component's VeritabaniDilIslemi flag each time the bulk collection's preparation
    // event arrives. Forms built without a component or a log record nothing.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User + 5120 && m_genel && m_preparedLog)
            m_preparedLog->append(m_genel->VeritabaniDilIslemi);
        return QWidget::event(e);
    }

private:
    const TOyGenelCmp *m_genel;
    QList<bool> *m_preparedLog;
};

class LanguageCollectionTest : public OyGenelTest
{
protected:
    void SetUp() override
    {
        OyGenelTest::SetUp();
        // Database.lng in the temporary folder is where each collection is written.
        m_file = m_dir.filePath(QStringLiteral("Database.lng"));
    }
    // A file programci_dil_dosyasi.txt in the program folder's parent marks a translator's
    // computer; without it the collection writes nothing.
    void MarkTranslatorsComputer()
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(m_dir.filePath(QStringLiteral("root/programci_dil_dosyasi.txt")), ""));
    }
    // Reads the file, splits it on CR LF and drops the empty piece after the final line end.
    QStringList Lines(const QString &file) const
    {
        QStringList lines = TUtils::FileToStr(file).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    // The list of commands still to visit in an interrupted bulk collection, kept in the program
    // folder's parent.
    QString WorkList() const { return m_dir.filePath(QStringLiteral("root/dil_dosyasi_menuler.txt")); }

    QString m_file;
    TOyGenelCmp genel;
};

// Each origin TABLE.FIELD gives the line "TABLE.FIELD= " and, the first time that table appears,
// "TABLE= ". An origin without a dot gives one line, and the blank origin and CARI.OZELALANTANIM_3
// give none. The first line is Database. The order is CARI.ADI, CARI, CARI.KODU (CARI is already
// there), FATURA.TARIH, FATURA, TUTAR.
TEST_F(LanguageCollectionTest, CollectAFormEditATextAndSeeItTranslated)
{
    const QStringList origins{QStringLiteral("CARI.ADI"), QStringLiteral("CARI.KODU"), QStringLiteral("FATURA.TARIH"),
                              QStringLiteral("CARI.OZELALANTANIM_3"), QStringLiteral("TUTAR"), QStringLiteral(" ")};
    CollectedForm form(origins, true);
    genel.VeritabaniDilDosyasiCikarTek(m_file, &form);
    EXPECT_FALSE(QFileInfo::exists(m_file)) << "only on a translator's computer";

    MarkTranslatorsComputer();
    const QStringList collected{QStringLiteral("Database"),     QStringLiteral("CARI.ADI= "),
                                QStringLiteral("CARI= "),       QStringLiteral("CARI.KODU= "),
                                QStringLiteral("FATURA.TARIH= "), QStringLiteral("FATURA= "),
                                QStringLiteral("TUTAR= ")};
    genel.VeritabaniDilDosyasiCikarTek(m_file, &form);
    EXPECT_EQ(Lines(m_file), collected);
    genel.VeritabaniDilDosyasiCikarTek(m_file, &form);
    EXPECT_EQ(Lines(m_file), collected) << "what the file has is not added again";

    // A form without the frame: its own combo.
    CollectedForm plain({QStringLiteral("STOK.ADI")}, false);
    genel.VeritabaniDilDosyasiCikarTek(m_file, &plain);
    EXPECT_EQ(Lines(m_file), collected + QStringList({QStringLiteral("STOK.ADI= "), QStringLiteral("STOK= ")}));

    // The translator fills in two texts; the collected file is then the language file.
    QString text = TUtils::FileToStr(m_file);
    text.replace(QStringLiteral("\r\nCARI.ADI= \r\n"), QString::fromUtf16(u"\r\nCARI.ADI=Customer name\r\n"));
    text.replace(QStringLiteral("\r\nCARI= \r\n"), QStringLiteral("\r\nCARI=Customer\r\n"));
    TUtils::StrToFile(m_file, text);
    TFileSearch search;
    search.SetFilename(m_file);
    genel.SetFileSearch(&search);
    EXPECT_EQ(genel._(QStringLiteral("CARI.ADI")), QStringLiteral("Customer name"));
    EXPECT_EQ(genel._(QStringLiteral("CARI")), QStringLiteral("Customer"));
    EXPECT_EQ(genel._(QStringLiteral("Database")), QStringLiteral("Database")) << "the first line is no entry";
    // Detached while search is still alive.
    genel.SetFileSearch(nullptr);
}

// The bulk collection walks the main form's menu commands, triggers each one and collects the MDI
// form it opens. Parçalama, recognised by its object name, is not triggered, and MBos opens
// nothing. A run without a work list starts the file afresh and appends Database_Ekler.lng at the
// end. Afterwards the forms are closed, each saw the preparation event while the flag was set, the
// flag is cleared, the work list is removed and one completion message goes to the hook.
TEST_F(LanguageCollectionTest, BulkCollectionOpensEachCommandsFormAndResumes)
{
    NoDialog noDialog;
    MarkTranslatorsComputer();
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(800, 600);
    platform::SetMainForm(&main);
    // Clears the main form when the test ends, however it ends, so other tests do not see this
    // window.
    const auto noMain = qScopeGuard([] { platform::SetMainForm(nullptr); });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    QMenu *cards = main.menuBar()->addMenu(QStringLiteral("Kartlar"));
    QList<QPointer<CollectedForm>> opened;
    QList<bool> prepared;
    const auto command = [&](const char *name, const QStringList &origins) {
        QAction *action = cards->addAction(QString::fromLatin1(name));
        action->setObjectName(QString::fromLatin1(name));
        // Each trigger builds a form that deletes itself when closed, adds it to the MDI area and
        // makes it the active subwindow.
        QObject::connect(action, &QAction::triggered, &main, [&, origins] {
            auto *form = new CollectedForm(origins, true, &genel, &prepared);
            form->setAttribute(Qt::WA_DeleteOnClose);
            opened << form;
            QMdiSubWindow *sub = oymdi::AddMdiForm(form);
            form->show();
            area->setActiveSubWindow(sub);
        });
        return action;
    };
    command("MCari", {QStringLiteral("CARI.ADI")});
    command("MFatura", {QStringLiteral("FATURA.NO")});
    int parcalama = 0;
    QObject::connect(cards->addAction(QStringLiteral("Parçalama")), &QAction::triggered, [&] { ++parcalama; });
    // The object name, not the caption, marks this command as one the collection skips.
    cards->actions().last()->setObjectName(QStringLiteral("YYeniUretimYapParcalama1"));
    cards->addAction(QStringLiteral("Boş"))->setObjectName(QStringLiteral("MBos"));

    // Extra entries kept outside the collection; the run appends them after the collected lines.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_dir.filePath(QStringLiteral("Database_Ekler.lng")), "EK.ALAN=Extra\r\n"));
    // Leftovers of an earlier file that a fresh run must drop: eski and ESKI do not survive.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_file, "eski\r\nESKI= \r\n"));
    RecordingHook hook;
    hook.accepts = {mhtMesajBilgi};
    genel.SetOnMessageHook(hook.Hook());

    genel.VeritabaniDilDosyasiCikarToplu(m_file);
    EXPECT_EQ(Lines(m_file), (QStringList{QStringLiteral("Database"), QStringLiteral("CARI.ADI= "),
                                          QStringLiteral("CARI= "), QStringLiteral("FATURA.NO= "),
                                          QStringLiteral("FATURA= "), QStringLiteral("EK.ALAN=Extra")}))
        << "a new run starts the file afresh";
    ASSERT_EQ(opened.size(), 2);
    // WA_DeleteOnClose deletes through deleteLater, so the posted deletions are run before the
    // QPointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<CollectedForm> &form : opened) {
        EXPECT_TRUE(form.isNull()) << "each form is closed again";
    }
    EXPECT_EQ(prepared, (QList<bool>{true, true})) << "each form is told, while the flag is set";
    EXPECT_EQ(parcalama, 0);
    EXPECT_FALSE(genel.VeritabaniDilIslemi);
    EXPECT_FALSE(QFileInfo::exists(WorkList()));
    ASSERT_EQ(hook.calls.size(), 1);
    EXPECT_EQ(hook.calls.first().text, QString::fromUtf16(u"İşlem tamamlandı."));

    // An interrupted run left the fatura command to do: only it is opened.
    opened.clear();
    // A work list naming only MFatura resumes an interrupted run. Only that command's form opens,
    // the existing file is kept and extended, the extra entries are appended, and the work list is
    // removed.
    ASSERT_TRUE(testsupport::WriteFileBytes(WorkList(), "MFatura\r\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(m_file, "Database\r\nCARI.ADI= \r\n"));
    genel.VeritabaniDilDosyasiCikarToplu(m_file);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(Lines(m_file), (QStringList{QStringLiteral("Database"), QStringLiteral("CARI.ADI= "),
                                          QStringLiteral("FATURA.NO= "), QStringLiteral("FATURA= "),
                                          QStringLiteral("EK.ALAN=Extra")}));
    EXPECT_FALSE(QFileInfo::exists(WorkList()));
}

} // namespace
