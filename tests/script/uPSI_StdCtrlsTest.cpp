// TStrings views from scripts: a query's SQL lines (a QStringList property), a memo's
// lines and the items of a list box and a combo box, each change written back to the
// holder at once; the stdctrls classes under their names.

#include "ImporterTestSupport.h"
#include "SqlConnection.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

struct Strings : ::testing::Test {
    QApplication &app = testsupport::Application();
    QWidget form;
    platform::TADQuery *query = new platform::TADQuery(&form);
    QPlainTextEdit *memo = new QPlainTextEdit(&form);
    QListWidget *list = new QListWidget(&form);
    QComboBox *combo = new QComboBox(&form);
    testsupport::ImporterScript script{&form, "TComponent"};

    void SetUp() override
    {
        query->setObjectName(QStringLiteral("Query1"));
        memo->setObjectName(QStringLiteral("Memo1"));
        list->setObjectName(QStringLiteral("ListBox1"));
        combo->setObjectName(QStringLiteral("ComboBox1"));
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

struct Holder {
    const char *name;
    std::function<QStringList(Strings &)> lines;
};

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

TEST_F(Strings, EveryChangeReachesTheHolderAtOnce)
{
    const QStringList expected{QStringLiteral("select b"), QStringLiteral(", c"), QStringLiteral("from t")};
    for (const Holder &h : kHolders) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(call("Edit", {QString::fromLatin1(h.name)}).toString(), QStringLiteral("3|2|select b\r\n, c\r\nfrom t\r\n"));
        EXPECT_EQ(h.lines(*this), expected);
        const QString outside = call("Outside", {QString::fromLatin1(h.name)}).toString();
        EXPECT_TRUE(outside.contains(QStringLiteral("List index out of bounds (7)"))) << outside.toStdString();
        call("SetText", {QString::fromLatin1(h.name), QStringLiteral("bir\r\niki\r\n")});
        EXPECT_EQ(h.lines(*this), (QStringList{QStringLiteral("bir"), QStringLiteral("iki")}));
    }
}

TEST_F(Strings, AssignCopiesLinesBetweenHolders)
{
    query->SetSQL({QStringLiteral("select *"), QStringLiteral("from stok")});
    call("Copy", {QStringLiteral("Query1"), QStringLiteral("Memo1")});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("select *\nfrom stok"));
    // the host's own change is what the script sees next
    list->addItems({QStringLiteral("x"), QStringLiteral("y")});
    call("Copy", {QStringLiteral("ListBox1"), QStringLiteral("Query1")});
    EXPECT_EQ(query->SQL(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

} // namespace
