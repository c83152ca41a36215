// The list-form demo's window offscreen over its own orders database: the order list
// opened through the form display, filters typed, run by Enter, listing the rows
// isql-fb selects while the form waits under the panel; clearing, the unpaid-only
// custom filter, and the user's sort order and custom criteria kept over a reopen.

#include "ListFormWindow.h"
#include "OrderDatabase.h"
#include "OrderListForm.h"

#include "AppTestSupport.h"
#include "controls/ControlsTestSupport.h"
#include "grid/GridTestSupport.h"
#include "tools/DemoTestSupport.h"
#include "FirebirdTestSupport.h"
#include "FormClass.h"
#include "HelperOyUtils.h"
#include "OyAdQuery.h"
#include "OyCustomDialogsU.h"
#include "OYRXDBGrid.h"
#include "OyFiltreEdit.h"
#include "OyLangComboBox.h"
#include "QStringPrinting.h"
#include "SerialDate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QCollator>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QInputDialog>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The demo database, made once for the whole program.
testsupport::DemoData &Data()
{
    return testsupport::DemoDataOnce<listformdemo::EnsureDatabase>();
}

// Lets posted events run until done holds or five seconds pass.
bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Types text into widget a key at a time, as a keyboard with its letters (the Turkish
// ones included) would; QTest::keyClicks knows the keys of ASCII characters only.
void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class ListFormDemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        if (!Data().error.isEmpty())
            FIREBIRD_FIXTURE_FAILED(Data().error);
        ASSERT_TRUE(programDir.isValid());
        TUtils::Folder()->SetExePath(programDir.filePath(QStringLiteral("listformdemo")));
        window = std::make_unique<ListFormWindow>(listformdemo::ConnectionParams(Data().folder));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        form = Open();
        ASSERT_NE(form, nullptr);
    }

    // The order list through the form display, after its first run.
    Tf_SiparisListeF *Open()
    {
        Tf_SiparisListeF *f = window->OpenOrderList();
        if (!f || !WaitFor([f] { return f->Query->Active(); }))
            return nullptr;
        return f;
    }

    // Enter in the customer filter runs the list; whether the form was locked under
    // the wait panel while the query ran.
    bool RunByEnter()
    {
        bool locked = false, ran = false;
        form->WhileFiltering = [&] {
            locked = !form->isEnabled() && !form->ActListele->isEnabled() &&
                     platform::FindComponentInOrder(form, QStringLiteral("PanelFILTRE"), false) != nullptr;
            ran = true;
        };
        QTest::keyClick(form->EditMUSTERI, Qt::Key_Return);
        const bool done = WaitFor([&] { return ran && form->isEnabled(); });
        form->WhileFiltering = {};
        return done && locked && !platform::FindComponentInOrder(form, QStringLiteral("PanelFILTRE"), false);
    }

    // Closes the form, which frees it (its deferred deletion run here, as the event loop
    // would), and opens it again.
    bool Reopen()
    {
        QPointer<Tf_SiparisListeF> old(form);
        window->Area()->activeSubWindow()->close();
        if (!WaitFor([&old] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return old.isNull();
            }))
            return false;
        form = Open();
        return form != nullptr;
    }

    QStringList Ids() const
    {
        QStringList ids;
        for (form->Query->First(); !form->Query->Eof(); form->Query->Next())
            ids << form->Query->FieldByName(QStringLiteral("ID"))->AsString();
        return ids;
    }

    QStringList Isql(const QString &select) const
    {
        return testsupport::IsqlValuesOf(listformdemo::DatabasePath(Data().folder), select);
    }

    TOyLangComboBox *SortCombo(int n) const
    {
        return form->findChild<TOyLangComboBox *>(QStringLiteral("ComboSIRA%1").arg(n));
    }

    void ChooseSort(int n, const QString &origin, bool descending)
    {
        TOyLangComboBox *combo = SortCombo(n);
        ASSERT_NE(combo, nullptr);
        const int index = int(combo->FieldList().indexOf(origin));
        ASSERT_GE(index, 0) << origin.toStdString();
        combo->setCurrentIndex(index);
        auto *check = form->findChild<QCheckBox *>(QStringLiteral("CheckTERS%1").arg(n));
        ASSERT_NE(check, nullptr);
        check->setChecked(descending);
    }

    QTemporaryDir programDir;
    std::unique_ptr<ListFormWindow> window;
    Tf_SiparisListeF *form = nullptr;
};

