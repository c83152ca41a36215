#pragma once

#include "Interfaces.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QWidget;

// The language-file translator.
//
// A language file maps each Turkish source text to its translation, one entry a line:
// the key (the Turkish text in key coding), "=" and the value up to the end of the
// line. The file is UTF-8 (a byte-order mark is skipped), its lines end in CR LF, LF
// or CR, and it is held as its lines each followed by CR LF. An entry is found by a
// line feed, the key and "=", so the first line of a file is never an entry; of two
// entries with the same key the earlier counts; an empty value is no entry.
//
// Key coding: CR LF, CR and LF become "^M", "'" becomes "^T", "=" becomes "^E" (so a
// key never holds the "=" that ends it). Values are decoded the other way. The texts
// of a form drop their first "&" (a hot-key mark) before coding; texts translated one
// by one drop every "&".

/// A text searcher over a text of key=value lines: finds the value of a key. Lookups
/// go through an index of the text's entries, built when the text is set, so they do
/// not scan the text; FindNext and FindFrom scan it for the current pattern.
class TBaseSearch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool CaseSensitive READ CaseSensitive WRITE SetCaseSensitive)
    Q_PROPERTY(QString Pattern READ Pattern WRITE SetPattern)
    Q_PROPERTY(QChar Ayirac READ Ayirac WRITE SetAyirac)
    Q_PROPERTY(QString DonusDegeri READ DonusDegeri)
    Q_PROPERTY(int ActCapMaxLen READ ActCapMaxLen WRITE SetActCapMaxLen)

public:
    explicit TBaseSearch(QObject *owner = nullptr);
    ~TBaseSearch() override;

    /// Whether keys match letter case exactly (the default); when false, only the
    /// ASCII letters A to Z fold to a to z.
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool value);

    /// The decorated pattern: LF + key + "=" (empty for an empty key). Setting it
    /// takes a key.
    QString Pattern() const;
    void SetPattern(const QString &key);

    /// The separator after a key; when it is NUL no value is taken by a scan.
    QChar Ayirac() const { return FAyirac; }
    void SetAyirac(QChar value) { FAyirac = value; }

    /// The value of the last search.
    QString DonusDegeri() const;

    /// The longest tool-button caption after translation; 0 for no limit.
    int ActCapMaxLen() const { return FActCapMaxLen; }
    void SetActCapMaxLen(int value) { FActCapMaxLen = value; }

    /// Replaces the text with Len code units at P (a copy); no text when P is null
    /// or Len is not positive.
    virtual void SetTextBuffer(const QChar *P, qsizetype Len);
    /// Replaces the text with text, taken over without a copy.
    void SetText(QString text);
    /// The text searched.
    QStringView Text() const { return fText; }

    /// The value of the first entry whose key is FindString; when there is none, or
    /// its value is empty, FindString itself when OrjMetniDondur holds, else an empty
    /// text. DonusDegeri holds the result afterwards. Thread-safe.
    Q_INVOKABLE QString Find(const QString &FindString, bool OrjMetniDondur);

    /// Scans on from the current position for the current pattern: the code-unit
    /// index of the match (the position of its LF), or -1. A match sets DonusDegeri
    /// to its value unless Ayirac is NUL.
    Q_INVOKABLE int FindNext();
    /// As FindNext with the scan window ending at code-unit index StartPos (at least
    /// the pattern's length minus one).
    Q_INVOKABLE int FindFrom(int StartPos);

private:
    struct ValueSpan
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    void SetPatternLocked(const QString &key);
    const QString &DecoratedPattern() const;
    void BuildIndex();
    void BuildFoldedIndex();
    void BuildShiftTable();
    QChar Fold(QChar c) const { return fCaseSensitive || c.unicode() > 127 ? c : QChar(CaseBlind(c.unicode())); }
    static char16_t CaseBlind(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
    QString ValueAt(qsizetype valueStart) const;

    QString fText;
    qsizetype fPos = 0;
    QString fPatternKey;
    mutable QString fPattern;
    mutable bool fPatternBuilt = true;
    bool fPatInitialized = false;
    bool fCaseSensitive = true;
    qsizetype JumpShift = 0;
    std::vector<qsizetype> Shift; // per UTF-16 code unit, allocated on the first scan
    QChar FAyirac = u'=';
    QString FDonusDegeri;
    mutable QMutex FCriticalSection;
    int FActCapMaxLen = 0;
    // key -> value of its first entry, the key as it stands and ASCII-folded.
    QHash<QStringView, ValueSpan> fIndex;
    QHash<QString, ValueSpan> fFoldedIndex;
    bool fFoldedIndexBuilt = false;
};

