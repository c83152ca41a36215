// What a list form remembers per user: the sort order of its sort frame
// ("FilterSort.Ini", fixed 541-byte records that the family's Windows programs share,
// texts in code page 1254), the operators its filters were switched to, its custom
// criteria and the criteria sets the user saved (INI files of our own, UTF-8).

#include "OyGenelU.h"

#include "Abort.h"
#include "CodePage.h"
#include "Collation.h"
#include "FR_FiltreSiralamaU.h"
#include "IniFile.h"
#include "KeyPressEvent.h"
#include "MainForm.h"
#include "OyDebugViewerLib.h"
#include "OyFiltreEdit.h"
#include "OyAdQuery.h"
#include "OyIBQuery.h"
#include "OyAdQuery.h"
#include "OyLangComboBox.h"
#include "SerialDate.h"

#include "DataSet.h"
#include "FormClass.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QInputDialog>
#include <QLocale>
#include <QTabWidget>

#include <algorithm>
#include <system_error>

namespace {

// The object name given to the sort frame when its page is created, and the name SortHolder looks
// for later; the two must agree or the sort controls are searched for on the form itself.
const QString kFrameName = QStringLiteral("FR_FilterSort1");
const QString kSortFile = QStringLiteral("FilterSort.Ini");
// The number of sort slots; with the field sizes below, the static_assert holds only when this is
// 5.
constexpr int kSortCount = TFR_FiltreSiralama::kSiraSayisi;

// --- the sort records ------------------------------------------------------------

constexpr int kKeyChars = 30;
// Each origin field holds at most 100 bytes; a longer origin is cut when encoded, so on loading it
// matches no combo entry.
constexpr int kOriginChars = 100;
// Layout: a length byte and 30 key bytes, then for each slot a length byte and 100 origin bytes,
// then one direction byte per slot: 1 + 30 + 5 × 101 + 5 = 541.
constexpr int kRecordSize = 1 + kKeyChars + kSortCount * (1 + kOriginChars) + kSortCount;
// Every record offset in the shared file follows from these sizes, so changing any of them would
// misread records written by the other programs.
static_assert(kRecordSize == 541);

// The page is looked up once, on first use, through the function-local static, and is dereferenced
// without a check, so Find must succeed for 1254.
const platform::SingleByteCodePage &RecordCodePage()
{
    static const auto page = platform::SingleByteCodePage::Find(1254);
    return *page;
}

// A length byte and up to max characters; the unused rest stays zero.
void PutShortString(QByteArray &record, int offset, const QString &text, int max)
{
    // In a single-byte code page one character is one byte, so cutting the bytes at max keeps at
    // most max characters; max is at most 100, so the size fits the length byte.
    const QByteArray bytes = RecordCodePage().Encode(text).left(max);
    record[offset] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset + 1);
}

// The length byte is clamped to max, so a damaged length such as 200 in a 30-byte key field cannot
// read into the next field.
QByteArray ShortStringBytes(const QByteArray &record, int offset, int max)
{
    const int length = std::min(int(quint8(record.at(offset))), max);
    return record.mid(offset + 1, length);
}

// Offset of slot i's length byte; for example, slot 2 starts at 1 + 30 + 2 × 101 = 233.
int OriginOffset(int i)
{
    return 1 + kKeyChars + i * (1 + kOriginChars);
}

// The direction bytes follow all origins: slot 0's is at 1 + 30 + 505 = 536, and slot 4's is at
// 540, the record's last byte.
int FlagOffset(int i)
{
    return 1 + kKeyChars + kSortCount * (1 + kOriginChars) + i;
}

// A default SortRecord has empty origins and all slots ascending; loading falls back to it when
// the form has no record.
struct SortRecord
{
    QString origins[kSortCount];
    bool descending[kSortCount] = {};
};

// The key field holds 30 characters, so a longer key is compared as it was stored:
// compared whole it would never match and every save would append another record.
QByteArray StoredKey(const QString &key)
{
    return RecordCodePage().Encode(key).left(kKeyChars);
}

[[noreturn]] void ThrowFileError(const QFile &file, const char *what)
{
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            QStringLiteral("%1 %2: %3")
                                .arg(QString::fromLatin1(what), file.fileName(), file.errorString())
                                .toStdString());
}

// The file's whole records; a torn last record does not count (the next write
// overwrites it).
QByteArray ReadSortFile(const QString &fileName)
{
    // A missing file is created empty, for loading as well as saving, and yields no records.
    QFile file(fileName);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            ThrowFileError(file, "cannot create");
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        ThrowFileError(file, "cannot read");
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        ThrowFileError(file, "cannot read");
    // Drops the bytes past the last whole record; for example, 1200 bytes give 1200 − 1200 % 541 =
    // 1082, which is two records.
    bytes.truncate(bytes.size() - bytes.size() % kRecordSize);
    return bytes;
}

