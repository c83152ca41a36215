/*
 * Checks the shared constants object returned by Sabitler(): it starts empty, TSabitler::Create
 * puts a new instance in its place with the code and version text read into numbers, and the debug
 * switch and server address are kept in the settings cache. StartsEmpty only holds if it runs
 * before CreateReplacesTheInstance, which is gtest's declaration order unless tests are shuffled.
 */
#include "NuvatoSabitler.h"

#include "HelperOyCache.h"

#include <gtest/gtest.h>

namespace {

TEST(NuvatoSabitler, StartsEmpty)
{
    TSabitler *constants = Sabitler();
    ASSERT_NE(constants, nullptr);
    // Repeated calls give back the same pointer, so every caller shares one instance.
    EXPECT_EQ(Sabitler(), constants);
    EXPECT_TRUE(constants->AppKod().isEmpty());
    EXPECT_EQ(constants->NuvatoVersion(), 0);
    EXPECT_EQ(constants->VersiyonInt(), 0);
    EXPECT_EQ(constants->AppKodFull(), QString());
}

TEST(NuvatoSabitler, CreateReplacesTheInstance)
{
    TSabitler *created = TSabitler::Create(QStringLiteral("QCR"), QStringLiteral("26.02.01"), 9);
    EXPECT_EQ(Sabitler(), created);
    EXPECT_EQ(created->AppKodFull(), QStringLiteral("QCR9"));
    // Each dotted part is read in turn, so "26.02.01" becomes 260201.
    EXPECT_EQ(created->VersiyonInt(), 260201);
    EXPECT_EQ(created->VersiyonExeInt(), 0);
    created->SetVersiyon(QStringLiteral("26.03.01"));
    EXPECT_EQ(created->VersiyonInt(), 260301) << "a new version text is read again";
    created->SetVersiyonExe(QStringLiteral("99999999999.1"));
    EXPECT_EQ(created->VersiyonExeInt(), 0) << "digits beyond 32 bits are no version";
    EXPECT_TRUE(created->FolderLog().endsWith(QStringLiteral("/Logs/")));
    EXPECT_TRUE(created->FolderTemp().endsWith(QStringLiteral("/TEMP/")));

    TSabitler *other = TSabitler::Create(QStringLiteral("QRS"), QString(), 0);
    EXPECT_EQ(Sabitler(), other);
    EXPECT_EQ(other->AppKodFull(), QStringLiteral("QRS"));
}

TEST(NuvatoSabitler, DebugSwitchLivesInTheSettingsCache)
{
    TSabitler *constants = Sabitler();
    SettingsCache()->SetAutoSave(false);
    // Auto-save is off and the key is removed, so the switch starts false whatever the cache held
    // before.
    SettingsCache()->Remove(QStringLiteral("debug"));
    EXPECT_FALSE(constants->IsDebug());
    constants->SetIsDebug(true);
    EXPECT_TRUE(constants->IsDebug());
    EXPECT_TRUE(SettingsCache()->Get(QStringLiteral("debug"), false).toBool());
    // An address exists before any setting is made. The next line shows that an "ABK.FINServer"
    // entry in the cache takes its place.
    EXPECT_FALSE(constants->ABKFINServer().isEmpty());
    SettingsCache()->AddOrSet(QStringLiteral("ABK.FINServer"), QStringLiteral("https://fin.local/api"));
    EXPECT_EQ(constants->ABKFINServer(), QStringLiteral("https://fin.local/api"));
}

} // namespace
