#include "App.Global.h"

#include "Interfaces.h"

#include "AppTestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// A translator that records what it was asked and answers in upper case.
class RecordingTranslator : public QObject, public ITranslate
{
public:
    ITranslate *SetTransleteFile(const QString &) override { return this; }
    ITranslate *ToOrginal(QWidget *) override { return this; }
    ITranslate *Translate(QWidget *, bool) override { return this; }
    QString Translate(const QString &text) override
    {
        asked << text;
        return text.toUpper();
    }
    QObject *GetObject() override { return this; }

    QStringList asked;
};

TEST(AppGlobal, TranslateTextWithoutTranslatorAnswersTheText)
{
    ASSERT_EQ(GlobalTranslator(), nullptr);
    EXPECT_EQ(TranslateText(QStringLiteral("Bilgi")), QStringLiteral("Bilgi"));
}

TEST(AppGlobal, TheFirstTranslatorIsTheProcessWideOne)
{
    RecordingTranslator first;
    RecordingTranslator second;
    ASSERT_TRUE(SetGlobalTranslator(&first));
    EXPECT_FALSE(SetGlobalTranslator(&second)) << "a later translator never replaces the first";
    EXPECT_EQ(TranslateText(QStringLiteral("Bilgi")), QStringLiteral("BILGI"));
    TNuvatoApp app(QStringLiteral("QAL"), 9);
    EXPECT_EQ(app.Translate(QStringLiteral("Soru")), TranslateText(QStringLiteral("Soru")));
    EXPECT_EQ(first.asked, (QStringList{"Bilgi", "Soru", "Soru"}));
    EXPECT_TRUE(second.asked.isEmpty());
    ClearGlobalTranslator(&second);
    EXPECT_EQ(GlobalTranslator(), &first) << "only the registered translator clears the reference";
    ClearGlobalTranslator(&first);
    EXPECT_EQ(GlobalTranslator(), nullptr);
}

TEST(AppGlobal, ApplicationObject)
{
    TNuvatoApp app(QStringLiteral("QAL"), 7);
    EXPECT_EQ(app.NuvatoVersion().toUInt(), 7u);
    EXPECT_FALSE(app.GetNuvatoVersion(1).isValid());
    ASSERT_TRUE(SelfApp());
    EXPECT_EQ(SelfApp()->_Code(), QStringLiteral("QAL"));
    EXPECT_EQ(SelfApp()->_NuvatoVersion(), 9) << "the product record is always of family version 9";
    app.WriteBarrier();
    EXPECT_EQ(app.ServerTimeOffset(), 0.0);
}

// The application's title is the product's full name, for the captions of message boxes;
// no display name is set, which Qt would append to every window's title.
TEST(AppGlobal, TheApplicationTitleIsTheFullNameAndNoWindowTitleGetsItTwice)
{
    testsupport::Application();
    TNuvatoApp app(QStringLiteral("QAL"), 9);
    ASSERT_TRUE(SelfApp());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), SelfApp()->NameFull());
    EXPECT_EQ(QCoreApplication::applicationName(), SelfApp()->NameFull());
    // With no display name of its own the display name follows the application's name.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"))
        << "a display name was set: Qt would add \" — " << qPrintable(SelfApp()->NameFull()) << "\" to titles";
    QCoreApplication::setApplicationName(SelfApp()->NameFull());
}

TEST(AppGlobal, SystemObjectsLiveInTheObjectCache)
{
    TNuvatoApp app(QStringLiteral("QAL"), 9);
    QObject first;
    QObject second;
    EXPECT_EQ(app.GetSystemObject(5), nullptr);
    app.SetSystemObject(5, &first);
    EXPECT_EQ(app.GetSystemObject(5), &first);
    EXPECT_EQ(app.SetSystemObject(&second, 5), &app);
    EXPECT_EQ(app.GetSystemObject(5), &second);
    // Slot 2 has the running program's record fill its translated name.
    app.SetSystemObject(2, &first);
    EXPECT_EQ(SelfApp()->_NameTranslate(), QStringLiteral("Installer"));
}

} // namespace