// The number of the key's record; -1 when there is none.
int FindSortRecord(const QByteArray &records, const QString &key)
{
    // Keys are compared as stored bytes, so the match is exact and case-sensitive, and the first
    // matching record wins.
    const QByteArray wanted = StoredKey(key);
    for (int n = 0; n < records.size() / kRecordSize; ++n) {
        const QByteArray record = records.mid(qsizetype(n) * kRecordSize, kRecordSize);
        if (ShortStringBytes(record, 0, kKeyChars) == wanted)
            return n;
    }
    return -1;
}

SortRecord DecodeSortRecord(const QByteArray &record)
{
    SortRecord result;
    for (int i = 0; i < kSortCount; ++i) {
        result.origins[i] = RecordCodePage().Decode(ShortStringBytes(record, OriginOffset(i), kOriginChars));
        result.descending[i] = record.at(FlagOffset(i)) != 0;
    }
    return result;
}

QByteArray EncodeSortRecord(const QString &key, const SortRecord &sort)
{
    // The record starts zero-filled, so unused parts of the short strings stay zero as the format
    // expects.
    QByteArray record(kRecordSize, '\0');
    PutShortString(record, 0, key, kKeyChars);
    for (int i = 0; i < kSortCount; ++i) {
        PutShortString(record, OriginOffset(i), sort.origins[i], kOriginChars);
        record[FlagOffset(i)] = sort.descending[i] ? 1 : 0;
    }
    return record;
}

// Writes record number at number × 541 without truncating the file; a number equal to the record
// count appends, and over a torn tail it starts where the whole records end.
void WriteSortRecord(const QString &fileName, int number, const QByteArray &record)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        ThrowFileError(file, "cannot write");
    // A failed seek, a short write or a failed flush each raise an error, so a write that did not
    // reach the file is not silently lost.
    if (!file.seek(qint64(number) * kRecordSize) || file.write(record) != record.size() || !file.flush())
        ThrowFileError(file, "cannot write");
}

// --- forms and their controls ----------------------------------------------------------

// The form a component stands on: a frame is keyed by the form that holds it.
QObject *FormOf(QObject *component)
{
    auto *widget = qobject_cast<QWidget *>(component);
    if (!widget || !platform::IsFrame(widget))
        return component;
    return platform::FormOfWidget(widget);
}

// Because FormOf maps a frame to its form, a frame and the form holding it share one key.
QString FormKey(QObject *form)
{
    return platform::FormClassName(FormOf(form));
}

// A null form or an empty name gives null without searching.
QObject *FindNamed(QObject *form, const QString &name)
{
    if (!form || name.isEmpty())
        return nullptr;
    return platform::FindComponentInOrder(form, name);
}

// The sort frame of the form, else the form itself: where the sort controls are.
QObject *SortHolder(QObject *form)
{
    QObject *frame = FindNamed(form, kFrameName);
    return frame ? frame : form;
}

// Always returns kSortCount entries, named prefix + kind + 1 to 5 (for example "ComboSIRA1"), with
// null where a control is missing; callers rely on first() existing.
QList<QObject *> SortControls(QObject *form, const QString &prefix, const QString &kind)
{
    QObject *holder = SortHolder(form);
    QList<QObject *> result;
    for (int i = 1; i <= kSortCount; ++i)
        result.append(FindNamed(holder, prefix + kind + QString::number(i)));
    return result;
}

// Looks at declared and dynamic properties, so a property set at run time with setProperty also
// counts.
bool HasProperty(const QObject *object, const char *name)
{
    return object->metaObject()->indexOfProperty(name) >= 0 || object->dynamicPropertyNames().contains(name);
}

