#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform { class RegistryKey; }

/// The program's folders, computed from the executable's path on first use and kept
/// for the process. Every folder ends with "/".
class TRecFolder
{
public:
    QString ExeFolder() const { return Get(0); }
    QString ParentFolder() const { return Get(1); }
    QString CommonDataFolder() const { return Get(2); }
    QString UtilsFolder() const { return Get(3); }
    QString VoicesFolder() const { return Get(4); }
    QString SetupFolder() const { return Get(5); }

    /// The folder of the given index (0 ExeFolder .. 5 SetupFolder); empty for others.
    QString Get(int index) const;

    /// The executable's full file name ("/opt/x/ninstl"): the running program's, or
    /// the one given to SetExePath.
    QString ExeFileName() const;

    /// Computes the folders from another executable path (tests; start-up uses the
    /// running program's path). Not thread-safe: call it before other threads use the
    /// record.
    void SetExePath(const QString &exePath);

private:
    void EnsureFilled() const;
    mutable bool m_filled = false;
    mutable QString m_exeFileName;
    mutable QString m_folders[6];
};

/// Static utility class: every operation is a class function.
class TUtils
{
public:
    TUtils() = delete;

    // --- folders and files -------------------------------------------------------

    /// The process-wide folder record.
    static TRecFolder *Folder();

    /// The file's text: UTF-8 (a byte-order mark skipped), deciphered first when
    /// cipher is set; every line, the last included, ends with CR LF. Empty text when
    /// the file is missing or cannot be read.
    static QString FileToStr(const QString &fileName, bool cipher = false);

    /// As FileToStr, but tells a missing or unreadable file (no value) from an empty
    /// one; for callers that must not mistake a file they cannot read for no file.
    static std::optional<QString> ReadFileText(const QString &fileName, bool cipher = false);

    /// Writes value as lines (CR, LF and CR LF become CR LF, the last line gets one
    /// too) in UTF-8 with byte-order mark, enciphered when cipher is set. Creates the
    /// file's folder when missing. The file is replaced atomically (temporary file
    /// and rename). Throws std::runtime_error when the file cannot be written, and for
    /// a name without folder (never written wherever the working folder happens to be).
    static void StrToFile(const QString &fileName, const QString &value, bool cipher = false);

    /// The byte-wise cipher of enciphered text files, in place: each byte gets the
    /// file key's byte (position mod key length) added (encode) or subtracted.
    static void CipherBytes(QByteArray &data, bool encode);

    // --- versions and registry ---------------------------------------------------

    /// The named value ("ProductVersion", "FileVersion") of the first language of the
    /// file's version resource, trimmed; empty when there is none.
    static QString ExeVersion(const QString &fileName, const QString &value = QStringLiteral("ProductVersion"));

    /// "DisplayVersion" of an uninstall entry of the local machine (the 32-bit view
    /// first); empty when neither view has it.
    static QString ExeVersionRegistry(const QString &installerName);

    /// Whether a Firebird 2.1 or 2.5 server's uninstall entry exists.
    static bool FireBirdIsInstall();

    /// Opens key under rootKey ("HKEY_LOCAL_MACHINE", ...) of the registry store
    /// (platform/RegistryStore.h) read-only; when it opens, calls proc with it. Answers
    /// whether it opened.
    static bool GetRegistry(const QString &rootKey, const QString &key,
                            const std::function<void(const platform::RegistryKey &)> &proc);

    // --- numbers -----------------------------------------------------------------

    /// wholePart + fraction / 10^digits (IntToFloat(5, 2, 3) = 3.05).
    static double IntToFloat(qint64 fraction, int digits, qint64 wholePart);
};
