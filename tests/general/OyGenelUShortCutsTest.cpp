/*
 * Tests how TOyGenelCmp loads shortcuts: navigator actions from Database.ini, one form's actions
 * from its section of ShortCuts.ini, and main menu items from MainMenu.ini. It also covers copying
 * pictures into a navigator from a 16- or 32-pixel model chosen by size, the wiring done by
 * SetComponent, the busy cursor and the menu-type switch. Files are written as raw bytes under the
 * folder KisayolDizini returns. The parameterised suites run one test body over each row of a case
 * table.
 */
#include "OyGenelU.h"

#include "ActionList.h"
#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "ImageList.h"
#include "OyAdminUserU.h"
#include "OyStorage.h"
#include "ShortCuts.h"
#include "TsDBNavigator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a new temporary folder. The program path is pointed into that folder before a new
// TOyGenelCmp is built, so files written by one test are not read by another.
class ShortCutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application is set up first, since every test makes widgets or actions.
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // This must run before the component is built, so that it is built with this path in
        // place.
        TUtils::Folder()->SetExePath(m_dir.path() + QStringLiteral("/program"));
        genel = std::make_unique<TOyGenelCmp>();
    }

    // An ASSERT inside a void helper only returns from the helper. A failed write is still
    // reported, but the calling test carries on.
    void Write(const char *name, const QByteArray &content)
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(genel->KisayolDizini() + QString::fromLatin1(name), content));
    }

    // Shortcuts are compared as text, so "no shortcut" reads as an empty string.
    static QString Text(const QAction *action) { return platform::ShortCutToText(action->shortcut()); }

    // m_dir is declared before genel, so it is destroyed after genel.
    QTemporaryDir m_dir;
    std::unique_ptr<TOyGenelCmp> genel;
};

// --- navigator actions -----------------------------------------------------------------

struct NavigatorCase
{
    const char *what;
    const char *databaseIni; // nullptr: no file
    // dsprior dsnext dsinsert dsdelete dscancel dspost dsrefresh
    const char *expected[7];
};

// Each expected row follows the order of names in the test body. Once the file exists, an action
// with no line loses its shortcut instead of keeping the built-in one. "prior" matches PRIOR, and
// of two PRIOR lines the first wins (Ctrl+P, not Ctrl+Q). "Ctrl+Foo" cannot be parsed and "POST="
// is empty, so both give none. A bare "\n" line end is still read, as CANCEL=Esc shows.
const NavigatorCase kNavigatorCases[] = {
    {"no file: the built-in shortcuts", nullptr, {"PgUp", "PgDn", "Ctrl+F2", "Ctrl+F3", "F3", "Alt+F2", ""}},
    {"only PRIOR: the others lose theirs", "PRIOR=Ctrl+P\r\n", {"Ctrl+P", "", "", "", "", "", ""}},
    {"names in any case, the first line counts", "prior=Ctrl+P\r\nPRIOR=Ctrl+Q\r\nRefresh=F5\r\n",
     {"Ctrl+P", "", "", "", "", "", "F5"}},
    {"an unreadable text and an empty value give none", "NEXT=Ctrl+Foo\r\nPOST=\r\nCANCEL=Esc\n",
     {"", "", "", "", "Esc", "", ""}},
    {"every key", "PRIOR=Up\r\nNEXT=Down\r\nINSERT=Ins\r\nDELETE=Ctrl+Del\r\nCANCEL=Esc\r\nPOST=Ctrl+Enter\r\nREFRESH=F5\r\n",
     {"Up", "Down", "Ins", "Ctrl+Del", "Esc", "Ctrl+Enter", "F5"}},
};

class NavigatorShortCuts : public ShortCutsTest, public ::testing::WithParamInterface<NavigatorCase>
{
};

