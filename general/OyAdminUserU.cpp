/*
 * Keeps administrator settings: a TOyStoreCollection of named items, each bound to a program
 * variable of a declared type, is read from and written to an enciphered file of name=value lines.
 * Converters accept the user's number format or the C one. One application-wide event filter posts
 * a prompt message to each TOyAdminUser whose ShortCut matches the pressed key. The first
 * component to receive it opens the password dialog and gathers those whose messages arrive while
 * it is open. It then opens the registered editor for each whose password was typed.
 */
#include "OyAdminUserU.h"

#include "ErrorLog.h"
#include "FormMessages.h"
#include "HelperOyUtils.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "ShortCuts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSaveFile>
#include <QWidget>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace {

// The components that answer the current short-cut press, the text typed at the last
// prompt and whether the prompt is open: one key press serves every component.
struct PromptState
{
    // Filled per prompt: the component that opened it, plus any whose prompt message arrived while
    // it was open.
    QList<QPointer<TOyAdminUser>> components;
    QString typed;
    bool open = false;
};

PromptState &Prompt()
{
    static PromptState state;
    return state;
}

// One watch over the program's keys serves every component, in the order they hooked
// themselves (the order in which the original's chained handlers posted).
class ShortCutWatcher : public QObject
{
public:
    static ShortCutWatcher &Instance()
    {
        // Built once, on the first Hook, as a child of qApp installed as its event filter, so it
        // sees key presses for every object and goes away with the application.
        static ShortCutWatcher *watcher = [] {
            auto *w = new ShortCutWatcher(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watcher;
    }

    void Hook(TOyAdminUser *component) { m_components.append(component); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // A key a widget leaves goes on to its parents with the same event: one press.
        if (event == m_lastKey && m_lastReceiver && widget != m_lastReceiver && widget->isAncestorOf(m_lastReceiver)) {
            m_lastReceiver = widget;
            return false;
        }
        m_lastKey = event;
        m_lastReceiver = widget;
        const QKeyCombination pressed = platform::ShortCutOfKeyEvent(static_cast<const QKeyEvent *>(event));
        // Deleted components have become null QPointers; dropping them first keeps the loop from
        // dereferencing one.
        m_components.removeAll(nullptr);
        for (const QPointer<TOyAdminUser> &component : std::as_const(m_components)) {
            // ShortCut is parsed on every press, so a changed short cut works at once; only the
            // sequence's first key combination is compared.
            const QKeySequence shortCut = platform::TextToShortCut(component->ShortCut());
            if (!shortCut.isEmpty() && pressed == shortCut[0])
                platform::PostFormMessage(component, platform::AdminPromptMessage);
        }
        return false; // the key goes on to the program
    }

private:
    using QObject::QObject;

    QList<QPointer<TOyAdminUser>> m_components;
    const QEvent *m_lastKey = nullptr;
    QPointer<QWidget> m_lastReceiver;
};

TAdminUserEditorFactory &EditorFactory()
{
    static TAdminUserEditorFactory factory;
    return factory;
}

// Folds only A to Z, whatever the locale: é and É, or İ and i, stay different.
QString LowerAscii(const QString &text)
{
    QString result = text;
    for (QChar &ch : result)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + 32);
    return result;
}

// Thrown as std::invalid_argument, which ApplyStoredValue catches; the text reads like "abc" is no
// Integer value.
[[noreturn]] void NotConvertible(const QVariant &value, TauVarType type)
{
    throw std::invalid_argument(QStringLiteral("\"%1\" is no %2 value")
                                    .arg(value.toString(), TOyStoreCollectionItem::VarTypeText(type))
                                    .toStdString());
}

// A number typed in the user's format, or written with "." as programs write it.
double ToDouble(const QVariant &value, TauVarType type)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Bool)
        return value.toDouble();
    const QString text = value.toString().trimmed();
    bool ok = false;
    // The user's format is tried first, then the C format with '.' as the decimal point; an
    // infinity or NaN is refused even when it parses.
    double number = QLocale().toDouble(text, &ok);
    if (!ok)
        number = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        NotConvertible(value, type);
    return number;
}