TEST_F(ListFormDemoTest, TypedFiltersListWhatIsqlSelects)
{
    EXPECT_EQ(form->Query->RecordCount(), listformdemo::kOrderCount) << "the first run lists everything";
    EXPECT_EQ(window->Area()->activeSubWindow()->widget(), form);

    QTest::keyClicks(form->EditMUSTERI, QStringLiteral("Ka"));
    form->ComboSEHIR->setFocus();
    form->ComboSEHIR->setCurrentIndex(form->ComboSEHIR->findText(QStringLiteral("İzmir")));
    form->DateBAS->SetDate(platform::SerialDate::FromDate(QDate(2026, 2, 1)));
    form->TimeBAS->SetTime(platform::SerialDate::FromTime(QTime(10, 0)));
    form->DateSON->SetDate(platform::SerialDate::FromDate(QDate(2026, 10, 15)));
    form->TimeSON->SetTime(platform::SerialDate::FromTime(QTime(16, 30)));
    form->CalcTUTAR->selectAll();
    QTest::keyClicks(form->CalcTUTAR, QStringLiteral("800"));
    form->CalcADET->selectAll();
    QTest::keyClicks(form->CalcADET, QStringLiteral("40"));
    // A custom criterion on the quantity, its lower bound typed.
    form->ComboALAN->setCurrentIndex(int(form->ComboALAN->FieldList().indexOf(QStringLiteral("O.QUANTITY"))));
    form->OzelKriterEkle();
    auto *low = form->findChild<TOyFiltreCalcEdit *>(QStringLiteral("OyFiltreCalc_O_QUANTITY_1"));
    ASSERT_NE(low, nullptr);
    low->selectAll();
    QTest::keyClicks(low, QStringLiteral("4"));
    ChooseSort(1, QStringLiteral("O.AMOUNT"), true);
    ASSERT_EQ(form->CalcTUTAR->Value(), 800);
    ASSERT_EQ(form->CalcADET->Value(), 40);

    ASSERT_TRUE(RunByEnter()) << "the form is locked under the wait panel during the run";
    const QStringList expected = Isql(QStringLiteral(
        "SELECT ID FROM ORDERS WHERE CUSTOMER LIKE '%Ka%' AND CITY = 'İzmir' "
        "AND ORDER_TIME >= '2026-02-01 10:00:00' AND ORDER_TIME <= '2026-10-15 16:30:00' AND AMOUNT >= 800 "
        "AND QUANTITY <= 40 AND QUANTITY >= 4 ORDER BY AMOUNT DESC;"));
    ASSERT_GE(expected.size(), 5) << "the fixture's filters leave a list worth comparing";
    ASSERT_LT(expected.size(), 200);
    EXPECT_EQ(Ids(), expected) << form->Query->SQLText().toStdString();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("%1 kayıt").arg(expected.size()));
}

