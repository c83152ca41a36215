#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace platform { class IniFile; }

class TOyStorage;
class TStoredValues;

/// The section of the settings file that holds the stored values.
inline constexpr char16_t kOyStoredSection[] = u"OyStored";

/// One named text value of a settings store. Value is the text as it stands in the
/// file: for a value marked Encode that is the enciphered text (see EnDeCrypt).
class TStoredValue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(bool Encode READ Encode WRITE SetEncode)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(QString DisplayName READ DisplayName)

public:
    QString Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    QString Value() const { return FValue; }
    void SetValue(const QString &value) { FValue = value; }
    bool Encode() const { return FEncode; }
    void SetEncode(bool value) { FEncode = value; }

    /// The value's place in its list; setting it moves the value there.
    int Index() const;
    void SetIndex(int value);

    /// Name, or "Item <index>" while the name is empty.
    QString DisplayName() const;

    /// text with every UTF-16 code unit complemented bit by bit; the same call turns it
    /// back. The length stays.
    static QString EnDeCrypt(const QString &text);

private:
    friend class TStoredValues;
    explicit TStoredValue(TStoredValues *collection) : FCollection(collection) {}

    TStoredValues *FCollection;
    QString FName;
    QString FValue;
    bool FEncode = false;
};

/// The values of a settings store, in their order; owns them.
class TStoredValues : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TStoredValues(TOyStorage *owner);
    ~TStoredValues() override;

    TOyStorage *Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }

    /// The value at index; throws std::out_of_range for an index outside the list.
    Q_INVOKABLE TStoredValue *Items(int index) const;
    TStoredValue *operator[](int index) const { return Items(index); }

    /// A new empty value at the end.
    Q_INVOKABLE TStoredValue *Add();
    /// A new empty value, added and then moved to index.
    Q_INVOKABLE TStoredValue *Insert(int index);
    Q_INVOKABLE void Delete(int index);
    /// Deletes the values one by one from the first.
    Q_INVOKABLE void Clear();

    /// The index of the first value whose name equals name without regard to case
    /// (folded the same way under every locale); -1 when none.
    Q_INVOKABLE int IndexOf(const QString &name) const;

    /// Makes this list a copy of source (names, values and Encode marks).
    void Assign(const TStoredValues &source);

private:
    friend class TStoredValue;
    void Move(int from, int to);

    TOyStorage *FOwner;
    std::vector<std::unique_ptr<TStoredValue>> FItems;
};

/// A list of named text values with their defaults, read from and written to the
/// section "OyStored" of an INI file (UTF-8). Other sections and keys of the file, and
/// its layout, survive a save.
///
/// Reading happens on RestoreValues and whenever Active or FileName changes; writing
/// only on SaveValues, which reads the file again first so keys written meanwhile by
/// other programs stay. The file is replaced atomically. A missing file is no error (the
/// defaults stay); a file that exists but cannot be read is reported with
/// platform::IniFileError and is never overwritten.
class TOyStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(TStoredValues *StoredValues READ StoredValues WRITE SetStoredValues)

public:
    explicit TOyStorage(QObject *owner = nullptr);
    ~TOyStorage() override;

    bool Active() const { return FActive; }
    /// When the value changes: stores it and calls RestoreValues.
    void SetActive(bool value);

    QString FileName() const { return FFileName; }
    /// When the name changes: stores it and calls RestoreValues (creating the file's
    /// folder when it is missing).
    void SetFileName(const QString &value);

    TStoredValues *StoredValues() const { return FStoredValues.get(); }
    /// Copies the values of value into this store's list.
    void SetStoredValues(TStoredValues *value);

    /// To be called once the values and properties of a new store are in place (the
    /// place of a component loaded from its form): reads the values from the file.
    void Loaded();

    /// Reads every value from the file; a value whose key is missing keeps its text.
    /// Nothing happens while no file has been loaded. Throws platform::IniFileError
    /// when the file exists but cannot be read.
    Q_INVOKABLE void RestoreValues();

    /// Writes every value into the file, read again first, and writes the file back
    /// atomically. Nothing happens while no file has been loaded. Throws
    /// platform::IniFileError when the file cannot be read or written, and
    /// std::invalid_argument (before anything is written) for a value that would not
    /// read back as it is.
    Q_INVOKABLE void SaveValues();

    /// The text of the value called name, deciphered when it is marked Encode; an empty
    /// text when there is no such value.
    QVariant ReadStoredValue(const QString &name) const;
    QVariant StoredValue1(const QString &name) const { return ReadStoredValue(name); }

    /// Sets the value called name to value's text (enciphered when it is marked
    /// Encode), adding a plain value when there is none. Only SaveValues writes it to
    /// the file. Throws std::invalid_argument, changing nothing, for a text the file
    /// could not give back exactly (a line break; for an Encode value, a character
    /// whose complement UTF-8 cannot hold or that would end up as a blank at either end).
    void WriteStoredValue(const QString &name, const QVariant &value);

private:
    // Loads the file afresh when Active, FileName and the folder allow it.
    void OpenIniFile();

    bool FActive = true;
    QString FFileName;
    std::unique_ptr<TStoredValues> FStoredValues;
    std::unique_ptr<platform::IniFile> FIniFile;
};

/// A key of the installer's settings and the default placed on its main window.
struct TInstallerStoredValue
{
    const char16_t *name;
    const char16_t *defaultValue;
};

/// The installer's four settings in "settings.ini" beside its executable: INSTALLTYPE
/// ("-1": no install kind chosen; 1 server, 2 client, 3 both), KPIP (the control-panel
/// server's address), KPGUNCELLEMEPORT ("3056", its update port) and SURUCU ("C", the
/// drive of new installations). None is enciphered.
inline constexpr TInstallerStoredValue kInstallerStoredValues[] = {
    {u"INSTALLTYPE", u"-1"},
    {u"KPIP", u"192.168.1.100"},
    {u"KPGUNCELLEMEPORT", u"3056"},
    {u"SURUCU", u"C"},
};

/// Appends the installer's settings with their defaults to values.
void AddInstallerStoredValues(TStoredValues &values);