TEST_P(NavigatorShortCuts, DatabaseIniOrTheBuiltInOnes)
{
    const NavigatorCase &c = GetParam();
    // With no text, no file is written and the built-in shortcuts apply.
    if (c.databaseIni)
        Write("Database.ini", QByteArray(c.databaseIni));
    QWidget form;
    // The list is parented to the form, so it is deleted with it.
    auto *list = new platform::TActionList(&form);
    const char *names[] = {"DsPrior", "DsNext", "DsInsert", "DsDelete", "DsCancel", "DsPost", "DsRefresh"};
    QList<QAction *> actions;
    for (const char *name : names) {
        QAction *action = list->AddAction(QString::fromLatin1(name));
        // Every navigator action starts at Ctrl+Z, which no case expects, so each result proves
        // the call either set or cleared that shortcut.
        action->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+Z"))); // replaced or removed
        actions << action;
    }
    // An action that is not a navigator action sits in the same list and must keep Ctrl+S.
    QAction *other = list->AddAction(QStringLiteral("ActionKaydet"));
    other->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+S")));
    genel->KisayolAktarNavigator(list);
    // i indexes actions, expected and names in parallel.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Text(actions[i]), QString::fromLatin1(c.expected[i])) << c.what << ": " << names[i];
    EXPECT_EQ(Text(other), QStringLiteral("Ctrl+S")) << c.what << ": other actions are left alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigatorShortCuts, ::testing::ValuesIn(kNavigatorCases));

// An action of a derived class is no navigator action.
class TDataSetAction : public QAction
{
    Q_OBJECT

public:
    using QAction::QAction;
};

// nav32 has no hints of its own, yet it ends with nav16's plain hints plus the shortcut in
// parentheses, so the hints are built from the 16-pixel model's text. The call runs twice to prove
// a second pair is not appended, as in "Önceki (PgUp) (PgUp)". With no file, the built-in
// shortcuts are used.
TEST_F(ShortCutsTest, NavigatorHintsCarryTheShortCutsWithoutPilingUp)
{
    TsDBNavigator nav16, nav32;
    nav16.SetHints({QStringLiteral("İlk"), QStringLiteral("Önceki"), QStringLiteral("Sonraki"), QStringLiteral("Son"),
                    QStringLiteral("Ekle"), QStringLiteral("Sil"), QStringLiteral("Düzenle"), QStringLiteral("Kaydet"),
                    QStringLiteral("Vazgeç"), QStringLiteral("Yenile")});
    genel->FDBNavigator16 = &nav16;
    genel->FDBNavigator32 = &nav32;
    QWidget form;
    auto *list = new platform::TActionList(&form);
    // The names differ in case from the built-in ones and must still match.
    for (const char *name : {"dsPrior", "DSNEXT", "DsInsert", "DsDelete", "DsPost", "DsCancel"})
        list->AddAction(QString::fromLatin1(name));
    // A subclass action named DsRefresh with F5 must be skipped. The refresh hint then gets an
    // empty pair, and F5 stays.
    auto *derived = new TDataSetAction(list);
    derived->setObjectName(QStringLiteral("DsRefresh"));
    derived->setShortcut(platform::TextToShortCut(QStringLiteral("F5")));

    genel->KisayolAktarNavigator(list);
    // This is the second call: the hints must not grow.
    genel->KisayolAktarNavigator(list);
    const QStringList hints = nav32.Hints();
    EXPECT_EQ(hints.value(1), QStringLiteral("Önceki (PgUp)"));
    EXPECT_EQ(hints.value(2), QStringLiteral("Sonraki (PgDn)"));
    EXPECT_EQ(hints.value(4), QStringLiteral("Ekle (Ctrl+F2)"));
    EXPECT_EQ(hints.value(5), QStringLiteral("Sil (Ctrl+F3)"));
    EXPECT_EQ(hints.value(7), QStringLiteral("Kaydet (Alt+F2)"));
    EXPECT_EQ(hints.value(8), QStringLiteral("Vazgeç (F3)"));
    EXPECT_EQ(hints.value(9), QStringLiteral("Yenile ()")) << "no plain DsRefresh: an empty pair";
    EXPECT_EQ(Text(derived), QStringLiteral("F5")) << "a derived action is no navigator action";
    EXPECT_EQ(nav16.Hints().value(1), QStringLiteral("Önceki")) << "the model's hints stay plain";
    // The button's tooltip carries the same text as the hint.
    EXPECT_EQ(nav32.Button(nbPrior)->toolTip(), QStringLiteral("Önceki (PgUp)"));
}

// --- form actions ----------------------------------------------------------------------

TEST_F(ShortCutsTest, FormSectionSetsRemovesOrKeeps)
{
    // Two sections. Only the one named after the form applies, so ActionListe=F9 from the other
    // section must not reach this form's ActionListe.
    Write("ShortCuts.ini", "[K_StokKartiF]\r\nActionKaydet=Ctrl+K\r\nActionSil=\r\nactionyazdir=Shift+Ctrl+Alt+P\r\n"
                           "[K_BaskaF]\r\nActionListe=F9\r\n");
    QWidget form;
    form.setObjectName(QStringLiteral("K_StokKartiF"));
    auto *edit = new QLineEdit(&form);
    auto *list = new platform::TActionList(&form);
    // The list's own name matches no section, so these results show that the section is found
    // through the form's name.
    list->setObjectName(QStringLiteral("ActionKS"));
    QAction *save = list->AddAction(QStringLiteral("ActionKaydet"));
    save->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+S")));
    QAction *remove = list->AddAction(QStringLiteral("ActionSil"));
    remove->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+Del")));
    // print starts with no shortcut and is matched by the lowercase key actionyazdir.
    QAction *print = list->AddAction(QStringLiteral("ActionYazdir"));
    QAction *keep = list->AddAction(QStringLiteral("ActionListe"));
    keep->setShortcut(platform::TextToShortCut(QStringLiteral("F2")));

    genel->KisayolAktarForm(list);
    EXPECT_EQ(Text(save), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(Text(remove), QString()) << "an empty value removes";
    EXPECT_EQ(Text(print), QStringLiteral("Shift+Ctrl+Alt+P")) << "keys match in any case";
    EXPECT_EQ(Text(keep), QStringLiteral("F2")) << "no key: the shortcut stays (another form's section)";

    // The loaded shortcut works on the form.
    int saved = 0;
    QObject::connect(save, &QAction::triggered, [&] { ++saved; });
    // The form is shown so the shortcut can fire. The key click goes to the child line edit, so
    // the shortcut must reach the action through the form.
    form.show();
    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(saved, 1);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, 1) << "the old key no longer runs it";
}

// Unlike Database.ini, a missing file or a missing section leaves every shortcut as it was.
TEST_F(ShortCutsTest, FormWithoutSectionOrFileKeepsItsShortCuts)
{
    QWidget form;
    form.setObjectName(QStringLiteral("K_CariF"));
    auto *list = new platform::TActionList(&form);
    QAction *save = list->AddAction(QStringLiteral("ActionKaydet"));
    save->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+S")));
    genel->KisayolAktarForm(list); // no file
    EXPECT_EQ(Text(save), QStringLiteral("Ctrl+S"));
    Write("ShortCuts.ini", "[K_StokKartiF]\r\nActionKaydet=Ctrl+K\r\n");
    genel->KisayolAktarForm(list);
    EXPECT_EQ(Text(save), QStringLiteral("Ctrl+S"));
    // A null list must return without throwing.
    genel->KisayolAktarForm(nullptr);
}

// prior starts with no shortcut. Had the built-in PgUp been applied before the read failed, it
// would show, so the empty result proves nothing was applied.
TEST_F(ShortCutsTest, AnUnreadableFileIsAnErrorNotAMissingOne)
{
    // A folder where a file should be: it exists but cannot be read as text.
    QWidget form;
    form.setObjectName(QStringLiteral("K_CariF"));
    auto *list = new platform::TActionList(&form);
    QAction *prior = list->AddAction(QStringLiteral("DsPrior"));
    // The bar exists only to give KisayolAktarAnamenu a target.
    QMenuBar bar(&form);
    for (const char *name : {"Database.ini", "ShortCuts.ini", "MainMenu.ini"})
        ASSERT_TRUE(QDir().mkpath(genel->KisayolDizini() + QString::fromLatin1(name)));
    EXPECT_ANY_THROW(genel->KisayolAktarNavigator(list));
    EXPECT_ANY_THROW(genel->KisayolAktarForm(list));
    EXPECT_ANY_THROW(genel->KisayolAktarAnamenu(&bar));
    EXPECT_EQ(Text(prior), QString()) << "nothing applied from a file that could not be read";
}

// --- main menu -------------------------------------------------------------------------

TEST_F(ShortCutsTest, MainMenuTakesTheFileForVisibleClickableItemsOnly)
{
    // Four items: card is visible and has a handler; noHandler has none; inHidden sits in a hidden
    // submenu; unnamed has a handler but MnListe is not in the file.
    QWidget window;
    auto *bar = new QMenuBar(&window);
    QMenu *stock = bar->addMenu(QStringLiteral("Stok"));
    QAction *card = stock->addAction(QStringLiteral("Stok Kartı"));
    card->setObjectName(QStringLiteral("MnStokKarti"));
    // An empty lambda is enough to count as a click handler.
    QObject::connect(card, &QAction::triggered, [] {});
    QAction *noHandler = stock->addAction(QStringLiteral("Bilgi"));
    noHandler->setObjectName(QStringLiteral("MnBilgi"));
    noHandler->setShortcut(platform::TextToShortCut(QStringLiteral("F1")));
    QMenu *hidden = stock->addMenu(QStringLiteral("Gizli"));
    hidden->menuAction()->setVisible(false);
    QAction *inHidden = hidden->addAction(QStringLiteral("Rapor"));
    inHidden->setObjectName(QStringLiteral("MnRapor"));
    QObject::connect(inHidden, &QAction::triggered, [] {});
    inHidden->setShortcut(platform::TextToShortCut(QStringLiteral("F7")));
    QAction *unnamed = stock->addAction(QStringLiteral("Liste"));
    unnamed->setObjectName(QStringLiteral("MnListe"));
    QObject::connect(unnamed, &QAction::triggered, [] {});
    unnamed->setShortcut(platform::TextToShortCut(QStringLiteral("F8")));

    genel->KisayolAktarAnamenu(bar); // no file: nothing changes
    EXPECT_EQ(Text(noHandler), QStringLiteral("F1"));
    EXPECT_EQ(Text(inHidden), QStringLiteral("F7"));

    // The lowercase first line (Ctrl+F11) wins over the later MnStokKarti=Ctrl+F12. MnBilgi=F1 is
    // listed, yet noHandler still ends with none.
    Write("MainMenu.ini", "mnstokkarti=Ctrl+F11\r\nMnRapor=Ctrl+R\r\nMnBilgi=F1\r\nMnStokKarti=Ctrl+F12\r\n");
    genel->KisayolAktarAnamenu(bar);
    EXPECT_EQ(Text(card), QStringLiteral("Ctrl+F11")) << "any case, the first line";
    EXPECT_EQ(Text(inHidden), QString()) << "inside a hidden submenu: none, whatever the file says";
    EXPECT_EQ(Text(noHandler), QString()) << "no click handler: none";
    EXPECT_EQ(Text(unnamed), QString()) << "not in the file: none";
}

// --- model navigators --------------------------------------------------------------------

struct Models
{
    // Two models, each with its own images, first index and caption. nav32's hints are all
    // "ipucu32", and nav16's buttons read "k0" to "k9", so each copied value can be traced to its
    // model.
    TImageList images16{16, 16}, images32{32, 32};
    TsDBNavigator nav16, nav32;
    Models()
    {
        // Twelve fills with hues 0, 30, … 330 make every picture differ.
        for (int i = 0; i < 12; ++i) {
            QPixmap small(16, 16), large(32, 32);
            small.fill(QColor::fromHsv(i * 30, 255, 200));
            large.fill(QColor::fromHsv(i * 30, 120, 255));
            images16.Add(small);
            images32.Add(large);
        }
        nav16.SetImages(&images16);
        nav16.SetFirstImageIndex(1);
        nav16.SetCaption(QStringLiteral("küçük"));
        nav32.SetImages(&images32);
        nav32.SetFirstImageIndex(2);
        nav32.SetCaption(QStringLiteral("büyük"));
        nav32.SetHints(QStringList(10, QStringLiteral("ipucu32")));
        for (TsNavButton *b : nav16.Buttons())
            b->setText(QStringLiteral("k%1").arg(b->Index()));
    }
};

struct SizeCase
{
    const char *what;
    int width, height;
    bool large;          // takes the 32-pixel model
    // The width cases rely on the buttons splitting the width evenly. For example, 820 wide gives
    // 82 pixels each, which does not show captions, while 830 gives 83, which does.
    bool showsCaptions;  // first button wider than 82
};

// Height picks the model: 32 takes the 16-pixel one, 33 the 32-pixel one. Width picks captions:
// 300 gives 30 per button (none), 1000 gives 100 (shown).
const SizeCase kSizeCases[] = {
    {"exactly 32 high takes the 16-pixel model", 300, 32, false, false},
    {"33 high takes the 32-pixel model", 300, 33, true, false},
    {"wide buttons show captions", 1000, 25, false, true},
    {"buttons of 82 pixels do not", 820, 25, false, false},
    {"buttons of 83 pixels do", 830, 25, false, true},
};

class NavigatorPictures : public ShortCutsTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(NavigatorPictures, TakenFromTheModelOfItsSize)
{
    const SizeCase &c = GetParam();
    Models m;
    // Only the two models are passed; every other argument is null.
    genel->SetComponent(nullptr, nullptr, &m.nav16, &m.nav32, nullptr, nullptr, nullptr, dtTimeStamp, nullptr, nullptr);
    QWidget form;
    // The form is large enough for the widest case (1000) and for the later resize.
    form.resize(1100, 100);
    auto *dest = new TsDBNavigator(&form);
    dest->setGeometry(0, 0, c.width, c.height);
    form.show();
    // Next is set bold here, and the copy must leave every button non-bold.
    QFont bold = dest->Button(nbNext)->font();
    bold.setBold(true);
    dest->Button(nbNext)->setFont(bold);
    genel->NavigatorResimAktar(dest);
    TsDBNavigator &model = c.large ? m.nav32 : m.nav16;
    EXPECT_EQ(dest->Images(), model.Images()) << c.what;
    EXPECT_EQ(dest->FirstImageIndex(), model.FirstImageIndex()) << c.what;
    EXPECT_EQ(dest->Hints(), model.Hints()) << c.what;
    EXPECT_EQ(dest->Caption(), model.Caption()) << c.what;
    for (TsNavButton *b : dest->Buttons()) {
        EXPECT_EQ(b->text(), model.Button(b->Index())->text()) << c.what;
        EXPECT_FALSE(b->font().bold()) << c.what;
        EXPECT_EQ(b->ShowCaption(), c.showsCaptions) << c.what << " button " << b->Index();
    }
    // The resize handler keeps deciding.
    dest->setGeometry(0, 0, c.showsCaptions ? 300 : 1000, c.height);
    EXPECT_EQ(dest->Button(nbFirst)->ShowCaption(), !c.showsCaptions) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigatorPictures, ::testing::ValuesIn(kSizeCases));

// With no models set, the navigator keeps its own caption, and a null navigator is accepted.
TEST_F(ShortCutsTest, NoModelNoChange)
{
    TsDBNavigator dest;
    dest.SetCaption(QStringLiteral("kendi"));
    genel->NavigatorResimAktar(&dest);
    EXPECT_EQ(dest.Caption(), QStringLiteral("kendi"));
    genel->NavigatorResimAktar(nullptr);
}

// --- set-up ------------------------------------------------------------------------------

TEST_F(ShortCutsTest, SetComponentWiresAndCaptionsThe32PixelNavigator)
{
    // SetComponent stores each argument. It sets the admin file to IniDizini plus "AdminUser.oyf",
    // registers FORMCREATE_TIMESTEP, captions only nav32's buttons, and adds ActionDBFieldStr with
    // Ctrl+Alt+F9 under the main form.
    Models m;
    QWidget mainForm;
    TOyAdminUser admin;
    QWidget filterForm;
    genel->SetComponent(nullptr, nullptr, &m.nav16, &m.nav32, nullptr, &filterForm, nullptr, dtDateOrTime, &mainForm,
                        &admin);
    EXPECT_EQ(genel->DBNavigator16(), &m.nav16);
    EXPECT_EQ(genel->DBNavigator32(), &m.nav32);
    EXPECT_EQ(genel->K_FiltreForm, &filterForm);
    EXPECT_EQ(genel->DBDateType, dtDateOrTime);
    EXPECT_EQ(genel->MainActionList, &mainForm);
    EXPECT_EQ(genel->OyAdminUser(), &admin);
    EXPECT_EQ(admin.FileName(), genel->IniDizini() + QStringLiteral("AdminUser.oyf"));
    EXPECT_NE(admin.OyStore().FindItem(QStringLiteral("FORMCREATE_TIMESTEP")), nullptr) << "the form-timing switch is registered";
    // These are indexed by button Index, 0 to 9.
    const QStringList captions{"İlk Kayıt", "Önceki", "Sonraki", "Son Kayıt", "Ekle",
                               "Sil",       "Düzenle", "Kaydet", "Vazgeç",   "Yenile"};
    for (TsNavButton *b : m.nav32.Buttons())
        EXPECT_EQ(b->text(), captions[b->Index()]);
    EXPECT_EQ(m.nav16.Button(nbFirst)->text(), QStringLiteral("k0")) << "the 16-pixel model keeps its captions";
    auto *fieldAction = mainForm.findChild<QAction *>(QStringLiteral("ActionDBFieldStr"));
    ASSERT_NE(fieldAction, nullptr);
    EXPECT_EQ(Text(fieldAction), QStringLiteral("Ctrl+Alt+F9"));
}

TEST_F(ShortCutsTest, BusyCursorIsOurPicture)
{
    // The cursor must be a 32×32 bitmap, cursor number 1 must show the same image, and 0 must give
    // the plain arrow.
    const QCursor cursor = TOyGenelCmp::OyBusyCursor();
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(TOyGenelCmp::OyScreenCursor(1).pixmap().toImage(), cursor.pixmap().toImage())
        << "cursor number 1 is the same picture";
    EXPECT_EQ(TOyGenelCmp::OyScreenCursor(0).shape(), Qt::ArrowCursor);
}

// --- menu type -------------------------------------------------------------------------------

class PKF : public TOyGenelCmp::IOyPKF
{
public:
    QWidget *forms[4] = {};
    // Slots outside 0–3 give nullptr, as unset slots do.
    QWidget *Form(int Index) const override { return Index >= 0 && Index < 4 ? forms[Index] : nullptr; }
};

struct MenuTypeCase
{
    const char *what;
    // These hold the stored MENU_TIPI, the value expected after the switch, and the caption
    // expected after it. 1 becomes 2; 2, any other value or nothing becomes 1. A switch to 2
    // captions "Klasik Menüye Geç", and a switch to 1 "Masaüstü Menüye Geç".
    const char *stored; // nullptr: none stored
    int switched;
    const char *caption;
};

const MenuTypeCase kMenuTypeCases[] = {
    {"classic becomes desktop", "1", 2, "Klasik Menüye Geç"},
    {"desktop becomes classic", "2", 1, "Masaüstü Menüye Geç"},
    {"any other value becomes classic", "7", 1, "Masaüstü Menüye Geç"},
    {"nothing stored becomes classic", nullptr, 1, "Masaüstü Menüye Geç"},
};

// A settings store of the program's kind: its values declared, then read from file.
void Declare(TOyStorage &storage, const QString &file, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        storage.StoredValues()->Add()->SetName(QString::fromLatin1(name));
    storage.SetFileName(file);
    // The file name is set before Loaded, so the declared values come from this file.
    storage.Loaded();
}

class MenuTypeSwitch : public ShortCutsTest, public ::testing::WithParamInterface<MenuTypeCase>
{
};

// Both shown forms must be hidden, the rebuild action must fire once, the item must take the
// caption and tooltip, and the new value must be on disk.
TEST_P(MenuTypeSwitch, StoresClosesRecaptionsAndRebuilds)
{
    const MenuTypeCase &c = GetParam();
    const QString file = m_dir.filePath(QStringLiteral("ayar.ini"));
    if (c.stored)
        ASSERT_TRUE(testsupport::WriteFileBytes(file, QByteArray("[OyStored]\r\nMENU_TIPI=") + c.stored + "\r\n"));
    TOyStorage storage;
    Declare(storage, file, {"MENU_TIPI"});
    PKF pkf;
    QWidget a, b;
    a.show();
    b.show();
    pkf.forms[0] = &a;
    // The null slots must be skipped without failing.
    pkf.forms[2] = &b; // 1 and 3 unassigned
    QAction rebuild, item;
    int rebuilt = 0;
    QObject::connect(&rebuild, &QAction::triggered, [&] { ++rebuilt; });
    genel->KisayolCubuguDegistir(&storage, &pkf, &rebuild, &item, QStringLiteral("MENU_TIPI"));
    EXPECT_FALSE(a.isVisible()) << c.what;
    EXPECT_FALSE(b.isVisible()) << c.what;
    EXPECT_EQ(rebuilt, 1) << c.what;
    EXPECT_EQ(item.text(), QString::fromUtf8(c.caption)) << c.what;
    EXPECT_EQ(item.toolTip(), QStringLiteral("Masaüstü Menü")) << c.what;
    // A fresh store reads the file back, so this passes only if the switch saved the value.
    TOyStorage reread;
    Declare(reread, file, {"MENU_TIPI"});
    EXPECT_EQ(reread.ReadStoredValue(QStringLiteral("MENU_TIPI")).toInt(), c.switched) << c.what << ": saved";
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuTypeSwitch, ::testing::ValuesIn(kMenuTypeCases));

// Null forms and a null rebuild action are accepted here.
TEST_F(ShortCutsTest, MenuCaptionFollowsTheFieldSwitched)
{
    // A field of another name: the caption reads the value just switched, not MENU_TIPI.
    TOyStorage storage;
    Declare(storage, m_dir.filePath(QStringLiteral("ayar.ini")), {"MENU_TIPI", "MENU_TIPI_2"});
    // MENU_TIPI is 2. A caption read from it would be "Klasik Menüye Geç", but MENU_TIPI_2 goes
    // from unset to 1, giving "Masaüstü Menüye Geç".
    storage.WriteStoredValue(QStringLiteral("MENU_TIPI"), 2);
    QAction item;
    genel->KisayolCubuguDegistir(&storage, nullptr, nullptr, &item, QStringLiteral("MENU_TIPI_2"));
    EXPECT_EQ(storage.ReadStoredValue(QStringLiteral("MENU_TIPI_2")).toInt(), 1);
    EXPECT_EQ(item.text(), QStringLiteral("Masaüstü Menüye Geç"));
}

} // namespace

#include "OyGenelUShortCutsTest.moc"