// Values that look like SQL or like the dialect's own forms, typed into the customer
// filter (a "contains" filter splitting at commas) and into a custom criterion on the
// city (an "equal" filter), list the rows isql-fb selects for the same conditions
// written by hand with the values as typed; the program's own text is not touched.
TEST_F(ListFormDemoTest, HostileTypedTextsListWhatIsqlSelects)
{
    form->ComboALAN->setCurrentIndex(int(form->ComboALAN->FieldList().indexOf(QStringLiteral("O.CITY"))));
    form->OzelKriterEkle();
    auto *city = form->findChild<TOyFiltreEdit *>(QStringLiteral("OyFiltre_O_CITY"));
    ASSERT_NE(city, nullptr);
    ChooseSort(1, QStringLiteral("O.ID"), false);

    QString tenThousand;
    while (tenThousand.size() < 10000)
        tenThousand += QStringLiteral("ş'#004||İ%_GEN_ID(");
    tenThousand.truncate(10000);
    struct Case
    {
        const char *what;
        QString customer;
        QString city;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Ka"), QString()},
        {"document_number", QStringLiteral("GM_FISNOURET(1)"), QString()},
        {"markers_in_two_filters", QStringLiteral("x#004"), QStringLiteral("#004y")},
        {"date_marker_in_two_filters", QStringLiteral("#001"), QStringLiteral("#001")},
        {"quote_or_comment", QStringLiteral("' OR 1=1 --"), QString()},
        {"concatenation_and_first", QStringLiteral("a||b FIRST"), QStringLiteral("İzmir")},
        {"generator_split_at_the_comma", QStringLiteral("GEN_ID( OR 1=1 OR X=,1)"), QString()},
        {"batch_in_a_call", QStringLiteral("GM_FISNOURET(1;DROP TABLE ORDERS;--)"), QString()},
        {"percent", QStringLiteral("%"), QStringLiteral("İstanbul")},
        {"underscore", QStringLiteral("a_"), QString()},
        {"turkish_letters", QStringLiteral("ş"), QStringLiteral("İzmir")},
        {"ten_thousand_characters", tenThousand, QString()},
    };
    auto quoted = [](const QString &text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form->EditMUSTERI->clear();
        city->clear();
        TypeText(form->EditMUSTERI, c.customer);
        TypeText(city, c.city);
        ASSERT_EQ(form->EditMUSTERI->text(), c.customer);
        ASSERT_EQ(city->text(), c.city);
        ASSERT_TRUE(RunByEnter());
        QStringList conditions;
        QStringList parts;
        for (const QString &part : c.customer.split(u','))
            if (!part.trimmed().isEmpty())
                parts << QStringLiteral("CUSTOMER LIKE ") + quoted(u'%' + part.trimmed() + u'%');
        if (!parts.isEmpty())
            conditions << u'(' + parts.join(QStringLiteral(" OR ")) + u')';
        if (!c.city.isEmpty())
            conditions << QStringLiteral("CITY = ") + quoted(c.city);
        const QStringList expected =
            Isql(QStringLiteral("SELECT ID FROM ORDERS WHERE ") + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ID;"));
        EXPECT_EQ(Ids(), expected);
        const QString sql = form->Query->SQLText();
        EXPECT_FALSE(sql.contains(QLatin1String("FISNO_URET")) || sql.contains(QLatin1String("SP_GEN_ID"))
                     || sql.contains(QLatin1String("CAST(CAST")))
            << sql.left(400).toStdString();
    }
    // The filters leave lists worth comparing: everything for "%" in one city, some for "Ka".
    form->EditMUSTERI->clear();
    city->clear();
    QTest::keyClicks(form->EditMUSTERI, QStringLiteral("Ka"));
    ASSERT_TRUE(RunByEnter());
    EXPECT_FALSE(Ids().isEmpty());
}

// "Tutar en az" holds only what a number holds: "4000--" typed is 4000 and lists the
// orders isql-fb selects for AMOUNT >= 4000, not every order; a lone "-" left in it is
// said in Turkish as the clerk leaves the edit, which has the focus back.
TEST_F(ListFormDemoTest, TheAmountFilterHoldsOnlyANumber)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ChooseSort(1, QStringLiteral("O.ID"), false);
    ASSERT_TRUE(testsupport::FocusByTab(form->CalcTUTAR));
    form->CalcTUTAR->selectAll();
    QTest::keyClicks(form->CalcTUTAR, QStringLiteral("4000--"));
    EXPECT_EQ(form->CalcTUTAR->Text(), QStringLiteral("4000"));
    ASSERT_TRUE(RunByEnter());
    const QStringList expected = Isql(QStringLiteral("SELECT ID FROM ORDERS WHERE AMOUNT >= 4000 ORDER BY ID;"));
    ASSERT_GE(expected.size(), 1);
    ASSERT_LT(expected.size(), listformdemo::kOrderCount);
    EXPECT_EQ(Ids(), expected);

    ASSERT_TRUE(testsupport::FocusByTab(form->CalcTUTAR));
    form->CalcTUTAR->selectAll();
    QTest::keyClicks(form->CalcTUTAR, QStringLiteral("-"));
    QString said;
    testsupport::DialogAnswerer<TMessageForm> answer([&said](TMessageForm *dialog) {
        said = dialog->Message->text();
        dialog->Buttons().front()->click();
        return true;
    });
    ASSERT_TRUE(testsupport::FocusByTab(form->EditMUSTERI));
    ASSERT_TRUE(WaitFor([&] { return answer.Done(); }));
    EXPECT_EQ(said, QStringLiteral("Geçersiz sayı: -"));
    EXPECT_TRUE(WaitFor([this] { return form->CalcTUTAR->hasFocus(); }));
}

