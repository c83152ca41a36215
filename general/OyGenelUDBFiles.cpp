// Files kept in database rows: storing a file in a BLOB field, loading it back into a
// picture, a field or the desktop's program, and saving it as a file.

#include "OyGenelU.h"

#include "DataSet.h"
#include "DesktopOpen.h"
#include "MainForm.h"
#include "OyDebugViewerLib.h"
#include "ZlibStream.h"
#include "Process.h"
#include "WholeFileWrite.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryFile>

#include <zlib.h>

#include <memory>
#include <stdexcept>

using platform::TDataSet;
using platform::TField;

namespace {

// Whether the current record holds a zlib stream: ZIPLI_DOSYA absent or 1, and
// OZELKODU, where present, not "UNZIPPED".
bool StoredCompressed(const TDataSet *ds)
{
    if (const TField *zipped = ds->FindField(QStringLiteral("ZIPLI_DOSYA")); zipped && zipped->AsInteger() != 1)
        return false;
    if (const TField *code = ds->FindField(QStringLiteral("OZELKODU")); code && code->AsString() == u"UNZIPPED")
        return false;
    return true;
}

// The bytes of the file the current record stores.
QByteArray StoredFileBytes(const TField *field)
{
    const QByteArray stored = field->AsBytes();
    return StoredCompressed(field->DataSet()) ? TOyGenelCmp::ZlibDecompress(stored) : stored;
}

// The name part of a stored file name, which may carry a Windows or a Unix folder: the
// temporary copy never lands outside its folder.
QString StoredNamePart(const QString &fileName)
{
    const qsizetype cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QString name = fileName.mid(cut + 1).trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        throw std::invalid_argument(("No file name in \"" + fileName + "\".").toStdString());
    return name;
}

QString LowerSuffixWithDot(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

// Writes bytes as the whole file (platform::WriteWholeFile: a regular file is replaced
// only once everything is written, a device is written into).
void WriteWholeFile(const QString &fileName, const QByteArray &bytes)
{
    QString error;
    if (!platform::WriteWholeFile(fileName, bytes, error))
        throw std::runtime_error(("Cannot write \"" + fileName + "\": " + error).toStdString());
}

// A name of its own in folder for a file made on the way (kept until destroyed).
std::unique_ptr<QTemporaryFile> ReserveTempFile(const QString &folder, const QString &suffix)
{
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("oydosya_XXXXXX") + suffix);
    if (!file->open())
        throw std::runtime_error(("Cannot make a temporary file in \"" + folder + "\": " + file->errorString())
                                     .toStdString());
    file->close();
    return file;
}

// The main form stays disabled while the user edits the file in another program.
class MainFormDisabled
{
public:
    MainFormDisabled() : m_form(platform::MainForm())
    {
        if (m_form)
            m_form->setEnabled(false);
    }
    ~MainFormDisabled()
    {
        if (m_form)
            m_form->setEnabled(true);
    }

private:
    QPointer<QWidget> m_form;
};

} // namespace

