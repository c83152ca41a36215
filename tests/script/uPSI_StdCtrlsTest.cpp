// TStrings views from scripts: a query's SQL lines (a QStringList property), a memo's
// lines and the items of a list box and a combo box, each change written back to the
// holder at once; the stdctrls classes under their names.

#include "ImporterTestSupport.h"
#include "SqlConnection.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

// Four line holders live on one form, and the script is rooted there. The script's Lines finds a
// holder by name and picks SQL, Lines or Items by class; any component that is not a query, memo
// or list box is cast to TComboBox.
struct Strings : ::testing::Test {
    QApplication &app = testsupport::Application();
    QWidget form;
    // Members initialize in declaration order, so all four holders, parented to the form and
    // deleted with it, exist before the script member is built.
    platform::TADQuery *query = new platform::TADQuery(&form);
    QPlainTextEdit *memo = new QPlainTextEdit(&form);
    QListWidget *list = new QListWidget(&form);
    QComboBox *combo = new QComboBox(&form);
    testsupport::ImporterScript script{&form, "TComponent"};

    void SetUp() override
    {
        // These names are what the script's FindComponent looks up, and they must match the names
        // in kHolders.
        query->setObjectName(QStringLiteral("Query1"));
        memo->setObjectName(QStringLiteral("Memo1"));
        list->setObjectName(QStringLiteral("ListBox1"));
        combo->setObjectName(QStringLiteral("ComboBox1"));
        // Edit traced: Clear and three Adds give three lines; s[0] becomes 'select b'; Delete(2)
        // drops 'where 1 = 1'; Insert(1, ', c') gives select b / , c / from t. The count is 3, and
        // IndexOf('FROM T') answers 2, so the lookup ignores case.
        ASSERT_TRUE(script.Compile(QStringLiteral(
                              "function Lines(const AName: string): TStrings;\n"
                              "var c: TComponent;\n"
                              "begin\n"
                              "  c := Root;\n"
                              "  c := c.FindComponent(AName);\n"
                              "  if c is TADQuery then Result := TADQuery(c).SQL\n"
                              "  else if c is TMemo then Result := TMemo(c).Lines\n"
                              "  else if c is TListBox then Result := TListBox(c).Items\n"
                              "  else Result := TComboBox(c).Items;\n"
                              "end;\n"
                              "function Edit(const AName: string): string;\n"
                              "var s: TStrings;\n"
                              "begin\n"
                              "  s := Lines(AName);\n"
                              "  s.Clear; s.Add('select a'); s.Add('from t'); s.Add('where 1 = 1');\n"
                              "  s[0] := 'select b'; s.Delete(2); s.Insert(1, ', c');\n"
                              "  Result := IntToStr(s.Count) + '|' + IntToStr(s.IndexOf('FROM T')) + '|' + s.Text;\n"
                              "end;\n"
                              "function Outside(const AName: string): string;\n"
                              "begin\n"
                              "  try Result := Lines(AName)[7]; except on E: Exception do Result := E.Message; end;\n"
                              "end;\n"
                              "procedure SetText(const AName, AText: string); begin Lines(AName).Text := AText; end;\n"
                              "procedure Copy(const AFrom, ATo: string); begin Lines(ATo).Assign(Lines(AFrom)); end;")));
    }
    QVariant call(const char *proc, const QVariantList &args = {}) { return script.Call(proc, args); }
};

// Reads a holder's lines straight from the Qt object, apart from the script, so the test sees what
// the holder itself now keeps.
struct Holder {
    const char *name;
    std::function<QStringList(Strings &)> lines;
};

// The memo is split on '\n' of its plain text, so a text without a final line break yields no
// trailing empty line.
const Holder kHolders[] = {
    {"Query1", [](Strings &t) { return t.query->SQL(); }},
    {"Memo1", [](Strings &t) { return t.memo->toPlainText().split(QLatin1Char('\n')); }},
    {"ListBox1",
     [](Strings &t) {
         QStringList l;
         for (int i = 0; i < t.list->count(); ++i)
             l << t.list->item(i)->text();
         return l;
     }},
    {"ComboBox1",
     [](Strings &t) {
         QStringList l;
         for (int i = 0; i < t.combo->count(); ++i)
             l << t.combo->itemText(i);
         return l;
     }},
};