qint64 ToInteger(const QVariant &value, TauVarType type, qint64 min, qint64 max)
{
    qint64 number = 0;
    // A boolean true becomes -1, not 1.
    if (value.typeId() == QMetaType::Bool)
        number = value.toBool() ? -1 : 0;
    else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        number = value.toLongLong();
    else {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // The user's format is tried first, which may allow group separators, then plain digits.
        number = QLocale().toLongLong(text, &ok);
        if (!ok)
            number = text.toLongLong(&ok);
        if (!ok)
            NotConvertible(value, type);
    }
    // The range is checked after parsing: 3000000000 for an Integer item throws rather than being
    // cut to 32 bits.
    if (number < min || number > max)
        NotConvertible(value, type);
    return number;
}

bool ToBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    // True or False in any case, else an integer where non-zero means true; yes or an empty text
    // throws.
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        NotConvertible(value, auVtBoolean);
    return number != 0;
}

} // namespace

// --- settings -----------------------------------------------------------------------------

void TOyStoreCollectionItem::SetName(const QString &value)
{
    // Names are stored trimmed and upper-case; an empty name is allowed and is never checked for
    // duplicates.
    const QString name = value.trimmed();
    if (name.isEmpty()) {
        FName.clear();
        return;
    }
    // Duplicates are compared ignoring case and the item itself is skipped, so setting its own
    // name again passes; m_collection must be set.
    for (int i = 0; i < m_collection->Count(); ++i) {
        const TOyStoreCollectionItem *other = m_collection->Items(i);
        if (other != this && other->FName.compare(name, Qt::CaseInsensitive) == 0)
            throw std::invalid_argument(QStringLiteral("\"%1\" adında item mevcuttur.").arg(name).toStdString());
    }
    FName = name.toUpper();
}

void TOyStoreCollectionItem::SetPVar(TauVarPtr var)
{
    // An unbound monostate always fits; otherwise the pointer's alternative must match FVarType,
    // so the type has to be set before the variable, as Add does.
    const bool fits = std::holds_alternative<std::monostate>(var) ||
                      (FVarType == auVtString && std::holds_alternative<QString *>(var)) ||
                      (FVarType == auVtBoolean && std::holds_alternative<bool *>(var)) ||
                      (FVarType == auVtInteger && std::holds_alternative<qint32 *>(var)) ||
                      (FVarType == auVtInt64 && std::holds_alternative<qint64 *>(var)) ||
                      (FVarType == auVtExtended && std::holds_alternative<double *>(var));
    if (!fits)
        throw std::invalid_argument("The variable's type is not the setting's type");
    m_var = var;
}

QString TOyStoreCollectionItem::DisplayName() const
{
    return FName.isEmpty() ? QStringLiteral("<.....>") : FName;
}

QVariant TOyStoreCollectionItem::GetValue() const
{
    // Reads through the bound pointer; no binding or a null pointer gives an invalid QVariant,
    // which ValueText turns into an empty text.
    return std::visit(
        [](auto pointer) -> QVariant {
            if constexpr (std::is_same_v<decltype(pointer), std::monostate>)
                return QVariant();
            else
                return pointer ? QVariant::fromValue(*pointer) : QVariant();
        },
        m_var);
}

void TOyStoreCollectionItem::SetValue(const QVariant &Value)
{
    // Each case writes only when the binding holds that type's pointer and the pointer is not
    // null; a conversion that throws leaves the variable unchanged.
    switch (FVarType) {
    case auVtString:
        if (auto *p = std::get_if<QString *>(&m_var); p && *p)
            **p = Value.toString();
        break;
    case auVtBoolean:
        if (auto *p = std::get_if<bool *>(&m_var); p && *p)
            **p = ToBool(Value);
        break;
    case auVtInteger:
        if (auto *p = std::get_if<qint32 *>(&m_var); p && *p)
            **p = qint32(ToInteger(Value, FVarType, std::numeric_limits<qint32>::min(),
                                   std::numeric_limits<qint32>::max()));
        break;
    case auVtInt64:
        if (auto *p = std::get_if<qint64 *>(&m_var); p && *p)
            **p = ToInteger(Value, FVarType, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        break;
    case auVtExtended:
        if (auto *p = std::get_if<double *>(&m_var); p && *p)
            **p = ToDouble(Value, FVarType);
        break;
    }
}

QString TOyStoreCollectionItem::ValueText() const
{
    const QVariant value = GetValue();
    if (!value.isValid())
        return QString();
    switch (FVarType) {
    case auVtBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case auVtInteger:
    case auVtInt64:
        return QString::number(value.toLongLong());
    case auVtExtended:
    {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'g', 15);
    }
    case auVtString:
        break;
    }
    return value.toString();
}

