/*
 * Translates forms and single strings from a language file held in memory as one text of
 * "key=value" lines. When the text is set, TBaseSearch indexes by key every line that follows a
 * line feed. Find answers from that index, using an ASCII-folded copy built on the first
 * case-insensitive lookup. FindNext and FindFrom instead scan for the decorated pattern "\nkey="
 * with Boyer-Moore-Horspool, and one mutex guards all of this state. TFileSearch loads the file,
 * codes texts into keys and walks a widget tree with FormWalker, replacing captions, item lists,
 * tree nodes, hints and titles. When asked to back up originals, it records each replaced text in
 * a TFormTrsObject child of the form, and ReLoadOrginal plays those records back.
 */
#include "FileSearch.h"

#include "FontFace.h"
#include "HelperOyUtils.h"
#include "OyDebugViewerLib.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// A form's records object is found again by this name, as a direct child of the form.
const QString kTranslatedObjectName = QStringLiteral("TranslatedObject1");
// A combo box of this name lists the languages: each in its own tongue.
const QString kLanguageComboName = QStringLiteral("ComboLANG");

// Turns a text into key form: line breaks become ^M, quotes ^T and equals signs ^E. For example
// "a=b" reads "a^Eb", so a key cannot end early at the file's "=" or at a line break.
QString LineBreaksCoded(QString text)
{
    // Most texts hold nothing to code: they are given back without a copy.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'\'' || c == u'=';
    });
    if (plain)
        return text;
    // The CR LF pair is replaced before single CR and LF, so the pair gives one "^M" and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("^M"));
    text.replace(u'\r', QStringLiteral("^M"));
    text.replace(u'\n', QStringLiteral("^M"));
    text.replace(u'\'', QStringLiteral("^T"));
    text.replace(u'=', QStringLiteral("^E"));
    return text;
}

// Folds only the letters A to Z. Every other character, Turkish letters included, stays as it is,
// so the length never changes.
QString AsciiLower(QString text)
{
    for (QChar &c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return text;
}

} // namespace

// --- TBaseSearch --------------------------------------------------------------------

TBaseSearch::TBaseSearch(QObject *owner)
    : QObject(owner)
{
}

TBaseSearch::~TBaseSearch() = default;

// A change of case sensitivity marks the shift table for rebuilding on the next FindNext. The
// indexes need no rebuild, because Find chooses the exact or the folded index on each call.
void TBaseSearch::SetCaseSensitive(bool value)
{
    QMutexLocker lock(&FCriticalSection);
    if (fCaseSensitive != value)
        fPatInitialized = false;
    fCaseSensitive = value;
}

void TBaseSearch::SetPattern(const QString &key)
{
    QMutexLocker lock(&FCriticalSection);
    SetPatternLocked(key);
}

// Callers must hold the lock. Setting the same key again keeps the built pattern and the shift
// table.
void TBaseSearch::SetPatternLocked(const QString &key)
{
    // The decorated pattern is built when a scan or a reader needs it, not per lookup.
    if (key == fPatternKey)
        return;
    fPatternKey = key;
    fPatternBuilt = false;
    fPatInitialized = false;
}

// Builds "\n" + key + "=" on the first use after a key change and keeps it. An empty key gives an
// empty pattern, on which FindNext finds nothing. Callers hold the lock.
const QString &TBaseSearch::DecoratedPattern() const
{
    if (!fPatternBuilt) {
        fPattern = fPatternKey.isEmpty() ? QString() : u'\n' + fPatternKey + u'=';
        fPatternBuilt = true;
    }
    return fPattern;
}

QString TBaseSearch::Pattern() const
{
    QMutexLocker lock(&FCriticalSection);
    return DecoratedPattern();
}

QString TBaseSearch::DonusDegeri() const
{
    QMutexLocker lock(&FCriticalSection);
    return FDonusDegeri;
}

// A null buffer, or a length of zero or less, empties the text.
void TBaseSearch::SetTextBuffer(const QChar *P, qsizetype Len)
{
    SetText(P && Len > 0 ? QString(P, Len) : QString());
}

// The old indexes are dropped before the text is replaced, because they hold views into the old
// text. The scan position starts again at 0.
void TBaseSearch::SetText(QString text)
{
    QMutexLocker lock(&FCriticalSection);
    fIndex.clear();
    fFoldedIndex.clear();
    fFoldedIndexBuilt = false;
    fText = std::move(text);
    fPos = 0;
    BuildIndex();
}