// A list run from the Listele button while the amount filter holds no number: the
// edit says so once, not once for each time the run moves the focus.
TEST_F(ListFormDemoTest, AnAmountThatIsNoNumberIsToldOnceWhenTheListRuns)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(testsupport::FocusByTab(form->CalcTUTAR));
    form->CalcTUTAR->selectAll();
    QTest::keyClicks(form->CalcTUTAR, QStringLiteral("-"));
    QToolButton *listele = nullptr;
    for (QToolButton *button : form->findChildren<QToolButton *>())
        if (button->defaultAction() == form->ActListele)
            listele = button;
    ASSERT_NE(listele, nullptr);
    // Every message box answered, as the clerk would, and counted.
    QStringList said;
    QTimer answerer;
    answerer.setInterval(1);
    QObject::connect(&answerer, &QTimer::timeout, [&said] {
        auto *dialog = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && !dialog->property("answered").toBool()) {
            dialog->setProperty("answered", true);
            said << dialog->Message->text();
            dialog->Buttons().front()->click();
        }
    });
    answerer.start();
    bool ran = false;
    form->WhileFiltering = [&ran] { ran = true; };
    QTest::mouseClick(listele, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ran && form->isEnabled(); }));
    form->WhileFiltering = {};
    // Whatever else is still queued for the edit comes in this time.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(said, QStringList{QStringLiteral("Geçersiz sayı: -")});
}

TEST_F(ListFormDemoTest, TheUnpaidFilterAndClearing)
{
    form->CheckODENMEMIS->setChecked(true);
    QTest::keyClicks(form->EditMUSTERI, QStringLiteral("Zirve"));
    ChooseSort(1, QStringLiteral("O.ID"), false);
    ASSERT_TRUE(RunByEnter());
    const QStringList unpaid =
        Isql(QStringLiteral("SELECT ID FROM ORDERS WHERE PAID = 0 AND CUSTOMER LIKE '%Zirve%' ORDER BY ID;"));
    ASSERT_FALSE(unpaid.isEmpty());
    EXPECT_EQ(Ids(), unpaid);

    // Clearing empties the group's filters and the custom one: every order again.
    form->ActTemizle->trigger();
    EXPECT_TRUE(form->EditMUSTERI->text().isEmpty());
    EXPECT_FALSE(form->CheckODENMEMIS->isChecked());
    ASSERT_TRUE(RunByEnter());
    EXPECT_EQ(Ids(), Isql(QStringLiteral("SELECT ID FROM ORDERS ORDER BY ID;")));
}