QString TOyStoreCollectionItem::VarTypeText(TauVarType type)
{
    switch (type) {
    case auVtString:
        return QStringLiteral("String");
    case auVtBoolean:
        return QStringLiteral("Boolean");
    case auVtInteger:
        return QStringLiteral("Integer");
    case auVtInt64:
        return QStringLiteral("Int64");
    case auVtExtended:
        return QStringLiteral("Extended");
    }
    return QString();
}

TOyStoreCollectionItem *TOyStoreCollection::Add()
{
    // Items live behind unique_ptr, so returned pointers survive the vector growing, until Delete
    // erases that item.
    m_items.push_back(std::make_unique<TOyStoreCollectionItem>(this));
    return m_items.back().get();
}

TOyStoreCollectionItem *TOyStoreCollection::Insert(int Index)
{
    // The index is clamped: -1 inserts at the front, and an index past the end appends.
    const auto at = m_items.begin() + std::clamp<qsizetype>(Index, 0, qsizetype(m_items.size()));
    return m_items.insert(at, std::make_unique<TOyStoreCollectionItem>(this))->get();
}

void TOyStoreCollection::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        m_items.erase(m_items.begin() + Index);
}

TOyStoreCollectionItem *TOyStoreCollection::FindItem(const QString &AItemName) const
{
    // Searches from the end, so where names repeat (unnamed items share the empty one) the last
    // match wins.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->Name().compare(AItemName, Qt::CaseInsensitive) == 0)
            return it->get();
    return nullptr;
}

void SetAdminUserEditorFactory(TAdminUserEditorFactory Factory)
{
    EditorFactory() = std::move(Factory);
}

const TAdminUserEditorFactory &AdminUserEditorFactory()
{
    return EditorFactory();
}

// --- the component ---------------------------------------------------------------------------

TOyAdminUser::TOyAdminUser(QObject *owner) : QObject(owner)
{
    // Arrives once the event loop runs: only then is there an application to watch.
    platform::PostFormMessage(this, platform::FormPreparedMessage);
}

TOyAdminUser::~TOyAdminUser() = default;

QString TOyAdminUser::StoreKey()
{
    return QStringLiteral("{5C81E3D7-B69F-4E12-9A0D-7F3B26C4E185}");
}

TOyStoreCollectionItem *TOyAdminUser::Add(const QString &AName, const QString &AAciklama, TauVarPtr AVar,
                                          TauVarType AVarType, bool AIniSave)
{
    if (FOyStore.DoesNameExist(AName))
        return nullptr;
    // Appended before the setters run; if any setter throws, the last item, this one, is removed
    // and the exception passed on.
    TOyStoreCollectionItem *item = FOyStore.Add();
    try {
        item->SetName(AName);
        item->SetAciklama(AAciklama);
        item->SetVarType(AVarType);
        item->SetPVar(AVar);
        item->SetIniSave(AIniSave);
    } catch (...) {
        FOyStore.Delete(FOyStore.Count() - 1);
        throw;
    }
    // The stored text, when already loaded, applies at once, so an item added after FileName still
    // picks up its saved value.
    ApplyStoredValue(item);
    return item;
}

void TOyAdminUser::SetFileName(const QString &value)
{
    if (value == FFileName)
        return;
    FFileName = value;
    LoadStore();
}

void TOyAdminUser::LogError(const QString &text) const
{
    // Prefixed with the file's bare name; without a general component the line goes to Error.Log
    // beside the settings file.
    const QString line = QStringLiteral("%1: %2").arg(QFileInfo(FFileName).fileName(), text);
    if (TOyGenelCmp *genel = GlobalOyGenel())
        genel->AddError(line);
    else
        platform::AppendErrorLog(QFileInfo(FFileName).absolutePath() + QStringLiteral("/Error.Log"), line);
}

