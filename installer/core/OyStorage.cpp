/*
 * Keeps a list of named text values in memory and copies them to and from one section of an INI
 * file. TStoredValues owns the values through unique pointers in a vector. Each value finds its
 * place by scanning that vector for its own address and moves itself through the collection.
 * TOyStorage holds the list and a loaded copy of the file. Changing Active or FileName, or calling
 * Loaded, reloads the file and overwrites each value with its key's text. SaveValues checks every
 * value with RefusalOf before any of them reaches the file, and only values marked Encode pass
 * through EnDeCrypt on read and write.
 */
#include "OyStorage.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

// Why a text cannot be the stored value called name; empty when it can.
QString RefusalOf(const QString &name, const QString &stored, bool encode)
{
    // For an Encode value, stored is already the complemented text, so the test is whether that
    // text returns unchanged from the file, which is stricter than being writable at all.
    if (encode) {
        if (platform::IniFile::readsBackUnchanged(stored))
            return QString();
        return QStringLiteral("The value \"%1\" is marked Encode, and its text holds a character whose enciphered "
                              "form cannot be stored in the settings file (in UTF-8, on one line, without blanks "
                              "at either end)")
            .arg(name);
    }
    if (platform::IniFile::canWriteValue(stored))
        return QString();
    return QStringLiteral("The value \"%1\" cannot be stored in the settings file: its text holds a line break, "
                          "a NUL or an unpaired surrogate")
        .arg(name);
}

} // namespace

// --- TStoredValue --------------------------------------------------------------------

int TStoredValue::Index() const
{
    // A linear search by address, so the cost grows with the list and the answer follows every
    // Move without any bookkeeping.
    const auto &items = FCollection->FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

void TStoredValue::SetIndex(int value)
{
    // Move ignores a current index outside the list and clamps the target, so in a list of three,
    // SetIndex(10) puts the value last, at 2, and SetIndex(-4) puts it first.
    FCollection->Move(Index(), value);
}

QString TStoredValue::DisplayName() const
{
    // The number is the current position, so an unnamed third value shows "Item 2" and its label
    // changes when values are moved.
    return FName.isEmpty() ? QStringLiteral("Item %1").arg(Index()) : FName;
}

QString TStoredValue::EnDeCrypt(const QString &text)
{
    // Complementing twice gives the text back: 'A' (0x0041) becomes 0xFFBE, and 0xFFBE becomes
    // 0x0041 again.
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = QChar(char16_t(~text[i].unicode()));
    return result;
}

// --- TStoredValues -------------------------------------------------------------------

TStoredValues::TStoredValues(TOyStorage *owner) : FOwner(owner) {}

TStoredValues::~TStoredValues() = default;

TStoredValue *TStoredValues::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    return FItems[size_t(index)].get();
}

TStoredValue *TStoredValues::Add()
{
    // The constructor is private to TStoredValues, so every value is made here and points back at
    // the collection that owns it.
    FItems.push_back(std::unique_ptr<TStoredValue>(new TStoredValue(this)));
    return FItems.back().get();
}

TStoredValue *TStoredValues::Insert(int index)
{
    // Add then move, so an index past the end leaves the new value last and a negative one puts it
    // first.
    TStoredValue *value = Add();
    value->SetIndex(index);
    return value;
}

void TStoredValues::Delete(int index)
{
    // Called only for its bounds check, so a bad index throws out_of_range before erase can touch
    // the vector.
    Items(index);
    FItems.erase(FItems.begin() + index);
}

void TStoredValues::Clear()
{
    while (!FItems.empty())
        FItems.erase(FItems.begin());
}