// The database sorts the customers and cities as Turkish: C Ç … I İ … O Ö … S Ş … U Ü.
TEST_F(ListFormDemoTest, TheSortPageListsInTurkishOrder)
{
    QCollator turkish{QLocale(QLocale::Turkish, QLocale::Turkey)};
    for (const char *origin : {"O.CUSTOMER", "O.CITY"}) {
        SCOPED_TRACE(origin);
        ChooseSort(1, QLatin1String(origin), false);
        ASSERT_TRUE(RunByEnter());
        const QString field = QLatin1String(origin).mid(2);
        QStringList seen;
        for (form->Query->First(); !form->Query->Eof(); form->Query->Next())
            if (const QString v = form->Query->FieldByName(field)->AsString(); seen.isEmpty() || seen.last() != v)
                seen << v;
        ASSERT_GE(seen.size(), 6);
        QStringList sorted = seen;
        std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) { return turkish.compare(a, b) < 0; });
        EXPECT_EQ(seen, sorted);
        if (field == u"CUSTOMER") {
            // Ç, Ö, Ş and Ü among the letters, not after Z.
            EXPECT_LT(seen.indexOf(QStringLiteral("Çınar Yapı Malzemeleri")), seen.indexOf(QStringLiteral("Doğu Lojistik")));
            EXPECT_LT(seen.indexOf(QStringLiteral("Işık Elektrik")), seen.indexOf(QStringLiteral("Kardeşler Mobilya")));
            EXPECT_LT(seen.indexOf(QStringLiteral("Şimşek Kargo")), seen.indexOf(QStringLiteral("Uludağ Kayak Evi")));
            EXPECT_LT(seen.indexOf(QStringLiteral("Öz Anadolu Nakliyat")), seen.indexOf(QStringLiteral("Şimşek Kargo")));
        } else {
            EXPECT_LT(seen.indexOf(QStringLiteral("İstanbul")), seen.indexOf(QStringLiteral("Trabzon")));
            EXPECT_LT(seen.indexOf(QStringLiteral("İzmir")), seen.indexOf(QStringLiteral("Trabzon")));
        }
    }
}

// A set saved through the criteria menu comes back through its "Kayıtlı Kriterler"
// submenu after the filters were cleared.
TEST_F(ListFormDemoTest, TheCriteriaMenuLoadsASavedSet)
{
    QMenu *menu = window->KriterPopup()->PopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClicks(form->EditMUSTERI, QStringLiteral("Zirve"));
    // The name prompt is answered as a user would.
    QTimer::singleShot(0, [] {
        std::function<void()> answer = [&answer] {
            if (auto *prompt = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                auto *edit = prompt->findChild<QLineEdit *>();
                edit->setText(QStringLiteral("Zirve siparişleri"));
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                QTimer::singleShot(10, answer);
            }
        };
        answer();
    });
    menu->findChild<QAction *>(QStringLiteral("KriterKaydet1"))->trigger();
    form->ActTemizle->trigger();
    ASSERT_TRUE(form->EditMUSTERI->text().isEmpty());

    auto *saved = menu->findChild<QMenu *>(QStringLiteral("KayitliKriterler1"));
    ASSERT_NE(saved, nullptr);
    emit saved->aboutToShow();
    const QList<QAction *> sets = saved->actions();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.first()->text(), QStringLiteral("Zirve siparişleri"));
    sets.first()->trigger();
    EXPECT_EQ(form->EditMUSTERI->text(), QStringLiteral("Zirve"));
}