// Absent keys and values that are not integers after trimming both give nullopt, so callers can
// tell "not stored" from a stored 0.
std::optional<int> StoredInteger(const platform::IniFile &ini, const QString &section, const QString &key)
{
    if (!ini.valueExists(section, key))
        return std::nullopt;
    bool ok = false;
    const int value = ini.readString(section, key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "11", the user's date separator, "11", the separator, "1111": the date edit's way of
// saying "today" in a stored criteria set.
bool ShowsTodayMarker(const TOyFiltreDateEdit *edit)
{
    // The marker is built with the edit's own separator, so it is recognized whatever separator
    // the user's rules use.
    const QChar sep = edit->Rules().Separator();
    return edit->text() == QStringLiteral("11") + sep + QStringLiteral("11") + sep + QStringLiteral("1111");
}

double Today()
{
    // Today as the serial day number that SetDate takes.
    return platform::SerialDate::FromDate(QDate::currentDate());
}

// A criteria set is an INI section named after its set; a name the INI could not find
// again is refused like a blank one.
bool ValidSetName(const QString &name)
{
    // A ']' would end the section header early, and a line break would split it, so such names
    // could not be found again.
    return !name.trimmed().isEmpty() && !name.contains(u']') && !name.contains(u'\r') && !name.contains(u'\n');
}

} // namespace

// --- the sort frame ---------------------------------------------------------------------

QWidget *TOyGenelCmp::CreateFilterSortPage(QTabWidget *Page, int PageIndex, const platform::TKeyPressEvent &KeyPress)
{
    // With no tab widget nothing is created and null is returned.
    if (!Page)
        return nullptr;
    auto *sheet = new QWidget(Page);
    sheet->setObjectName(QStringLiteral("TabSIRA"));
    // addTab appends; when another position is asked for, the tab is removed and reinserted there.
    // removeTab does not delete the page, so the same sheet is reused. A PageIndex of -1 keeps the
    // tab at the end.
    const int index = Page->addTab(sheet, _(QStringLiteral("Sıralama")));
    if (PageIndex != -1 && PageIndex != index) {
        Page->removeTab(index);
        Page->insertTab(PageIndex, sheet, _(QStringLiteral("Sıralama")));
    }
    auto *frame = new TFR_FiltreSiralama(sheet);
    frame->setObjectName(kFrameName);
    frame->move(0, 0);
    // The frame is at least as wide as the sheet but keeps its own width if that is larger.
    frame->resize(std::max(sheet->width(), frame->width()), frame->height());
    for (int i = 0; i < kSortCount; ++i) {
        // A key-press handler is attached to every sort combo and check only when one is given.
        if (KeyPress) {
            platform::SetOnKeyPress(frame->ComboSIRA(i), KeyPress);
            platform::SetOnKeyPress(frame->CheckTERS(i), KeyPress);
        }
    }
    return sheet;
}

void TOyGenelCmp::FFormSiraComboSirala(QObject *Combo)
{
    // A language combo's field list is sorted in place, while a filter combo's values are copied
    // and written back with SetValues at the end.
    QStringList *values = nullptr;
    QStringList filterValues;
    auto *langCombo = qobject_cast<TOyLangComboBox *>(Combo);
    auto *filterCombo = qobject_cast<TOyFiltreComboBox *>(Combo);
    if (langCombo)
        values = &langCombo->FieldList();
    else if (filterCombo) {
        filterValues = filterCombo->Values();
        values = &filterValues;
    } else {
        return;
    }
    auto *combo = static_cast<QComboBox *>(qobject_cast<QComboBox *>(Combo));
    struct Entry
    {
        QString item, value, sortText;
    };
    QList<Entry> entries;
    for (int i = 0; i < combo->count(); ++i) {
        // When there are fewer values than items, the remaining items pair with an empty value.
        Entry entry{combo->itemText(i), i < values->size() ? values->at(i) : QString(), {}};
        // The sort text joins caption and value, so equal captions are ordered by their values.
        entry.sortText = entry.item + QStringLiteral("/*") + entry.value;
        entries.append(entry);
    }
    // The pairs stay pairs: an item that itself holds "/*" keeps its value.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return platform::CollateCompare(a.sortText, b.sortText, Qt::CaseInsensitive) < 0;
    });
    // Signals are blocked while the combo is emptied and refilled, so the form sees no passing
    // index changes.
    const QSignalBlocker blocker(combo);
    combo->clear();
    values->clear();
    for (const Entry &entry : std::as_const(entries)) {
        combo->addItem(entry.item);
        values->append(entry.value);
    }
    if (filterCombo)
        filterCombo->SetValues(filterValues);
}

