#pragma once

#include <QString>
#include <QStringConverter>
#include <QStringList>

class QIODevice;

/// A string list that reads and writes whole text files, enciphered with the file
/// cipher (TUtils::CipherBytes) when Cipher is on, and remembers the file it last
/// loaded so that Save can write the list back there.
///
/// A file's text form: the encoding's byte-order mark, then every line followed by
/// CR LF; with Cipher on, those bytes enciphered as a whole.
class TStringsCipher : public QStringList
{
public:
    /// An empty list with Cipher on.
    TStringsCipher();
    /// A list with Cipher set to cipher, loaded from fileName (UTF-8) when it exists.
    TStringsCipher(const QString &fileName, bool cipher);
    TStringsCipher(const TStringsCipher &) = default;
    TStringsCipher &operator=(const TStringsCipher &) = default;
    virtual ~TStringsCipher();

    bool Cipher() const { return FCipher; }
    void SetCipher(bool cipher) { FCipher = cipher; }

    /// The file last loaded successfully; empty before any.
    QString LastLoadFile() const { return FLastLoadFile; }

    /// The lines, each followed by CR LF.
    QString Text() const;
    /// Replaces the lines by those of text, split at CR LF, CR and LF; a final line
    /// break adds no empty line.
    void SetText(const QString &text);

    /// LoadFromFile(fileName, UTF-8) when the file exists; else nothing.
    virtual void LoadFromFile(const QString &fileName);

    /// When the file exists, loads it and sets LastLoadFile. A file that cannot be read
    /// or decoded is reported as a warning and leaves the list and LastLoadFile as they
    /// were: never half loaded, so a later Save cannot write a part over the file.
    virtual void LoadFromFile(const QString &fileName, QStringConverter::Encoding encoding);

    /// Replaces the lines by the text of the rest of the stream (deciphered first when
    /// Cipher is on; the encoding's byte-order mark skipped), then calls DOEvent(true).
    /// Throws std::runtime_error, leaving the list unchanged, when the stream cannot be
    /// read or its bytes are not text in encoding.
    virtual void LoadFromStream(QIODevice &stream, QStringConverter::Encoding encoding);

    /// Calls DOEvent(false), writes the byte-order mark and Text() in encoding, then
    /// with Cipher on enciphers the whole stream from its start in place. Throws
    /// std::runtime_error when the stream cannot be written.
    virtual void SaveToStream(QIODevice &stream, QStringConverter::Encoding encoding);

    /// Saves through SaveToStream into fileName, replacing it atomically (temporary
    /// file and rename). Throws std::runtime_error when it cannot be written.
    void SaveToFile(const QString &fileName,
                    QStringConverter::Encoding encoding = QStringConverter::Utf8);

    /// False when the file is missing or cannot be loaded; else loads it (UTF-8).
    bool LoadFile(const QString &fileName);

    /// With create: saves to LastLoadFile when it is set. Without: saves only when
    /// LastLoadFile exists and the text is not blank. Answers whether it saved.
    bool Save(bool create);

protected:
    /// Called after every stream load (isLoad true) and before every stream save.
    virtual void DOEvent(bool isLoad);

private:
    /// Loads an existing file; whether it loaded (a failure is reported as a warning).
    bool LoadExisting(const QString &fileName, QStringConverter::Encoding encoding);

    bool FCipher = true;
    QString FLastLoadFile;
};

/// Name=value helpers for any string list. A name matches without regard to case
/// (invariant folding, whatever the locale).
namespace StringListExtensions {

/// Appends name + separator + value; answers the list.
QStringList &AddPair(QStringList &list, const QString &name, const QString &value, QChar separator = u'=');

/// The index of the first entry whose name is name; -1 when there is none.
qsizetype IndexOfName(const QStringList &list, const QString &name, QChar separator = u'=');

/// Deletes the first entry whose name is name, when there is one; answers the list.
QStringList &RemoveName(QStringList &list, const QString &name, QChar separator = u'=');

} // namespace StringListExtensions
