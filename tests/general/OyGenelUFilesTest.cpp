/*
 * Tests TOyGenelCmp's helpers for small files, pictures, Base64 and ciphers, zip archives, picture
 * windows and badges, bar codes, help topics and printing. FilesTest gives each test its own
 * temporary folder as the program folder and records messages through the hook. ZipTest adds a
 * small source tree, and CupsTest starts a print scheduler of its own. Results are read back
 * through Qt and, where installed, through outside tools (identify, python3, unzip, zip, zbarimg,
 * lpstat). A missing tool either skips the test or skips only that outside check. Run returns
 * output only after a normal exit with code 0, and the checks use that as their sign of success.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "CodePage.h"
#include "ConvertErrors.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "LazyLibraryTestSupport.h"
#include "PortTestSupport.h"
#include "PythonTestSupport.h"
#include "ImageList.h"
#include "MetafileTestSupport.h"
#include "SqlConnection.h"
#include "StBarCode.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <functional>
#include <system_error>

#include <unistd.h>

namespace {

// Every test runs with the program folder (and so "Error.Log") in a temporary folder,
// and with a message hook that records what the user would have been told.
class FilesTest : public ::testing::Test
{
protected:
    // SetUp runs before each test, so every test gets a fresh temporary folder, program path and
    // list of messages.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("app"))));
        // The executable path points inside the temporary folder, so files the helpers write next
        // to the program stay with this test.
        TUtils::Folder()->SetExePath(Path(QStringLiteral("app/program")));
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            accept = true;
            m_messages << text;
        });
    }

    QString Path(const QString &relative) const { return m_dir.filePath(relative); }

    // A program's output when it ran and ended with code 0; none otherwise.
    static std::optional<QByteArray> Run(const QString &program, const QStringList &args)
    {
        // A tool not found on the search path gives no output, and callers then skip their outside
        // check.
        if (QStandardPaths::findExecutable(program).isEmpty())
            return std::nullopt;
        QProcess process;
        process.start(program, args);
        // Waits up to a minute. A timeout, a crash or a nonzero exit all give nullopt, so an
        // optional holding a value means the tool succeeded.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput();
    }

    // A picture with something to see: a gradient and a diagonal.
    QString MakePicture(const QString &name, int w, int h, const char *format = nullptr)
    {
        // ARGB32 keeps the alpha of 200 set below, for formats that can store it.
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 128, 200));
        // The diagonal adds a sharp edge across the whole picture.
        QPainter(&image).drawLine(0, 0, w, h);
        const QString path = Path(name);
        // With format nullptr the extension chooses the format. Passing one writes content that
        // need not match the name, as the GIF-named PNG below does.
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    QTemporaryDir m_dir;
    TOyGenelCmp genel;
    QStringList m_messages;
};

// --- small files ---------------------------------------------------------------------

TEST_F(FilesTest, GetFileHeaderReadsTheByteOrderMark)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        TOyFileHeader expected;
    } cases[] = {
        {"empty", QByteArray(), fhAscii},
        {"utf8_bom", QByteArray("\xEF\xBB\xBFtext"), fhUTF8},
        {"only_ff_fe", QByteArray("\xFF\xFE"), fhUTF8_LI},
        {"big_endian", QByteArray("\xFE\xFF\x00\x41", 4), fhUTF8_BI},
        {"plain", QByteArray("ab"), fhAscii},
        {"half_utf8_bom", QByteArray("\xEF\xBB"), fhAscii},
    };
    // Only a complete three-byte UTF-8 mark counts, so two of its bytes give fhAscii. Each
    // two-byte mark is enough on its own, and an empty file counts as ASCII.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path(QString::fromLatin1(c.what));
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        EXPECT_EQ(TOyGenelCmp::GetFileHeader(path), c.expected);
    }
    // A file that cannot be opened throws instead of giving a header kind.
    EXPECT_THROW(TOyGenelCmp::GetFileHeader(Path(QStringLiteral("missing"))), std::system_error);
}

TEST_F(FilesTest, TextFileValuesRoundTrip)
{
    const QString path = Path(QStringLiteral("ayar.txt"));
    // The input mixes LF, a lone CR and no final break. The file gets CR LF after every line, the
    // last one included, as the expected bytes show.
    TOyGenelCmp::StringSaveToFile(QString::fromUtf16(u"A=1\nKarakter=ğış\rlast=x=y"), path);
    // Lines end in CR LF, the text is in the ANSI code page.
    EXPECT_EQ(testsupport::ReadFileBytes(path), platform::ToAnsi(QString::fromUtf16(u"A=1\r\nKarakter=ğış\r\nlast=x=y\r\n")));
    // Keys match without regard to case. The value is everything after the first '=', so 'last'
    // gives 'x=y'.
    EXPECT_EQ(TOyGenelCmp::FileLoadToString(path, QStringLiteral("karakter")), QString::fromUtf16(u"ğış"));
    EXPECT_EQ(TOyGenelCmp::FileLoadToString(path, QStringLiteral("LAST")), QStringLiteral("x=y"));
    // An absent key and a missing file both give an empty string, with no exception.
    EXPECT_EQ(TOyGenelCmp::FileLoadToString(path, QStringLiteral("none")), QString());
    EXPECT_EQ(TOyGenelCmp::FileLoadToString(Path(QStringLiteral("missing")), QStringLiteral("A")), QString());
    // Rewritten as UTF-8 with no mark, the value still reads back correctly.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, QString::fromUtf16(u"K=çay\n").toUtf8()));
    EXPECT_EQ(TOyGenelCmp::FileLoadToString(path, QStringLiteral("k")), QString::fromUtf16(u"çay")) << "UTF-8 too";
    // A missing folder makes saving throw; the helper does not create the folder.
    EXPECT_THROW(TOyGenelCmp::StringSaveToFile(QStringLiteral("x"), Path(QStringLiteral("no/such/folder/f.txt"))),
                 std::system_error);
}

TEST(OyGenelUFiles, ValueItemsOriginsAndPictureNames)
{
    const struct
    {
        const char *value;
        int index;
        const char *separator;
        const char *expected;
    } items[] = {
        {"a;b;c", 2, ";", "b"},  {"a;b;c", 4, ";", ""},     {"a;b;c", 1, ";;", "a;b;c"},
        {"a; b ;c", 2, ";", "b"}, {"a;b;c", 0, ";", ""},     {"", 1, ";", ""},
    };
    // Items are counted from 1 and trimmed, so 'a; b ;c' at 2 gives 'b'. An index of 0 or past the
    // end gives empty text. A separator that does not occur gives the whole value as item 1.
    for (const auto &c : items) {
        EXPECT_EQ(TOyGenelCmp::GetValueItems(QString::fromLatin1(c.value), c.index, QString::fromLatin1(c.separator)),
                  QString::fromLatin1(c.expected))
            << c.value << " " << c.index << " " << c.separator;
    }
    // The quotes around each part are dropped and the dot between them kept.
    EXPECT_EQ(TOyGenelCmp::GetOrigin(QStringLiteral("\"S\".\"ADI\"")), QStringLiteral("S.ADI"));

    const struct
    {
        const char *name;
        bool picture;
    } names[] = {{"a.JPG", true}, {"a.jpeg", true}, {"b.Bmp", true}, {"c.gif", true}, {"d.wmf", true},
                 {"e.png", true}, {"f.tif", false}, {"jpg", false},  {"g.jpg.txt", false}};
    // Only the last extension counts, with case ignored. tif is not among the picture kinds, and a
    // bare 'jpg' has no extension at all.
    for (const auto &c : names)
        EXPECT_EQ(TOyGenelCmp::FileIsPicture(QString::fromLatin1(c.name)), c.picture) << c.name;
}

TEST_F(FilesTest, DeleteFolderRefusesDangerousPathsAndFollowsNoLinks)
{
    const QString outside = Path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(testsupport::WriteFileBytes(outside + QStringLiteral("/keep.txt"), "keep"));
    const QString tree = Path(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(testsupport::WriteFileBytes(tree + QStringLiteral("/sub/deeper/f.txt"), "x"));
    // A link inside the tree points outside it, so deleting the tree must not reach keep.txt.
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/sub/link")));
    const QString linkToOutside = Path(QStringLiteral("linked"));
    // A link to a folder, passed directly, is also among the refused paths.
    ASSERT_TRUE(QFile::link(outside, linkToOutside));

    const struct
    {
        const char *what;
        QString path;
    } refused[] = {
        {"empty", QString()},
        {"blank", QStringLiteral("  ")},
        {"relative", QStringLiteral("tree")},
        {"root", QStringLiteral("/")},
        {"root_by_dots", QStringLiteral("/tmp/..")},
        {"home", QDir::homePath()},
        {"home_with_slash", QDir::homePath() + u'/'},
        {"link_to_folder", linkToOutside},
        {"missing", Path(QStringLiteral("missing"))},
    };
    // Each path is refused with false: empty, blank, relative, the root (also when reached through
    // '..'), the home folder with or without a slash, a link, and a missing folder.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TOyGenelCmp::DeleteFolder(c.path));
    }
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));

    // A trailing slash is accepted. The tree goes entirely, and the link inside it is removed
    // without entering it.
    EXPECT_TRUE(TOyGenelCmp::DeleteFolder(tree + u'/'));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt"))) << "a link inside is removed, not followed";
}

// --- pictures ------------------------------------------------------------------------

TEST_F(FilesTest, SaveScaledImageSizesAndFormats)
{
    const struct
    {
        const char *what;
        const char *input;
        int w, h, maxW, maxH;
        int expectedW, expectedH;
        const char *identifyFormat;
    } cases[] = {
        {"landscape_height_raised_to_50", "wide.png", 1000, 10, 100, 100, 100, 50, "PNG"},
        {"landscape", "land.jpg", 400, 300, 100, 100, 100, 75, "JPEG"},
        {"portrait", "tall.jpeg", 300, 600, 100, 200, 100, 200, "JPEG"},
        {"square_uses_height", "square.bmp", 500, 500, 80, 120, 120, 120, "BMP"},
    };
    // Scaling keeps the aspect ratio: 400x300 into 100x100 gives 100x75, and 300x600 into 100x200
    // gives 100x200. A square takes the height bound, even when it is above the width bound:
    // 500x500 with 80 and 120 gives 120x120. 1000x10 would give 100x1, but the height is raised to
    // 50.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString input = MakePicture(QString::fromLatin1(c.input), c.w, c.h);
        // The output's own extension is not looked at: the input's format is written.
        const QString output = Path(QStringLiteral("out_") + QString::fromLatin1(c.what) + QStringLiteral(".dat"));
        QImage graphic;
        // graphic receives the scaled picture. With the last argument false, a failure gives false
        // instead of throwing.
        ASSERT_TRUE(genel.SaveScaledImage(c.maxW, c.maxH, input, output, &graphic, false));
        EXPECT_EQ(graphic.size(), QSize(c.expectedW, c.expectedH));
        const QImage written(output);
        EXPECT_EQ(written.size(), QSize(c.expectedW, c.expectedH));
        // identify prints the format, width, height and interlace mode, separated by spaces, so
        // four fields are expected.
        const auto identified = Run(QStringLiteral("identify"),
                                    {QStringLiteral("-format"), QStringLiteral("%m %w %h %[interlace]"), output});
        if (!identified)
            continue; // ImageMagick absent: Qt's reading above stands
        const QStringList fields = QString::fromLatin1(*identified).split(u' ');
        ASSERT_EQ(fields.size(), 4);
        // A BMP may be reported as BMP3, so only the start of the format is compared.
        EXPECT_TRUE(fields[0].startsWith(QLatin1String(c.identifyFormat))) << fields[0].toStdString(); // BMP3
        EXPECT_EQ(fields[1].toInt(), c.expectedW);
        EXPECT_EQ(fields[2].toInt(), c.expectedH);
        // JPEG output must be progressive, which identify reports as a JPEG interlace.
        if (fields[0] == QLatin1String("JPEG"))
            EXPECT_EQ(fields[3], QStringLiteral("JPEG")) << "progressive JPEG";
    }
    // The file holds PNG bytes under a .gif name and is still refused.
    EXPECT_FALSE(genel.SaveScaledImage(100, 100, MakePicture(QStringLiteral("g.gif"), 10, 10, "png"),
                                       Path(QStringLiteral("o.gif")), nullptr, false))
        << "GIF is not scaled";
    // A zero bound gives false.
    EXPECT_FALSE(genel.SaveScaledImage(0, 100, Path(QStringLiteral("wide.png")), Path(QStringLiteral("o.png")),
                                       nullptr, false));
}

TEST_F(FilesTest, SaveScaledImageNeverLosesTheOutput)
{
    // Scaling a picture onto itself keeps a picture there.
    const QString self = MakePicture(QStringLiteral("self.png"), 800, 600);
    // Input and output are the same file: 800x600 into 200x200 gives 200x150, and the file ends up
    // holding the scaled picture.
    ASSERT_TRUE(genel.SaveScaledImage(200, 200, self, self, nullptr, false));
    EXPECT_EQ(QImage(self).size(), QSize(200, 150));

    // A failing scale leaves the old output as it was.
    const QString damaged = Path(QStringLiteral("damaged.jpg"));
    ASSERT_TRUE(testsupport::WriteFileBytes(damaged, "not a picture at all"));
    const QString output = Path(QStringLiteral("existing.jpg"));
    ASSERT_TRUE(testsupport::WriteFileBytes(output, "the previous output"));
    // A damaged input gives false here and throws runtime_error with the last argument true.
    // Either way, the earlier output keeps its bytes.
    EXPECT_FALSE(genel.SaveScaledImage(100, 100, damaged, output, nullptr, false));
    EXPECT_EQ(testsupport::ReadFileBytes(output), QByteArray("the previous output"));
    EXPECT_THROW(genel.SaveScaledImage(100, 100, damaged, output, nullptr, true), std::runtime_error);
    EXPECT_EQ(testsupport::ReadFileBytes(output), QByteArray("the previous output"));
}

TEST_F(FilesTest, ConvertToJPG2)
{
    const QString png = MakePicture(QStringLiteral("a.png"), 64, 32);
    const QString jpg = Path(QStringLiteral("a.jpg"));
    // The JPEG is written at the picture's own size with quality 90 and sends no message.
    ASSERT_TRUE(genel.ConvertToJPG2(png, jpg));
    EXPECT_EQ(QImage(jpg).size(), QSize(64, 32));
    if (const auto identified =
            Run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %Q"), jpg})) {
        EXPECT_EQ(QString::fromLatin1(*identified), QStringLiteral("JPEG 90"));
    }
    EXPECT_TRUE(m_messages.isEmpty());

    // A missing input gives false.
    EXPECT_FALSE(genel.ConvertToJPG2(Path(QStringLiteral("missing.png")), jpg));
    ASSERT_TRUE(testsupport::WriteFileBytes(Path(QStringLiteral("drawing.wmf")), "metafile"));
    // ConvertToJPG gives a null image in both cases and sends one message for each, in call order:
    // first for the .wmf file, then for the missing one.
    EXPECT_TRUE(genel.ConvertToJPG(Path(QStringLiteral("drawing.wmf"))).isNull());
    EXPECT_TRUE(genel.ConvertToJPG(Path(QStringLiteral("missing.png"))).isNull());
    EXPECT_EQ(m_messages, (QStringList{QString::fromUtf16(u"Tanınmayan resim formatı."),
                                       QString::fromUtf16(u"Resim dosyası bulunamadı.")}));
}

TEST_F(FilesTest, GraphicFromStreamRewindsAndDrawsMetafiles)
{
    QByteArray png;
    QBuffer pngBuffer(&png);
    ASSERT_TRUE(pngBuffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImage(7, 5, QImage::Format_RGB32).save(&pngBuffer, "png"));
    pngBuffer.close();
    QBuffer stream(&png);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The stream is already at its end, yet the picture is read, so the helper reads from the
    // start rather than from the current position.
    stream.seek(png.size()); // read to the end already
    EXPECT_EQ(TOyGenelCmp::GraphicFromStream(stream).size(), QSize(7, 5));

    // A Windows metafile is drawn at 96 dots an inch.
    QByteArray metafile = testsupport::WindowsMetafile(200, 100);
    QBuffer metafileStream(&metafile);
    ASSERT_TRUE(metafileStream.open(QIODevice::ReadOnly));
    // A metafile stream that starts partway through is read from the start as well.
    metafileStream.seek(5);
    const QImage drawn = TOyGenelCmp::GraphicFromStream(metafileStream);
    // The picture comes out at 200x100 pixels. The two sampled points show it was drawn as well as
    // sized.
    EXPECT_EQ(drawn.size(), QSize(200, 100));
    EXPECT_EQ(drawn.pixelColor(50, 25), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(150, 75), QColor(Qt::blue));

    QByteArray garbage("no picture");
    QBuffer bad(&garbage);
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    // Bytes that are no picture give a null image, not an exception.
    EXPECT_TRUE(TOyGenelCmp::GraphicFromStream(bad).isNull());
}

// --- codecs --------------------------------------------------------------------------

TEST(OyGenelUFiles, StreamToBase64MatchesPythonsLayout)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // 57 bytes fill one 76-character line (57 / 3 * 4 = 76), so these sizes cover empty, short,
    // exact, one-over and several-line output.
    for (const int size : {0, 1, 56, 57, 58, 114, 1000}) {
        SCOPED_TRACE(size);
        QByteArray data(size, '\0');
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + 3);
        // Python writes 76-character lines each ended by a line break; a partial last
        // line gets none here.
        const auto python = testsupport::RunPython(QStringLiteral(
            "import base64,sys; d=sys.stdin.buffer.read(); sys.stdout.write(base64.encodebytes(d).decode())"),
                                                   data);
        ASSERT_TRUE(python);
        // Python's LF becomes CR LF. When the size is not a multiple of 57, the last line is
        // partial and its break is chopped. For 58 bytes this gives one 76-character line, CR LF,
        // then 4 characters; for 0 bytes it gives empty text.
        QString expected = QString::fromLatin1(*python).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (size % 57 != 0)
            expected.chop(2);
        QByteArray prefixed = QByteArray("skip") + data;
        QBuffer stream(&prefixed);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        // Encoding starts at the stream's current position, so the 4-byte prefix is left out.
        stream.seek(4); // from the current position on
        const QString text = TOyGenelCmp::StreamToBase64(stream);
        EXPECT_EQ(text, expected);
        // Decoding the text gives the original bytes back.
        EXPECT_EQ(TOyGenelCmp::Base64ToDecodeStream(text.toLatin1()), data);
    }
}

TEST_F(FilesTest, Base64DecodersRejectStrays)
{
    // Line breaks are skipped during decoding. Any other stray character throws ConvertError: a
    // '*', a space, or '=' before the end.
    EXPECT_EQ(TOyGenelCmp::Base64ToDecodeStream("aGVs\r\nbG8=\n"), QByteArray("hello"));
    EXPECT_THROW(TOyGenelCmp::Base64ToDecodeStream("aGVs*bG8="), platform::ConvertError);
    EXPECT_THROW(TOyGenelCmp::Base64ToDecodeStream("aGVs bG8="), platform::ConvertError);
    EXPECT_THROW(TOyGenelCmp::Base64ToDecodeStream("a=GV"), platform::ConvertError);
    const QString file = Path(QStringLiteral("decoded.bin"));
    // The file holds exactly the decoded bytes, zero byte and high byte included, with no text
    // conversion.
    TOyGenelCmp::Base64ToDecodeFile("AAEC/w==", file);
    EXPECT_EQ(testsupport::ReadFileBytes(file), QByteArray("\x00\x01\x02\xff", 4));
}

TEST(OyGenelUFiles, CiphersAndRandomTexts)
{
    const QString text = QString::fromUtf16(u"Gizli metin ğüşiöç 123");
    EXPECT_NE(TOyGenelCmp::EnDeCrypt(text), text);
    // EnDeCrypt undoes itself: applying it twice gives the input back.
    EXPECT_EQ(TOyGenelCmp::EnDeCrypt(TOyGenelCmp::EnDeCrypt(text)), text);
    const QString sealed = TOyGenelCmp::MadSifrele(text, QStringLiteral("anahtar"));
    EXPECT_NE(sealed, text);
    EXPECT_EQ(TOyGenelCmp::MadSifreCoz(sealed, QStringLiteral("anahtar")), text);
    // The TUtils decoder opens, with the same key, what TOyGenelCmp sealed.
    EXPECT_EQ(TUtils::MadSifreCoz(sealed, QStringLiteral("anahtar")), text) << "one cipher for both callers";

    static const QRegularExpression hex32(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QString> seen;
    // 5000 draws, each 32 upper-case hex characters; collecting them in a set shows no repeats.
    for (int i = 0; i < 5000; ++i) {
        const QString random = TOyGenelCmp::GenerateRandomString();
        ASSERT_TRUE(hex32.match(random).hasMatch()) << random.toStdString();
        seen.insert(random);
    }
    EXPECT_EQ(seen.size(), 5000) << "5,000 texts in a burst are all different";
}

// --- zip archives --------------------------------------------------------------------

class ZipTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The source tree: a.txt (5 bytes), b.dat (70000 bytes), sub/c.txt and the empty folder
        // sub/empty.
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("src/sub/empty"))));
        ASSERT_TRUE(testsupport::WriteFileBytes(Path(QStringLiteral("src/a.txt")), "alpha"));
        ASSERT_TRUE(testsupport::WriteFileBytes(Path(QStringLiteral("src/b.dat")), QByteArray(70000, 'b')));
        ASSERT_TRUE(testsupport::WriteFileBytes(Path(QStringLiteral("src/sub/c.txt")), "gamma"));
    }

    // name:content (folders end in "/") of the archive as Python's zipfile reads it.
    std::optional<QStringList> PythonList(const QString &zip, const QString &password)
    {
        // Prints one line per entry, sorted by name: name, length, first five characters, and the
        // encryption flag bit. An empty password is passed as none, and a wrong one makes Python
        // fail, giving nullopt.
        const auto out = testsupport::RunPython(
            QStringLiteral("import sys,zipfile\n"
                           "z=zipfile.ZipFile(sys.argv[1]); p=sys.argv[2].encode() or None\n"
                           "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
                           "  d=b'' if i.is_dir() else z.read(i, pwd=p)\n"
                           "  print('%s:%d:%s:%d' % (i.filename, len(d), d[:5].decode(), i.flag_bits & 1))\n"),
            {}, {zip, password});
        if (!out)
            return std::nullopt;
        return QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts);
    }

    int ErrorLogLines() const
    {
        // Counts lines in Error.Log in IniDizini(), where the zip helpers log each failure.
        const QString log = QString::fromLocal8Bit(testsupport::ReadFileBytes(genel.IniDizini() + QStringLiteral("Error.Log")));
        return int(log.count(u'\n'));
    }
};

TEST_F(ZipTest, ZipFilesIsReadByPythonAndUnzip)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    const QString flat = Path(QStringLiteral("flat.zip"));
    // A wildcard and a file name both add their files at the top level, with no password, so the
    // flag bit is 0.
    ASSERT_EQ(genel.ZipFiles({Path(QStringLiteral("src/*.txt")), Path(QStringLiteral("src/b.dat"))}, flat, QString(),
                             false),
              0);
    EXPECT_EQ(PythonList(flat, QString()),
              (QStringList{QStringLiteral("a.txt:5:alpha:0"), QStringLiteral("b.dat:70000:bbbbb:0")}));

    const QString deep = Path(QStringLiteral("deep.zip"));
    // A folder with the last argument true keeps relative paths and adds folder entries, the empty
    // one included. Every file entry is encrypted (flag 1), while folder entries are not (flag 0).
    ASSERT_EQ(genel.ZipFiles({Path(QStringLiteral("src"))}, deep, QStringLiteral("gizli"), true), 0);
    EXPECT_EQ(PythonList(deep, QStringLiteral("gizli")),
              (QStringList{QStringLiteral("a.txt:5:alpha:1"), QStringLiteral("b.dat:70000:bbbbb:1"),
                           QStringLiteral("sub/:0::0"), QStringLiteral("sub/c.txt:5:gamma:1"),
                           QStringLiteral("sub/empty/:0::0")}));
    // Python fails to read with a wrong password, so PythonList gives nullopt.
    EXPECT_FALSE(PythonList(deep, QStringLiteral("wrong"))) << "the password is needed";

    if (const auto listed = Run(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("gizli"),
                                                          QStringLiteral("-p"), deep, QStringLiteral("sub/c.txt")})) {
        EXPECT_EQ(*listed, QByteArray("gamma"));
    }
    // A target folder that does not exist gives a nonzero code, and the reason goes to the log.
    EXPECT_NE(genel.ZipFiles({Path(QStringLiteral("src/a.txt"))}, Path(QStringLiteral("no/folder/x.zip")), QString(),
                             false),
              0);
    EXPECT_GE(ErrorLogLines(), 1) << "the reason is logged";
}

TEST_F(ZipTest, ZipFileExtrReadsZipToolArchives)
{
    const QString archive = Path(QStringLiteral("tool.zip"));
    QProcess zipTool;
    zipTool.setWorkingDirectory(Path(QStringLiteral("src")));
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        GTEST_SKIP() << "zip is not installed";
    // Run from inside src with -r, so entry names are relative and the archive holds folders as
    // well as files.
    zipTool.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"),
                                          QStringLiteral("parola"), archive, QStringLiteral(".")});
    ASSERT_TRUE(zipTool.waitForFinished(60000));
    ASSERT_EQ(zipTool.exitCode(), 0);

    const QString flat = Path(QStringLiteral("flat"));
    ASSERT_TRUE(QDir().mkpath(flat));
    ASSERT_TRUE(testsupport::WriteFileBytes(flat + QStringLiteral("/a.txt"), "old"));
    EXPECT_EQ(genel.ZipFileExtr(archive, flat, QStringLiteral("parola"), false), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(flat + QStringLiteral("/a.txt")), QByteArray("alpha")) << "overwritten";
    EXPECT_EQ(testsupport::ReadFileBytes(flat + QStringLiteral("/c.txt")), QByteArray("gamma")) << "folders dropped";

    const QString tree = Path(QStringLiteral("tree"));
    // With true, the tree is rebuilt, the empty folder included.
    EXPECT_EQ(genel.ZipFileExtr(archive, tree, QStringLiteral("parola"), true), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(tree + QStringLiteral("/sub/c.txt")), QByteArray("gamma"));
    EXPECT_TRUE(QFileInfo(tree + QStringLiteral("/sub/empty")).isDir());

    const QString wrong = Path(QStringLiteral("wrong"));
    // The zip tool's encryption checks a password against one byte of a random header:
    // one wrong password in 256 passes it for an entry, which then fails as damaged data
    // (its deflated stream, or else its CRC check). A failure either way, nothing written.
    const int wrongPassword = genel.ZipFileExtr(archive, wrong, QStringLiteral("yanlis"), true);
    EXPECT_TRUE(wrongPassword == ZIP_ER_WRONGPASSWD || wrongPassword == ZIP_ER_CRC || wrongPassword == ZIP_ER_ZLIB)
        << wrongPassword;
    EXPECT_FALSE(QFileInfo::exists(wrong + QStringLiteral("/a.txt")));
    // With no password the code is ZIP_ER_NOPASSWD, and a missing archive gives ZIP_ER_NOENT.
    // Together with the wrong password, these are three logged failures.
    EXPECT_EQ(genel.ZipFileExtr(archive, wrong, QString(), true), ZIP_ER_NOPASSWD);
    EXPECT_EQ(genel.ZipFileExtr(Path(QStringLiteral("missing.zip")), wrong, QString(), true), ZIP_ER_NOENT);
    EXPECT_GE(ErrorLogLines(), 3);
}

TEST_F(ZipTest, ZipFileExtrOpensAesArchives)
{
    // An archive enciphered with AES-256, written by libzip itself.
    const QString archive = Path(QStringLiteral("aes.zip"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char content[] = "AES ile korunan veri";
    zip_source_t *source = zip_source_buffer(zip, content, sizeof content - 1, 0);
    const zip_int64_t index = zip_file_add(zip, "gizli/veri.txt", source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    // If this libzip cannot write AES, the archive is dropped unwritten and the test is skipped.
    if (zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, "anahtar") != 0) {
        zip_discard(zip);
        GTEST_SKIP() << "this libzip writes no AES";
    }
    ASSERT_EQ(zip_close(zip), 0);
    const QString target = Path(QStringLiteral("aes"));
    // With AES a wrong password is always caught as ZIP_ER_WRONGPASSWD, unlike the single-byte
    // check of the zip tool.
    EXPECT_EQ(genel.ZipFileExtr(archive, target, QStringLiteral("yanlis"), true), ZIP_ER_WRONGPASSWD);
    EXPECT_EQ(genel.ZipFileExtr(archive, target, QStringLiteral("anahtar"), true), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(target + QStringLiteral("/gizli/veri.txt")), QByteArray(content));
}

TEST_F(ZipTest, ZipFileExtrRefusesHostileArchives)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    const QString hostile = Path(QStringLiteral("hostile.zip"));
    ASSERT_TRUE(testsupport::RunPython(QStringLiteral("import sys,zipfile\n"
                                                      "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                                                      "  z.writestr('fine.txt','fine')\n"
                                                      "  z.writestr('../escaped.txt','evil')\n"),
                                       {}, {hostile}));
    const QString target = Path(QStringLiteral("target"));
    // One entry whose name climbs out with '..' makes the whole archive refused as ZIP_ER_INCONS,
    // before any entry is written.
    EXPECT_EQ(genel.ZipFileExtr(hostile, target, QString(), true), ZIP_ER_INCONS);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/fine.txt"))) << "nothing is written";
}


// --- picture windows, badges, bar codes ------------------------------------------------

// Runs check on the modal window once it shows, then closes it with Esc.
void WhenModalShows(const std::function<void(QWidget *)> &check)
{
    // The timer is parented to the application and fires on every pass of the event loop.
    // FotoGoster's modal loop keeps the test inside the call until Esc, so only the event loop can
    // reach the window. The search gives up after 10 seconds.
    auto *poll = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    // poll, check and deadline are copied into the lambda, because it runs after WhenModalShows
    // has returned.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check, deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && !deadline.hasExpired())
            return;
        poll->stop();
        // deleteLater, because the timer is still inside its own timeout signal.
        poll->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "no modal window showed";
            return;
        }
        check(modal);
        // Esc closes the modal window, which lets FotoGoster return.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    poll->start(0);
}

TEST_F(FilesTest, FotoGosterFitsItsPictureAndClosesWithEsc)
{
    const struct
    {
        const char *what;
        QSize picture;
        QSize window;
    } cases[] = {{"picture_size", {640, 400}, {640, 400}}, {"at_least_300", {100, 80}, {300, 300}}};
    // The window takes the picture's size, but never less than 300x300: 100x80 gives a 300x300
    // window, while the picture keeps 100x80.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QPixmap picture(c.picture);
        picture.fill(Qt::darkCyan);
        QLabel label;
        label.setPixmap(picture);
        QSize shown;
        QSize shownPicture;
        WhenModalShows([&](QWidget *modal) {
            EXPECT_EQ(modal->objectName(), QStringLiteral("FotoGosterForm"));
            shown = modal->size();
            if (const auto *view = modal->findChild<QLabel *>(QStringLiteral("FotoGosterImage")))
                shownPicture = view->pixmap().size();
        });
        genel.FotoGoster(&label); // returns once Esc closed it
        EXPECT_EQ(shown, c.window);
        EXPECT_EQ(shownPicture, c.picture);
    }
    QLabel empty;
    // An empty label and a null pointer return at once, with no modal window, so no WhenModalShows
    // is set up for them.
    genel.FotoGoster(&empty); // nothing to show: returns at once
    genel.FotoGoster32(nullptr);
}

TEST_F(FilesTest, MakeFileImageIconDrawsEachCountOnce)
{
    TImageList images(32, 32);
    QPixmap plain(32, 32);
    plain.fill(Qt::blue);
    const int defaultIndex = images.Add(plain);
    QAction action;

    // With no connection, the last argument is the file count. 7 makes a badged copy of the
    // default image at index 1 and records '7=1' in FileImageIconList.
    genel.MakeFileImageIcon(nullptr, QStringLiteral("B1"), &action, &images, defaultIndex, 7);
    const int seven = action.property("ImageIndex").toInt();
    EXPECT_EQ(seven, 1);
    EXPECT_EQ(genel.FileImageIconList, QStringList{QStringLiteral("7=1")});
    const QImage badge = images.Image(seven).toImage();
    // The badge sits at the top right, and the plain blue icon is still at the bottom left.
    EXPECT_EQ(badge.pixelColor(25, 7).red(), 255) << "a red badge at the top right";
    EXPECT_EQ(badge.pixelColor(4, 28), QColor(Qt::blue)) << "the icon stays below";

    // A count of 12 adds a new badge at index 2. Counting 7 again reuses index 1 from the list, so
    // the image list holds three images in all.
    genel.MakeFileImageIcon(nullptr, QStringLiteral("B1"), &action, &images, defaultIndex, 12);
    EXPECT_EQ(action.property("ImageIndex").toInt(), 2);
    genel.MakeFileImageIcon(nullptr, QStringLiteral("B1"), &action, &images, defaultIndex, 7);
    EXPECT_EQ(action.property("ImageIndex").toInt(), seven) << "the badge of 7 is reused";
    EXPECT_EQ(images.Count(), 3);
    // A count of 0 gives the default index, unbadged.
    genel.MakeFileImageIcon(nullptr, QStringLiteral("B1"), &action, &images, defaultIndex, 0);
    EXPECT_EQ(action.property("ImageIndex").toInt(), defaultIndex) << "no files, no badge";
    // A default index with no image behind it is given back as it is, with no badge.
    genel.MakeFileImageIcon(nullptr, QStringLiteral("B1"), &action, &images, 9, 5);
    EXPECT_EQ(action.property("ImageIndex").toInt(), 9) << "no default image: the default index";
}

TEST_F(FilesTest, MakeFileImageIconCountsStoredFiles)
{
    platform::TADConnection connection;
    // A SQLite file in the temporary folder holds DOSYA: three rows for STK-1 and one for STK-2.
    connection.SetParams({QStringLiteral("DriverId=SQLite"), QStringLiteral("Database=") + Path(QStringLiteral("d.db"))});
    connection.Open();
    connection.ExecSQL(QStringLiteral("CREATE TABLE DOSYA (ID INTEGER, BAGKODU VARCHAR(20))"));
    for (int i = 0; i < 3; ++i)
        connection.ExecSQL(QStringLiteral("INSERT INTO DOSYA VALUES (:I, :B)"), {i, QStringLiteral("STK-1")});
    connection.ExecSQL(QStringLiteral("INSERT INTO DOSYA VALUES (9, 'STK-2')"));

    TImageList images(32, 32);
    QPixmap plain(32, 32);
    plain.fill(Qt::green);
    images.Add(plain);
    QAction action;
    // With a connection, the count is the number of DOSYA rows whose BAGKODU matches: 3 for STK-1,
    // giving '3=1'. The count of 0 passed in does not decide it.
    genel.MakeFileImageIcon(&connection, QStringLiteral("STK-1"), &action, &images, 0, 0);
    EXPECT_EQ(action.property("ImageIndex").toInt(), 1);
    EXPECT_EQ(genel.FileImageIconList, QStringList{QStringLiteral("3=1")}) << "three files of STK-1";
    genel.MakeFileImageIcon(&connection, QStringLiteral("YOK"), &action, &images, 0, 0);
    EXPECT_EQ(action.property("ImageIndex").toInt(), 0) << "no files";
    connection.ExecSQL(QStringLiteral("DROP TABLE DOSYA"));
    // Once the table is gone the count query fails. No exception reaches the test, and the default
    // index is used.
    genel.MakeFileImageIcon(&connection, QStringLiteral("STK-1"), &action, &images, 0, 0);
    EXPECT_EQ(action.property("ImageIndex").toInt(), 0) << "a failing count gives the default";
}

TEST_F(FilesTest, StBarCodeToBase64IsAReadablePng)
{
    TStBarCode bar;
    bar.resize(360, 100);
    bar.SetCode(QStringLiteral("OY-2026-0042"));
    // The Base64 text breaks lines with CR LF at 76 characters at most and decodes to a PNG of the
    // widget's size. zbarimg, if installed, reads the code back.
    const QString text = TOyGenelCmp::StBarCodeToBase64(&bar);
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_LE(line.size(), 76);
    const QByteArray png = TOyGenelCmp::Base64ToDecodeStream(text.toLatin1());
    const QImage image = QImage::fromData(png, "png");
    EXPECT_EQ(image.size(), QSize(360, 100));
    const QString file = Path(QStringLiteral("bar.png"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, png));
    if (const auto scanned = Run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file}))
        EXPECT_EQ(QString::fromLatin1(*scanned).trimmed(), QStringLiteral("OY-2026-0042"));
    // A null bar code gives empty text.
    EXPECT_EQ(TOyGenelCmp::StBarCodeToBase64(nullptr), QString());
}

TEST_F(FilesTest, RunCHMFileHandsTheTopicToTheViewer)
{
    // The viewer: a script that writes its arguments where the test reads them.
    const QString viewer = Path(QStringLiteral("viewer.sh"));
    const QString seen = Path(QStringLiteral("seen.txt"));
    // The script writes the argument count, then each argument, each followed by '|'. It writes to
    // a .tmp file and renames it, so the file only appears once it is complete.
    ASSERT_TRUE(testsupport::WriteFileBytes(
        viewer, ("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + seen + ".tmp' && mv '" + seen + ".tmp' '" + seen + "'\n")
                    .toUtf8()));
    QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // SetHelpViewer replaces the program RunCHMFile starts; it is reset at the end so later tests
    // use the default.
    TOyGenelCmp::SetHelpViewer(viewer);
    QWidget form;
    form.setObjectName(QStringLiteral("form"));
    // QWidget's class name is "QWidget": the list names it.
    ASSERT_TRUE(genel.RunCHMFile(QStringLiteral("/yardim/muhasebe.chm"), &form,
                                 {QStringLiteral("TF_Other=other.htm"), QStringLiteral("QWidget=cari.htm")}));
    const QDeadlineTimer deadline(20000);
    // The viewer runs apart from the test, so the test waits up to 20 seconds for its file to
    // appear.
    while (!QFileInfo::exists(seen) && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_EQ(testsupport::ReadFileBytes(seen), QByteArray("1|/yardim/muhasebe.chm::/cari.htm|"));
    TOyGenelCmp::SetHelpViewer(QString());
}

TEST(OyGenelUFiles, UnknownFileKindsHaveNoProgram)
{
    // The desktop entries themselves are tested with the platform layer.
    EXPECT_EQ(TOyGenelCmp::GetFileDefaultApp(QStringLiteral(".xyzunknown")), QString());
    EXPECT_EQ(TOyGenelCmp::GetFileDefaultApp(QString()), QString());
}

// --- printing --------------------------------------------------------------------------

// Without libcups a file to print gets the status of an unreachable scheduler.
TEST(OyGenelUFilesWithoutLibcups, SpoolFileAnswersServiceUnavailable)
{
    // The test body runs only when this call returns true, which per the comment above is the run
    // without libcups.
    if (!testsupport::InChildWithoutLibraries({QStringLiteral("libcups.so.2")}))
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("fis.prn"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "raw"));
    // Both calls give 0x0502, so a second attempt finds the scheduler just as unreachable.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(TOyGenelCmp::SpoolFile(file, QStringLiteral("kasa")), 0x0502)
            << "IPP's service-unavailable";
    // A missing file gets 0x0406 instead, because the file is checked before the scheduler.
    EXPECT_EQ(TOyGenelCmp::SpoolFile(dir.filePath(QStringLiteral("yok.prn")), QStringLiteral("kasa")), 0x0406)
        << "a missing file is told first";
}

// A CUPS scheduler of the test's own on 127.0.0.1 (own ServerRoot and spool), with a
// paused raw queue, so that a spooled job stays in the spool to be looked at.
class CupsTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Without root the test is skipped rather than failed.
        if (geteuid() != 0)
            GTEST_SKIP() << "the test's cupsd runs its queue as the user lp: it needs root";
        for (const char *program : {"cupsd", "lpadmin", "cupsdisable", "lpstat"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                    .isEmpty())
                GTEST_SKIP() << program << " is not installed (cups-daemon, cups-client)";
        }
        const QString root = Path(QStringLiteral("cups"));
        m_spool = Path(QStringLiteral("cups/spool"));
        for (const char *folder : {"cups/root", "cups/spool/tmp", "cups/cache", "cups/state", "cups/log"})
            ASSERT_TRUE(QDir().mkpath(Path(QLatin1String(folder))));
        // A port of 0 would mean no port was reserved for the scheduler to listen on.
        ASSERT_NE(m_port.Port(), 0);
        m_server = QStringLiteral("127.0.0.1:%1").arg(m_port.Port());
        // The scheduler listens only on the reserved local port, has no web interface or browsing,
        // and lets every request through without authentication.
        ASSERT_TRUE(testsupport::WriteFileBytes(
            root + QStringLiteral("/root/cupsd.conf"),
            ("Listen " + m_server + "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .toUtf8()));
        // Every folder the scheduler uses is inside the temporary folder. FileDevice Yes permits
        // the file:/dev/null device given to the queue below.
        ASSERT_TRUE(testsupport::WriteFileBytes(
            root + QStringLiteral("/root/cups-files.conf"),
            ("ServerRoot " + root + "/root\nRequestRoot " + m_spool + "\nTempDir " + m_spool + "/tmp\nCacheDir " + root
             + "/cache\nStateDir " + root + "/state\nErrorLog " + root + "/log/error_log\nAccessLog " + root
             + "/log/access_log\nPageLog " + root + "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
               "FileDevice Yes\n")
                .toUtf8()));
        // -f keeps cupsd in the foreground as a child of m_cupsd, so TearDown can end it; -c and
        // -s point it at the two files written above.
        m_cupsd.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/root/cupsd.conf"),
                                                 QStringLiteral("-s"), root + QStringLiteral("/root/cups-files.conf")});
        ASSERT_TRUE(m_cupsd.waitForStarted());
        // Ready once it answers a request: "lpstat -o" (its job list) ends with 0 only
        // then ("lpstat -r" ends with 0 also when nothing listens yet). Between two asks
        // the wait is for the scheduler's own end, which fails the test at once.
        const QDeadlineTimer deadline(60000);
        while (!Run(QStringLiteral("lpstat"), {QStringLiteral("-h"), m_server, QStringLiteral("-o")})) {
            ASSERT_FALSE(deadline.hasExpired()) << "cupsd did not answer within a minute";
            ASSERT_FALSE(m_cupsd.waitForFinished(50)) << "cupsd ended: " << m_cupsd.readAllStandardError().toStdString();
        }
        // The queue kasa prints to /dev/null and is enabled and accepting (-E). It is then made
        // the default and paused, so jobs wait in the spool instead of printing.
        ASSERT_TRUE(Run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), m_server, QStringLiteral("-p"), QStringLiteral("kasa"),
                                                    QStringLiteral("-v"), QStringLiteral("file:/dev/null"), QStringLiteral("-E")}));
        ASSERT_TRUE(Run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), m_server, QStringLiteral("-d"), QStringLiteral("kasa")}));
        ASSERT_TRUE(Run(QStringLiteral("cupsdisable"), {QStringLiteral("-h"), m_server, QStringLiteral("kasa")}));
        // CUPS_SERVER sends SpoolFile's requests to this scheduler rather than the system's.
        qputenv("CUPS_SERVER", m_server.toLatin1());
    }
    void TearDown() override
    {
        // Asks the scheduler to stop, and kills it if it has not stopped within 10 seconds.
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished();
            }
        }
    }
    QByteArray SpooledDocument(int job) const
    {
        // Spool files are named 'd', the job number padded to 5 digits, then '-001': job 1 is
        // d00001-001.
        return testsupport::ReadFileBytes(m_spool + QStringLiteral("/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
    }

    testsupport::ReservedPort m_port;  // kept from parallel tests until cupsd listens on it
    QProcess m_cupsd;
    QString m_server;
    QString m_spool;
};

TEST_F(CupsTest, SpoolFileSendsTheFileUnchanged)
{
    // The bytes include an escape, a NUL, 0xFE and 5000 more bytes that run through every byte
    // value, so any change made on the way would show.
    QByteArray document("\x1b@ESC/POS fi\xfe\x00 raw\r\n", 17);
    for (int i = 0; i < 5000; ++i)
        document += char(i);
    const QString file = Path(QStringLiteral("fis.prn"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, document));
    // Job 1 goes to kasa, job 2 to the default queue, which is also kasa; both spool the file byte
    // for byte.
    EXPECT_EQ(TOyGenelCmp::SpoolFile(file, QStringLiteral("kasa")), 0);
    EXPECT_EQ(SpooledDocument(1), document);
    EXPECT_EQ(TOyGenelCmp::SpoolFile(file, QString()), 0) << "the default destination";
    EXPECT_EQ(SpooledDocument(2), document);
    // An unknown queue gives a nonzero IPP status and creates no job 3.
    EXPECT_NE(TOyGenelCmp::SpoolFile(file, QStringLiteral("yok")), 0) << "no such queue: an IPP error status";
    EXPECT_TRUE(SpooledDocument(3).isEmpty());
    EXPECT_EQ(TOyGenelCmp::SpoolFile(Path(QStringLiteral("missing.prn")), QStringLiteral("kasa")), 0x0406);
}

} // namespace
