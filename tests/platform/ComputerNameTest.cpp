/*
 * Checks that ComputerName falls back to the machine's host name when nothing is stored, and that
 * a name written through RegistryStore under the computer-name key takes its place. SetUp points
 * the store at a fresh temporary folder and TearDown clears it, so a name stored by one test never
 * reaches another.
 */
#include "ComputerName.h"

#include "RegistryStore.h"

#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ComputerNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::RegistryStore::setRootFolder(m_dir.path());
    }
    void TearDown() override { platform::RegistryStore::setRootFolder(QString()); }

    QTemporaryDir m_dir;
};

TEST_F(ComputerNameTest, TheHostNameWithoutAStoredName)
{
    EXPECT_EQ(platform::ComputerName(), QSysInfo::machineHostName());
}

TEST_F(ComputerNameTest, AStoredNameWins)
{
    ASSERT_TRUE(platform::RegistryStore().writeString(
        u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", u"ComputerName",
        QStringLiteral("KASA-2")));
    EXPECT_EQ(platform::ComputerName(), QStringLiteral("KASA-2"));
}

} // namespace