QByteArray TOyGenelCmp::ZlibCompress(const QByteArray &Data)
{
    uLongf size = compressBound(uLong(Data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(Data.constData()), uLong(Data.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw std::runtime_error("zlib could not compress the file (" + std::to_string(rc) + ")");
    out.resize(qsizetype(size));
    return out;
}

QByteArray TOyGenelCmp::ZlibDecompress(const QByteArray &Stream)
{
    QByteArray out;
    QString reason;
    if (!platform::InflateZlib(Stream, out, &reason))
        throw std::runtime_error(("The stored file is not a whole zlib stream: " + reason).toStdString());
    return out;
}

bool TOyGenelCmp::GDBAddEditFile(const QString &FileName, const QString &BagKodu, TField *Field, bool AddEdit,
                                 int KapasiteSiniri, bool DosyayiZiple, const QString &DosyaBoyutFIELD,
                                 int ImageMaxWidth, bool ASetDosyaAdi)
{
    Q_UNUSED(DosyaBoyutFIELD); // the size always goes to DOSYA_KAPASITE
    QString source = FileName;
    // Pictures made on the way get names of their own in the temporary folder, so no
    // file of the user's is overwritten or deleted; they go when these do.
    std::unique_ptr<QTemporaryFile> converted, scaled;
    const QString suffix = LowerSuffixWithDot(FileName);
    if (suffix == u".bmp") {
        converted = ReserveTempFile(TempFileDizini(), QStringLiteral(".jpg"));
        if (!ConvertToJPG2(FileName, converted->fileName()))
            throw std::runtime_error(("\"" + FileName + "\" could not be converted to JPEG.").toStdString());
        source = converted->fileName();
    }
    if (ImageMaxWidth > 0 && FileIsPicture(FileName) && suffix != u".gif") {
        scaled = ReserveTempFile(TempFileDizini(), LowerSuffixWithDot(source));
        if (SaveScaledImage(ImageMaxWidth, ImageMaxWidth, source, scaled->fileName(), nullptr, false))
            source = scaled->fileName();
        else
            DebugTrace(FileName + QStringLiteral(" stored unscaled"), QStringLiteral("GDBAddEditFile"));
    }

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read \"" + source + "\": " + file.errorString()).toStdString());
    const QByteArray plain = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(("Cannot read \"" + source + "\": " + file.errorString()).toStdString());
    const QByteArray stored = DosyayiZiple ? ZlibCompress(plain) : plain;

    if (AddEdit && KapasiteSiniri > 0 && stored.size() / 1024 > KapasiteSiniri) {
        MesajBilgi(_(QStringLiteral("Maksimum %d KB boyutunda dosya ekleyebilirsiniz."))
                       .replace(QStringLiteral("%d"), QString::number(KapasiteSiniri)),
                   1);
        return false;
    }

    TDataSet *ds = Field->DataSet();
    if (!ds->Active())
        ds->Open();
    if (AddEdit)
        ds->Append();
    else
        ds->Edit();
    Field->SetAsBytes(stored);
    if (ASetDosyaAdi) {
        const QFileInfo info(FileName);
        QString name = info.fileName();
        if (converted) {
            name = info.completeBaseName() + QStringLiteral(".jpg");
        } else if (name.size() > 75) {
            const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
            name = name.left(71) + ext;
        }
        if (TField *nameField = ds->FindField(QStringLiteral("DOSYAADI")))
            nameField->SetAsString(name);
    }
    if (TField *key = ds->FindField(QStringLiteral("BAGKODU")); key && !BagKodu.isEmpty())
        key->SetAsString(BagKodu);
    if (TField *size = ds->FindField(QStringLiteral("DOSYA_KAPASITE")))
        size->SetAsLargeInt(plain.size());
    if (TField *zipped = ds->FindField(QStringLiteral("ZIPLI_DOSYA")))
        zipped->SetAsInteger(DosyayiZiple ? 1 : 0);
    ds->Post();
    return true;
}

void TOyGenelCmp::GDBFileLoad(const QString &FileName, QObject *Image, TField *Field, bool SaveAfterLoad, bool Open,
                              const QString &ShellCommand)
{
    Q_UNUSED(ShellCommand); // the desktop knows one verb: open
    const bool compressed = StoredCompressed(Field->DataSet());
    const QByteArray bytes = StoredFileBytes(Field);
    QString copy;
    if (Open) {
        copy = TempFileDizini() + StoredNamePart(FileName);
        WriteWholeFile(copy, bytes);
    }

    const bool picture = FileIsPicture(FileName);
    if ((picture || LowerSuffixWithDot(FileName) == u".pdf") && Image) {
        if (auto *label = qobject_cast<QLabel *>(Image)) {
            label->clear();
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const QImage image = GraphicFromStream(buffer);
            if (!image.isNull())
                label->setPixmap(QPixmap::fromImage(image));
        } else if (auto *field = qobject_cast<TField *>(Image)) {
            field->SetAsBytes(bytes);
        }
    }

    if (!Open)
        return;
    const platform::DesktopCommand command = platform::DesktopOpenCommand(copy);
    if (!command.ok) {
        MesajBilgi(_(QStringLiteral("Bu dosyayı açacak bir program bulunamadı.")) + QStringLiteral("\r\n") + copy
                       + QStringLiteral("\r\n") + command.error,
                   1);
        return;
    }
    if (!SaveAfterLoad) {
        const platform::StartResult started = platform::Start(command.program, command.arguments);
        if (!started.started)
            MesajBilgi(started.error, 1);
        return;
    }
    platform::WaitResult result;
    {
        MainFormDisabled disabled;
        result = platform::StartAndWait(command.program, command.arguments);
    }
    if (!result.finished()) {
        MesajBilgi(_(QStringLiteral("Dosya açılamadı, kayda geri yazılmadı.")) + QStringLiteral("\r\n") + result.error,
                   1);
        return;
    }
    // Stored back in the form it was read in, so the record's flags stay true.
    GDBAddEditFile(copy, QString(), Field, false, 0, compressed, QString(), 0, true);
}

bool TOyGenelCmp::GDBFileSaveAs(const QString &FileName, TField *Field, const QString &SaveFileName)
{
    QString target = SaveFileName;
    if (target.isEmpty()) {
        QFileDialog dialog(platform::MainForm());
        dialog.setObjectName(QStringLiteral("GDBFileSaveAsDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QFileInfo(FileName).suffix());
        dialog.selectFile(FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        target = dialog.selectedFiles().constFirst();
        if (target.isEmpty())
            return false;
    }
    WriteWholeFile(target, StoredFileBytes(Field));
    return true;
}