void TOyGenelCmp::FFormSiralamaComboAktar(platform::TDataSet *Ds, const QList<QObject *> &Combos)
{
    if (Combos.isEmpty())
        return;
    auto *first = qobject_cast<TOyLangComboBox *>(Combos.first());
    // The other combos copy the first one's entries, so without it there is nothing to fill them
    // from.
    if (!first)
        throw std::invalid_argument("FFormSiralamaComboAktar: the first sort combo must be given");
    for (QObject *object : Combos) {
        if (auto *combo = qobject_cast<TOyLangComboBox *>(object)) {
            const QSignalBlocker blocker(combo);
            combo->clear();
            combo->FieldList().clear();
        }
    }
    // Distinct table aliases (the origin text before the first '.') of fields that have an origin;
    // they only decide whether captions need an alias suffix.
    QStringList aliases;
    if (Ds) {
        for (int i = 0; i < Ds->FieldCount(); ++i) {
            const platform::TField *field = Ds->Fields().Fields(i);
            if (field->Origin().trimmed().isEmpty())
                continue;
            const QString alias = GetOrigin(field->Origin()).section(u'.', 0, 0);
            if (!aliases.contains(alias))
                aliases.append(alias);
        }
        const QSignalBlocker blocker(first);
        for (int i = 0; i < Ds->FieldCount(); ++i) {
            const platform::TField *field = Ds->Fields().Fields(i);
            // Blob and memo fields are never offered for sorting.
            if (field->Origin().trimmed().isEmpty() || field->DataType() == platform::ftBlob ||
                field->DataType() == platform::ftMemo)
                continue;
            const QString origin = GetOrigin(field->Origin());
            QString item = _(origin);
            // With two or more aliases the caption names its table, so "A.X" is shown as the
            // translated "A.X", followed by the translated "A" in parentheses.
            if (aliases.size() >= 2)
                item += QStringLiteral(" (") + _(origin.section(u'.', 0, 0)) + u')';
            // A custom field shows the caption its definition gives it.
            if (item.contains(QLatin1String("OZELALANTANIM_"))) {
                // The caption is looked up by the part of the field name after its first '_', and
                // only while the custom-field query is active; a null or invalid result keeps the
                // generated caption.
                if (TOyAdQuery *custom = OzelAlanQuery(); custom && custom->Active()) {
                    const QVariant caption = custom->Lookup(QStringLiteral("BLKODU"),
                                                            field->FieldName().section(u'_', 1),
                                                            QStringLiteral("BASLIK"));
                    if (!caption.isNull() && caption.isValid())
                        item = caption.toString();
                }
            }
            first->FieldList().append(origin);
            first->addItem(item);
        }
    }
    // Sorting happens before the "none" entry is added, so that entry stays at index 0 with an
    // empty origin; the SQL step and loading both treat index 0 as "no sort".
    FFormSiraComboSirala(first);
    {
        const QSignalBlocker blocker(first);
        first->insertItem(0, _(QStringLiteral("Yok")));
        first->FieldList().insert(0, QString());
    }
    // Combos after the first get the same captions and field list, so one index means the same
    // field in every slot.
    for (qsizetype n = 1; n < Combos.size(); ++n) {
        auto *combo = qobject_cast<TOyLangComboBox *>(Combos.at(n));
        if (!combo)
            continue;
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (int i = 0; i < first->count(); ++i)
            combo->addItem(first->itemText(i));
        combo->SetFieldList(first->FieldList());
    }
    // The lists are as wide as their longest caption: a plain combo has no drop-down
    // handler, and its items do not change until it is filled again.
    for (QObject *combo : Combos)
        if (qobject_cast<TOyLangComboBox *>(combo))
            ComboDropDown(combo);
}

void TOyGenelCmp::FFormSiralamaKaydet(QObject *Form, const QList<QObject *> &Combos, const QList<QObject *> &Checks,
                                      const QString &Prefix)
{
    // The record key is Prefix followed by the form's class; only its first 30 characters are
    // stored and compared.
    const QString key = Prefix + FormKey(Form);
    const QString fileName = IniDizini() + kSortFile;
    const QByteArray records = ReadSortFile(fileName);
    int target = FindSortRecord(records, key);
    // A form with no record yet gets a new one appended after the last whole record.
    if (target < 0)
        target = int(records.size() / kRecordSize);
    SortRecord sort;
    for (int i = 0; i < kSortCount; ++i) {
        // Combos.value(i) and Checks.value(i) give null past the list's end, so a missing combo
        // stores an empty origin and a missing check stores ascending.
        if (auto *combo = qobject_cast<TOyLangComboBox *>(Combos.value(i))) {
            const int index = combo->currentIndex();
            sort.origins[i] = index >= 0 ? combo->FieldList().value(index) : QString();
        }
        if (auto *check = qobject_cast<QCheckBox *>(Checks.value(i)))
            sort.descending[i] = check->isChecked();
    }
    WriteSortRecord(fileName, target, EncodeSortRecord(key, sort));
}

void TOyGenelCmp::FFormSiralamaYukle(QObject *Form, const QList<QObject *> &Combos, const QList<QObject *> &Checks,
                                     const QString &Prefix)
{
    const QString key = Prefix + FormKey(Form);
    const QByteArray records = ReadSortFile(IniDizini() + kSortFile);
    const int found = FindSortRecord(records, key);
    const SortRecord sort =
        found >= 0 ? DecodeSortRecord(records.mid(qsizetype(found) * kRecordSize, kRecordSize)) : SortRecord();
    for (int i = 0; i < kSortCount; ++i) {
        if (auto *combo = qobject_cast<TOyLangComboBox *>(Combos.value(i))) {
            // With no record, every slot shows the "none" entry. With a record, the search starts
            // at -1, so an origin no longer among the fields leaves the slot unselected, and an
            // empty stored origin matches the empty entry at index 0.
            int index = 0;
            if (found >= 0) {
                index = -1;
                for (int k = 0; k < combo->FieldList().size() && k < combo->count(); ++k) {
                    // Origins are matched without regard to case.
                    if (combo->FieldList().at(k).compare(sort.origins[i], Qt::CaseInsensitive) == 0) {
                        index = k;
                        break;
                    }
                }
            }
            combo->setCurrentIndex(index);
        }
        if (auto *check = qobject_cast<QCheckBox *>(Checks.value(i)))
            check->setChecked(found >= 0 && sort.descending[i]);
    }
}

