/*
 * Checks that TOyMemoryData can be made through Qt's meta-object system by class name with a null
 * parent, and that it is a TJvMemoryData. It must also work as an in-memory table: fields are
 * defined, the dataset is created, rows are appended, then located by value and read back.
 */
#include "OyMemoryData.h"

#include <gtest/gtest.h>

#include <QMetaObject>

#include <memory>

using namespace platform;

namespace {

TEST(TOyMemoryDataTest, IsMadeByItsClassNameAndHoldsRows)
{
    // Forms make it by name, and code tests memory tables against its base.
    std::unique_ptr<QObject> made(TOyMemoryData::staticMetaObject.newInstance(Q_ARG(QObject *, nullptr)));
    auto *table = qobject_cast<TOyMemoryData *>(made.get());
    ASSERT_NE(table, nullptr);
    // A non-null result shows the base class is reachable through qobject_cast.
    EXPECT_NE(qobject_cast<TJvMemoryData *>(made.get()), nullptr);
    EXPECT_STREQ(made->metaObject()->className(), "TOyMemoryData");
    table->FieldDefs().Add(QStringLiteral("ADI"), ftString, 20);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
    table->CreateDataSet();
    table->AppendRecord({QStringLiteral("a"), 1.5});
    table->AppendRecord({QStringLiteral("b"), 2.5});
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_TRUE(table->Locate(QStringLiteral("ADI"), QStringLiteral("b")));
    EXPECT_DOUBLE_EQ(table->FieldByName(QStringLiteral("TUTAR"))->AsFloat(), 2.5);
}

} // namespace
