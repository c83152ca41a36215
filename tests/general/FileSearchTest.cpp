/*
 * Tests the language-file translator, which reads a file into one text, looks keys up in it, and
 * uses the values to translate strings and whole forms. Find searches for a line feed, the key and
 * a separator, so the file's first line is never an entry and the earliest matching line wins.
 * Translate drops & and codes apostrophes, line breaks and = before the lookup, then decodes the
 * answer. Translating a form with back-up leaves a TFormTrsObject child holding the originals,
 * which ReLoadOrginal writes back. The first TFileSearch alive becomes the process-wide
 * translator.
 */
#include "FileSearch.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "FontFace.h"
#include "ThreadTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A language file in a temporary folder; lines joined with the given ending.
class LanguageFile
{
public:
    // Each line gets the ending after it, the last one included, optionally behind the UTF-8
    // byte-order mark; the file sits in the temporary folder and goes away with the object.
    explicit LanguageFile(const QStringList &lines, const QByteArray &ending = "\r\n", bool bom = false,
                          const QString &name = QStringLiteral("english.lng"))
    {
        QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (const QString &line : lines)
            bytes += line.toUtf8() + ending;
        m_path = m_dir.filePath(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(m_path, bytes));
    }
    QString Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The first line is a Kaydet entry too, to show that the first line is never read as one; ^T, ^M
// and ^E are the coded apostrophe, line break and = that lookups match against.
const QStringList kEntries = {
    QStringLiteral("Kaydet=never found: the first line"),
    QStringLiteral("Kaydet=Save"),
    QStringLiteral("Sil=Delete"),
    QStringLiteral("Kaydet=Save again"),
    QStringLiteral("Boş="),
    QStringLiteral("Boşluk=  two blanks before"),
    QStringLiteral("kapat=close"),
    QStringLiteral("İptal=Cancel"),
    QStringLiteral("Kullanıcının adı^Tnı gir=Enter the user^Ts name"),
    QStringLiteral("Birinci^Mİkinci=First^MSecond"),
    QStringLiteral("a^Eb=a equals b"),
    QStringLiteral("a=b=c"),
};

// One Find case: the key, whether case matters, whether a missing entry hands back the key
// (orjMetniDondur), and the answer expected.
struct FindCase
{
    const char *what;
    const char16_t *key;
    bool caseSensitive;
    bool orjMetniDondur;
    const char16_t *expected;
};

const FindCase kFindCases[] = {
    {"the first line is never an entry; the earlier of two later lines wins", u"Kaydet", true, true, u"Save"},
    {"a plain entry", u"Sil", true, false, u"Delete"},
    {"an empty value is no entry: the key comes back", u"Boş", true, true, u"Boş"},
    {"an empty value is no entry: nothing without OrjMetniDondur", u"Boş", true, false, u""},
    {"blanks after = belong to the value", u"Boşluk", true, true, u"  two blanks before"},
    {"a missing key comes back", u"Yok", true, true, u"Yok"},
    {"a missing key gives nothing without OrjMetniDondur", u"Yok", true, false, u""},
    {"case matters by default", u"KAPAT", true, false, u""},
    {"ASCII letters fold when case does not matter", u"KAPAT", false, false, u"close"},
    {"İ does not fold to i", u"iptal", false, false, u""},
    {"the key ends at the first =", u"a", true, false, u"b=c"},
    {"a key holding = never matches a shorter key's line", u"a=b", true, false, u""},
    {"a coded = finds its entry", u"a^Eb", true, false, u"a equals b"},
    {"an empty key finds nothing", u"", true, false, u""},
};

// Parameterised over kFindCases; each instance reads a fresh file, so no state passes between
// cases.
class FindTest : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(FindTest, AnswersTheValueOfTheFirstEntry)
{
    const FindCase &c = GetParam();
    const LanguageFile file(kEntries);
    TFileSearch search;
    search.SetFilename(file.Path());
    search.SetCaseSensitive(c.caseSensitive);
    const QString expected = QString::fromUtf16(c.expected);
    // Find and DonusDegeri must agree, so the answer of the last lookup stays readable on the
    // object after the call.
    EXPECT_EQ(search.Find(QString::fromUtf16(c.key), c.orjMetniDondur), expected) << c.what;
    EXPECT_EQ(search.DonusDegeri(), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Entries, FindTest, ::testing::ValuesIn(kFindCases));

struct LineEndingCase
{
    const char *what;
    QByteArray ending;
    bool bom;
};

class LineEndingTest : public ::testing::TestWithParam<LineEndingCase>
{
};

TEST_P(LineEndingTest, EveryLineEndingAndTheByteOrderMarkRead)
{
    const LineEndingCase &c = GetParam();
    const LanguageFile file({QStringLiteral("Dosya=File"), QStringLiteral("Aç=Open"), QStringLiteral("Kapat=Close")},
                            c.ending, c.bom);
    TFileSearch search;
    search.SetFilename(file.Path());
    // Whatever the ending, the first line is skipped, so Dosya is not found even though it has a
    // value.
    EXPECT_EQ(search.Find(QStringLiteral("Dosya"), false), QString()) << c.what << ": first line";
    EXPECT_EQ(search.Find(QStringLiteral("Aç"), false), QStringLiteral("Open")) << c.what;
    EXPECT_EQ(search.Find(QStringLiteral("Kapat"), false), QStringLiteral("Close")) << c.what;
    // The text is held with CR LF endings and without the mark: a lone-CR file
    // Dosya=File\rAç=Open\rKapat=Close\r reads as exactly this string.
    EXPECT_EQ(search.Text(), QStringLiteral("Dosya=File\r\nAç=Open\r\nKapat=Close\r\n")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Files, LineEndingTest,
                         ::testing::Values(LineEndingCase{"CR LF", "\r\n", false}, LineEndingCase{"LF", "\n", false},
                                           LineEndingCase{"lone CR", "\r", false},
                                           LineEndingCase{"CR LF after a byte-order mark", "\r\n", true}));

TEST(FileSearch, MissingFileOrNoNameLeavesNoText)
{
    TFileSearch search;
    // A file that cannot be read leaves the text empty, and Find with orjMetniDondur still hands
    // back the key.
    search.SetFilename(QStringLiteral("/nonexistent/folder/english.lng"));
    EXPECT_TRUE(search.Text().isEmpty());
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Kaydet"));

    const LanguageFile file(kEntries);
    search.SetFilename(file.Path());
    ASSERT_EQ(search.Find(QStringLiteral("Sil"), false), QStringLiteral("Delete"));
    // Clearing the name drops the text read before: Sil, found a line earlier, is no longer found.
    search.SetFilename(QString());
    EXPECT_EQ(search.Find(QStringLiteral("Sil"), false), QString());
}

struct TranslateCase
{
    const char *what;
    const char16_t *text;
    const char16_t *expected;
};

const TranslateCase kTranslateCases[] = {
    {"a plain text", u"Sil", u"Delete"},
    {"a hot-key & is dropped before the lookup", u"&Sil", u"Delete"},
    {"an apostrophe is looked up as ^T and given back", u"Kullanıcının adı'nı gir", u"Enter the user's name"},
    {"a coded apostrophe finds the same entry", u"Kullanıcının adı^Tnı gir", u"Enter the user's name"},
    {"a line break is looked up as ^M and given back as CR LF", u"Birinci\nİkinci", u"First\r\nSecond"},
    {"a coded line break finds the same entry", u"Birinci^Mİkinci", u"First\r\nSecond"},
    {"an = is looked up as ^E", u"a=b", u"a equals b"},
    {"no entry: the text without & and with CR LF breaks", u"Y&ok\rsatır", u"Yok\r\nsatır"},
    {"no entry for a coded text: decoded for the user", u"Yok^Tmu", u"Yok'mu"},
    {"an empty text", u"", u""},
};

class TranslateTextTest : public ::testing::TestWithParam<TranslateCase>
{
};

TEST_P(TranslateTextTest, CodingsAgreeAndNothingCodedReachesTheUser)
{
    const TranslateCase &c = GetParam();
    const LanguageFile file(kEntries);
    TFileSearch search;
    search.SetFilename(file.Path());
    // Translate drops &, codes ' as ^T, line breaks as ^M and = as ^E to find the key, then
    // decodes the value, ^T back to ' and ^M to CR LF. With no entry the uncoded text comes back
    // the same way.
    EXPECT_EQ(search.Translate(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Texts, TranslateTextTest, ::testing::ValuesIn(kTranslateCases));

TEST(FileSearch, FirstTranslatorIsTheProcessWideOneUntilDestroyed)
{
    // Holds only when no TFileSearch from an earlier test is still alive, since the first one
    // built becomes the global translator.
    ASSERT_EQ(GlobalTranslator(), nullptr);
    auto first = std::make_unique<TFileSearch>();
    EXPECT_TRUE(first->IsGlobal());
    EXPECT_EQ(GlobalTranslator(), static_cast<ITranslate *>(first.get()));
    {
        TFileSearch second;
        EXPECT_FALSE(second.IsGlobal());
        // The second is built while the first lives, so it is not global, and its end at the brace
        // leaves the first in place.
        EXPECT_EQ(GlobalTranslator(), static_cast<ITranslate *>(first.get()));
    }
    EXPECT_EQ(GlobalTranslator(), static_cast<ITranslate *>(first.get())) << "a later one's end changes nothing";
    first.reset();
    EXPECT_EQ(GlobalTranslator(), nullptr);
    TFileSearch third;
    EXPECT_TRUE(third.IsGlobal()) << "after the first is gone the next one takes its place";
}

TEST(FileSearch, InterfaceOperationsAnswerTheTranslator)
{
    const LanguageFile file(kEntries);
    TFileSearch search;
    ITranslate &translate = search;
    // SetTransleteFile sets the same name that Filename reports and returns the interface itself.
    EXPECT_EQ(translate.SetTransleteFile(file.Path()), &translate);
    EXPECT_EQ(search.Filename(), file.Path());
    EXPECT_EQ(translate.Translate(QStringLiteral("Sil")), QStringLiteral("Delete"));
    EXPECT_EQ(translate.GetObject(), &search);
    // About is fixed: SetAbout leaves it as it was.
    EXPECT_EQ(search.About(), QStringLiteral("s1.01"));
    search.SetAbout(QStringLiteral("x"));
    EXPECT_EQ(search.About(), QStringLiteral("s1.01"));
    EXPECT_TRUE(TFileSearch::GetTanim().startsWith(QStringLiteral("VELMORAN TFileSearch\r\n")));
    // The description is three parts split by CR LF, the first being the class name line.
    EXPECT_EQ(TFileSearch::GetTanim().split(QStringLiteral("\r\n")).size(), 3);
}

TEST(FileSearch, ScanFindsEveryMatchInTextOrder)
{
    TBaseSearch search;
    const QString text = QStringLiteral("head\r\nab=1\r\nxab=2\r\nAB=3\r\nab=4\r\n");
    search.SetTextBuffer(text.constData(), text.size());
    search.SetPattern(QStringLiteral("ab"));
    // The key becomes line feed, key, separator, so a match can only start a line and must be
    // followed by =. That is why head and xab=2 never match.
    EXPECT_EQ(search.Pattern(), QStringLiteral("\nab="));
    search.FindFrom(0);
    QList<int> found;
    QStringList values;
    // FindFrom gives the offset of the first match or a negative number, FindNext continues past
    // the last match, and DonusDegeri holds the value of the current match.
    for (int at = search.FindFrom(0); at >= 0; at = search.FindNext()) {
        found << at;
        values << search.DonusDegeri();
    }
    // Offsets point at the line feed before each key, since the pattern starts with one.
    EXPECT_EQ(found, QList<int>({int(text.indexOf(QStringLiteral("\nab=1"))), int(text.indexOf(QStringLiteral("\nab=4")))}));
    EXPECT_EQ(values, QStringList({QStringLiteral("1"), QStringLiteral("4")}));

    search.SetCaseSensitive(false);
    found.clear();
    for (int at = search.FindFrom(0); at >= 0; at = search.FindNext())
        found << at;
    // With case folded, AB=3 joins ab=1 and ab=4, giving three.
    EXPECT_EQ(found.size(), 3) << "ASCII letters fold for the scan too";

    // A zero separator still lets the key match but leaves no end from which to read a value.
    search.SetAyirac(QChar(0));
    ASSERT_GE(search.FindFrom(0), 0);
    EXPECT_TRUE(search.DonusDegeri().isEmpty()) << "no value is taken without a separator";
}

TEST(FileSearch, LookupsFromSeveralThreadsAgree)
{
    // The header line is there because the first line is never an entry.
    QStringList lines{QStringLiteral("header")};
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("anahtar %1=value %1").arg(i);
    const LanguageFile file(lines);
    TFileSearch search;
    search.SetFilename(file.Path());
    // Counts wrong answers from all threads without a lock.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Threads 0 and 2 ask the even keys and 1 and 3 the odd ones, so each of the 500 keys is
    // looked up by two threads at once on one object.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 500; i += 2)
                if (search.Find(QStringLiteral("anahtar %1").arg(i), false) != QStringLiteral("value %1").arg(i))
                    ++wrong;
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- forms --------------------------------------------------------------------------

const QStringList kFormEntries = {
    QStringLiteral("header"),
    QStringLiteral("Müşteri Kartı=Customer Card"),
    QStringLiteral("Adı=Name"),
    QStringLiteral("Kaydet=Save"),
    QStringLiteral("Adını giriniz=Enter the name"),
    QStringLiteral("Kaydı saklar=Stores the record"),
    QStringLiteral("Nakit=Cash"),
    QStringLiteral("Kredi kartı=Credit^Mcard"),
    QStringLiteral("Müşteri^Tnin=The customer^Ts"),
    QStringLiteral("Genel=General"),
    QStringLiteral("Ayrıntı=Details"),
    QStringLiteral("Kod=Code"),
    QStringLiteral("Kök=Root"),
    QStringLiteral("Dosya=File"),
    QStringLiteral("Aç=Open"),
    QStringLiteral("Seçenekler=Options"),
    QStringLiteral("Yazdırma işlemleri=Print jobs list"),
    QStringLiteral("Türkçe=Turkish"),
    QStringLiteral("Bir^Mİki=One^MTwo"),
    QStringLiteral("Başlık=Title bar"),
};

// A form with one of each kind of text the translator handles.
struct TestForm
{
    // Builds a dialog with one control of each kind the translator walks. Its texts are keys of
    // kFormEntries, except Bilinmeyen and Yok, which have no entry.
    TestForm()
    {
        testsupport::Application();
        form = std::make_unique<QDialog>();
        form->setWindowTitle(QStringLiteral("Müşteri Kartı"));
        auto *layout = new QVBoxLayout(form.get());
        label = new QLabel(QStringLiteral("Adı"), form.get());
        label->setToolTip(QStringLiteral("Adını giriniz"));
        edit = new QLineEdit(form.get());
        edit->setPlaceholderText(QStringLiteral("Adını giriniz"));
        button = new QPushButton(QStringLiteral("&Kaydet"), form.get());
        button->setToolTip(QStringLiteral("Kaydı saklar"));
        untranslated = new QPushButton(QStringLiteral("&Bilinmeyen"), form.get());
        combo = new QComboBox(form.get());
        combo->addItems({QStringLiteral("Nakit"), QStringLiteral("Kredi kartı"), QStringLiteral("Müşteri'nin")});
        // Index 2 is selected so the tests can check that rewriting the items keeps the selection.
        combo->setCurrentIndex(2);
        languages = new QComboBox(form.get());
        // The object name ComboLANG marks the language list, whose items the translator leaves as
        // they are.
        languages->setObjectName(QStringLiteral("ComboLANG"));
        languages->addItems({QStringLiteral("Türkçe")});
        list = new QListWidget(form.get());
        list->addItems({QStringLiteral("Nakit"), QStringLiteral("Yok")});
        tabs = new QTabWidget(form.get());
        tabs->addTab(new QWidget, QStringLiteral("Genel"));
        tabs->addTab(new QWidget, QStringLiteral("Ayrıntı"));
        tree = new QTreeWidget(form.get());
        tree->setHeaderLabels({QStringLiteral("Kod")});
        auto *root = new QTreeWidgetItem(tree, {QStringLiteral("Kök")});
        // The CR LF in this item is looked up as ^M and matches Bir^Mİki.
        new QTreeWidgetItem(root, {QStringLiteral("Bir\r\nİki")});
        group = new QGroupBox(QStringLiteral("Seçenekler"), form.get());
        menu = new QMenu(QStringLiteral("Dosya"), form.get());
        action = menu->addAction(QStringLiteral("Aç"));
        tool = new QToolButton(form.get());
        tool->setText(QStringLiteral("Yazdırma işlemleri"));
        // The header is outside the layout and has no text; its dynamic Title property is what the
        // translator must find.
        header = new QLabel(form.get());
        header->setProperty("Title", QStringLiteral("Başlık"));
        for (QWidget *w : std::initializer_list<QWidget *>{label, edit, button, untranslated, combo, languages, list,
                                                            tabs, tree, group, tool})
            layout->addWidget(w);
    }

    // Every text the translator may change, in one list to compare before and after.
    QStringList Texts() const
    {
        // The header's property is not in this list, so tests compare it on its own.
        QStringList texts{form->windowTitle(), label->text(), label->toolTip(), edit->placeholderText(),
                          button->text(), button->toolTip(), untranslated->text()};
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        texts << languages->itemText(0) << list->item(0)->text() << list->item(1)->text() << tabs->tabText(0)
              << tabs->tabText(1) << tree->headerItem()->text(0) << tree->topLevelItem(0)->text(0)
              << tree->topLevelItem(0)->child(0)->text(0) << group->title() << menu->title() << action->text()
              << tool->text();
        return texts;
    }

    std::unique_ptr<QDialog> form;
    QLabel *label, *header;
    QLineEdit *edit;
    QPushButton *button, *untranslated;
    QComboBox *combo, *languages;
    QListWidget *list;
    QTabWidget *tabs;
    QTreeWidget *tree;
    QGroupBox *group;
    QMenu *menu;
    QAction *action;
    QToolButton *tool;
};

TEST(FileSearchForm, TranslatesEveryKindOfTextAndPutsThemBack)
{
    const LanguageFile file(kFormEntries);
    TestForm t;
    TFileSearch search;
    search.SetFilename(file.Path());
    search.SetActCapMaxLen(10);
    const QStringList original = t.Texts();

    // true asks for back-up: the originals are recorded so ReLoadOrginal can restore them.
    search.DilDosyasiYukle(t.form.get(), true);

    EXPECT_EQ(t.form->windowTitle(), QStringLiteral("Customer Card"));
    EXPECT_EQ(t.label->text(), QStringLiteral("Name"));
    EXPECT_EQ(t.label->toolTip(), QStringLiteral("Enter the name"));
    EXPECT_EQ(t.edit->placeholderText(), QStringLiteral("Enter the name"));
    EXPECT_EQ(t.button->text(), QStringLiteral("Save"));
    EXPECT_EQ(t.button->toolTip(), QStringLiteral("Stores the record"));
    // With no entry the control keeps its original text, hot key included, whereas Translate on a
    // plain string drops the &.
    EXPECT_EQ(t.untranslated->text(), QStringLiteral("&Bilinmeyen")) << "a text without entry keeps its hot key";
    EXPECT_EQ(t.combo->itemText(0), QStringLiteral("Cash"));
    // The ^M in the value becomes CR LF in the shown text.
    EXPECT_EQ(t.combo->itemText(1), QStringLiteral("Credit\r\ncard"));
    EXPECT_EQ(t.combo->itemText(2), QStringLiteral("The customer's"));
    EXPECT_EQ(t.combo->currentIndex(), 2);
    EXPECT_EQ(t.languages->itemText(0), QStringLiteral("Türkçe")) << "the language list stays in every language";
    EXPECT_EQ(t.list->item(0)->text(), QStringLiteral("Cash"));
    EXPECT_EQ(t.list->item(1)->text(), QStringLiteral("Yok"));
    EXPECT_EQ(t.tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(t.tabs->tabText(1), QStringLiteral("Details"));
    EXPECT_EQ(t.tree->headerItem()->text(0), QStringLiteral("Code"));
    EXPECT_EQ(t.tree->topLevelItem(0)->text(0), QStringLiteral("Root"));
    EXPECT_EQ(t.tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("One\r\nTwo"));
    EXPECT_EQ(t.group->title(), QStringLiteral("Options"));
    EXPECT_EQ(t.menu->title(), QStringLiteral("File"));
    EXPECT_EQ(t.action->text(), QStringLiteral("Open"));
    // Print jobs list has 15 characters; the cut keeps 8 and adds .. to reach the limit of 10.
    EXPECT_EQ(t.tool->text(), QStringLiteral("Print jo..")) << "a tool-button caption is cut to ActCapMaxLen";
    EXPECT_EQ(t.header->property("Title").toString(), QStringLiteral("Title bar"));

    // The records are a child object of the form under this name, so Qt destroys them with the
    // form.
    auto *records = t.form->findChild<TFormTrsObject *>(QStringLiteral("TranslatedObject1"));
    ASSERT_NE(records, nullptr);
    EXPECT_FALSE(records->TranslatedList().empty());

    // Restoring writes back every recorded text and the dynamic property, and the combo selection
    // stays at 2.
    search.ReLoadOrginal(t.form.get());
    EXPECT_EQ(t.Texts(), original);
    EXPECT_EQ(t.header->property("Title").toString(), QStringLiteral("Başlık"));
    EXPECT_EQ(t.combo->currentIndex(), 2);

    // A second translation with back-up starts its records afresh.
    search.DilDosyasiYukle(t.form.get(), true);
    // Exactly one records child remains, so the second back-up does not add another.
    EXPECT_EQ(t.form->findChildren<TFormTrsObject *>().size(), 1);
    search.ReLoadOrginal(t.form.get());
    EXPECT_EQ(t.Texts(), original);
}

TEST(FileSearchForm, WithoutBackUpNothingIsRecorded)
{
    const LanguageFile file(kFormEntries);
    TestForm t;
    TFileSearch search;
    search.SetFilename(file.Path());
    ITranslate &translate = search;
    // Passing false translates but makes no records child, so ToOrginal has nothing to restore.
    translate.Translate(t.form.get(), false);
    EXPECT_EQ(t.button->text(), QStringLiteral("Save"));
    EXPECT_EQ(t.form->findChild<TFormTrsObject *>(), nullptr);
    translate.ToOrginal(t.form.get());
    EXPECT_EQ(t.button->text(), QStringLiteral("Save")) << "nothing to put back";
}

TEST(FileSearchForm, TurkishFileOnlyReplacesListItems)
{
    // Keys like MUSTERI_ADI stand for list items; the file also holds Kaydet=Save, which is not
    // applied here.
    const LanguageFile file({QStringLiteral("header"), QStringLiteral("MUSTERI_ADI=Müşteri adı"),
                             QStringLiteral("Kaydet=Save")},
                            "\r\n", false, QStringLiteral("Türkçe.lng"));
    testsupport::Application();
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Kaydet"), &form);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("MUSTERI_ADI"), QStringLiteral("KOD")});
    combo->setCurrentIndex(1);
    const QString family = button->font().family();
    TFileSearch search;
    search.SetFilename(file.Path());
    ASSERT_TRUE(search.IsTurkishFile());
    // With this file only combo items whose text is a key are replaced; other controls, fonts and
    // records are left alone even with back-up asked for.
    search.DilDosyasiYukle(&form, true);
    EXPECT_EQ(button->text(), QStringLiteral("Kaydet"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Müşteri adı"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("KOD"));
    // KOD has no entry and stays, and the selection is kept.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(button->font().family(), family) << "the Turkish file changes no font";
    EXPECT_EQ(form.findChild<TFormTrsObject *>(), nullptr);
}

TEST(FileSearchForm, LanguageFontGoesToTheControls)
{
    const LanguageFile file(kFormEntries);
    testsupport::Application();
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Kaydet"), &form);
    TFileSearch search;
    search.SetFilename(file.Path());
    search.SetLngFontName(QStringLiteral("DejaVu Sans"));
    // The language font's family goes onto the form's controls even without back-up.
    search.DilDosyasiYukle(&form, false);
    EXPECT_EQ(button->font().family(), QStringLiteral("DejaVu Sans"));

    QWidget other;
    auto *kept = new QPushButton(QStringLiteral("Kaydet"), &other);
    const QString family = kept->font().family();
    // A name of only blanks counts as no name, so the family is left as it was.
    search.SetLngFontName(QStringLiteral("  "));
    search.DilDosyasiYukle(&other, false);
    EXPECT_EQ(kept->font().family(), family) << "a blank font name changes no font";

    // The file's usual face, Tahoma, is seldom installed: asked for with the faces of
    // about its width after it, it is drawn as the installer's windows are.
    QWidget third;
    auto *tahoma = new QPushButton(QStringLiteral("Kaydet"), &third);
    search.SetLngFontName(QStringLiteral("Tahoma"));
    search.DilDosyasiYukle(&third, false);
    // The face is asked for with a list of families after it, so what is drawn matches the family
    // the platform's face font resolves to.
    EXPECT_EQ(tahoma->font().families(), platform::FaceFamilies(QStringLiteral("Tahoma")));
    EXPECT_EQ(QFontInfo(tahoma->font()).family(), QFontInfo(platform::FaceFont(QStringLiteral("Tahoma"))).family());
    // A new object's default face is this same one.
    EXPECT_EQ(TFileSearch().LngFontName(), QStringLiteral("Tahoma"));
}

TEST(FileSearchForm, RecordsOfADestroyedControlAreSkipped)
{
    const LanguageFile file(kFormEntries);
    TestForm t;
    TFileSearch search;
    search.SetFilename(file.Path());
    search.DilDosyasiYukle(t.form.get(), true);
    // Deleting controls after translation leaves records for objects that are gone; restoring must
    // skip those and still reach the rest.
    delete t.button;
    delete t.combo;
    search.ReLoadOrginal(t.form.get());
    EXPECT_EQ(t.label->text(), QStringLiteral("Adı"));
}

} // namespace