void TBaseSearch::BuildIndex()
{
    // Every line after a line feed whose key is followed by "=" is an entry; the first
    // entry of a key counts. The index holds views into fText, which stays unchanged
    // until the next SetTextBuffer rebuilds the index.
    const QStringView text(fText);
    const qsizetype size = text.size();
    fIndex.reserve(text.count(u'\n'));
    // Text before the first line feed never forms an entry. For "\nSave=Kaydet\r\n" the key is
    // "Save", and the value span starts at the "K" and is 6 characters long.
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1)) {
        const qsizetype keyStart = lf + 1;
        qsizetype at = keyStart;
        while (at < size && text[at] != u'=' && text[at] != u'\n' && text[at] != u'\r')
            ++at;
        // A line is skipped when it has no "=", has a line break before its "=", or has "=" in
        // first place (an empty key).
        if (at >= size || text[at] != u'=' || at == keyStart)
            continue;
        const QStringView key = text.mid(keyStart, at - keyStart);
        if (!fIndex.contains(key)) {
            ValueSpan span{at + 1, 0};
            while (span.start + span.length < size && text[span.start + span.length] != u'\r'
                   && text[span.start + span.length] != u'\n')
                ++span.length;
            fIndex.insert(key, span);
        }
    }
}

// Built on the first case-insensitive Find after a text change. The exact index is an unordered
// hash, so positions are compared: of "Save" and "SAVE", the entry further up the text wins,
// whatever order the hash yields.
void TBaseSearch::BuildFoldedIndex()
{
    // Keys folded the same way, each keeping the value of its first entry in the text.
    for (auto it = fIndex.cbegin(); it != fIndex.cend(); ++it) {
        const QString folded = AsciiLower(it.key().toString());
        auto found = fFoldedIndex.find(folded);
        if (found == fFoldedIndex.end() || it.value().start < found->start)
            fFoldedIndex.insert(folded, it.value());
    }
    fFoldedIndexBuilt = true;
}

// The value runs from the given position to the first CR or LF, or to the end of the text.
QString TBaseSearch::ValueAt(qsizetype valueStart) const
{
    qsizetype end = valueStart;
    while (end < fText.size() && fText[end] != u'\r' && fText[end] != u'\n')
        ++end;
    return fText.mid(valueStart, end - valueStart);
}

// Find also makes the searched key the scan pattern, so a later FindNext looks for further lines
// of the same key. When nothing matches, fPos is left at the end, where FindNext gives -1.
QString TBaseSearch::Find(const QString &FindString, bool OrjMetniDondur)
{
    QMutexLocker lock(&FCriticalSection);
    SetPatternLocked(FindString);
    FDonusDegeri.clear();
    fPos = fText.size();

    std::optional<ValueSpan> span;
    if (!FindString.isEmpty()) {
        if (fCaseSensitive) {
            if (auto it = fIndex.constFind(QStringView(FindString)); it != fIndex.cend())
                span = it.value();
        } else {
            if (!fFoldedIndexBuilt)
                BuildFoldedIndex();
            if (auto it = fFoldedIndex.constFind(AsciiLower(FindString)); it != fFoldedIndex.cend())
                span = it.value();
        }
    }
    if (span) {
        // The scan position moves past the match, as a scan would leave it.
        fPos = span->start - 1 + FindString.size() + 2;
        // A NUL separator leaves the value empty even when the key is found.
        if (FAyirac != QChar(0))
            FDonusDegeri = fText.mid(span->start, span->length);
    }
    // An entry with an empty value counts as no match here; with OrjMetniDondur the searched key
    // comes back in its place.
    if (FDonusDegeri.isEmpty() && OrjMetniDondur)
        FDonusDegeri = FindString;
    return FDonusDegeri;
}

// Needs fPattern already built by DecoratedPattern and at least one character long; FindNext
// ensures both before calling. Each character except the last gets its distance from the pattern's
// end, and later occurrences overwrite earlier ones with the smaller distance. Every other code
// unit shifts by the full length. The last character's entry is set to 0 as the match marker, and
// its former shift is kept as JumpShift for use after a mismatch.
void TBaseSearch::BuildShiftTable()
{
    // Boyer-Moore-Horspool over UTF-16 code units, compared through Fold.
    const qsizetype m = fPattern.size();
    Shift.assign(65536, m);
    for (qsizetype j = 1; j <= m - 1; ++j)
        Shift[Fold(fPattern[j - 1]).unicode()] = m - j;
    const char16_t last = Fold(fPattern[m - 1]).unicode();
    JumpShift = Shift[last];
    Shift[last] = 0;
    fPatInitialized = true;
}