QString TOyGenelCmp::FFormSiralamaSQLAktar(QWidget *Form, platform::TDataSet *Ds, const QString &Prefix)
{
    // Controls are found under Prefix; first() exists because SortControls always returns five
    // entries, even if they are null.
    const QList<QObject *> combos = SortControls(Form, Prefix, QStringLiteral("ComboSIRA"));
    const QList<QObject *> checks = SortControls(Form, Prefix, QStringLiteral("CheckTERS"));
    if (!qobject_cast<TOyLangComboBox *>(combos.first()))
        return QString();
    // Each field once, the first choice deciding its direction; only the same origin
    // counts as the same field ("A.X" is not "AA.X").
    QStringList chosen;
    QString text;
    // Example: slots X ascending, Y descending and X descending give " X, Y DESC," before the
    // chop, and "ORDER BY  X, Y DESC" after it; the repeated X is skipped.
    for (int i = 0; i < kSortCount; ++i) {
        auto *combo = qobject_cast<TOyLangComboBox *>(combos.at(i));
        if (!combo || combo->currentIndex() <= 0)
            continue;
        const QString origin = combo->FieldList().value(combo->currentIndex());
        if (chosen.contains(origin))
            continue;
        chosen.append(origin);
        text += u' ' + origin;
        auto *check = qobject_cast<QCheckBox *>(checks.at(i));
        if (check && check->isChecked())
            text += QStringLiteral(" DESC");
        text += u',';
    }
    // Removes the trailing comma; with no slot chosen the text stays blank and nothing is returned
    // or appended.
    text.chop(1);
    if (text.trimmed().isEmpty())
        return QString();
    const QString result = QStringLiteral("ORDER BY ") + text;
    // The clause is added as a new last line of the query's SQL, so each call adds one more line.
    // For other dataset types it is only returned.
    if (auto *query = qobject_cast<TOyAdQuery *>(Ds))
        query->SQL().append(result);
    else if (auto *ibQuery = qobject_cast<TOyIBQuery *>(Ds))
        ibQuery->SetSQL(ibQuery->SQL() << result);
    return result;
}

// --- a form's settings --------------------------------------------------------------------

void TOyGenelCmp::FFormAyarKaydet(QWidget *Form, const QString &Prefix)
{
    if (!Form)
        return;
    // Controls are looked up with no prefix, while Prefix goes only into the record key.
    const QList<QObject *> combos = SortControls(Form, QString(), QStringLiteral("ComboSIRA"));
    if (qobject_cast<TOyLangComboBox *>(combos.first()))
        FFormSiralamaKaydet(Form, combos, SortControls(Form, QString(), QStringLiteral("CheckTERS")), Prefix);
    // Operators are saved before the custom criteria. With an empty Prefix both write section cls
    // of FilterCustCriter.ini, and the operator save erases that section, which would drop the
    // "Value" entry if the order were reversed. FFormFiltreFree is called last, after both saves
    // have read the form.
    FFormOzellestirmeKaydet(Form, Prefix);
    FFormOzelKriterKaydet(Form);
    FFormFiltreFree(Form);
}

void TOyGenelCmp::FFormAyarYukle(QWidget *Form, const QStringList &Aliases, const QStringList &Groups,
                                 platform::TDataSet *Ds, const platform::TKeyPressEvent &KeyPress,
                                 const QString &Prefix)
{
    if (!Form)
        return;
    const QList<QObject *> combos = SortControls(Form, QString(), QStringLiteral("ComboSIRA"));
    auto *first = qobject_cast<TOyLangComboBox *>(combos.first());
    if (first) {
        // The combos are filled before the selection is restored, because loading searches their
        // field lists.
        FFormSiralamaComboAktar(Ds, combos);
        FFormSiralamaYukle(Form, combos, SortControls(Form, QString(), QStringLiteral("CheckTERS")), Prefix);
    }
    // first may be null here; the custom criteria loader then creates no filters and leaves
    // ComboOZEL's items as they are.
    FFormOzelKriterYukle(Form, first, Aliases, Ds, KeyPress, Groups);
    FFormOzellestirmeYukle(Form, Prefix);
    // Default criteria sets are loaded last, over the sort order, custom criteria and operators
    // restored above.
    if (FOyFFormExtPopup)
        VarsayilanKriterleriYukle(Form, KriterDosyaKey(FOyFFormExtPopup));
}

// --- operators ----------------------------------------------------------------------------