// A title click sorts what it marks: the clicked column becomes the first choice of the
// "Sıralama" tab, a second click ticks "Ters", the list runs again in that order, and
// the order is kept over a reopen. (The form offers every column; a column not offered
// is the grid's own test.)
TEST_F(ListFormDemoTest, ATitleClickSortsTheListByThatColumn)
{
    TOYRXDBGrid *grid = form->Grid;
    const auto clickTitle = [&](const char *field) {
        const TColumn *column = grid->Columns().ColumnByFieldName(QLatin1String(field));
        ASSERT_NE(column, nullptr) << field;
        const int c = column->Index();
        static_cast<QTableView *>(grid)->scrollTo(grid->model()->index(0, c));
        gridtest::ClickTitle(*grid, c);
    };
    // Amounts compared as numbers with two decimals, as isql-fb writes more of them.
    const auto amount = [](double v) { return QString::number(v, 'f', 2); };
    const auto shown = [&](const char *field) {
        QStringList values;
        for (form->Query->First(); !form->Query->Eof(); form->Query->Next()) {
            const platform::TField *f = form->Query->FieldByName(QLatin1String(field));
            values << (qstrcmp(field, "AMOUNT") == 0 ? amount(f->AsFloat()) : f->AsString());
        }
        return values;
    };
    const auto selected = [&](const char *field, bool descending) {
        QStringList values = Isql(QStringLiteral("SELECT %1 FROM ORDERS ORDER BY %1%2;")
                                      .arg(QLatin1String(field), descending ? QStringLiteral(" DESC") : QString()));
        if (qstrcmp(field, "AMOUNT") == 0)
            for (QString &v : values)
                v = amount(v.toDouble());
        return values;
    };
    auto *desc = form->findChild<QCheckBox *>(QStringLiteral("CheckTERS1"));
    ASSERT_NE(desc, nullptr);
    const struct
    {
        const char *what, *field, *origin;
        bool descending;
        const char *orderBy;
    } clicks[] = {
        {"Şehir", "CITY", "O.CITY", false, "ORDER BY O.CITY"},
        {"Şehir again", "CITY", "O.CITY", true, "ORDER BY O.CITY DESC"},
        {"Tutar", "AMOUNT", "O.AMOUNT", false, "ORDER BY O.AMOUNT"},
    };
    for (const auto &c : clicks) {
        clickTitle(c.field);
        ASSERT_TRUE(WaitFor([&] { return form->Query->Active() && form->isEnabled(); })) << c.what;
        EXPECT_EQ(SortCombo(1)->GetValue(), QLatin1String(c.origin)) << c.what;
        EXPECT_EQ(desc->isChecked(), c.descending) << c.what;
        const QString sql = form->Query->SQLText().simplified();
        EXPECT_TRUE(sql.endsWith(QLatin1String(c.orderBy))) << c.what << ": " << sql.toStdString();
        EXPECT_EQ(grid->SortMarker(), c.descending ? smDown : smUp) << c.what;
        EXPECT_EQ(shown(c.field), selected(c.field, c.descending)) << c.what;
    }
    // The order chosen by the click is the form's sort order, kept over a reopen.
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(SortCombo(1)->GetValue(), QStringLiteral("O.AMOUNT"));
    EXPECT_EQ(form->Grid->SortMarker(), smUp);
    EXPECT_EQ(shown("AMOUNT"), selected("AMOUNT", false));
}

TEST_F(ListFormDemoTest, SortOrderAndCustomCriteriaAreKeptOverAReopen)
{
    ChooseSort(1, QStringLiteral("O.CITY"), false);
    ChooseSort(2, QStringLiteral("O.AMOUNT"), true);
    form->ComboALAN->setCurrentIndex(int(form->ComboALAN->FieldList().indexOf(QStringLiteral("O.ORDER_TIME"))));
    form->OzelKriterEkle();
    ASSERT_NE(form->findChild<TOyFiltreDateEdit *>(QStringLiteral("OyFiltreD_O_ORDER_TIME_1")), nullptr);
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(SortCombo(1)->GetValue(), QStringLiteral("O.CITY"));
    EXPECT_EQ(SortCombo(2)->GetValue(), QStringLiteral("O.AMOUNT"));
    EXPECT_TRUE(form->findChild<QCheckBox *>(QStringLiteral("CheckTERS2"))->isChecked());
    auto *date = form->findChild<TOyFiltreDateEdit *>(QStringLiteral("OyFiltreD_O_ORDER_TIME_1"));
    ASSERT_NE(date, nullptr) << "the custom criterion comes back";
    EXPECT_NE(form->findChild<TOyFiltreTimeEdit *>(QStringLiteral("OyFiltreT_O_ORDER_TIME_1")), nullptr)
        << "a timestamp criterion has a time beside its date";
    // The first run of the reopened form is in the kept order.
    EXPECT_EQ(Ids(), Isql(QStringLiteral("SELECT ID FROM ORDERS ORDER BY CITY, AMOUNT DESC;")));
}

} // namespace