// fPos is the text position under the pattern's last character. A hit returns the position of the
// line feed that starts the pattern and moves fPos one pattern length further on. With a non-NUL
// separator it also sets the value after the "=". The result is -1 when the pattern is empty, is
// longer than the text, or fPos is at or past the end.
int TBaseSearch::FindNext()
{
    QMutexLocker lock(&FCriticalSection);
    const qsizetype m = DecoratedPattern().size();
    const qsizetype end = fText.size();
    if (m == 0 || end < m || fPos >= end) {
        fPos = end;
        return -1;
    }
    if (!fPatInitialized)
        BuildShiftTable();
    FDonusDegeri.clear();
    // A shift of 0 means the character under the window's end equals the pattern's last character.
    // Only then are the other m - 1 characters compared, from the start of the window.
    while (fPos < end) {
        const qsizetype s = Shift[Fold(fText[fPos]).unicode()];
        if (s > 0) {
            fPos += s;
            continue;
        }
        qsizetype j = 0;
        const qsizetype start = fPos - m + 1;
        while (j < m - 1 && Fold(fText[start + j]) == Fold(fPattern[j]))
            ++j;
        if (j == m - 1) {
            fPos += m;
            if (FAyirac != QChar(0))
                FDonusDegeri = ValueAt(start + m);
            return int(start);
        }
        fPos += JumpShift;
    }
    return -1;
}

// fPos is raised to at least m - 1 so that the first window lies inside the text. The inner block
// releases the lock before FindNext takes it again.
int TBaseSearch::FindFrom(int StartPos)
{
    {
        QMutexLocker lock(&FCriticalSection);
        fPos = qMax<qsizetype>(StartPos, DecoratedPattern().size() - 1);
    }
    return FindNext();
}

// --- TFormTrsObject -----------------------------------------------------------------

TFormTrsObject::TFormTrsObject(QObject *owner)
    : QObject(owner)
{
}

// Empties the records; the objects they name are left as they are.
void TFormTrsObject::Clear()
{
    while (!FTranslatedList.empty())
        FTranslatedList.pop_back();
}

// --- the form walker ------------------------------------------------------------------

namespace {

// The texts of a list-like control as one string list: combo and list items, tab
// captions, the column titles of a tree.
class ItemList
{
public:
    // Maps a property name and a control kind to a list. Any other pairing, such as "Items" on a
    // tree, gives no value, and the caller then skips the control.
    static std::optional<ItemList> Of(QObject *o, QByteArrayView name)
    {
        if (name == "Items") {
            if (auto *combo = qobject_cast<QComboBox *>(o))
                return ItemList(combo, Combo);
            if (auto *list = qobject_cast<QListWidget *>(o))
                return ItemList(list, List);
        } else if (name == "TabText") {
            if (auto *tabs = qobject_cast<QTabBar *>(o))
                return ItemList(tabs, Tabs);
        } else if (name == "HeaderLabels") {
            if (auto *tree = qobject_cast<QTreeWidget *>(o))
                return ItemList(tree, Header);
        }
        return std::nullopt;
    }

    int Count() const
    {
        switch (m_kind) {
        case Combo:
            return static_cast<QComboBox *>(m_object)->count();
        case List:
            return static_cast<QListWidget *>(m_object)->count();
        case Tabs:
            return static_cast<QTabBar *>(m_object)->count();
        case Header:
            return static_cast<QTreeWidget *>(m_object)->columnCount();
        }
        return 0;
    }

    // The index must be below Count(), because the list and header cases use the item they fetch
    // without checking it.
    QString Item(int i) const
    {
        switch (m_kind) {
        case Combo:
            return static_cast<QComboBox *>(m_object)->itemText(i);
        case List:
            return static_cast<QListWidget *>(m_object)->item(i)->text();
        case Tabs:
            return static_cast<QTabBar *>(m_object)->tabText(i);
        case Header:
            return static_cast<QTreeWidget *>(m_object)->headerItem()->text(i);
        }
        return QString();
    }

