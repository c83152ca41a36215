// File, picture and codec services of the general-services component: small text
// files, folder deletion, scaled and converted pictures, base64, zip archives and the
// text ciphers.

#include "OyGenelU.h"

#include "CodePage.h"
#include "ConvertErrors.h"
#include "CupsLibrary.h"
#include "DefaultApplication.h"
#include "HelperOyUtils.h"
#include "ImageList.h"
#include "LazyLibrary.h"
#include "MainForm.h"
#include "OyDBDosya.h"
#include "OyDebugViewerLib.h"
#include "OyStorage.h"
#include "Process.h"
#include "WindowsMetafile.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <openssl/rand.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace {

[[noreturn]] void ThrowFileError(const QString &what, const QString &fileName)
{
    // Callers set errno to 0 before the failing call, so the code reflects that call, or is EIO
    // when the call set none.
    throw std::system_error(errno ? errno : EIO, std::generic_category(),
                            (what + QStringLiteral(" ") + fileName).toStdString());
}

QString LowerSuffix(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // For example, "Photo.JPG" gives ".jpg" and "a.tar.gz" gives ".gz", while a name without a
    // suffix gives an empty string.
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

// Qt's format name of the picture kinds a scaled copy keeps.
QByteArray ScaledFormatOf(const QString &suffix)
{
    if (suffix == QLatin1String(".bmp"))
        return "bmp";
    if (suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg"))
        return "jpeg";
    if (suffix == QLatin1String(".png"))
        return "png";
    // Other suffixes, gif and wmf among them, give an empty name, and SaveScaledImage refuses
    // those files.
    return QByteArray();
}

// The text of a small settings-like file: UTF-8 when it is, else the ANSI code page.
QString DecodeTextFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // The stateless decoder flags invalid UTF-8 through hasError, and then the whole byte string
    // is decoded from the ANSI code page. Plain ASCII reads the same either way.
    return utf8.hasError() ? platform::FromAnsi(bytes) : text;
}

struct ZipDiscard
{
    // zip_discard frees the archive without writing it, so any early return in ZipFiles leaves the
    // file on disk unchanged.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// One file or folder an archive receives, with its name inside the archive.
struct ZipInput
{
    // The absolute path on disk.
    QString path;
    // The name inside the archive: a path relative to the base folder when folders are included,
    // else the bare file name. Folder names end in '/'.
    QString entry;
    bool folder = false;
};

// The files (and, with folders, the folders below) a file pattern such as
// "/data/*.txt" or "/data/reports" names.
QList<ZipInput> ExpandFilePattern(const QString &filePattern, bool withFolders)
{
    QList<ZipInput> inputs;
    const QFileInfo info(filePattern);
    QString base;
    QStringList patterns;
    if (info.isDir()) {
        base = info.absoluteFilePath();
        patterns << QStringLiteral("*");
    } else if (info.isFile()) {
        inputs.append({info.absoluteFilePath(), info.fileName(), false});
        return inputs;
    } else {
        base = info.absolutePath();
        patterns << info.fileName();
    }
    const QDir root(base);
    // Subfolders are searched only with withFolders. Without it only files directly in the base
    // are taken.
    QDirIterator::IteratorFlags flags = withFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags;
    QDirIterator files(base, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, flags);
    // The wildcard is matched against the file name without regard to case, in every searched
    // folder.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(patterns.first()),
                                     QRegularExpression::CaseInsensitiveOption);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        // Symbolic links are skipped, both files and folders.
        if (file.isSymLink() || !pattern.match(file.fileName()).hasMatch())
            continue;
        // For example, "/data/sub/a.txt" becomes "sub/a.txt" with folders and "a.txt" without.
        inputs.append({file.absoluteFilePath(), withFolders ? root.relativeFilePath(file.absoluteFilePath())
                                                             : file.fileName(),
                       false});
    }
    if (withFolders) {
        // Every subfolder is listed whatever the pattern, as an entry such as "sub/".
        QDirIterator folders(base, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QFileInfo folder(folders.next());
            if (!folder.isSymLink())
                inputs.append({folder.absoluteFilePath(), root.relativeFilePath(folder.absoluteFilePath()) + u'/',
                               true});
        }
    }
    return inputs;
}