// Each holder goes through the same edit, an out-of-range read and a whole-text write, checked
// from the host side after each step.
TEST_F(Strings, EveryChangeReachesTheHolderAtOnce)
{
    const QStringList expected{QStringLiteral("select b"), QStringLiteral(", c"), QStringLiteral("from t")};
    for (const Holder &h : kHolders) {
        SCOPED_TRACE(h.name);
        // Text joins every line with CRLF, including a CRLF after the last one.
        EXPECT_EQ(call("Edit", {QString::fromLatin1(h.name)}).toString(), QStringLiteral("3|2|select b\r\n, c\r\nfrom t\r\n"));
        EXPECT_EQ(h.lines(*this), expected);
        // Index 7 is past the three lines just written, so Outside returns the message its own
        // handler caught.
        const QString outside = call("Outside", {QString::fromLatin1(h.name)}).toString();
        EXPECT_TRUE(outside.contains(QStringLiteral("List index out of bounds (7)"))) << outside.toStdString();
        // A text with CRLF breaks and a final CRLF becomes two lines: the CRs go and no empty
        // third line appears.
        call("SetText", {QString::fromLatin1(h.name), QStringLiteral("bir\r\niki\r\n")});
        EXPECT_EQ(h.lines(*this), (QStringList{QStringLiteral("bir"), QStringLiteral("iki")}));
    }
}

