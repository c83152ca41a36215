/*
 * Exercises the general-services component's handling of files kept in the DOSYA table of a SQLite
 * database. The paths covered are adding a file, with or without zlib compression, a size limit,
 * picture conversion and name shortening; saving or loading a stored row back out; and opening a
 * stored file in the desktop's default program and storing the edited copy. Each test starts from
 * a fresh temporary folder, database and query built by the fixture. Every message the component
 * raises is accepted by a hook and collected, so tests compare the collected list instead of
 * waiting on a dialog. Python's sqlite3 and zlib check the stored bytes independently.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "DefaultApplication.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "MemTable.h"
#include "MetafileTestSupport.h"
#include "PythonTestSupport.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace platform;

namespace {

// A SQLite file with the stored-files table, a query on it, and the general-services
// component rooted in the test's folder; messages are answered by the hook and kept.
class DBFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object must exist before the component and the Qt widgets used later.
        // The program path is set under "app" so the component's folders resolve inside the
        // temporary directory rather than beside the test binary.
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("app"))));
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("user"))));
        TUtils::Folder()->SetExePath(Path(QStringLiteral("app/program")));
        m_db = Path(QStringLiteral("files.db"));
        connection.SetDriverName(QStringLiteral("SQLite"));
        connection.SetParams({QStringLiteral("Database=") + m_db});
        connection.Open();
        connection.ExecSQL(QStringLiteral(
            "CREATE TABLE DOSYA (BLKODU INTEGER PRIMARY KEY, DOSYA BLOB, DOSYAADI VARCHAR(100), BAGKODU VARCHAR(20), "
            "DOSYA_KAPASITE INTEGER, ZIPLI_DOSYA INTEGER, OZELKODU VARCHAR(20))"));
        // The query is opened on the empty table so tests can pass its DOSYA field to the
        // component, which appends or edits rows through it.
        OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));
        // Every message is answered as accepted and its text is recorded. A test then expects an
        // empty list on success, or the exact text, without any dialog blocking the run.
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            messages << text;
            accept = true;
        });
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Closing first lets the same query be re-pointed and reopened after rows were inserted
    // directly, so it sees them.
    void OpenQuery(const QString &sql)
    {
        query.Close();
        query.SetConnection(&connection);
        query.SetSQLText(sql);
        query.Open();
    }

    // Files are written under "user" so tests can later check that nothing extra was created
    // beside them.
    QString UserFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = Path(QStringLiteral("user/") + name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        return path;
    }

    // Python's sqlite3 answers the column of the row, or its zlib.decompress (15-bit
    // window) with inflate, as hex.
    QByteArray PythonBlob(int key, bool inflate) const
    {
        // The blob is printed as hex because binary output on stdout would not survive as text;
        // trimmed() drops the trailing newline. Passing 15 to zlib.decompress accepts only a
        // stream with a zlib header and checksum, not raw deflate.
        const auto out = testsupport::RunPython(
            QStringLiteral("import sqlite3, sys, zlib\n"
                           "b = sqlite3.connect(sys.argv[1]).execute('SELECT DOSYA FROM DOSYA WHERE BLKODU=?', "
                           "(int(sys.argv[2]),)).fetchone()[0]\n"
                           "print((zlib.decompress(b, 15) if sys.argv[3] == '1' else b).hex())"),
            {}, {m_db, QString::number(key), inflate ? QStringLiteral("1") : QStringLiteral("0")});
        EXPECT_TRUE(out.has_value());
        return out ? QByteArray::fromHex(out->trimmed()) : QByteArray();
    }

    // The column name is spliced into the SQL text, so only literal column names from the tests
    // are passed; the key is bound as a parameter.
    QVariant Column(int key, const char *column)
    {
        return connection.ExecSQLScalar(QStringLiteral("SELECT %1 FROM DOSYA WHERE BLKODU=:K").arg(QLatin1String(column)),
                                        {key});
    }

    // A row written directly, as another program of the family would have stored it.
    void InsertRow(int key, const QByteArray &blob, const QString &name, const QVariant &zipped,
                   const QVariant &ozelKodu)
    {
        // Bypasses the component so each stored form (zlib or plain, flag 0 or 1, any OZELKODU)
        // can be set up exactly.
        connection.ExecSQL(QStringLiteral("INSERT INTO DOSYA (BLKODU, DOSYA, DOSYAADI, ZIPLI_DOSYA, OZELKODU) "
                                          "VALUES (:K, :D, :N, :Z, :O)"),
                           {key, blob, name, zipped, ozelKodu});
    }

    QTemporaryDir m_dir;
    QString m_db;
    TADConnection connection;
    TADQuery query;
    TOyGenelCmp genel;
    QStringList messages;
};

// Cycles through 'a' to 'g', so the result compresses well; Sample(9) is "abcdefgab".
QByteArray Sample(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char('a' + i % 7);
    return bytes;
}

// The fixed seed 1234 makes the bytes the same on every run. fillRange writes size/4 32-bit words,
// which covers every byte when size is a multiple of four, as every size passed here is. Such data
// barely compresses, so zlib output grows slightly.
QByteArray Noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(1234);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

TEST_F(DBFilesTest, StoredFormsAreWhatPythonsZlibAndSqliteRead)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // The explicit length 6 keeps the embedded NUL and 0xff bytes, which a plain literal would cut
    // at the NUL. This makes the content binary rather than text.
    const QByteArray content = Sample(5000) + QByteArray("\0\xff end", 6);
    const QString file = UserFile(QStringLiteral("rapor.txt"), content);
    const struct
    {
        const char *name;
        bool zip;
    } cases[] = {{"compressed", true}, {"plain", false}};
    int key = 0;
    // The compressed case runs first, so after the loop key - 1 is the compressed row that the
    // header check below reads raw.
    for (const auto &c : cases) {
        ASSERT_TRUE(genel.GDBAddEditFile(file, QStringLiteral("STK-7"), query.FieldByName(QStringLiteral("DOSYA")), true,
                                         0, c.zip, QString(), 0, true))
            << c.name;
        // The appended row has no key yet in the query: the table's own one is read.
        key = connection.ExecSQLScalar(QStringLiteral("SELECT MAX(BLKODU) FROM DOSYA")).toInt();
        // Python decompresses only in the compressed case, so equality proves the stored form is a
        // standard zlib stream or the untouched bytes.
        EXPECT_EQ(PythonBlob(key, c.zip), content) << c.name;
        EXPECT_EQ(Column(key, "ZIPLI_DOSYA").toInt(), c.zip ? 1 : 0) << c.name;
        EXPECT_EQ(Column(key, "DOSYA_KAPASITE").toInt(), content.size()) << c.name << ": the size before compressing";
        EXPECT_EQ(Column(key, "BAGKODU").toString(), QStringLiteral("STK-7")) << c.name;
        EXPECT_EQ(Column(key, "DOSYAADI").toString(), QStringLiteral("rapor.txt")) << c.name;
    }
    const QByteArray stream = PythonBlob(key - 1, false);
    ASSERT_GE(stream.size(), 2);
    // The first two bytes of a zlib stream are its header: 0x78 means deflate with a 32 KB window,
    // and 0x9c is the header written at the default level.
    EXPECT_EQ(quint8(stream[0]), 0x78) << "deflate with a 32 KB window";
    EXPECT_EQ(quint8(stream[1]), 0x9c) << "the default level";
}

TEST_F(DBFilesTest, StreamsPythonsZlibMadeAreRead)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // The mixed content gives every level both incompressible and repetitive input. Level 0
    // produces stored, uncompressed deflate blocks that the reader must also accept.
    const QByteArray content = Noise(3000) + Sample(20000);
    for (int level : {0, 1, 6, 9}) {
        const auto stream = testsupport::RunPython(
            QStringLiteral("import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), %1))")
                .arg(level),
            content);
        ASSERT_TRUE(stream.has_value());
        EXPECT_EQ(TOyGenelCmp::ZlibDecompress(*stream), content) << "level " << level;
    }
}

TEST_F(DBFilesTest, DamagedOrCutStreamsAreErrors)
{
    // Four bad inputs follow: the stream cut by 5 bytes, which loses at least part of the trailing
    // checksum; one middle byte XORed with 0x55; text with no zlib header; and an empty array.
    // Each must throw std::runtime_error rather than return partial data.
    const QByteArray stream = TOyGenelCmp::ZlibCompress(Sample(4000));
    QByteArray flipped = stream;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    const QByteArray cases[] = {stream.left(stream.size() - 5), flipped, QByteArray("plain text"), QByteArray()};
    for (const QByteArray &bad : cases)
        EXPECT_THROW(TOyGenelCmp::ZlibDecompress(bad), std::runtime_error) << bad.size();
}

// How each record tells its stored form, for loading and for saving alike.
TEST_F(DBFilesTest, LoadAndSaveAsReadTheFormTheRecordTells)
{
    const QByteArray content = Sample(3000);
    const QByteArray zlib = TOyGenelCmp::ZlibCompress(content);
    // ESKI has no ZIPLI_DOSYA or OZELKODU column, which is the case checked at the end.
    connection.ExecSQL(QStringLiteral("CREATE TABLE ESKI (BLKODU INTEGER PRIMARY KEY, DOSYA BLOB, DOSYAADI VARCHAR(100))"));
    connection.ExecSQL(QStringLiteral("INSERT INTO ESKI VALUES (1, :D, 'a.txt')"), {zlib});
    // The forms are flag 1 with a zlib stream; flag 0 with plain bytes; flag 1 but OZELKODU
    // "UNZIPPED" with plain bytes, where the code overrides the flag; and flag 1 with another
    // code, still zlib. Every case must yield the same content.
    const struct
    {
        const char *name;
        QByteArray blob;
        QVariant zipped;
        QVariant ozelKodu;
    } cases[] = {
        {"flag 1", zlib, 1, QVariant()},
        {"flag 0", content, 0, QVariant()},
        {"flag 1 but UNZIPPED", content, 1, QStringLiteral("UNZIPPED")},
        {"flag 1 with another code", zlib, 1, QStringLiteral("X")},
    };
    int key = 0;
    for (const auto &c : cases)
        InsertRow(++key, c.blob, QStringLiteral("a.txt"), c.zipped, c.ozelKodu);
    OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));

    // The in-memory table's RESIM blob field is the load target. It shows that GDBFileLoad copies
    // decoded bytes into another dataset's field when given a field instead of a widget.
    TMemTable target;
    target.FieldDefs().Add(QStringLiteral("RESIM"), ftBlob);
    target.CreateDataSet();
    key = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(query.Locate(QStringLiteral("BLKODU"), ++key));
        const QString saved = Path(QStringLiteral("kayit%1.txt").arg(key));
        ASSERT_TRUE(genel.GDBFileSaveAs(QStringLiteral("a.txt"), query.FieldByName(QStringLiteral("DOSYA")), saved));
        EXPECT_EQ(testsupport::ReadFileBytes(saved), content) << c.name;
        // A fresh record is appended before each load and posted after it, so each case writes
        // into its own row.
        target.Append();
        // The name "a.pdf" is not a picture type, so the bytes are copied as they are rather than
        // decoded as an image.
        genel.GDBFileLoad(QStringLiteral("a.pdf"), target.FieldByName(QStringLiteral("RESIM")),
                          query.FieldByName(QStringLiteral("DOSYA")), false, false, QString());
        EXPECT_EQ(target.FieldByName(QStringLiteral("RESIM"))->AsBytes(), content) << c.name;
        target.Post();
    }
    // A table without the flag holds zlib streams.
    OpenQuery(QStringLiteral("SELECT * FROM ESKI"));
    const QString saved = Path(QStringLiteral("eski.txt"));
    ASSERT_TRUE(genel.GDBFileSaveAs(QStringLiteral("a.txt"), query.FieldByName(QStringLiteral("DOSYA")), saved));
    EXPECT_EQ(testsupport::ReadFileBytes(saved), content);
}

// A stored file saved to a path that names a device is written into it: the device
// stays in its place (it was replaced by a regular file holding the bytes, as root even
// /dev/null), and a full device's error is the save's.
TEST_F(DBFilesTest, SaveAsToADeviceWritesIntoIt)
{
    // The nodes are made inside the temporary folder, so no system device is touched. mknod needs
    // root, and the test skips otherwise.
    const QByteArray full = Path(QStringLiteral("full")).toLocal8Bit();
    const QByteArray null = Path(QStringLiteral("null")).toLocal8Bit();
    if (mknod(full.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0 || mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes can only be made by root";
    InsertRow(1, Sample(3000), QStringLiteral("a.txt"), 0, QVariant());
    OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));
    TField *stored = query.FieldByName(QStringLiteral("DOSYA"));
    // Writing to the null device succeeds and discards the bytes.
    EXPECT_TRUE(genel.GDBFileSaveAs(QStringLiteral("a.txt"), stored, QString::fromLocal8Bit(null)));
    try {
        // The full device refuses writes. The save must throw, and the message must name the
        // target path.
        genel.GDBFileSaveAs(QStringLiteral("a.txt"), stored, QString::fromLocal8Bit(full));
        ADD_FAILURE() << "a full device took the file";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLocal8Bit(full))) << e.what();
    }
    struct stat st{};
    // Both paths must still be character devices afterwards, showing the save wrote into the node
    // rather than replacing it with a regular file.
    for (const QByteArray &node : {full, null}) {
        ASSERT_EQ(stat(node.constData(), &st), 0) << node.constData();
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << node.constData() << " is no longer a device";
    }
}

// The limit argument is 2, and the message names 2 KB. The expectations set the boundary: 3,071
// bytes are stored and 3,072 are refused when adding. When editing (add false) the same 3,072
// bytes are stored. With zip on, 20,000 repetitive bytes pass because their compressed form is
// small, while 3,072 noise bytes fail because compression makes them larger.
TEST_F(DBFilesTest, SizeLimitCountsTheStoredFormOnlyWhenAdding)
{
    const struct
    {
        const char *name;
        QByteArray content;
        bool zip;
        bool add;
        bool stored;
    } cases[] = {
        {"3,071 bytes", Noise(3068) + "abc", false, true, true},
        {"3,072 bytes", Noise(3072), false, true, false},
        {"3,072 bytes edited", Noise(3072), false, false, true},
        {"20,000 bytes that compress", Sample(20000), true, true, true},
        {"3,072 bytes that grow compressed", Noise(3072), true, true, false},
    };
    // A first row exists so the editing case has a current record to change.
    InsertRow(1, QByteArray("old"), QStringLiteral("old.bin"), 0, QVariant());
    for (const auto &c : cases) {
        // The query is reopened each round so it is in browse state on the first row and sees rows
        // added earlier.
        OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));
        const int before = connection.ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DOSYA")).toInt();
        messages.clear();
        const QString file = UserFile(QStringLiteral("f.bin"), c.content);
        EXPECT_EQ(genel.GDBAddEditFile(file, QString(), query.FieldByName(QStringLiteral("DOSYA")), c.add, 2, c.zip,
                                       QString(), 0, true),
                  c.stored)
            << c.name;
        // A refused add must not leave the query in insert or edit state.
        EXPECT_EQ(query.State(), dsBrowse) << c.name;
        const int after = connection.ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DOSYA")).toInt();
        // The row count grows by one only for an add that was stored; edits and refusals leave it
        // unchanged.
        EXPECT_EQ(after - before, c.add && c.stored ? 1 : 0) << c.name;
        EXPECT_EQ(messages, c.stored ? QStringList() : QStringList{QStringLiteral("Maksimum 2 KB boyutunda dosya ekleyebilirsiniz.")})
            << c.name;
    }
}

TEST_F(DBFilesTest, LongNamesKeepTheirExtension)
{
    // A 90-character name must be cut: left(71) plus ".pdf" gives 75 characters, so the extension
    // survives. The 75-character short name is not over 75 and is stored unchanged.
    const QString longName = QString(86, u'n') + QStringLiteral(".pdf");
    ASSERT_EQ(longName.size(), 90);
    const QString shortName = QString(71, u's') + QStringLiteral(".pdf");
    for (const QString &name : {longName, shortName}) {
        ASSERT_TRUE(genel.GDBAddEditFile(UserFile(name, "%PDF-1.4"), QString(), query.FieldByName(QStringLiteral("DOSYA")),
                                         true, 0, false, QString(), 0, true));
        EXPECT_EQ(query.FieldByName(QStringLiteral("DOSYAADI"))->AsString(),
                  name.size() > 75 ? name.left(71) + QStringLiteral(".pdf") : name);
    }
}

// A 1000×500 picture is saved in three formats. gifWritable records whether this Qt build can
// write GIF, since the GIF case depends on it.
TEST_F(DBFilesTest, PicturesAreConvertedAndScaledInFilesOfTheirOwn)
{
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const QString bmp = Path(QStringLiteral("user/foto.bmp"));
    const QString jpg = Path(QStringLiteral("user/foto2.jpg"));
    const QString gif = Path(QStringLiteral("user/anim.gif"));
    ASSERT_TRUE(wide.save(bmp, "BMP"));
    ASSERT_TRUE(wide.save(jpg, "JPEG"));
    const bool gifWritable = wide.save(gif, "GIF");
    // Taken before any add, so the final check shows the component wrote no converted copies into
    // the user's folder.
    const QStringList userFiles = testsupport::FolderEntries(Path(QStringLiteral("user")));

    // With no size argument (0), the BMP must be stored converted to JPEG, shown by the FF D8
    // start marker. Its pixel size is kept, its name becomes foto.jpg, and DOSYA_KAPASITE is the
    // converted size, not the BMP's.
    ASSERT_TRUE(genel.GDBAddEditFile(bmp, QStringLiteral("P1"), query.FieldByName(QStringLiteral("DOSYA")), true, 0,
                                     false, QString(), 0, true));
    const QByteArray stored = query.FieldByName(QStringLiteral("DOSYA"))->AsBytes();
    EXPECT_TRUE(stored.startsWith("\xff\xd8")) << "a BMP is stored as JPEG";
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(1000, 500));
    EXPECT_EQ(query.FieldByName(QStringLiteral("DOSYAADI"))->AsString(), QStringLiteral("foto.jpg"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("BAGKODU"))->AsString(), QStringLiteral("P1"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("DOSYA_KAPASITE"))->AsInteger(), stored.size());

    // With 800 as the size argument and zip on, the stored picture decompresses to 800×400: scaled
    // down to that width with the 2:1 shape kept.
    ASSERT_TRUE(genel.GDBAddEditFile(jpg, QString(), query.FieldByName(QStringLiteral("DOSYA")), true, 0, true,
                                     QString(), 800, true));
    EXPECT_EQ(QImage::fromData(TOyGenelCmp::ZlibDecompress(query.FieldByName(QStringLiteral("DOSYA"))->AsBytes())).size(),
              QSize(800, 400))
        << "a JPEG is scaled";
    if (gifWritable) {
        ASSERT_TRUE(genel.GDBAddEditFile(gif, QString(), query.FieldByName(QStringLiteral("DOSYA")), true, 0, false,
                                         QString(), 800, true));
        // The GIF's bytes must match the file exactly, so no conversion or scaling happened.
        EXPECT_EQ(query.FieldByName(QStringLiteral("DOSYA"))->AsBytes(), testsupport::ReadFileBytes(gif))
            << "a GIF is stored as it is";
    }
    EXPECT_EQ(testsupport::FolderEntries(Path(QStringLiteral("user"))), userFiles) << "nothing made beside the user's files";
    // Intermediate pictures made while converting must be removed from the component's temporary
    // folder.
    EXPECT_EQ(testsupport::FolderEntries(genel.TempFileDizini()), QStringList()) << "the pictures made on the way are gone";
}

TEST_F(DBFilesTest, PictureGoesIntoALabel)
{
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Path(QStringLiteral("user/r.png")), "PNG"));
    // The PNG is stored compressed, so loading into the label also has to decompress it.
    ASSERT_TRUE(genel.GDBAddEditFile(Path(QStringLiteral("user/r.png")), QString(),
                                     query.FieldByName(QStringLiteral("DOSYA")), true, 0, true, QString(), 0, true));
    QLabel label;
    label.setText(QStringLiteral("eski"));
    genel.GDBFileLoad(QStringLiteral("r.png"), &label, query.FieldByName(QStringLiteral("DOSYA")), false, false, QString());
    // The name's .png extension makes the load decode the bytes into the label's pixmap at its own
    // size and clear the old text.
    EXPECT_EQ(label.pixmap().size(), QSize(64, 32));
    EXPECT_EQ(label.pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_TRUE(label.text().isEmpty());
    // Not a picture: the label is left alone.
    genel.GDBFileLoad(QStringLiteral("r.txt"), &label, query.FieldByName(QStringLiteral("DOSYA")), false, false, QString());
    EXPECT_EQ(label.pixmap().size(), QSize(64, 32));

    // A Windows metafile is drawn into the label.
    ASSERT_TRUE(testsupport::WriteFileBytes(Path(QStringLiteral("user/plan.wmf")), testsupport::WindowsMetafile(200, 100)));
    ASSERT_TRUE(genel.GDBAddEditFile(Path(QStringLiteral("user/plan.wmf")), QString(),
                                     query.FieldByName(QStringLiteral("DOSYA")), true, 0, true, QString(), 0, true));
    // The metafile from the support helper is rendered at its 200×100 size. The test expects blue
    // at (150, 75) in the drawing.
    genel.GDBFileLoad(QStringLiteral("plan.wmf"), &label, query.FieldByName(QStringLiteral("DOSYA")), false, false,
                      QString());
    EXPECT_EQ(label.pixmap().size(), QSize(200, 100));
    EXPECT_EQ(label.pixmap().toImage().pixelColor(150, 75), QColor(Qt::blue));
}

// --- the desktop's program ---------------------------------------------------------------

// XDG folders of the test's own: a desktop entry whose program appends to the file it
// gets, the default for text files; nothing else has a default.
class DesktopProgramTest : public DBFilesTest
{
protected:
    void SetUp() override
    {
        // A skip raised here after the base setup skips the test body; TearDown then has nothing
        // saved to restore.
        DBFilesTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            GTEST_SKIP() << "xdg-mime is not installed (xdg-utils)";
        const QString data = Path(QStringLiteral("xdg/data"));
        const QString config = Path(QStringLiteral("xdg/config"));
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
        ASSERT_TRUE(QDir().mkpath(config));
        const QString editor = Path(QStringLiteral("xdg/editor.sh"));
        // The script appends " edited by " and its first argument to the file named by its second
        // argument. With the Exec line below, $1 is "--tag" and $2 is the file, so a run leaves a
        // known suffix.
        ASSERT_TRUE(testsupport::WriteFileBytes(editor, "#!/bin/sh\nprintf ' edited by %s' \"$1\" >> \"$2\"\n"));
        QFile(editor).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The extra desktop action has its own Exec of /bin/false. The expected output shows the
        // entry's main Exec is the one run.
        ASSERT_TRUE(testsupport::WriteFileBytes(
            data + QStringLiteral("/applications/oytest-editor.desktop"),
            ("[Desktop Entry]\nType=Application\nName=Test editor\nExec=\"" + editor
             + "\" --tag %f\nMimeType=text/plain;\n\n[Desktop Action other]\nExec=/bin/false\n")
                .toUtf8()));
        ASSERT_TRUE(testsupport::WriteFileBytes(config + QStringLiteral("/mimeapps.list"),
                                                "[Default Applications]\ntext/plain=oytest-editor.desktop\n"));
        // Each variable's value and whether it was set are kept, so TearDown can restore an unset
        // variable as unset rather than empty.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"})
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // Pointing XDG_CONFIG_DIRS at a folder that does not exist, and unsetting
        // XDG_CURRENT_DESKTOP, keep system-wide and desktop-specific default lists from overriding
        // the test's mimeapps.list.
        qputenv("XDG_CONFIG_DIRS", Path(QStringLiteral("xdg/none")).toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    void TearDown() override
    {
        for (const auto &saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    struct SavedVariable
    {
        const char *name;
        QByteArray value;
        bool set;
    };
    std::vector<SavedVariable> m_saved;
};

TEST_F(DesktopProgramTest, EditedFileComesBackInTheFormItWasStored)
{
    // The three stored forms are compressed, plain, and flag 1 overridden by "UNZIPPED".
    // storedCompressed is the form the edit must be written back in; for UNZIPPED that is plain,
    // with ZIPLI_DOSYA ending at 0.
    const QByteArray content("satir 1\nsatir 2");
    const struct
    {
        const char *name;
        QByteArray blob;
        QVariant zipped;
        QVariant ozelKodu;
        bool storedCompressed;
    } cases[] = {
        {"compressed", TOyGenelCmp::ZlibCompress(content), 1, QVariant(), true},
        {"plain", content, 0, QVariant(), false},
        {"UNZIPPED", content, 1, QStringLiteral("UNZIPPED"), false},
    };
    int key = 0;
    for (const auto &c : cases)
        InsertRow(++key, c.blob, QStringLiteral("not.txt"), c.zipped, c.ozelKodu);
    OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));
    key = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(query.Locate(QStringLiteral("BLKODU"), ++key));
        // The name carries a Windows folder, yet the copy is expected as "not.txt" in the
        // temporary folder, so only the final name part is used.
        genel.GDBFileLoad(QStringLiteral("C:\\Belgeler\\not.txt"), nullptr, query.FieldByName(QStringLiteral("DOSYA")),
                          true, true, QStringLiteral("edit"));
        EXPECT_EQ(messages, QStringList()) << c.name;
        const QString copy = genel.TempFileDizini() + QStringLiteral("not.txt");
        // What the editor script appends: its first argument, "--tag", after " edited by ".
        const QByteArray edited = content + " edited by --tag";
        EXPECT_EQ(testsupport::ReadFileBytes(copy), edited) << c.name;
        const QByteArray stored = Column(key, "DOSYA").toByteArray();
        // After the program returns, the edited copy is stored back, compressed only when it was
        // compressed before. OZELKODU is kept, and DOSYA_KAPASITE becomes the edited size: 15 + 16
        // = 31 bytes.
        EXPECT_EQ(c.storedCompressed ? TOyGenelCmp::ZlibDecompress(stored) : stored, edited) << c.name;
        EXPECT_EQ(Column(key, "OZELKODU"), c.ozelKodu) << c.name;
        EXPECT_EQ(Column(key, "ZIPLI_DOSYA").toInt(), c.storedCompressed ? 1 : 0) << c.name;
        EXPECT_EQ(Column(key, "DOSYA_KAPASITE").toInt(), edited.size()) << c.name;
        // The next load reads the edited text.
        const QString saved = Path(QStringLiteral("saved%1.txt").arg(key));
        ASSERT_TRUE(genel.GDBFileSaveAs(QStringLiteral("not.txt"), query.FieldByName(QStringLiteral("DOSYA")), saved));
        EXPECT_EQ(testsupport::ReadFileBytes(saved), edited) << c.name;
    }
}

TEST_F(DesktopProgramTest, NoDefaultProgramSaysSoAndStoresNothing)
{
    const QString mime = QStringLiteral("application/octet-stream");
    // Only the XDG data and config homes are replaced, so system desktop entries can still supply
    // a default; the test skips when one exists.
    if (!platform::DefaultDesktopEntry(mime).isEmpty())
        GTEST_SKIP() << "this machine has a default program for " << mime.toStdString();
    const QByteArray content(64, '\0');
    InsertRow(1, content, QStringLiteral("veri.oyzz"), 0, QVariant());
    OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));
    // The stored name's folders, ".." included, are not followed.
    genel.GDBFileLoad(QStringLiteral("../../../veri.oyzz"), nullptr, query.FieldByName(QStringLiteral("DOSYA")), true,
                      true, QString());
    ASSERT_EQ(messages.size(), 1);
    // With no program found, the single message starts with the fixed text, the copy remains, and
    // the row and query state are unchanged.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Bu dosyayı açacak bir program bulunamadı."))) << messages[0].toStdString();
    EXPECT_EQ(testsupport::FolderEntries(genel.TempFileDizini()), QStringList{QStringLiteral("veri.oyzz")});
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("veri.oyzz"))));
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(Column(1, "DOSYAADI").toString(), QStringLiteral("veri.oyzz"));
    EXPECT_EQ(Column(1, "DOSYA").toByteArray(), content);
    // "belgeler/.." ends in no file name, so the load must refuse it with std::invalid_argument.
    EXPECT_THROW(genel.GDBFileLoad(QStringLiteral("belgeler/.."), nullptr, query.FieldByName(QStringLiteral("DOSYA")),
                                   false, true, QString()),
                 std::invalid_argument);
}

// --- the save dialog -----------------------------------------------------------------------

TEST_F(DBFilesTest, SaveDialogPicksTheTargetOrCancels)
{
    // The row is zlib with flag 1, so the accepted save must write the decompressed "belge".
    InsertRow(1, TOyGenelCmp::ZlibCompress("belge"), QStringLiteral("belge.odt"), 1, QVariant());
    OpenQuery(QStringLiteral("SELECT * FROM DOSYA ORDER BY BLKODU"));
    const QString target = Path(QStringLiteral("secilen"));
    const struct
    {
        const char *name;
        bool accept;
    } cases[] = {{"cancelled", false}, {"accepted", true}};
    for (const auto &c : cases) {
        QString suffix, selected;
        // GDBFileSaveAs blocks in the dialog's own event loop. A timer firing every 5 ms is the
        // way to act on the dialog once it is the active modal widget with the expected object
        // name.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != u"GDBFileSaveAsDialog")
                return;
            // Stopped before answering so a second tick cannot act on the same or a later dialog.
            answer.stop();
            suffix = dialog->defaultSuffix();
            selected = dialog->selectedFiles().value(0);
            if (!c.accept) {
                dialog->reject();
                return;
            }
            // The target is given without an extension. The dialog's default suffix "odt", taken
            // from the stored name, turns it into secilen.odt. ASSERT failures here only return
            // from the lambda.
            dialog->selectFile(target);
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            QPushButton *save = buttons->button(QDialogButtonBox::Save);
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(save, Qt::LeftButton);
        });
        answer.start();
        const bool written = genel.GDBFileSaveAs(QStringLiteral("belge.odt"), query.FieldByName(QStringLiteral("DOSYA")),
                                                 QString());
        EXPECT_EQ(written, c.accept) << c.name;
        EXPECT_EQ(suffix, QStringLiteral("odt")) << c.name;
        EXPECT_EQ(QFileInfo(selected).fileName(), QStringLiteral("belge.odt")) << c.name;
        // The file exists only after the accepted round; the cancelled round, run first, writes
        // nothing and returns false.
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral(".odt")), c.accept) << c.name << ": the default suffix";
    }
    EXPECT_EQ(testsupport::ReadFileBytes(target + QStringLiteral(".odt")), QByteArray("belge"));
}

} // namespace