    void SetItem(int i, const QString &text) const
    {
        switch (m_kind) {
        case Combo:
            static_cast<QComboBox *>(m_object)->setItemText(i, text);
            break;
        case List:
            static_cast<QListWidget *>(m_object)->item(i)->setText(text);
            break;
        case Tabs:
            static_cast<QTabBar *>(m_object)->setTabText(i, text);
            break;
        case Header:
            static_cast<QTreeWidget *>(m_object)->headerItem()->setText(i, text);
            break;
        }
    }

private:
    enum Kind { Combo, List, Tabs, Header };
    ItemList(QObject *o, Kind kind) : m_object(o), m_kind(kind) {}
    QObject *m_object;
    Kind m_kind;
};

// The Qt property that holds what the family's controls call their caption.
const char *CaptionProperty(QObject *o)
{
    if (qobject_cast<QAbstractButton *>(o) || qobject_cast<QLabel *>(o) || qobject_cast<QAction *>(o))
        return "text";
    if (qobject_cast<QGroupBox *>(o) || qobject_cast<QMenu *>(o))
        return "title";
    return nullptr;
}

// Declared or dynamic: a title bar of the family may carry its title either way.
bool HasStringProperty(QObject *o, const char *name)
{
    return o->property(name).metaType().id() == QMetaType::QString;
}

} // namespace

class TFileSearch::FormWalker
{
public:
    FormWalker(TFileSearch &search, TFormTrsObject *records) : m_search(search), m_records(records) {}

    // The translation of a text, or nothing when the file has no entry for it.
    std::optional<QString> Lookup(const QString &text) const
    {
        if (text.isEmpty())
            return std::nullopt;
        const QString value = m_search.Find(EncodeKey(text), false);
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }

    // The original text is recorded before the new one is set, so ReLoadOrginal can put it back. A
    // translation equal to the text leaves no record.
    void TranslateProperty(QObject *o, const char *name)
    {
        if (!HasStringProperty(o, name))
            return;
        const QString text = o->property(name).toString();
        std::optional<QString> found = Lookup(text);
        if (!found)
            return;
        QString value = DecodeValue(*found);
        if (value == text)
            return;
        const int maxLen = m_search.ActCapMaxLen();
        // Only tool button texts are shortened. With a limit of 10, a 14-character translation
        // becomes its first 8 characters plus "..", 10 in all. A limit of 0 or less means no
        // limit.
        if (qstrcmp(name, "text") == 0 && qobject_cast<QToolButton *>(o) && maxLen > 0 && value.size() > maxLen)
            value = value.left(qMax(0, maxLen - 2)) + QStringLiteral("..");
        if (m_records)
            m_records->TranslatedList().push_back({o, name, text, QString(), false, -1, {}});
        o->setProperty(name, value);
    }

    // Unlike a property record, each item record also keeps the translated text, because
    // ReLoadOrginal finds the item again by that text.
    void TranslateItems(QObject *o, QByteArrayView name)
    {
        const std::optional<ItemList> items = ItemList::Of(o, name);
        if (!items)
            return;
        for (int i = 0; i < items->Count(); ++i) {
            const QString text = items->Item(i);
            const std::optional<QString> found = Lookup(text);
            if (!found)
                continue;
            const QString value = DecodeValue(*found);
            if (m_records)
                m_records->TranslatedList().push_back({o, name.toByteArray(), text, value, true, i, {}});
            items->SetItem(i, value);
        }
    }