void TOyGenelCmp::FFormOzellestirmeKaydet(QWidget *Form, const QString &FileEkParam)
{
    if (!Form)
        return;
    // A form loaded from a criteria set shows the set's operators, not the user's own.
    if (HasProperty(Form, "NesneOzellestirmeYuklendi") && Form->property("NesneOzellestirmeYuklendi").toBool())
        return;
    const QString cls = FormKey(Form);
    const QString ayirac = cls + QStringLiteral("_Ayirac");
    // FileEkParam picks the file: empty gives FilterCustCriter.ini for the user's own operators,
    // and "2" gives the file that criteria sets use.
    platform::IniFile ini(IniDizini() + QStringLiteral("FilterCustCriter") + FileEkParam + QStringLiteral(".ini"));
    // Both sections are rebuilt from scratch, so a control no longer customized leaves no stale
    // entry.
    ini.eraseSection(cls);
    ini.eraseSection(ayirac);
    for (QObject *component : platform::ComponentsInOrder(Form)) {
        const bool textOrList = qobject_cast<TOyFiltreEdit *>(component) || qobject_cast<TOyFiltreComboBox *>(component);
        const bool dateOrNumber =
            qobject_cast<TOyFiltreDateEdit *>(component) || qobject_cast<TOyFiltreCalcEdit *>(component);
        if (!textOrList && !dateOrNumber)
            continue;
        if (OyFiltreCompCustomized(component))
            ini.writeInteger(cls, component->objectName(), component->property("F_FilterType").toInt());
        if (textOrList) {
            // The separator is stored as its UTF-16 code; a null character means none, and nothing
            // is written for it.
            const QChar separator = component->property("F_Ayirac").value<QChar>();
            if (!separator.isNull())
                ini.writeInteger(ayirac, component->objectName(), separator.unicode());
        }
    }
    ini.save();
}

void TOyGenelCmp::FFormOzellestirmeYukle(QWidget *Form, const QString &FileEkParam)
{
    if (!Form)
        return;
    const QString cls = FormKey(Form);
    const QString ayirac = cls + QStringLiteral("_Ayirac");
    const platform::IniFile ini(IniDizini() + QStringLiteral("FilterCustCriter") + FileEkParam +
                                QStringLiteral(".ini"));
    // Without the class section nothing is restored, not even separators kept in the _Ayirac
    // section.
    if (!ini.sectionExists(cls))
        return;
    for (QObject *component : platform::ComponentsInOrder(Form)) {
        const QString name = component->objectName();
        // Only customized components with a name are restored, for both operators and separators.
        if (name.isEmpty() || !OyFiltreCompCustomized(component))
            continue;
        const bool textOrList = qobject_cast<TOyFiltreEdit *>(component) || qobject_cast<TOyFiltreComboBox *>(component);
        const bool dateOrNumber =
            qobject_cast<TOyFiltreDateEdit *>(component) || qobject_cast<TOyFiltreCalcEdit *>(component);
        if (textOrList) {
            // A number outside the operators (a damaged or foreign file) is ignored.
            if (std::optional<int> stored = StoredInteger(ini, cls, name);
                stored && *stored >= ftEsit && *stored <= ftSQLCode && *stored != ftIsNull &&
                *stored != ftIsNotNull && *stored != ftEmpty) {
                int type = *stored;
                // Without Yetki_SQLLikeYY the second like-operators fall back to their first
                // forms.
                if (!Yetki_SQLLikeYY && type == ftLike2)
                    type = ftLike1;
                else if (!Yetki_SQLLikeYY && type == ftNotLike2)
                    type = ftNotLike1;
                component->setProperty("F_FilterType", QVariant::fromValue(TFilterType(type)));
            }
            // Only codes from 1 to 0xFFFF become a separator, so every accepted code fits one
            // UTF-16 unit.
            if (std::optional<int> code = StoredInteger(ini, ayirac, name); code && *code > 0 && *code <= 0xFFFF)
                component->setProperty("F_Ayirac", QVariant::fromValue(QChar(char16_t(*code))));
        } else if (dateOrNumber) {
            if (std::optional<int> stored = StoredInteger(ini, cls, name);
                stored && *stored >= dftEsit && *stored <= dftEmpty && *stored != dftIsNull &&
                *stored != dftIsNotNull && *stored != dftEmpty)
                component->setProperty("F_FilterType", QVariant::fromValue(TDateFilterType(*stored)));
        }
    }
}

// --- custom criteria -------------------------------------------------------------------------

void TOyGenelCmp::FFormOzelKriterKaydet(QWidget *Form)
{
    if (!Form)
        return;
    const QString cls = FormKey(Form);
    // Two layouts are handled: a scroll area of added filters, whose components tagged 1112 are
    // written as object name = F_FieldName, or a single ComboOZEL choice.
    if (FindNamed(Form, QStringLiteral("SCRL_OZEL"))) {
        platform::IniFile ini(IniDizini() + QStringLiteral("FilterCustField.ini"));
        ini.eraseSection(cls);
        for (QObject *component : platform::ComponentsInOrder(Form)) {
            if (platform::Tag(component) == 1112 && HasProperty(component, "F_FieldName"))
                ini.writeString(cls, component->objectName(), component->property("F_FieldName").toString());
        }
        ini.save();
    } else if (auto *combo = qobject_cast<TOyLangComboBox *>(FindNamed(Form, QStringLiteral("ComboOZEL")))) {
        // With nothing selected, the stored choice is left as it was.
        if (combo->currentIndex() >= 0) {
            platform::IniFile ini(IniDizini() + QStringLiteral("FilterCustCriter.ini"));
            ini.writeString(cls, QStringLiteral("Value"), combo->FieldList().value(combo->currentIndex()));
            ini.save();
        }
    }
}