// Guards the viewer program that HelpViewer and SetHelpViewer share. The function-local static
// inside is created on first use.
std::mutex helpViewerMutex;
QString &HelpViewerProgram()
{
    static QString program;
    return program;
}

} // namespace

TOyFileHeader TOyGenelCmp::GetFileHeader(const QString &FileName)
{
    QFile file(FileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        ThrowFileError(QStringLiteral("Cannot open"), FileName);
    const QByteArray head = file.read(3);
    // Missing bytes read as 0, so a file of fewer than three bytes is compared without reading
    // past its end.
    const auto byte = [&head](int i) { return i < head.size() ? quint8(head.at(i)) : quint8(0); };
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return fhUTF8;
    if (byte(0) == 0xFF && byte(1) == 0xFE)
        return fhUTF8_LI;
    if (byte(0) == 0xFE && byte(1) == 0xFF)
        return fhUTF8_BI;
    // A file that starts with none of the three marks, an empty one included, is fhAscii.
    return fhAscii;
}

QString TOyGenelCmp::FileLoadToString(const QString &IniFile, const QString &ValueKey)
{
    QFile file(IniFile);
    // A file that cannot be opened gives an empty string, the same as a missing key.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = DecodeTextFile(file.readAll());
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak)) {
        const qsizetype eq = line.indexOf(u'=');
        // The first line whose text before its first '=' equals the key, ignoring case, wins.
        // Nothing is trimmed, so "Key = v" does not match "Key", while "Path=C:\a=b" gives
        // "C:\a=b" for the key "path".
        if (eq >= 0 && line.left(eq).compare(ValueKey, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QString TOyGenelCmp::CrLfText(const QString &Str)
{
    QString text = Str;
    // All line ends become LF first, so mixed text is not doubled. A final break is then added and
    // everything turns into CR LF: "a\rb" gives "a\r\nb\r\n", and empty text stays empty.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

void TOyGenelCmp::StringSaveToFile(const QString &Str, const QString &FileName)
{
    QSaveFile file(FileName);
    errno = 0;
    // QSaveFile replaces the target only on commit, so a failure leaves any old file unchanged.
    // The text is written in the ANSI code page.
    if (!file.open(QIODevice::WriteOnly) || file.write(platform::ToAnsi(CrLfText(Str))) < 0 || !file.commit())
        ThrowFileError(QStringLiteral("Cannot write"), FileName);
}

QString TOyGenelCmp::GetOrigin(const QString &Origin)
{
    return QString(Origin).remove(u'"');
}

QString TOyGenelCmp::GetValueItems(const QString &AValue, int ItemIndex, const QString &AAyrac)
{
    // A separator of another length never matches: the whole text is the only item.
    const QStringList items = AAyrac.size() == 1 ? AValue.split(AAyrac.at(0)) : QStringList{AValue};
    // Items count from 1 and are trimmed. For example, "a; b ;c" with ";" and index 2 gives "b",
    // and an index out of range gives an empty string.
    if (ItemIndex < 1 || ItemIndex > items.size())
        return QString();
    return items.at(ItemIndex - 1).trimmed();
}

bool TOyGenelCmp::DeleteFolder(const QString &AFolder)
{
    // Blank and relative paths are refused.
    if (AFolder.trimmed().isEmpty() || QDir::isRelativePath(AFolder))
        return false;
    const QFileInfo info(AFolder);
    // A link is never followed: deleting through it would empty another folder.
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString target = QDir::cleanPath(info.absoluteFilePath());
    const QString canonical = info.canonicalFilePath();
    const QString home = QDir(QDir::homePath()).canonicalPath();
    // The root and home folders are refused both as given and in canonical form, so a path leading
    // to either through links is refused as well.
    if (target == QDir::rootPath() || canonical == QDir::rootPath() || canonical == home
        || target == QDir::cleanPath(QDir::homePath()))
        return false;
    return QDir(target).removeRecursively();
}

bool TOyGenelCmp::FileIsPicture(const QString &FileName)
{
    static const QStringList kinds{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".bmp"),
                                   QStringLiteral(".gif"), QStringLiteral(".wmf"),  QStringLiteral(".png")};
    // The decision rests on the extension alone, ignoring case. The contents are never read.
    return kinds.contains(LowerSuffix(FileName));
}

QImage TOyGenelCmp::ConvertToJPG(const QString &ResYolu)
{
    // A missing file or an unlisted extension shows a message and returns a null image, while
    // content that will not decode throws.
    if (!QFileInfo::exists(ResYolu)) {
        MesajBilgi(_(QStringLiteral("Resim dosyası bulunamadı.")), 1);
        return QImage();
    }
    static const QStringList loadable{QStringLiteral(".bmp"), QStringLiteral(".gif"), QStringLiteral(".png"),
                                      QStringLiteral(".jpg"), QStringLiteral(".jpeg")};
    // wmf counts as a picture in FileIsPicture but is not loaded here.
    if (!loadable.contains(LowerSuffix(ResYolu))) {
        MesajBilgi(_(QStringLiteral("Tanınmayan resim formatı.")), 1);
        return QImage();
    }
    QImageReader reader(ResYolu);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(reader.errorString().toStdString());
    // JPEG has no transparency: a transparent picture goes onto white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    // The temporary painter ends at the end of this statement, so the drawing is finished before
    // the return.
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

bool TOyGenelCmp::ConvertToJPG2(const QString &OrgFile, const QString &DestFile)
{
    if (!QFileInfo::exists(OrgFile))
        return false;
    const QImage image = ConvertToJPG(OrgFile);
    if (image.isNull())
        return false;
    QSaveFile out(DestFile);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&out, "jpeg");
    // A failed write cancels the save file, so no partial JPEG replaces DestFile.
    writer.setQuality(90);
    if (!writer.write(image)) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QImage TOyGenelCmp::GraphicFromStream(QIODevice &Stream)
{
    // The stream is rewound first, and one that cannot seek gives a null image. Bytes that no
    // reader decodes also give a null image.
    if (!Stream.seek(0))
        return QImage();
    const QByteArray bytes = Stream.readAll();
    if (platform::isWindowsMetafile(bytes))
        return platform::readWindowsMetafile(bytes);
    QImage image;
    image.loadFromData(bytes);
    return image;
}

bool TOyGenelCmp::SaveScaledImage(int aMaxWidth, int aMaxHeight, const QString &InputFile, const QString &OutputFile,
                                  QImage *OutputGraphic, bool ShowException)
{
    const QByteArray format = ScaledFormatOf(LowerSuffix(InputFile));
    // Zero limits or an unsupported suffix return false without recording any error.
    if (aMaxWidth == 0 || aMaxHeight == 0 || format.isEmpty())
        return false;
    try {
        QImageReader reader(InputFile, format);
        const QImage source = reader.read();
        if (source.isNull())
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(InputFile, reader.errorString()).toStdString());
        const int w = source.width();
        const int h = source.height();
        int width = 0;
        int height = 0;
        // A landscape picture takes the maximum width and a portrait or square one the maximum
        // height, with the other side kept proportional in 64-bit arithmetic. At limits of 800 by
        // 600, 4000x3000 becomes 800x600 and 3000x4000 becomes 450x600. The other limit is not
        // checked.
        if (w > h) {
            width = aMaxWidth;
            height = int(qint64(aMaxWidth) * h / w);
        } else {
            height = aMaxHeight;
            width = int(qint64(aMaxHeight) * w / h);
        }
        // Each side is at least 50 pixels and the aspect is not enforced, so 4000x100 at width 800
        // gives 800x50 instead of 800x20.
        const QImage scaled = source.scaled(std::max(width, 50), std::max(height, 50), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
        if (!OutputFile.trimmed().isEmpty()) {
            // The old output stays until the new one is complete, so scaling a picture
            // onto itself can never lose it.
            QSaveFile out(OutputFile);
            if (!out.open(QIODevice::WriteOnly))
                throw std::runtime_error(QStringLiteral("%1: %2").arg(OutputFile, out.errorString()).toStdString());
            QImageWriter writer(&out, format);
            // JPEG is written at full quality and progressive, from an RGB32 copy because JPEG has
            // no alpha channel.
            if (format == "jpeg") {
                writer.setQuality(100);
                writer.setProgressiveScanWrite(true);
            }
            if (!writer.write(format == "jpeg" ? scaled.convertToFormat(QImage::Format_RGB32) : scaled)) {
                out.cancelWriting();
                throw std::runtime_error(QStringLiteral("%1: %2").arg(OutputFile, writer.errorString()).toStdString());
            }
            if (!out.commit())
                throw std::runtime_error(QStringLiteral("%1: %2").arg(OutputFile, out.errorString()).toStdString());
        }
        // With a blank OutputFile the picture is only scaled, and OutputGraphic is filled only on
        // success.
        if (OutputGraphic)
            *OutputGraphic = scaled;
        return true;
    } catch (const std::exception &error) {
        // With ShowException the error is thrown again as a runtime_error; otherwise it goes to
        // AddError and false is returned.
        if (ShowException)
            throw std::runtime_error(error.what());
        AddError(QString::fromUtf8(error.what()));
        return false;
    }
}

QString TOyGenelCmp::StreamToBase64(QIODevice &AStream)
{
    // Reads from the stream's current position to its end, so the caller must position the stream
    // first, as StBarCodeToBase64 does by reopening its buffer.
    const QByteArray bytes = AStream.readAll();
    QString text = TUtils::EncodeBase64(bytes);
    // Every 57 input bytes end a line, the last full one too.
    if (!bytes.isEmpty() && bytes.size() % 57 == 0 && !text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
    return text;
}

QByteArray TOyGenelCmp::Base64ToDecodeStream(const QByteArray &Base64)
{
    QByteArray compact;
    compact.reserve(Base64.size());
    for (const char c : Base64) {
        // Line breaks are dropped. Any other character outside the alphabet, a space included,
        // throws and names that character.
        if (c == '\r' || c == '\n')
            continue;
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/' || c == '=';
        if (!valid)
            throw platform::ConvertError(QStringLiteral("Invalid base64 character: %1").arg(QLatin1Char(c)));
        compact += c;
    }
    // Decoding is strict, so bad padding or a misplaced '=' throws instead of yielding partial
    // bytes.
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw platform::ConvertError(QStringLiteral("Malformed base64 text"));
    return *decoded;
}

void TOyGenelCmp::Base64ToDecodeFile(const QByteArray &Base64, const QString &AFileName)
{
    // Decoding happens before the file is opened, so bad text never touches the target file.
    const QByteArray bytes = Base64ToDecodeStream(Base64);
    QSaveFile out(AFileName);
    errno = 0;
    // A short write counts as a failure, and QSaveFile keeps the old file in that case.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        ThrowFileError(QStringLiteral("Cannot write"), AFileName);
}

int TOyGenelCmp::ZipFiles(const QStringList &AFilesList, const QString &AOutputFileName, const QString &APassword,
                          bool ADizinleriEkle)
{
    // Every failure is sent to AddError and returned as a libzip code, and 0 means success.
    const auto fail = [this, &AOutputFileName](int code, const QString &reason) {
        AddError(QStringLiteral("ZipFiles %1: %2").arg(AOutputFileName, reason));
        return code;
    };
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(QFile::encodeName(AOutputFileName).constData(), ZIP_CREATE, &error));
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        return fail(error, reason);
    }
    // A blank password means no encryption. Otherwise the untrimmed text is used, surrounding
    // spaces included.
    const QByteArray password = APassword.trimmed().isEmpty() ? QByteArray() : APassword.toUtf8();
    for (const QString &pattern : AFilesList) {
        for (const ZipInput &input : ExpandFilePattern(pattern, ADizinleriEkle)) {
            const QByteArray entry = input.entry.toUtf8();
            zip_int64_t index = -1;
            if (input.folder) {
                // A folder entry is added only once, and an existing one is skipped.
                if (zip_name_locate(archive.get(), entry.constData(), 0) < 0)
                    index = zip_dir_add(archive.get(), entry.constData(), ZIP_FL_ENC_UTF_8);
                else
                    continue;
            } else {
                // libzip reads the file's data only at zip_close, where read errors show up.
                zip_source_t *source = zip_source_file(archive.get(), QFile::encodeName(input.path).constData(), 0, -1);
                if (!source)
                    return fail(zip_error_code_zip(zip_get_error(archive.get())), input.path);
                // ZIP_FL_OVERWRITE replaces an entry of the same name, so a later pattern naming
                // the same entry wins.
                index = zip_file_add(archive.get(), entry.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(source);
                else if (!password.isEmpty()
                         && zip_file_set_encryption(archive.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                                    password.constData())
                             != 0)
                    index = -1;
            }
            // Any failure returns at once, and the deleter discards the archive, so nothing from
            // this call is written.
            if (index < 0)
                return fail(zip_error_code_zip(zip_get_error(archive.get())),
                            QString::fromUtf8(zip_strerror(archive.get())));
        }
    }
    if (zip_close(archive.get()) != 0)
        return fail(zip_error_code_zip(zip_get_error(archive.get())), QString::fromUtf8(zip_strerror(archive.get())));
    archive.release(); // zip_close freed it
    return 0;
}

int TOyGenelCmp::ZipFileExtr(const QString &AZipFile, const QString &AOutpuFileDir, const QString &APassword,
                             bool ADizinleriEkle)
{
    int code = 0;
    // Existing files are always overwritten, and folder names are kept only when ADizinleriEkle is
    // set.
    TUtils::ZipExtractOptions options = TUtils::ZipOverwrite;
    if (ADizinleriEkle)
        options |= TUtils::ZipKeepFolderNames;
    if (!TUtils::ZipUnpack(AZipFile, AOutpuFileDir, options, QStringLiteral("*.*"), APassword, &code)) {
        zip_error_t details;
        zip_error_init_with_code(&details, code);
        AddError(QStringLiteral("ZipFileExtr %1: %2").arg(AZipFile, QString::fromUtf8(zip_error_strerror(&details))));
        zip_error_fini(&details);
        // The libzip code is returned after its text has been logged, and 0 means success.
        return code;
    }
    return 0;
}

QString TOyGenelCmp::EnDeCrypt(const QString &Value)
{
    return TStoredValue::EnDeCrypt(Value);
}

QString TOyGenelCmp::MadSifrele(const QString &DataStr, const QString &PasswordStr)
{
    return TUtils::MadSifrele(DataStr, PasswordStr);
}

QString TOyGenelCmp::MadSifreCoz(const QString &DataStr, const QString &PasswordStr)
{
    return TUtils::MadSifreCoz(DataStr, PasswordStr);
}

QString TOyGenelCmp::GenerateRandomString()
{
    unsigned char bytes[16];
    // The 16 bytes come from OpenSSL's generator. A failure throws instead of returning a string.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("The system's random generator failed");
    // Upper-case hex turns the 16 bytes into 32 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex().toUpper());
}

QString TOyGenelCmp::StBarCodeToBase64(QWidget *AStBarCode)
{
    if (!AStBarCode)
        return QString();
    // White is filled under the widget's rendering, so transparent parts come out white in the
    // PNG.
    QImage image(AStBarCode->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    AStBarCode->render(&image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    buffer.close();
    // The buffer is reopened for reading so that StreamToBase64 starts at the first byte.
    buffer.open(QIODevice::ReadOnly);
    return StreamToBase64(buffer);
}

void TOyGenelCmp::FotoGoster(QWidget *Image)
{
    const auto *label = qobject_cast<QLabel *>(Image);
    // Only a QLabel that has a pixmap is shown.
    if (!label || label->pixmap().isNull())
        return;
    const QPixmap picture = label->pixmap();
    QWidget *main = platform::MainForm();
    QDialog form(main);
    form.setObjectName(QStringLiteral("FotoGosterForm"));
    form.setWindowTitle(main ? main->windowTitle() : QGuiApplication::applicationDisplayName());
    form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint);
    const QScreen *screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    // When no screen is found, a 1024x768 work area is assumed.
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The picture's size is capped at the work area and raised to at least 300x300. On a 1920x1040
    // area, 2000x1500 gives a 1920x1040 dialog with the picture at 1387x1040, while 100x80 gives
    // 300x300 with the picture unscaled.
    const QSize size = picture.size().boundedTo(workArea.size()).expandedTo(QSize(300, 300));
    auto *view = new QLabel(&form);
    view->setObjectName(QStringLiteral("FotoGosterImage"));
    view->setAlignment(Qt::AlignCenter);
    // Centred and proportional: a picture larger than the work area is scaled down.
    view->setPixmap(picture.width() > size.width() || picture.height() > size.height()
                        ? picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : picture);
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    form.setFixedSize(size);
    // The dialog is centred on the work area and shown modally.
    form.move(workArea.center() - QPoint(size.width() / 2, size.height() / 2));
    form.exec(); // Esc rejects the dialog
}

void TOyGenelCmp::MakeFileImageIcon(platform::TADConnection *Connection, const QString &BagKodu, QAction *aAction,
                                    TImageList *aImageList, int aDefaultIndex, int aRecordCount)
{
    if (!aAction)
        return;
    int index = aDefaultIndex;
    try {
        // A positive aRecordCount is used as given. Otherwise DosyaSayisiAl counts on the
        // connection, and without a connection the count is 0.
        const int count = aRecordCount > 0 ? aRecordCount : (Connection ? DosyaSayisiAl(Connection, BagKodu) : 0);
        if (count > 0 && aImageList) {
            const QString key = QString::number(count);
            // FileImageIconList keeps lines of the form "count=index", so each number's badge is
            // added to the image list only once.
            const QString known = [&] {
                for (const QString &line : std::as_const(FileImageIconList)) {
                    if (line.section(u'=', 0, 0) == key)
                        return line.section(u'=', 1);
                }
                return QString();
            }();
            bool ok = false;
            // A count not in the list fails toInt, and a badge is then drawn and recorded.
            index = known.toInt(&ok);
            if (!ok) {
                QPixmap badge = aImageList->Image(aDefaultIndex);
                if (badge.isNull())
                    throw std::runtime_error("no default image");
                QPainter painter(&badge);
                painter.setRenderHint(QPainter::Antialiasing);
                QFont font = painter.font();
                font.setBold(true);
                font.setPixelSize(11);
                painter.setFont(font);
                const int right = badge.width();
                const int w = painter.fontMetrics().horizontalAdvance(key);
                // The badge is 14 pixels wide, or the text width plus 8 when the text is wider
                // than 13: "123" at 20 pixels gets a 28-pixel ellipse.
                const int b = w > 13 ? w + 8 : 14;
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::red);
                painter.drawEllipse(QRect(right - b, 0, b, 14));
                painter.setPen(Qt::white);
                painter.drawText(QRect(right - w - (b - w) / 2, 0, w, 14), Qt::AlignCenter, key);
                painter.end();
                index = aImageList->Add(badge);
                FileImageIconList << key + u'=' + QString::number(index);
            }
        }
    } catch (const std::exception &error) {
        AddError(QStringLiteral("MakeFileImageIcon: ") + QString::fromUtf8(error.what()));
        // Any error falls back to the default index.
        index = aDefaultIndex;
    }
    // ImageIndex is always set, but the icon changes only for an index within the image list.
    aAction->setProperty("ImageIndex", index);
    if (aImageList && index >= 0 && index < aImageList->Count())
        aAction->setIcon(aImageList->Icon(index));
}

QString TOyGenelCmp::HelpViewer()
{
    std::lock_guard lock(helpViewerMutex);
    // The path is returned by value, so the caller's copy stays valid after the lock is released.
    return HelpViewerProgram();
}

void TOyGenelCmp::SetHelpViewer(const QString &program)
{
    std::lock_guard lock(helpViewerMutex);
    HelpViewerProgram() = program;
}

bool TOyGenelCmp::RunCHMFile(const QString &ChmFile, QWidget *ActiveForm, const QStringList &ChmFormList)
{
    const QString viewer = HelpViewer();
    // Without a form or a viewer, the file is opened by ShellExec.
    if (!ActiveForm || viewer.isEmpty())
        return ShellExec(ChmFile);
    // The form's class name, without any namespace, is looked up in lines of the form
    // "Class=topic". With "TFormA=help/a.htm" the argument becomes "x.chm::/help/a.htm", and with
    // no match it ends in "::/".
    const QString className = QString::fromLatin1(ActiveForm->metaObject()->className()).section(QStringLiteral("::"), -1);
    QString topic;
    for (const QString &line : ChmFormList) {
        if (line.section(u'=', 0, 0) == className) {
            topic = line.section(u'=', 1);
            break;
        }
    }
    const platform::StartResult started = platform::Start(viewer, {ChmFile + QStringLiteral("::/") + topic});
    // A viewer that fails to start is logged, and false is returned.
    if (!started.started)
        AddError(QStringLiteral("RunCHMFile: ") + started.error);
    return started.started;
}

QString TOyGenelCmp::GetFileDefaultApp(const QString &Extension)
{
    return platform::DefaultApplicationCommand(Extension);
}

QString TOyGenelCmp::GetAssociation(const QString &DocFileName)
{
    Q_UNUSED(DocFileName); // the ".doc" program is asked for, whatever the file
    return platform::DefaultApplicationCommand(QStringLiteral(".doc"));
}

int TOyGenelCmp::SpoolFile(const QString &FileName, const QString &PrinterName)
{
    // Results are IPP status codes, and 0 means the job was queued.
    if (!QFileInfo(FileName).isFile())
        return int(IPP_STATUS_ERROR_NOT_FOUND);
    QString why;
    const platform::CupsLibrary *loaded = platform::LoadedOrWhy(platform::Cups, &why);
    if (!loaded) {
        // Without the printing library no queue can be reached: as an absent scheduler.
        DebugTrace(QStringLiteral("SpoolFile: ") + why, QStringLiteral("TOyGenelCmp"));
        return int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    }
    const platform::CupsLibrary &cups = *loaded;
    // The method connects to the configured server and port with the configured encryption,
    // blocking, with a 30-second timeout.
    http_t *http = cups.HttpConnect2(cups.Server(), cups.IppPort(), nullptr, AF_UNSPEC, cups.Encryption(), 1, 30000, nullptr);
    if (!http)
        return int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    QByteArray queue = PrinterName.trimmed().toUtf8();
    if (queue.isEmpty()) {
        // A blank printer name uses the default destination; when there is none, the result is
        // not-found.
        cups_dest_t *dest = cups.GetNamedDest(http, nullptr, nullptr);
        if (!dest) {
            cups.HttpClose(http);
            return int(IPP_STATUS_ERROR_NOT_FOUND);
        }
        // The queue name is copied before the destination is freed.
        queue = dest->name;
        cups.FreeDests(1, dest);
    }
    // Raw: the file is already in the printer's language and goes through no filter.
    cups_option_t *options = nullptr;
    const int count = cups.AddOption("raw", "true", 0, &options);
    const QByteArray path = QFile::encodeName(FileName);
    const int job = cups.PrintFile2(http, queue.constData(), path.constData(),
                                    QFileInfo(FileName).fileName().toUtf8().constData(), count, options);
    // The status is read before the options are freed and the connection is closed.
    const ipp_status_t status = cups.LastError();
    cups.FreeOptions(count, options);
    cups.HttpClose(http);
    // A failed job that still reports IPP_STATUS_OK is given as an internal error, so a failure
    // never returns 0.
    return job > 0 ? 0 : int(status == IPP_STATUS_OK ? IPP_STATUS_ERROR_INTERNAL : status);
}
