/*
 * Checks TOyXML against its observable behaviour: reading values by a path of element names below
 * the root, with names matched regardless of ASCII case; writing values and adding child elements;
 * and turning a document into text and files. Each test builds its own TOyXML, so no state passes
 * between tests. Every failing input is expected to raise XmlDocumentError, and a failed load must
 * keep the document that was loaded before it.
 */
#include "OyXML.h"

#include "FileTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Musteri holds a nested <b> element, so a read of Musteri must join all text below it ("Ali
// Veli"). The two Satir elements let a test show that reads take the first one with a given name.
const QString kOrder = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Siparis><Baslik><No>42</No><Musteri>Ali <b>Veli</b></Musteri></Baslik>"
    "<Satirlar><Satir><Kod>A1</Kod></Satir><Satir><Kod>B2</Kod></Satir></Satirlar></Siparis>");

TEST(OyXMLTest, PathsStartBelowTheRootAndIgnoreAsciiCase)
{
    TOyXML xml;
    xml.LoadFromText(kOrder);
    // The exists field checks NodeExists for the path only, not for the name. So "a missing child"
    // is still true, because Baslik exists even though Tarih does not.
    struct Case
    {
        const char *what;
        QStringList path;
        const char *name;
        const char16_t *value;
        bool exists;
    } const cases[] = {
        {"a child of the root", {QStringLiteral("Baslik")}, "No", u"42", true},
        {"names in another case", {QStringLiteral("BASLIK")}, "no", u"42", true},
        {"all text inside the child", {QStringLiteral("Baslik")}, "Musteri", u"Ali Veli", true},
        {"the first of equal names", {QStringLiteral("Satirlar"), QStringLiteral("Satir")}, "Kod", u"A1", true},
        {"the root itself is not on a path", {QStringLiteral("Siparis")}, "Baslik", u"", false},
        {"a missing child", {QStringLiteral("Baslik")}, "Tarih", u"", true},
        {"a missing path", {QStringLiteral("Yok")}, "No", u"", false},
        {"the empty path is the root", {}, "Baslik", u"4" "2Ali Veli", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(xml.GetValue(c.path, QLatin1String(c.name)), QString::fromUtf16(c.value)) << c.what;
        EXPECT_EQ(xml.NodeExists(c.path), c.exists) << c.what;
    }
}

TEST(OyXMLTest, SetValueAndAddNodeAnswerWhetherTheyChangedTheDocument)
{
    TOyXML xml;
    xml.NewXML(QStringLiteral("Ayarlar"));
    EXPECT_TRUE(xml.NodeExists({}));
    // SetValue only changes an element that already exists and never creates one, so on the new
    // document it answers false.
    EXPECT_FALSE(xml.SetValue({}, QStringLiteral("Dil"), QStringLiteral("tr")));
    EXPECT_TRUE(xml.AddNode({}, QStringLiteral("Dil"), QStringLiteral("tr")));
    EXPECT_TRUE(xml.AddNode({}, QStringLiteral("Sunucu"), QString()));
    // The lowercase path still finds Sunucu, so this adds the first Port.
    EXPECT_TRUE(xml.AddNode({QStringLiteral("sunucu")}, QStringLiteral("Port"), QStringLiteral("3050")));
    EXPECT_TRUE(xml.AddNode({QStringLiteral("Sunucu")}, QStringLiteral("Port"), QStringLiteral("3051")));
    EXPECT_FALSE(xml.AddNode({QStringLiteral("Yok")}, QStringLiteral("Port"), QStringLiteral("1")));
    EXPECT_TRUE(xml.SetValue({}, QStringLiteral("DIL"), QStringLiteral("en & <de>")));
    EXPECT_EQ(xml.GetValue({}, QStringLiteral("Dil")), QStringLiteral("en & <de>"));
    // A second child of the same name is added; reads find the first.
    EXPECT_EQ(xml.GetValue({QStringLiteral("Sunucu")}, QStringLiteral("Port")), QStringLiteral("3050"));
    // This queries XMLDoc directly, bypassing GetValue, which only sees the first Port, to count
    // both Port siblings.
    EXPECT_EQ(xml.XMLDoc.select_nodes("/Ayarlar/Sunucu/Port").size(), 2u);
    EXPECT_TRUE(xml.XMLText().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(xml.XMLText().contains(QStringLiteral("<Dil>en &amp; &lt;de&gt;</Dil>")));
}

TEST(OyXMLTest, FilesAndTextsRoundTripAndBadXmlRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("ayar.xml"));
    TOyXML written;
    written.NewXML(QStringLiteral("Kök"));
    ASSERT_TRUE(written.AddNode({}, QStringLiteral("Şehir"), QStringLiteral("İzmir")));
    written.SaveToFile(file);

    TOyXML read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.GetValue({}, QStringLiteral("Şehir")), QStringLiteral("İzmir"));
    EXPECT_EQ(read.XMLText(), written.XMLText());

    // The text is malformed because <b> is never closed.
    EXPECT_THROW(read.LoadFromText(QStringLiteral("<a><b></a>")), XmlDocumentError);
    EXPECT_EQ(read.GetValue({}, QStringLiteral("Şehir")), QStringLiteral("İzmir")) << "kept after a failed load";
    EXPECT_THROW(read.LoadFromFile(dir.filePath(QStringLiteral("yok.xml"))), XmlDocumentError);
    // Overwrites the saved file with a document whose root is never closed.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "<?xml version=\"1.0\"?><a>"));
    EXPECT_THROW(read.LoadFromFile(file), XmlDocumentError);
    // A root name with a space is not a valid element name.
    EXPECT_THROW(read.NewXML(QStringLiteral("iki kelime")), XmlDocumentError);
    // The folder named in the path does not exist, so the save cannot succeed.
    EXPECT_THROW(read.SaveToFile(dir.filePath(QStringLiteral("yok/ayar.xml"))), XmlDocumentError);
}

} // namespace