int TStoredValues::IndexOf(const QString &name) const
{
    // Case folding, not the locale's comparison: under a Turkish locale "installtype"
    // must still find "INSTALLTYPE".
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TStoredValues::Assign(const TStoredValues &source)
{
    // Without this guard, Clear would empty the source before it is copied.
    if (&source == this)
        return;
    Clear();
    // Each copy is a new value owned by this list; only the name, text and Encode mark carry over.
    for (const auto &item : source.FItems) {
        TStoredValue *copy = Add();
        copy->SetName(item->Name());
        copy->SetValue(item->Value());
        copy->SetEncode(item->Encode());
    }
}

void TStoredValues::Move(int from, int to)
{
    if (from < 0 || from >= Count())
        return;
    // A target outside the list is clamped to its nearest end rather than refused.
    to = std::clamp(to, 0, Count() - 1);
    if (from == to)
        return;
    // The pointer is taken out before erase, which would otherwise destroy the value.
    auto item = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
}

// --- TOyStorage ----------------------------------------------------------------------

TOyStorage::TOyStorage(QObject *owner) : QObject(owner), FStoredValues(std::make_unique<TStoredValues>(this)) {}

TOyStorage::~TOyStorage() = default;

void TOyStorage::SetActive(bool value)
{
    if (FActive == value)
        return;
    FActive = value;
    // Rereads the values under the new setting; with Active now false, OpenIniFile loads nothing.
    RestoreValues();
}

void TOyStorage::SetFileName(const QString &value)
{
    if (FFileName == value)
        return;
    FFileName = value;
    RestoreValues();
}

void TOyStorage::SetStoredValues(TStoredValues *value)
{
    // A null list is ignored, and the given list stays with its owner, since only its contents are
    // copied.
    if (value)
        FStoredValues->Assign(*value);
}

void TOyStorage::Loaded()
{
    RestoreValues();
}

void TOyStorage::OpenIniFile()
{
    // When inactive or unnamed, any file loaded earlier stays loaded.
    if (!FActive || FFileName.isEmpty())
        return;
    // The file loaded before goes first: should this load fail, no stale copy remains
    // that a later save could write over the file.
    FIniFile.reset();
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // Should this constructor throw, FIniFile stays empty and later reads and saves do nothing.
    FIniFile = std::make_unique<platform::IniFile>(FFileName);
}

void TOyStorage::RestoreValues()
{
    OpenIniFile();
    if (!FIniFile)
        return;
    for (int i = 0; i < FStoredValues->Count(); ++i) {
        TStoredValue *value = FStoredValues->Items(i);
        // The current text is the default, so a missing key keeps it; an Encode value stays
        // enciphered here, as in the file.
        value->SetValue(FIniFile->readString(kOyStoredSection, value->Name(), value->Value()));
    }
}

void TOyStorage::SaveValues()
{
    OpenIniFile();
    if (!FIniFile)
        return;
    // The values go into a copy first, so a refused value leaves both the file and
    // the loaded copy as they were.
    platform::IniFile updated = *FIniFile;
    for (int i = 0; i < FStoredValues->Count(); ++i) {
        const TStoredValue *value = FStoredValues->Items(i);
        const QString refusal = RefusalOf(value->Name(), value->Value(), value->Encode());
        if (!refusal.isEmpty())
            throw std::invalid_argument(refusal.toStdString());
        updated.writeString(QString::fromUtf16(kOyStoredSection), value->Name(), value->Value());
    }
    // Saving comes before the loaded copy is replaced, so a failed save leaves FIniFile as freshly
    // reread.
    updated.save();
    *FIniFile = std::move(updated);
}

QVariant TOyStorage::ReadStoredValue(const QString &name) const
{
    const int index = FStoredValues->IndexOf(name);
    // An unknown name gives an empty text, not an invalid QVariant.
    if (index < 0)
        return QString();
    const TStoredValue *value = FStoredValues->Items(index);
    return value->Encode() ? TStoredValue::EnDeCrypt(value->Value()) : value->Value();
}

void TOyStorage::WriteStoredValue(const QString &name, const QVariant &value)
{
    const QString text = value.toString();
    const int index = FStoredValues->IndexOf(name);
    TStoredValue *stored = index >= 0 ? FStoredValues->Items(index) : nullptr;
    // A name not yet listed becomes a plain value, never an enciphered one.
    const bool encode = stored && stored->Encode();
    const QString storedText = encode ? TStoredValue::EnDeCrypt(text) : text;
    // The check comes before any change, so a refused text neither adds the name nor alters the
    // old value.
    const QString refusal = RefusalOf(name, storedText, encode);
    if (!refusal.isEmpty())
        throw std::invalid_argument(refusal.toStdString());
    if (!stored) {
        stored = FStoredValues->Add();
        stored->SetName(name);
    }
    stored->SetValue(storedText);
}

void AddInstallerStoredValues(TStoredValues &values)
{
    // Values are appended without checking for duplicates, so calling this twice gives two of each
    // name, and IndexOf finds only the first.
    for (const TInstallerStoredValue &setting : kInstallerStoredValues) {
        TStoredValue *value = values.Add();
        value->SetName(QString::fromUtf16(setting.name));
        value->SetValue(QString::fromUtf16(setting.defaultValue));
    }
}