void TOyGenelCmp::FFormOzelKriterYukle(QWidget *Form, TOyLangComboBox *Combo, const QStringList &Aliases,
                                       platform::TDataSet *Ds, const platform::TKeyPressEvent &KeyPress,
                                       const QStringList &Groups)
{
    if (!Form)
        return;
    const QString cls = FormKey(Form);
    if (auto *scroll = qobject_cast<QWidget *>(FindNamed(Form, QStringLiteral("SCRL_OZEL")))) {
        const platform::IniFile ini(IniDizini() + QStringLiteral("FilterCustField.ini"));
        // Each line is "name=origin"; section(u'=', 1) keeps everything after the first '=', so an
        // origin that holds '=' stays whole.
        for (const QString &line : ini.sectionValues(cls)) {
            const QString origin = line.section(u'=', 1);
            const QString alias = origin.section(u'.', 0, 0);
            QString group;
            // Aliases and Groups are parallel lists; an alias not in the list gives an empty
            // group.
            for (qsizetype i = 0; i < Aliases.size(); ++i) {
                if (Aliases.at(i) == alias) {
                    group = Groups.value(i);
                    break;
                }
            }
            const platform::TField *field = nullptr;
            for (int i = 0; Ds && i < Ds->FieldCount(); ++i) {
                const platform::TField *candidate = Ds->Fields().Fields(i);
                if (GetOrigin(candidate->Origin()).compare(GetOrigin(origin), Qt::CaseInsensitive) == 0) {
                    field = candidate;
                    break;
                }
            }
            // A saved filter is recreated only if the dataset still has its field and the sort
            // combo still lists its origin; the caption comes from that combo.
            if (!field || !Combo)
                continue;
            const qsizetype k = Combo->FieldList().indexOf(origin);
            if (k < 0 || k >= Combo->count())
                continue;
            FFormOzelFiltreCreate(Combo->itemText(int(k)), origin, field->DataType(), scroll, KeyPress, group);
        }
    } else if (auto *ozel = qobject_cast<TOyLangComboBox *>(FindNamed(Form, QStringLiteral("ComboOZEL")))) {
        try {
            if (Combo) {
                const QSignalBlocker blocker(ozel);
                ozel->clear();
                for (int i = 0; i < Combo->count(); ++i)
                    ozel->addItem(Combo->itemText(i));
                ozel->SetFieldList(Combo->FieldList());
                if (ozel->count() > 0) {
                    // The "none" entry is dropped from both the items and the field list, so the
                    // two stay aligned index for index.
                    ozel->removeItem(0);
                    if (!ozel->FieldList().isEmpty())
                        ozel->FieldList().removeFirst();
                }
            }
            const platform::IniFile ini(IniDizini() + QStringLiteral("FilterCustCriter.ini"));
            // A stored value that is missing or not found gives -1, which leaves no selection.
            const qsizetype index = ozel->FieldList().indexOf(ini.readString(cls, QStringLiteral("Value")));
            ozel->setCurrentIndex(index < ozel->count() ? int(index) : -1);
            // The form's reaction to a chosen field (its change handler) runs as after a
            // choice of the user's.
            Q_EMIT ozel->currentIndexChanged(ozel->currentIndex());
        } catch (const std::exception &error) {
            // Errors are logged and not passed on, so loading the rest of the form's settings
            // continues.
            DebugTrace(QString::fromUtf8(error.what()), QStringLiteral("FFormOzelKriterYukle"));
        }
    }
}

// --- criteria sets -------------------------------------------------------------------------------