    // Visits every row and column under each parent, then descends into the children of the row's
    // first column. The std::function is captured by reference so the lambda can call itself. Each
    // record keeps the model index with an empty property name, which ReLoadOrginal reads as a
    // tree node.
    void TranslateNodes(QTreeWidget *tree)
    {
        QAbstractItemModel *model = tree->model();
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    const QString text = index.data(Qt::DisplayRole).toString();
                    const std::optional<QString> found = Lookup(text);
                    if (!found)
                        continue;
                    if (m_records)
                        m_records->TranslatedList().push_back({tree, QByteArray(), text, QString(), false, -1, index});
                    model->setData(index, DecodeValue(*found), Qt::DisplayRole);
                }
                walk(model->index(row, 0, parent));
            }
        };
        walk(QModelIndex());
    }

    // The texts particular to a kind of control (lists, trees, memos).
    void TranslateOwnTexts(QObject *c)
    {
        // The language list is skipped, so each language keeps its name in its own tongue.
        if (auto *combo = qobject_cast<QComboBox *>(c)) {
            if (combo->objectName() != kLanguageComboName)
                TranslateItems(combo, "Items");
        } else if (auto *tree = qobject_cast<QTreeWidget *>(c)) {
            TranslateItems(tree, "HeaderLabels");
            TranslateNodes(tree);
        } else if (qobject_cast<QListWidget *>(c)) {
            TranslateItems(c, "Items");
        } else if (qobject_cast<QTabBar *>(c)) {
            TranslateItems(c, "TabText");
        } else if (qobject_cast<QPlainTextEdit *>(c)) {
            TranslateProperty(c, "plainText");
        }
    }

    // Caption, placeholder, title bar title and window title; then the hint.
    void TranslateGenericTexts(QObject *c, bool isRoot)
    {
        if (const char *caption = CaptionProperty(c))
            TranslateProperty(c, caption);
        TranslateProperty(c, "placeholderText");
        TranslateProperty(c, "Title");
        // A window title is translated only on the walk's root or on a child that is a window of
        // its own.
        if (auto *w = qobject_cast<QWidget *>(c); w && (isRoot || w->isWindow()))
            TranslateProperty(c, "windowTitle");
        if (qobject_cast<QWidget *>(c) || qobject_cast<QAction *>(c))
            TranslateProperty(c, "toolTip");
    }

    // Reaches combos at any depth; nothing is recorded and no other texts are touched.
    void TranslateTurkishCombos(QWidget *control)
    {
        for (QComboBox *combo : control->findChildren<QComboBox *>())
            TranslateItems(combo, "Items");
    }

    // The root gets only the generic texts. Its descendants at any depth also get the language
    // file's font and their own list, tree and memo texts. The records object is passed over so
    // its data is not translated.
    void Translate(QWidget *control)
    {
        TranslateGenericTexts(control, true);
        for (QObject *c : control->findChildren<QObject *>()) {
            if (qobject_cast<TFormTrsObject *>(c))
                continue;
            m_search.SetFontsNameCharset(c);
            TranslateOwnTexts(c);
            TranslateGenericTexts(c, false);
        }
    }

private:
    TFileSearch &m_search;
    TFormTrsObject *m_records;
};

// --- TFileSearch --------------------------------------------------------------------

TFileSearch::TFileSearch(QObject *owner)
    : TBaseSearch(owner)
{
    // Only the instance that became the global translator gives up that role on destruction.
    FIsGlobal = SetGlobalTranslator(this);
}

TFileSearch::~TFileSearch()
{
    // The text is emptied first, which drops the indexes that point into it.
    SetTextBuffer(nullptr, 0);
    if (FIsGlobal)
        ClearGlobalTranslator(this);
}

QString TFileSearch::GetTanim()
{
    return QStringLiteral("VELMORAN TFileSearch\r\nLanguage-file translator of the general-services library\r\n"
                          "29.06.2005");
}

// The name is kept even when the file cannot be read; the text is then empty and every lookup
// fails. A missing file is not traced, only one that exists but cannot be read.
void TFileSearch::SetFilename(const QString &value)
{
    fFilename = value;
    if (value.isEmpty()) {
        SetTextBuffer(nullptr, 0);
        return;
    }
    std::optional<QString> text = TUtils::ReadFileText(value);
    if (!text) {
        if (QFileInfo::exists(value))
            DebugTrace(QStringLiteral("Language file cannot be read: %1").arg(value), QStringLiteral("TFileSearch"));
        SetTextBuffer(nullptr, 0);
        return;
    }
    SetText(std::move(*text));
}

// The file name without its folder, with only A to Z folded. "Türkçe.LNG" gives "türkçe.lng" and
// counts as Turkish, while "TÜRKÇE.LNG" gives "tÜrkÇe.lng" and does not.
QString TFileSearch::LanguageFileKey(const QString &fileName)
{
    return AsciiLower(QFileInfo(fileName).fileName());
}

bool TFileSearch::IsTurkishFile() const
{
    return LanguageFileKey(fFilename) == QStringLiteral("türkçe.lng");
}

// Drops only the first "&", the hot-key mark: "&File" becomes "File" and "A&&B" becomes "A&B".
// EncodeTextKey drops every "&", turning "A&&B" into "AB".
QString TFileSearch::EncodeKey(const QString &text)
{
    QString key = LineBreaksCoded(text);
    const qsizetype hotKey = key.indexOf(u'&');
    if (hotKey >= 0)
        key.remove(hotKey, 1);
    return key;
}

QString TFileSearch::EncodeTextKey(const QString &text)
{
    QString key = LineBreaksCoded(text);
    if (key.contains(u'&'))
        key.remove(u'&');
    return key;
}