TEST_F(Strings, AssignCopiesLinesBetweenHolders)
{
    // Assign replaces the memo's whole contents with the query's lines, which the memo joins with
    // '\n' and no final break.
    query->SetSQL({QStringLiteral("select *"), QStringLiteral("from stok")});
    call("Copy", {QStringLiteral("Query1"), QStringLiteral("Memo1")});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("select *\nfrom stok"));
    // the host's own change is what the script sees next
    list->addItems({QStringLiteral("x"), QStringLiteral("y")});
    // Copying back into the query replaces its two SQL lines rather than appending, so only the
    // list's x and y remain.
    call("Copy", {QStringLiteral("ListBox1"), QStringLiteral("Query1")});
    EXPECT_EQ(query->SQL(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

// Each stdctrls class on a real widget: the script sets a property and the widget shows
// it; then the widget changes (a click or typing where the user can) and the script reads
// the change.
struct Controls : ::testing::Test {
    // The form is sized and shown so that the list's rows have on-screen rectangles for the mouse
    // click and the memo can take focus and keys.
    QApplication &app = testsupport::Application();
    QWidget form;
    QPlainTextEdit *memo = new QPlainTextEdit(&form);
    QListWidget *list = new QListWidget(&form);
    QFrame *panel = new QFrame(&form);
    QToolBar *toolBar = new QToolBar(&form);
    QToolButton *toolButton = new QToolButton(&form);
    QAction *menuItem = new QAction(QStringLiteral("Kaydet"), &form);

    void SetUp() override
    {
        memo->setObjectName(QStringLiteral("Memo1"));
        list->setObjectName(QStringLiteral("ListBox1"));
        panel->setObjectName(QStringLiteral("Panel1"));
        toolBar->setObjectName(QStringLiteral("ToolBar1"));
        toolButton->setObjectName(QStringLiteral("ToolButton1"));
        menuItem->setObjectName(QStringLiteral("MenuItem1"));
        list->addItems({QStringLiteral("bir"), QStringLiteral("iki"), QStringLiteral("üç")});
        memo->setGeometry(0, 0, 200, 80);
        list->setGeometry(0, 90, 200, 80);
        panel->setGeometry(0, 180, 200, 20);
        toolBar->setGeometry(0, 210, 200, 30);
        toolButton->setGeometry(0, 250, 80, 24);
        form.resize(220, 300);
        form.show();
    }
};

// Describes one property round trip: the script writes literal, written checks the widget, change
// alters the widget from the host side, and readBack is what the script then reads.
struct ControlCase {
    const char *scriptClass;
    const char *name;
    const char *property;
    const char *toText;  // the read property as text, %1 standing for it
    const char *literal; // the value the script writes
    std::function<bool(Controls &)> written;
    std::function<void(Controls &)> change;
    const char *readBack;
};

// Rows run in order on the same widgets, so a row starts from whatever the earlier rows left.
const ControlCase kControlCases[] = {
    {"TMemo", "Memo1", "Text", "%1", "'ilk satır'", [](Controls &t) { return t.memo->toPlainText() == QStringLiteral("ilk satır"); },
     [](Controls &t) {
         t.memo->setFocus();
         // Ctrl+End puts the cursor after 'ilk satır', so the typed ' ek' gives 'ilk satır ek'.
         QTest::keyClick(t.memo, Qt::Key_End, Qt::ControlModifier);
         QTest::keyClicks(t.memo, QStringLiteral(" ek"));
     },
     "ilk satır ek"},
    {"TMemo", "Memo1", "ReadOnly", "BoolToStr(%1, True)", "True", [](Controls &t) { return t.memo->isReadOnly(); },
     [](Controls &t) { t.memo->setReadOnly(false); }, "False"},
    {"TListBox", "ListBox1", "ItemIndex", "IntToStr(%1)", "2", [](Controls &t) { return t.list->currentRow() == 2; },
     [](Controls &t) {
         // Clicks the centre of row 1's rectangle in the viewport, so ItemIndex moves from 2 to 1.
         QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, t.list->visualItemRect(t.list->item(1)).center());
     },
     "1"},
    {"TPanel", "Panel1", "Hint", "%1", "'ipucu'", [](Controls &t) { return t.panel->toolTip() == QStringLiteral("ipucu"); },
     [](Controls &t) { t.panel->setToolTip(QStringLiteral("başka")); }, "başka"},
    {"TToolBar", "ToolBar1", "Enabled", "BoolToStr(%1, True)", "False", [](Controls &t) { return !t.toolBar->isEnabled(); },
     [](Controls &t) { t.toolBar->setEnabled(true); }, "True"},
    {"TToolButton", "ToolButton1", "Caption", "%1", "'Yeni'", [](Controls &t) { return t.toolButton->text() == QStringLiteral("Yeni"); },
     [](Controls &t) { t.toolButton->setText(QStringLiteral("Sil")); }, "Sil"},
    {"TMenuItem", "MenuItem1", "Checked", "BoolToStr(%1, True)", "True", [](Controls &t) { return t.menuItem->isChecked(); },
     [](Controls &t) { t.menuItem->trigger(); }, "False"}, // a checkable item's trigger toggles it
    {"TMenuItem", "MenuItem1", "Caption", "%1", "'Kaydet ve Çık'",
     [](Controls &t) { return t.menuItem->text() == QStringLiteral("Kaydet ve Çık"); },
     [](Controls &t) { t.menuItem->setText(QStringLiteral("Çık")); }, "Çık"},
};

// One Get and one Put function are generated, with a case label per table row. For row 1, Get gets
// '1: Result := BoolToStr(TMemo(Root.FindComponent('Memo1')).ReadOnly, True);'.
TEST_F(Controls, EachClassSetsAndReadsItsWidgetsProperty)
{
    QString get = QStringLiteral("function Get(Which: Integer): string;\nbegin\n  case Which of\n");
    QString put = QStringLiteral("procedure Put(Which: Integer);\nbegin\n  case Which of\n");
    for (size_t i = 0; i < std::size(kControlCases); ++i) {
        const ControlCase &k = kControlCases[i];
        const QString member = QStringLiteral("%1(Root.FindComponent('%2')).%3")
                                   .arg(QString::fromLatin1(k.scriptClass), QString::fromLatin1(k.name), QString::fromLatin1(k.property));
        // The row's toText has its %1 filled with the member expression, so a text property is
        // read as is and others are wrapped in a conversion.
        get += QStringLiteral("    %1: Result := %2;\n").arg(i).arg(QString::fromLatin1(k.toText).arg(member));
        // Literals are decoded as UTF-8 because some carry Turkish letters.
        put += QStringLiteral("    %1: %2 := %3;\n").arg(i).arg(member, QString::fromUtf8(k.literal));
    }
    get += QStringLiteral("  end;\nend;\n");
    put += QStringLiteral("  end;\nend;");
    // The script is built only now, after the source exists, and is compiled once for all rows.
    testsupport::ImporterScript script{&form, "TComponent"};
    ASSERT_TRUE(script.Compile(get + put));
    for (size_t i = 0; i < std::size(kControlCases); ++i) {
        const ControlCase &k = kControlCases[i];
        SCOPED_TRACE(std::string(k.scriptClass) + "." + k.property);
        // Each row's case index selects its own Put and Get branch.
        script.Call("Put", {static_cast<int>(i)});
        EXPECT_TRUE(k.written(*this));
        k.change(*this);
        EXPECT_EQ(script.Call("Get", {static_cast<int>(i)}).toString(), QString::fromUtf8(k.readBack));
    }
}

} // namespace