/// One translated text of a form, kept so that the form can be put back.
struct RTranslatedObject
{
    QPointer<QObject> RefObject;  ///< the object whose text changed
    QByteArray RefPropInfo;       ///< its property (a Qt property name, or a list's name)
    QString RefPropValue;         ///< the text before translation
    QString RefNewValue;          ///< for a list item: the text written in its place
    bool RefIsStrings = false;    ///< the record is one item of a list
    int RefItemIndex = -1;        ///< the item's place in its list
    QPersistentModelIndex RefNode; ///< the tree node, for a node record
};

/// The translated texts of one form: a child object named "TranslatedObject1".
class TFormTrsObject : public QObject
{
    Q_OBJECT

public:
    explicit TFormTrsObject(QObject *owner = nullptr);

    std::vector<RTranslatedObject> &TranslatedList() { return FTranslatedList; }
    const std::vector<RTranslatedObject> &TranslatedList() const { return FTranslatedList; }
    /// Forgets every record.
    Q_INVOKABLE void Clear();

private:
    std::vector<RTranslatedObject> FTranslatedList;
};

/// The language-file translator: loads a file, translates single texts and whole
/// forms, and puts a form's texts back. The first one created is the process-wide
/// translator (GlobalTranslator) until it is destroyed.
class TFileSearch : public TBaseSearch, public ITranslate
{
    Q_OBJECT
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)
    Q_PROPERTY(QString LngFontName READ LngFontName WRITE SetLngFontName)
    Q_PROPERTY(int LngFontCharSet READ LngFontCharSet WRITE SetLngFontCharSet)
    Q_PROPERTY(QString About READ About WRITE SetAbout)

public:
    explicit TFileSearch(QObject *owner = nullptr);
    ~TFileSearch() override;

    /// The language file. Setting it loads the file; an empty name or a missing or
    /// unreadable file leaves no text, so every lookup misses.
    QString Filename() const { return fFilename; }
    void SetFilename(const QString &value);

    /// The font family given to the controls of a translated form ("Tahoma"); blank
    /// for none.
    QString LngFontName() const { return FLngFontName; }
    void SetLngFontName(const QString &value) { FLngFontName = value; }
    /// The character set of the language's fonts (1, the default): fonts here are
    /// Unicode, so it is kept only for the family's settings.
    int LngFontCharSet() const { return FLngFontCharSet; }
    void SetLngFontCharSet(int value) { FLngFontCharSet = value; }

    QString About() const { return QStringLiteral("s1.01"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE static QString GetTanim();

    /// Whether this is the process-wide translator.
    bool IsGlobal() const { return FIsGlobal; }
    /// Whether the file is the Turkish one ("türkçe.lng", ASCII letters in any case),
    /// whose forms keep their texts.
    bool IsTurkishFile() const;
    /// A language file's name as the Turkish-file tests compare it: the folder
    /// dropped, the ASCII letters lowered (so "Ç" stays as it is).
    static QString LanguageFileKey(const QString &fileName);

    /// Translates every text of Control and its descendants; with BackupOriginal and
    /// a window, records the texts so that ReLoadOrginal can put them back.
    virtual void DilDosyasiYukle(QWidget *Control, bool BackupOriginal);
    /// Puts back the texts recorded for Form; nothing when none were recorded.
    Q_INVOKABLE void ReLoadOrginal(QWidget *Form);
    /// The form's "TranslatedObject1", cleared, or a new one.
    TFormTrsObject *CreateTranslatedObject(QWidget *Form);
    /// Gives o's font the language's font family (not for the Turkish file).
    void SetFontsNameCharset(QObject *o) const;

    /// The key coding of a form's text: line breaks to "^M", "'" to "^T", "=" to
    /// "^E", then the first "&" removed.
    static QString EncodeKey(const QString &text);
    /// The key coding of a single text: as EncodeKey but every "&" removed.
    static QString EncodeTextKey(const QString &text);
    /// A value as the user sees it: "^M" to CR LF, "^T" to "'", "^E" to "=".
    static QString DecodeValue(const QString &value);

    // ITranslate
    ITranslate *SetTransleteFile(const QString &fileName) override;
    ITranslate *ToOrginal(QWidget *form) override;
    ITranslate *Translate(QWidget *control, bool backupOriginal) override;
    /// The translation of one text, coded or not, as the user sees it: line breaks as
    /// CR LF, "'" and "=" as they are, no "&"; the text itself when there is no entry.
    QString Translate(const QString &text) override;
    QObject *GetObject() override { return this; }

private:
    class FormWalker;
    friend class FormWalker;

    QString fFilename;
    QString FLngFontName = QStringLiteral("Tahoma");
    int FLngFontCharSet = 1;
    bool FIsGlobal = false;
};
