// The folder record and the whole-text-file helpers of TUtils.
#include "HelperOyUtils.h"

#include "ErrorLog.h"
#include "OpenToRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <stdexcept>

namespace {

/// The file cipher's key. Assembled at run time from pieces so that it never stands in
/// the binary as one text; kept only in memory.
QByteArray BuildFileKey()
{
    QByteArray key;
    for (int i = 0; i < 6; ++i)
        key += char('A' + (i * 7 + 3) % 26);
    key += QByteArray::number(0x9c4 + 26);
    const char flipped[] = {'n' ^ 0x20, 'u' ^ 0x20, 'v' ^ 0x20};
    for (char ch : flipped)
        key += char(ch ^ 0x20);
    key.insert(3, "#q");
    return key;
}

const QByteArray &FileKey()
{
    static const QByteArray key = BuildFileKey();
    return key;
}

/// The running program's full file name, also before the application object exists.
QString RunningExecutableFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString WithTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

/// The folder above folder (which ends with "/"); the root is its own parent.
QString ParentFolderOf(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/', -2);
    return slash < 0 ? folder : folder.left(slash + 1);
}

/// Text as lines: CR, LF and CR LF each become CR LF, and a text that does not end
/// with a line break gets one; empty text stays empty.
// The name of the folder called name inside folder, spelled as it is on disk when one
// exists whatever its case (a tree copied from Windows may say "COMMONDATA"); else name.
QString ExistingSpelling(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return name;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : folders) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

QString AsCrLfLines(QString text)
{
    // Most texts have CR LF line ends already: they are given back as they are, a line
    // end added where the last line lacks one.
    const QStringView view(text);
    bool alreadyCrLf = true;
    for (qsizetype at = 0; alreadyCrLf && (at = view.indexOf(u'\r', at)) >= 0; at += 2)
        alreadyCrLf = at + 1 < view.size() && view[at + 1] == u'\n';
    for (qsizetype at = 0; alreadyCrLf && (at = view.indexOf(u'\n', at)) >= 0; ++at)
        alreadyCrLf = at > 0 && view[at - 1] == u'\r';
    if (alreadyCrLf) {
        if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
            text += QLatin1String("\r\n");
        return text;
    }
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar ch = view[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines += view.sliced(start, i - start);
        lines += QLatin1String("\r\n");
        if (ch == u'\r' && i + 1 < view.size() && view[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines += view.sliced(start);
    if (!lines.isEmpty() && !lines.endsWith(QLatin1String("\r\n")))
        lines += QLatin1String("\r\n");
    return lines;
}

constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

} // namespace

// --- TRecFolder -------------------------------------------------------------------

QString TRecFolder::Get(int index) const
{
    EnsureFilled();
    return index >= 0 && index < 6 ? m_folders[index] : QString();
}

QString TRecFolder::ExeFileName() const
{
    EnsureFilled();
    return m_exeFileName;
}

void TRecFolder::SetExePath(const QString &exePath)
{
    m_exeFileName = QDir::cleanPath(QFileInfo(exePath).absoluteFilePath());
    m_filled = false;
    EnsureFilled();
}

void TRecFolder::EnsureFilled() const
{
    if (m_filled)
        return;
    if (m_exeFileName.isEmpty())
        m_exeFileName = RunningExecutableFile();
    const QString exeFolder = WithTrailingSlash(QFileInfo(m_exeFileName).absolutePath());
    const QString parent = ParentFolderOf(exeFolder);
    m_folders[0] = exeFolder;
    m_folders[1] = parent;
    m_folders[2] = parent + ExistingSpelling(parent, QStringLiteral("CommonData")) + u'/';
    m_folders[3] = parent + QLatin1String("Utils/");
    m_folders[4] = parent + QLatin1String("Utils/Voices/");
    m_folders[5] = parent + QLatin1String("Setup/");
    m_filled = true;
}

// --- TUtils: folders and text files -------------------------------------------------

TRecFolder *TUtils::Folder()
{
    // Filled inside the static's initialisation, which C++ runs once even when several
    // threads ask at the same time.
    static TRecFolder folder = [] {
        TRecFolder filled;
        filled.ExeFolder();
        return filled;
    }();
    return &folder;
}

std::optional<QString> TUtils::ReadFileText(const QString &fileName, bool cipher, bool requireUtf8)
{
    // Only a regular file is read: a device never ends and a pipe may never answer. The
    // open does not wait for a pipe's writer, and what was opened is what is checked.
    QFile file;
    struct stat info;
    if (!platform::OpenToRead(fileName, file, info) || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (cipher)
        CipherBytes(data, false);
    if (data.startsWith(kUtf8Mark))
        data.remove(0, kUtf8Mark.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (requireUtf8 && decoder.hasError())
        return std::nullopt;
    return AsCrLfLines(std::move(text));
}

bool TUtils::FileLargerThan(const QString &fileName, qint64 maxBytes)
{
    return QFileInfo(fileName).size() > maxBytes;
}

std::optional<QString> TUtils::ReadRecordText(const QString &fileName)
{
    if (FileLargerThan(fileName, kMaxRecordBytes)) {
        const QString text = QStringLiteral("Record file \"%1\" is larger than %2 bytes: it is not read and counts "
                                            "as unreadable")
                                 .arg(fileName)
                                 .arg(kMaxRecordBytes);
        qWarning("%s", qUtf8Printable(text));
        platform::AppendErrorLog(Folder()->ExeFolder() + QLatin1String("Settings/Ini/Error.Log"), text);
        return std::nullopt;
    }
    return ReadFileText(fileName);
}

QString TUtils::FileToStr(const QString &fileName, bool cipher)
{
    return ReadFileText(fileName, cipher).value_or(QString());
}

void TUtils::StrToFile(const QString &fileName, const QString &value, bool cipher)
{
    // A bare name is refused rather than written wherever the working folder happens
    // to be.
    const qsizetype slash = fileName.lastIndexOf(u'/');
    if (slash < 0)
        throw std::runtime_error("Unable to create directory: no folder in \"" + fileName.toStdString() + '"');
    const QString folder = fileName.left(slash + 1);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Unable to create directory " + folder.toStdString());

    QByteArray data = kUtf8Mark.toByteArray() + AsCrLfLines(value).toUtf8();
    if (cipher)
        CipherBytes(data, true);

    // QSaveFile writes a temporary file in the same folder and renames it over the old
    // one on commit, so a crash never leaves a half-written file behind.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error("Cannot write " + fileName.toStdString() + ": " + file.errorString().toStdString());
}

void TUtils::CipherBytes(QByteArray &data, bool encode)
{
    const QByteArray &key = FileKey();
    if (key.isEmpty())
        return;
    char *bytes = data.data();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar k = uchar(key[i % key.size()]);
        bytes[i] = char(encode ? uchar(bytes[i]) + k : uchar(bytes[i]) - k);
    }
}
