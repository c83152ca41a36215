#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform { class RegistryKey; }
namespace pugi { class xml_document; class xml_node; }
class QIODevice;

/// The program's folders, computed from the executable's path on first use and kept
/// for the process. Every folder ends with "/". CommonDataFolder is the parent's
/// "CommonData", or the folder of that name in another case that exists there.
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
    /// one; for callers that must not mistake a file they cannot read for no file. Only
    /// a regular file (or a link to one) is read; a device, pipe or folder is unreadable,
    /// and is never opened in a way that could wait. With requireUtf8, bytes that are not
    /// UTF-8 make the file unreadable too, instead of being replaced.
    static std::optional<QString> ReadFileText(const QString &fileName, bool cipher = false,
                                               bool requireUtf8 = false);

    /// Whether the file is larger than maxBytes (a missing one is not): callers that
    /// bound what they read treat such a file as unreadable without reading it.
    static bool FileLargerThan(const QString &fileName, qint64 maxBytes);

    /// How large a record file (a download's resume record, a package record) may be;
    /// they hold a few hundred bytes.
    static constexpr qint64 kMaxRecordBytes = qint64(1) << 20;

    /// As ReadFileText, for a record file: one larger than kMaxRecordBytes is not read,
    /// counts as unreadable and is told in the program's Error.Log.
    static std::optional<QString> ReadRecordText(const QString &fileName);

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

    /// Whether a Firebird 2.1 or 2.5 server's uninstall entry exists, or a Firebird
    /// server package of the distribution is installed (platform/InstalledPackages.h).
    static bool FireBirdIsInstall();

    /// Opens key under rootKey ("HKEY_LOCAL_MACHINE", ...) of the registry store
    /// (platform/RegistryStore.h) read-only; when it opens, calls proc with it. Answers
    /// whether it opened.
    static bool GetRegistry(const QString &rootKey, const QString &key,
                            const std::function<void(const platform::RegistryKey &)> &proc);

    // --- ciphers, zip and XML ----------------------------------------------------

    /// Enciphers (encode) or deciphers the whole stream in place, from its start, with
    /// the file cipher (CipherBytes); the position ends at the stream's end. Throws
    /// std::runtime_error when the stream cannot be read or written back.
    static void StreamCipher(QIODevice &stream, bool encode);

    /// Enciphering: value in the ANSI code page through the file cipher, then base64
    /// when base64 is set. Deciphering: base64-decoded first when set, then deciphered
    /// and read in the ANSI code page. Either way "|^13|" then becomes CR and "|^10|"
    /// LF. A character the code page lacks enciphers as "?", as on the family's Windows
    /// programs. Deciphering accepts base64 wrapped in lines. Empty text on bad base64.
    static QString StrCipher1(const QString &value, bool encode, bool base64);

    /// dataStr enciphered under passwordStr and coded as base64 text: AES-256-GCM under
    /// a key derived from the password (PBKDF2-HMAC-SHA256, random salt), with a random
    /// nonce, so the same text never enciphers twice alike. Texts travel as UTF-8.
    static QString MadSifrele(const QString &dataStr, const QString &passwordStr);

    /// The text MadSifrele enciphered; empty text when dataStr is not such a text or
    /// passwordStr is not the one it was enciphered with (never an exception).
    static QString MadSifreCoz(const QString &dataStr, const QString &passwordStr);

    /// fileName when no such file exists; else its folder + base name + the current
    /// date-time in format (Delphi style: "yyyymmdd", "hh:nn:ss") + a counter from 1
    /// + its extension: the first such name that does not exist.
    static QString NextFileName(const QString &fileName, const QString &format);

    /// Whether the file is open anywhere: an open descriptor of any process, this one
    /// included, or a running program's image; the cases in which an exclusive open
    /// fails where the family's programs run. False for a missing file.
    static bool IsFileInUse(const QString &fileName);

    /// Options of ZipUnpack, or-ed together; none: every file straight into the
    /// folder (folder names dropped), existing files left alone.
    enum ZipExtractOption : unsigned {
        ZipKeepFolderNames = 0x1, ///< recreate the archive's folders under the target
        ZipOverwrite = 0x2,       ///< replace existing files
        ZipFreshen = 0x4,         ///< only replace existing files older than the entry
        ZipUpdate = 0x8,          ///< add missing files, replace older ones
    };
    using ZipExtractOptions = unsigned;

    /// Extracts from zipFile into folder the files whose name matches one of the
    /// comma-separated masks of extractType ("*.*", "setup.exe,*.dll"; a mask with a
    /// folder part matches the whole path). Answers true only when every selected
    /// entry was written; false for a missing, damaged or hostile archive (an entry
    /// that is a link or whose path leaves the folder: then nothing is written), a CRC
    /// error or a write failure. Each file is replaced atomically. A missing zipFile
    /// leaves folder uncreated. A non-empty password opens enciphered entries (the
    /// traditional PKWARE scheme and AES); zipError, when given, gets 0 or libzip's
    /// ZIP_ER_* code of the failure (ZIP_ER_INCONS for a hostile archive). Nothing is
    /// written either when the selected entries would not fit the free space of
    /// folder's file system (ZIP_ER_WRITE). cause, when given, gets the failure's
    /// technical cause in English (for an error log), or an empty text.
    static bool ZipUnpack(const QString &zipFile, const QString &folder, ZipExtractOptions options = 0,
                          const QString &extractType = QStringLiteral("*.*"), const QString &password = QString(),
                          int *zipError = nullptr, QString *cause = nullptr);

    /// Follows path (root\items\item: parts split at backslashes) from the
    /// document's child nodes down; true with node the node found, false with a null
    /// node as soon as a part is missing.
    static bool XmlFindNode(const pugi::xml_document &xmlDoc, const QString &path, pugi::xml_node &node);

    /// Finds path; when the node has no child nodes calls proc with it alone, else with
    /// it and each following sibling element (text and comments between are passed
    /// over). Answers whether the node was found.
    static bool XmlForEach(const pugi::xml_document &xmlDoc, const QString &path,
                           const std::function<void(const pugi::xml_node &)> &proc);

    /// Loads xmlFile with white space kept and does the above; false when it does not
    /// load.
    static bool XmlForEach(const QString &xmlFile, const QString &path,
                           const std::function<void(const pugi::xml_node &)> &proc);

    // --- texts, numbers and dates ------------------------------------------------

    /// trueStr or falseStr.
    static QString BoolToStr(bool value, const QString &trueStr, const QString &falseStr);

    /// c repeated count times; empty for count <= 0.
    static QString MakeStr(QChar c, int count);

    /// The text after the last character of str that occurs in delimiters (a set of
    /// characters); the whole text when there is none ("a/b/setup.zip", "/": "setup.zip").
    static QString ExtractLast(const QString &str, const QString &delimiters);

    /// Only the digits of str (any decimal digit, not only "0" to "9").
    static QString StrRemoveNonNumber(const QString &str);

    /// str without its digits.
    static QString StrRemoveNumber(const QString &str);

    /// The digits of str read as one 64-bit number ("T-12.5": 125); defaultValue when
    /// there are none or they do not fit.
    static qint64 StrToNumber(const QString &str, qint64 defaultValue);

    /// Each UTF-16 code unit as upper-case hexadecimal, at least two digits ("Ağ":
    /// "4111F").
    static QString StringToHex(const QString &value);

    /// Each pair of hexadecimal digits as one character (a lone last digit read alone).
    /// Throws platform::ConvertError for a pair that is not hexadecimal.
    static QString HexToString(const QString &value);

    /// Each byte as before + two upper-case hexadecimal digits, joined with sep (bytes
    /// 1 and 171 with "0x" and ", ": "0x01, 0xAB"); empty for no bytes.
    static QString BytesToHexStr(const QByteArray &bytes, const QString &before, const QString &sep);

    /// The arrays one after the other.
    static QByteArray CombineBytes(const QList<QByteArray> &arrays);

    /// CR LF, then each remaining CR, then each remaining LF replaced by separator; then
    /// every "&" deleted with the character after it kept ("&&" leaves "&").
    static QString EncodeLineBreak(const QString &str, const QString &separator);

    /// Every separator replaced by CR LF; an empty separator changes nothing.
    static QString DecodeLineBreak(const QString &str, const QString &separator);

    /// The whole stream from its start as base64 (standard alphabet, "=" padding), in
    /// lines of 76 characters separated by CR LF. Empty when the stream cannot be read.
    static QString EncodeBase64(class QIODevice &input);
    static QString EncodeBase64(const QByteArray &input);

    /// The lower-case hexadecimal MD5 digest of value's bytes in the ANSI code page
    /// (platform/CodePage.h), so that it matches the family's Windows programs; with
    /// includeCacheKey, CacheKeyPrefix() is appended to the text first.
    static QString MD5(const QString &value, bool includeCacheKey = false);

    /// The program's key-name prefix: built at run time, kept only in memory.
    static QString CacheKeyPrefix();

    /// A byte count for people: "1024 Byte(s)", "2 KB", "5.00 MB" (two decimals from
    /// megabytes on, in the locale's decimal separator), a blank before the unit when
    /// spaced.
    static QString FormatBytes(qint64 bytes, bool spaced = true);

    /// position / size as a whole percentage (halves to even), kept within 0..100;
    /// 0 for a size of 0 or below.
    static int ProgresCalc(qint64 size, qint64 position);

    /// A variant holding the object reference.
    static QVariant ObjectToVariant(class QObject *object);

    /// The object reference such a variant holds. Throws platform::VariantTypeError for
    /// a variant that holds no object reference.
    static QObject *ObjectAsVariant(const QVariant &value);

    /// Frees the object a unique_ptr-like owner holds, ignoring (but reporting on the
    /// warning channel) an exception its destructor throws.
    template <class Owner>
    static void FreeSafe(Owner &owner)
    {
        auto *object = owner.release();
        try {
            delete object;
        } catch (const std::exception &error) {
            NoteIgnoredError(error.what());
        } catch (...) {
            NoteIgnoredError("unknown exception");
        }
    }
    static void NoteIgnoredError(const char *what);

    // Dates are day serials (HelperOyDateTime.h): days since 1899-12-30, the time of
    // day as the fraction.

    /// The day count, cut toward zero.
    static int DateToInt(double date);
    /// DateToInt as decimal text.
    static QString DateToStr(double date);
    /// The value as general floating-point text with "." ("45000.5").
    static QString DateTimeToStr(double dateTime);
    /// The inverse of DateTimeToStr; 0 when the text is no number.
    static double StrToDateTime(const QString &str);

    /// The first three runs of "0" to "9" in str as day, month and year ("15.01.2023");
    /// year first when the first run is 32 or above ("2023-01-15"). 0 when a part is
    /// missing or 0, when neither the first nor the third run is 32 or above
    /// ("15/01/23"), and for an impossible date ("31.02.2023").
    static double StrToDateLocale(const QString &str);

    /// (days from 0001-01-01, that day counted as 1) * 86,400,000 + milliseconds of day.
    static qint64 DateTimeToMilliseconds(double dateTime);
    /// The time of day of the absolute value in milliseconds, rounded.
    static qint64 TimeToMilliSeconds(double time);

    /// Whole days: start <= date <= end when inclusive, start < date < end otherwise.
    static bool DateInRange(double date, double startDate, double endDate, bool inclusive = true);
    /// The same to the millisecond.
    static bool DateTimeInRange(double dateTime, double startDateTime, double endDateTime,
                                bool inclusive = true);
    /// Times of day; a range whose end lies before its start runs across midnight.
    static bool TimeInRange(double time, double startTime, double endTime, bool inclusive = true);

    // SQL date and time literals, in the engines' English month names whatever the
    // locale; nullValue for a date-time that is not above 0 (or out of range).

    /// Day, English month abbreviation and year joined by "." ("5.Jan.2023").
    static QString SQLConvertDate(double tarih, const QString &nullValue);
    /// Hour, minute, second and millisecond, numbers without padding, joined by
    /// separator ("9:5:3:7").
    static QString SQLConvertTime(double tarih, const QString &nullValue, const QString &separator = QStringLiteral(":"));
    /// SQLConvertDate, a blank, SQLConvertTime; nullValue alone for no date.
    static QString SQLConvertDateTime(double tarih, const QString &nullValue,
                                      const QString &separator = QStringLiteral(":"));
    /// SQLConvertDate, followed with timeStamp by a blank and SQLConvertTime.
    static QString SQLTarihCevir(double tarih, const QString &nullValue,
                                 const QString &separator = QStringLiteral(":"), bool timeStamp = false);

    // JSON members, over nlohmann JSON values (CompactJson::Json).

    /// Calls proc with an iterator on every member of the JSON object obj (key() and
    /// value()), in the document's member order; nothing for nil or a non-object.
    template <class Json, class Proc>
    static void SuperObjFor(const Json *obj, Proc &&proc)
    {
        if (obj && obj->is_object()) {
            for (auto it = obj->cbegin(); it != obj->cend(); ++it)
                proc(it);
        }
    }

    /// The same iterators collected in member order.
    template <class Json>
    static QList<typename Json::const_iterator> SuperObjArg(const Json *obj)
    {
        QList<typename Json::const_iterator> members;
        SuperObjFor(obj, [&members](const typename Json::const_iterator &it) { members.append(it); });
        return members;
    }

    // Log entry points. The programs keep no log through them: they accept their
    // arguments and do nothing, so that callers written for a logging build still run.

    enum TLogEventType {
        etException, etCritical, etError, etWarning, etDebug, etTrace, etInfo, etSuccess, etDone,
        etCustom1, etCustom2
    };
    using TLogEventTypes = QSet<TLogEventType>;

    static void xLog(const QString &msg, TLogEventType eventType = etInfo, const QString &category = QString(),
                     const QString &fileName = QString());
    static void xLog(const QString &format, const QVariantList &args, TLogEventType eventType = etInfo,
                     const QString &category = QString(), const QString &fileName = QString());
    static void xLogType(const TLogEventTypes &logTypes);
    static void xLogSetFileName(const QString &fileName);

    // --- processes and system ---------------------------------------------------

    /// Starts fileName without waiting, environment variables in it (%NAME%, $NAME,
    /// ${NAME}) expanded. A program (an executable file, a name found on PATH, a Windows
    /// program through wine; see platform/Process.h) gets parameters split like a
    /// command line; a document, a folder or an address ("https://...", "mailto:...")
    /// goes to the desktop's opener, which takes no parameters. verb "" and
    /// "open" (also "runas" and "explore") start it; any other verb fails. cmdShow is
    /// the original's window show mode: programs here decide how they show. Answers
    /// whether the start succeeded; a failure is logged with qWarning, never raised.
    static bool ShellExecEx(const QString &fileName, const QString &parameters = QString(),
                            const QString &verb = QString(), int cmdShow = 1);

    /// Starts the program fileName with parameters (split like a command line) and
    /// waits for its end while the caller's event loop keeps running. True when it ran
    /// to its end, with its exit code in *exitCode; false when it could not start (a
    /// missing program, a Windows program without wine) or ended abnormally, with the
    /// reason in *error. Meant for programs: documents have no end to wait for here.
    static bool StartAndWait(const QString &fileName, const QString &parameters = QString(),
                             int *exitCode = nullptr, QString *error = nullptr);

    /// False: the program is a windowed one.
    static bool IsConsole();

    /// Whether standard output is an open file descriptor; false otherwise.
    static bool HasConsoleOutput();

    /// True only for a console program without console output: so false.
    static bool IsService();

    /// True, as the family's builds answer.
    static bool IsDebug();

    /// For seconds > 0 waits that long while the calling thread's event loop keeps
    /// running (timers fire, windows repaint); returns at once for 0 or less.
    static void Wait(int seconds);

    /// The objects of a WMI table ("Win32_Processor"), answered from what Linux knows of
    /// the machine (platform::ManagementObjects); no value for a table it does not know,
    /// as when the query fails.
    static std::optional<QList<QVariantMap>> GetWIN32_WBEM(const QString &table);

    /// The running executable's "ProductVersion" (ExeVersion of Folder()->ExeFileName()).
    static QString ApplicationVersion();

    /// The folder the user picks in the folder picker, opened at initialDir with title
    /// and options (QFileDialog::Option flags, or-ed; ShowDirsOnly is always added);
    /// empty text when the picker is cancelled or the folder does not exist.
    static QString SelectFolder(const QString &title, const QString &initialDir, int options = 0);

    /// The object named name (compared without regard to case) among owner's children;
    /// when none is, the same search inside each child widget (a frame, a panel), depth
    /// first in child order. Null when not found.
    static QObject *FindComponentRecursive(QObject *owner, const QString &name);

    // --- internet time and socket message ------------------------------------------

    /// The current local date-time, as the original's day serial, from the time servers
    /// (InternetDateServers): up to five passes over the servers in order, each asked
    /// over SNTP with InternetDateTimeout() to answer, until one gives a date after
    /// 1 January 2024. 0 when none does. Blocks its caller.
    static double GetInternetDate();

    /// The time servers asked, "host" or "host:port" (port 123 by default): six public
    /// NTP pool names unless set otherwise.
    static QStringList InternetDateServers();
    /// Replaces the time servers (tests: a local server); an empty list restores ours.
    static void SetInternetDateServers(const QStringList &servers);

    /// How long each server has to answer, in ms (5000 unless set).
    static int InternetDateTimeout();
    /// Sets that time; 0 or less restores 5000.
    static void SetInternetDateTimeout(int milliseconds);

    /// Sends msg, enciphered (MadSifrele under SocketKey()) and followed by CR LF, over
    /// TCP to ipAdr:port, and with wait (seconds, 0 to 255) not 0 waits for the peer's
    /// one-line answer: about half a second, then up to wait seconds more. The answer is
    /// deciphered (MadSifreCoz), "^M" becomes CR LF, and it is trimmed. Empty text when
    /// wait is 0, or the connection (5 s to connect), the send or the answer fails. The
    /// event loop keeps running while it waits, so an application object must exist.
    static QString SocketMsg(const QString &msg, int wait, const QString &ipAdr, quint16 port);

    /// The key SocketMsg enciphers under, built at run time; its peers share it.
    static QString SocketKey();

    // --- web service -------------------------------------------------------------
    // The client of the customer web service is TNuvatoApiClient (HelperOyWebApi.h).

    /// The key the customer web service, the local control-panel service and the
    /// programs share: built at run time, kept only in memory.
    static QString WebServiceKey();

    /// The body of an HTTP or HTTPS GET of url (platform::HttpClient: certificates
    /// verified, redirects followed, time-outs) as UTF-8 text, a byte-order mark
    /// dropped. On the main thread the window keeps processing its events meanwhile.
    /// A failure (no answer, a status outside 200..299) shows its message, in a
    /// message box on the main thread (a worker hands the box to the main thread), and
    /// answers empty text.
    static QString StrGetHttp(const QString &url);

    /// EncryptText (CryptoUtils.h); failures propagate.
    static QString AES128_Encrypt(const QString &value, const QString &password);
    /// DecryptText; empty text on any failure.
    static QString AES128_Decrypt(const QString &value, const QString &password);
    /// {"data":"C"}, C being AES128_Encrypt of value under key (the web-service key
    /// when key is empty).
    static QString Json_Encrypt(const QString &value, const QString &key = QString());
    /// The compact JSON text of what the member "data" of json deciphers to under key
    /// (the web-service key when empty); empty text on any failure.
    static QString Json_Decrypt(const QString &json, const QString &key = QString());

    // --- downloads ---------------------------------------------------------------

    /// Downloads url into saveFile through one resumable download thread (UDownThread.h:
    /// partial file, resume record, range requests, retries) and waits for its end while
    /// the calling thread's events keep running. proc, when set, hears the bytes stored,
    /// the total (0 while unknown) and the whole percentage (-1 while unknown), in the
    /// calling thread. Answers whether the file was fetched whole into saveFile.
    static bool DownloadFile(const QString &url, const QString &saveFile,
                             const std::function<void(qint64 bytesRead, qint64 totalBytes, int percent)> &proc);

    /// With wait: the same without progress. Without wait, on the application's thread:
    /// the download runs in the background, owned by the application object (which stops
    /// it and waits for it when it goes), and the answer is whether it started; from
    /// any other thread it is waited for.
    static bool DownloadFile(const QString &url, const QString &saveFile, bool wait = true);

    // --- numbers -----------------------------------------------------------------

    /// wholePart + fraction / 10^digits (IntToFloat(5, 2, 3) = 3.05).
    static double IntToFloat(qint64 fraction, int digits, qint64 wholePart);
};