void TOyGenelCmp::FFormPopupKriteriKaydet(QWidget *Form, const QString &IniFileName, const QString &SectionName)
{
    if (!Form)
        return;
    const QString formPrefix = Form->property("FormPrefix").toString();
    QString section = SectionName;
    if (!section.isEmpty()) {
        // Overwriting an existing set asks first, and any answer other than 6 leaves the file
        // unchanged.
        if (MesajYESNO(_(QStringLiteral("Seçilen kayıt değiştirilsin mi?")), 0, 32) != 6)
            return;
    } else {
        QWidget *mainForm = platform::MainForm();
        bool ok = false;
        const QString name = QInputDialog::getText(mainForm, mainForm ? mainForm->windowTitle() : QString(),
                                                   _(QStringLiteral("Kayıt Adı")), QLineEdit::Normal, QString(), &ok);
        // Cancelling the dialog returns quietly, while an invalid name shows a message and then
        // throws platform::EAbort.
        if (!ok)
            return;
        if (!ValidSetName(name)) {
            MesajBilgi(_(QStringLiteral("Geçersiz kayıt adı.")), 1);
            throw platform::EAbort();
        }
        // For form key K, FormPrefix P and the name " ab ", the section is "KP|ab";
        // VarsayilanKriterleriYukle finds sets by the "KP|" part.
        section = FormKey(Form) + formPrefix + u'|' + name.trimmed();
    }
    platform::IniFile ini(IniFileName);
    // The section is erased first, so a control cleared since the last save leaves no old value
    // behind.
    ini.eraseSection(section);
    for (QObject *component : platform::ComponentsInOrder(Form)) {
        const QString name = component->objectName();
        if (name.isEmpty())
            continue;
        if (auto *edit = qobject_cast<TOyFiltreEdit *>(component)) {
            // Blank edits, blank editable combos and zero or negative numbers are not written;
            // when the set is loaded, those controls keep the state TemizleA gives them.
            if (!edit->text().trimmed().isEmpty())
                ini.writeString(section, name, edit->text());
        } else if (auto *combo = qobject_cast<TOyFiltreComboBox *>(component)) {
            // A fixed list is stored by its index, an editable combo by its text.
            if (!combo->isEditable())
                ini.writeInteger(section, name, combo->currentIndex());
            else if (!combo->currentText().trimmed().isEmpty())
                ini.writeString(section, name, combo->currentText());
        } else if (auto *calc = qobject_cast<TOyFiltreCalcEdit *>(component)) {
            if (calc->Value() > 0)
                ini.writeString(section, name, SQLSayiCevir(calc->Value()));
        } else if (auto *date = qobject_cast<TOyFiltreDateEdit *>(component)) {
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            ini.writeString(section, name,
                            ShowsTodayMarker(date) ? QStringLiteral("Date") : locale.toString(date->Date(), 'g', 15));
        }
    }
    ini.save();
    // The set's operators go to the "2" file, apart from the user's own.
    FFormOzellestirmeKaydet(Form, QStringLiteral("2"));
}

void TOyGenelCmp::FFormPopupKriteriYukle(QWidget *Form, const QString &IniFileName, const QString &SectionName)
{
    if (!Form)
        return;
    const platform::IniFile ini(IniFileName);
    // The keys are read before clearing, and TemizleA is triggered first so that controls the set
    // does not name are reset.
    const QStringList keys = ini.keys(SectionName);
    if (auto *clear = qobject_cast<QAction *>(FindNamed(Form, QStringLiteral("TemizleA"))))
        Q_EMIT clear->triggered(false);
    for (const QString &key : keys) {
        // A key naming no component gives null, and every cast below fails, so that key is
        // skipped.
        QObject *component = FindNamed(Form, key);
        const QString value = ini.readString(SectionName, key);
        if (auto *edit = qobject_cast<TOyFiltreEdit *>(component)) {
            edit->setText(value);
        } else if (auto *combo = qobject_cast<TOyFiltreComboBox *>(component)) {
            if (!combo->isEditable()) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                // An index that is not a number selects item 0.
                combo->setCurrentIndex(ok ? index : 0);
            } else {
                combo->setEditText(value);
            }
        } else if (auto *calc = qobject_cast<TOyFiltreCalcEdit *>(component)) {
            calc->SetValue(SQLdenSayiCevir(value, 0));
        } else if (auto *date = qobject_cast<TOyFiltreDateEdit *>(component)) {
            bool ok = false;
            const double day = QLocale().toDouble(value.trimmed(), &ok);
            // "Date" loads as today, and an unreadable number as 0.
            date->SetDate(value == QStringLiteral("Date") ? Today() : (ok ? day : 0));
        }
    }
    FFormOzellestirmeYukle(Form, QStringLiteral("2"));
    // The flag makes FFormOzellestirmeKaydet skip later saves, so a set's operators never
    // overwrite the user's own; it is set only on forms that declare the property.
    if (HasProperty(Form, "NesneOzellestirmeYuklendi"))
        Form->setProperty("NesneOzellestirmeYuklendi", true);
}

QString TOyGenelCmp::KriterDosyaAdi(const QString &Key) const
{
    // For example, the key "P1" gives IniDizini() + "FFormKriter_P1.ini".
    return IniDizini() + QStringLiteral("FFormKriter_") + Key + QStringLiteral(".ini");
}

QString TOyGenelCmp::KriterDosyaKey(const QObject *Popup)
{
    if (!Popup)
        return QString();
    const QVariant key = Popup->property("KriterDosyaKey");
    // A valid "KriterDosyaKey" property overrides the popup's object name.
    return key.isValid() ? key.toString() : Popup->objectName();
}

void TOyGenelCmp::VarsayilanKriterleriYukle(QWidget *Form, const QString &Key)
{
    if (!Form)
        return;
    const QString fileName = KriterDosyaAdi(Key);
    const QString wanted = FormKey(Form) + Form->property("FormPrefix").toString() + u'|';
    const platform::IniFile ini(fileName);
    for (const QString &section : ini.sections()) {
        // Every set of this form marked DefaultChecked=1 is loaded in section order; each load
        // clears the form first, so only the last such set's values remain.
        if (section.contains(wanted) && ini.readString(section, QStringLiteral("DefaultChecked")).trimmed() == u"1")
            FFormPopupKriteriYukle(Form, fileName, section);
    }
}
