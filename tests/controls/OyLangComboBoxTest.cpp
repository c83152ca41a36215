/*
 * Checks TOyLangComboBox, a combo box whose current item maps by index onto a parallel FieldList
 * of values. GetValue returns the entry for the current index, or an empty string when the index
 * has no entry. The fixture makes sure an application object exists before any widget is built.
 * FieldList, GetValue and About are also reached through Qt's meta-object system by name.
 */
#include "OyLangComboBox.h"

#include "AppTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class TOyLangComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_F(TOyLangComboBoxTest, ValueOfTheSelectedItem)
{
    TOyLangComboBox combo;
    combo.addItems({QStringLiteral("Yok"), QStringLiteral("Cari Kodu"), QStringLiteral("Cari Adı")});
    // The list is shorter than the three items and its first entry is empty. Index 0 yields an
    // empty value, just as an index past the list does.
    combo.SetFieldList({QString(), QStringLiteral("C.KODU")});

    const struct
    {
        int index;
        const char *value;
    } cases[] = {{0, ""}, {1, "C.KODU"}, {2, ""} /* beyond FieldList */, {-1, ""} /* nothing selected */};
    for (const auto &c : cases) {
        combo.setCurrentIndex(c.index);
        EXPECT_EQ(combo.GetValue(), QString::fromLatin1(c.value)) << c.index;
    }
}

TEST_F(TOyLangComboBoxTest, FieldListIsACopyAndReachableByName)
{
    QStringList values{QStringLiteral("A.X"), QStringLiteral("A.Y")};
    TOyLangComboBox combo;
    combo.SetFieldList(values);
    // Changing the caller's list after SetFieldList must not reach the combo, so the combo keeps
    // its own copy.
    values[0] = QStringLiteral("changed");
    EXPECT_EQ(combo.FieldList().first(), QStringLiteral("A.X"));
    // FieldList() gives write access: the appended entry shows up through the "FieldList"
    // property.
    combo.FieldList().append(QStringLiteral("A.Z"));
    EXPECT_EQ(combo.property("FieldList").toStringList(),
              (QStringList{QStringLiteral("A.X"), QStringLiteral("A.Y"), QStringLiteral("A.Z")}));
    combo.addItems({QStringLiteral("x"), QStringLiteral("y")});
    // Adding items to an empty combo selects index 0, so one Down key moves to index 1, whose
    // value is "A.Y".
    QTest::keyClick(&combo, Qt::Key_Down);
    QString value;
    // GetValue is called by name through the meta-object, so it must be invokable, not just a
    // plain member.
    QMetaObject::invokeMethod(&combo, "GetValue", Q_RETURN_ARG(QString, value));
    EXPECT_EQ(value, QStringLiteral("A.Y"));
    EXPECT_EQ(combo.property("About").toString(), QStringLiteral("s1.01"));
}

} // namespace