void TOyAdminUser::LoadStore()
{
    // Without a file name FStrings stays null, and ApplyStoredValue and SaveStore then do nothing.
    if (FFileName.isEmpty())
        return;
    if (!FStrings)
        FStrings = std::make_unique<QStringList>();
    // A missing file leaves FStrings as it was, an empty list at first; the items are still
    // re-applied below.
    if (QFile::exists(FFileName)) {
        const std::optional<QString> text = TUtils::ReadFileText(FFileName);
        if (!text)
            LogError(QStringLiteral("the settings file cannot be read; the program defaults stay"));
        const QString stored = text.value_or(QString()).trimmed();
        // Deciphered with StoreKey; an empty result gives an empty list, so every item keeps its
        // program value.
        const QString plain = TUtils::MadSifreCoz(stored, StoreKey());
        if (plain.isEmpty() && !stored.isEmpty())
            LogError(QStringLiteral("the settings file cannot be deciphered; the program defaults stay"));
        *FStrings = plain.isEmpty() ? QStringList() : plain.split(QStringLiteral("\r\n"));
    }
    for (int i = 0; i < FOyStore.Count(); ++i)
        ApplyStoredValue(FOyStore.Items(i));
}

void TOyAdminUser::ChangeValue(TOyStoreCollectionItem *Item, QVariant AValue)
{
    // The handler sees the current and the proposed value before SetValue converts and writes it.
    if (FStoreChangeValue)
        FStoreChangeValue(Item, Item->GetValue(), AValue);
    Item->SetValue(AValue);
}

void TOyAdminUser::ApplyStoredValue(TOyStoreCollectionItem *Item)
{
    // Only items that are saved to the file and have a name take a stored value.
    if (!FStrings || !Item || !Item->IniSave() || Item->Name().isEmpty())
        return;
    QString value;
    bool found = false;
    for (const QString &line : std::as_const(*FStrings)) {
        const qsizetype eq = line.indexOf(u'=');
        // Takes the first line whose text before its first '=' matches the name in any case; the
        // value is the rest and may hold further '='.
        if (eq >= 0 && line.left(eq).compare(Item->Name(), Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            found = true;
            break;
        }
    }
    if (!found)
        return;
    // ^M restores the line breaks PlainContent escaped, so a^Mb becomes a, CR LF, b. A blank value
    // keeps the program default.
    value.replace(QStringLiteral("^M"), QStringLiteral("\r\n"));
    if (value.trimmed().isEmpty())
        return;
    // A value that does not fit the variable (a type changed between versions, a
    // damaged file) must not stop the program: the default stays and the log says why.
    try {
        ChangeValue(Item, value);
    } catch (const std::invalid_argument &error) {
        LogError(QStringLiteral("%1: %2; the program default stays").arg(Item->Name(), QString::fromUtf8(error.what())));
    }
}

QString TOyAdminUser::PlainContent() const
{
    QStringList lines;
    for (int i = 0; i < FOyStore.Count(); ++i) {
        const TOyStoreCollectionItem *item = FOyStore.Items(i);
        if (!item->IniSave())
            continue;
        // Every break becomes ^M so each setting stays on one line; CR LF is replaced first and
        // yields one ^M, not two.
        QString value = item->ValueText();
        value.replace(QStringLiteral("\r\n"), QStringLiteral("^M"))
            .replace(u'\r', QStringLiteral("^M"))
            .replace(u'\n', QStringLiteral("^M"));
        lines.append(item->Name() + u'=' + value);
    }
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

void TOyAdminUser::SaveStore()
{
    // Nothing is written before LoadStore has run with a file name.
    if (!FStrings)
        return;
    const QString content = PlainContent();
    // Written beside the old file and renamed over it: a failed write keeps every
    // setting the old file held.
    QSaveFile file(FFileName);
    const QByteArray bytes = TUtils::MadSifrele(content, StoreKey()).toUtf8();
    // The written size is checked too: a short write (a full disk, a size limit) must
    // not be renamed over the old file.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
                         file.error() == QFileDevice::NoError && file.size() == bytes.size();
    if (!written)
        file.cancelWriting();
    // A failed write or rename throws std::system_error with the file's error text, and FStrings
    // keeps its old lines; on success FStrings becomes the saved lines.
    if (!written || !file.commit())
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                QStringLiteral("%1 cannot be written: %2").arg(FFileName, file.errorString()).toStdString());
    *FStrings = content.isEmpty() ? QStringList() : content.split(QStringLiteral("\r\n"));
}

void TOyAdminUser::Sifirla()
{
    // Only the file is deleted: the items keep their values and FStrings its lines, and FSifirlama
    // records that a reset took place.
    if (!FFileName.isEmpty() && QFile::exists(FFileName)) {
        QFile::remove(FFileName);
        FSifirlama = true;
    }
}

// --- the short cut and the prompt -----------------------------------------------------------

void TOyAdminUser::customEvent(QEvent *event)
{
    // Posted from the constructor: hooks once, and only when an application object exists.
    if (platform::IsFormMessage(event, platform::FormPreparedMessage)) {
        if (!FCompLoaded && qApp) {
            ShortCutWatcher::Instance().Hook(this);
            FCompLoaded = true;
        }
    } else if (platform::IsFormMessage(event, platform::AdminPromptMessage)) {
        PromptState &prompt = Prompt();
        // This message was delivered inside the open dialog's event loop, so the component joins
        // that prompt instead of opening a second one.
        if (prompt.open) {
            prompt.components.append(this);
            return;
        }
        // A new prompt: the list restarts with this component, and after the dialog closes Login
        // runs over every component gathered.
        prompt.components.clear();
        prompt.components.append(this);
        RunPrompt();
        Login();
    } else if (platform::IsFormMessage(event, platform::AdminPasswordCharMessage)) {
        // The prompt is open now: its edit hides what is typed.
        if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
            dialog->setTextEchoMode(QLineEdit::Password);
    }
}

void TOyAdminUser::RunPrompt()
{
    PromptState &prompt = Prompt();
    // Delivered once the dialog's event loop runs, it sets password echo on whatever input dialog
    // is then the active modal widget.
    platform::PostFormMessage(this, platform::AdminPasswordCharMessage);
    prompt.open = true;
    prompt.typed.clear();
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("AdminGirisi"));
    dialog.setWindowTitle(QStringLiteral("Admin Girişi"));
    dialog.setLabelText(QStringLiteral("Giriş Şifresi"));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() == QDialog::Accepted)
        prompt.typed = dialog.textValue();
    prompt.open = false;
}