// Undoes LineBreaksCoded. A "^M" always becomes CR LF, so a text with a lone LF comes back with CR
// LF. A "^" not followed by M, T or E stays as it is.
QString TFileSearch::DecodeValue(const QString &value)
{
    if (!value.contains(u'^'))
        return value;
    QString text = value;
    text.replace(QStringLiteral("^M"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("^T"), QStringLiteral("'"));
    text.replace(QStringLiteral("^E"), QStringLiteral("="));
    return text;
}

// Each form has one record list: an existing one is emptied and reused, so it holds only the
// latest translation. A new object is parented to the form and is destroyed with it.
TFormTrsObject *TFileSearch::CreateTranslatedObject(QWidget *Form)
{
    auto *records = Form->findChild<TFormTrsObject *>(kTranslatedObjectName, Qt::FindDirectChildrenOnly);
    if (records) {
        records->Clear();
        return records;
    }
    records = new TFormTrsObject(Form);
    records->setObjectName(kTranslatedObjectName);
    return records;
}

void TFileSearch::DilDosyasiYukle(QWidget *Control, bool BackupOriginal)
{
    if (!Control)
        return;
    if (IsTurkishFile()) {
        // The forms are written in Turkish: only list texts coming from elsewhere
        // (the database's field names) get their entries.
        FormWalker(*this, nullptr).TranslateTurkishCombos(Control);
        return;
    }
    // Records are kept only when asked for and only for a window; a control inside a form is
    // translated without them.
    TFormTrsObject *records = BackupOriginal && Control->isWindow() ? CreateTranslatedObject(Control) : nullptr;
    FormWalker(*this, records).Translate(Control);
}

void TFileSearch::ReLoadOrginal(QWidget *Form)
{
    if (!Form)
        return;
    const auto *records = Form->findChild<TFormTrsObject *>(kTranslatedObjectName, Qt::FindDirectChildrenOnly);
    if (!records)
        return;
    // Records are played back in the order they were made, and records whose object is null are
    // skipped.
    for (const RTranslatedObject &record : records->TranslatedList()) {
        if (!record.RefObject)
            continue;
        if (record.RefIsStrings) {
            const std::optional<ItemList> items = ItemList::Of(record.RefObject, record.RefPropInfo);
            if (!items)
                continue;
            // The item at its place when it still shows the translation, else the first
            // item that does.
            int at = record.RefItemIndex < items->Count() && items->Item(record.RefItemIndex) == record.RefNewValue
                         ? record.RefItemIndex
                         : -1;
            for (int i = 0; at < 0 && i < items->Count(); ++i)
                if (items->Item(i) == record.RefNewValue)
                    at = i;
            if (at >= 0)
                items->SetItem(at, record.RefPropValue);
        } else if (record.RefPropInfo.isEmpty()) {
            // A tree node is put back only while its stored index is still valid. The const_cast
            // is needed because an index hands out its model as const.
            if (record.RefNode.isValid())
                const_cast<QAbstractItemModel *>(record.RefNode.model())
                    ->setData(record.RefNode, record.RefPropValue, Qt::DisplayRole);
        } else {
            // Every other recorded property gets its original text back, replacing whatever the
            // control shows now.
            record.RefObject->setProperty(record.RefPropInfo.constData(), record.RefPropValue);
        }
    }
}

// The walker applies this to each object it visits. Non-widgets, a Turkish file and a blank font
// name leave the font alone, and a font already on the face's families is not set again.
void TFileSearch::SetFontsNameCharset(QObject *o) const
{
    auto *widget = qobject_cast<QWidget *>(o);
    if (!widget || IsTurkishFile() || FLngFontName.trimmed().isEmpty())
        return;
    QFont font = widget->font();
    const QStringList families = platform::FaceFamilies(FLngFontName);
    if (font.families() == families)
        return;
    // The language file's face where it is installed, else one of about its width.
    platform::SetFace(font, FLngFontName);
    widget->setFont(font);
}

// These three methods return the translator itself, so calls can be chained.
ITranslate *TFileSearch::SetTransleteFile(const QString &fileName)
{
    SetFilename(fileName);
    return this;
}

ITranslate *TFileSearch::ToOrginal(QWidget *form)
{
    ReLoadOrginal(form);
    return this;
}

ITranslate *TFileSearch::Translate(QWidget *control, bool backupOriginal)
{
    DilDosyasiYukle(control, backupOriginal);
    return this;
}

// With no entry the decoded key comes back, which can differ from the text: "&Open" gives "Open",
// and a lone LF comes back as CR LF.
QString TFileSearch::Translate(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Coded or not, the text reaches the same key.
    const QString key = EncodeTextKey(DecodeValue(text));
    const QString value = Find(key, false);
    return DecodeValue(value.isEmpty() ? key : value);
}