void TOyAdminUser::Login()
{
    PromptState &prompt = Prompt();
    const QString typed = prompt.typed;
    // A blank entry never logs in, not even where FAdminUserPass is blank.
    if (typed.trimmed().isEmpty())
        return;
    // A copy, because each editor runs its own event loop in which another prompt can refill the
    // shared list.
    const QList<QPointer<TOyAdminUser>> components = prompt.components;
    for (const QPointer<TOyAdminUser> &component : components) {
        // Deleted components are skipped; the password matches ignoring ASCII case only.
        if (!component || LowerAscii(component->FAdminUserPass) != LowerAscii(typed))
            continue;
        // FLogin runs only on a component's first successful login; FLoginState stays true
        // afterwards.
        if (!component->FLoginState && component->FLogin)
            component->FLogin(component);
        component->FLoginState = true;
        // Without a factory the component still counts as logged in; only a debug trace tells why
        // no editor opened.
        if (!EditorFactory()) {
            DebugTrace(QStringLiteral("no editor of administrator settings is registered"),
                       QStringLiteral("TOyAdminUser"));
            continue;
        }
        // The editor is owned here and destroyed after exec; a null one is skipped.
        std::unique_ptr<QDialog> editor = EditorFactory()(component);
        if (editor)
            editor->exec();
    }
}

// --- the general-services component's reference ---------------------------------------------

TOyAdminUser *TOyGenelCmp::OyAdminUser() const
{
    return qobject_cast<TOyAdminUser *>(FOyAdminUser.data());
}

void TOyGenelCmp::SetOyAdminUser(TOyAdminUser *value)
{
    FOyAdminUser = value;
    // Assigning also sets the file to AdminUser.oyf, appended directly to IniDizini, which loads
    // the file when the name changed.
    if (value)
        value->SetFileName(IniDizini() + QStringLiteral("AdminUser.oyf"));
}
