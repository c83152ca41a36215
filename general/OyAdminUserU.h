#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class TOyAdminUser;

/// The type of an administrator setting's variable.
enum TauVarType { auVtString = 0, auVtBoolean = 1, auVtInteger = 2, auVtInt64 = 3, auVtExtended = 4 };

/// The program variable a setting is bound to; none (std::monostate) by default.
using TauVarPtr = std::variant<std::monostate, QString *, bool *, qint32 *, qint64 *, double *>;

class TOyStoreCollection;
class TOyStoreCollectionItem;

/// Raised before a stored or edited value is applied; the handler may change ANewValue.
using TStoreChangeValue =
    std::function<void(TOyStoreCollectionItem *AStoreItem, const QVariant &AOldValue, QVariant &ANewValue)>;

/// One administrator setting: a named, described value bound to a program variable.
class TOyStoreCollectionItem
{
public:
    explicit TOyStoreCollectionItem(TOyStoreCollection *collection) : m_collection(collection) {}

    QString Name() const { return FName; }
    /// A blank name clears it; another item's name (case and surrounding blanks
    /// ignored) throws std::invalid_argument with "\"NAME\" adında item mevcuttur.";
    /// otherwise the name is kept trimmed and in upper case.
    void SetName(const QString &value);
    QString Aciklama() const { return FAciklama; }
    void SetAciklama(const QString &value) { FAciklama = value; }
    /// Kept in the store file (true by default).
    bool IniSave() const { return FIniSave; }
    void SetIniSave(bool value) { FIniSave = value; }
    TauVarType VarType() const { return FVarType; }
    void SetVarType(TauVarType value) { FVarType = value; }
    TauVarPtr PVar() const { return m_var; }
    /// Binds the variable; throws std::invalid_argument when its type is not VarType's.
    void SetPVar(TauVarPtr var);
    /// The name, or "<.....>" for a blank one.
    QString DisplayName() const;

    /// The bound variable's value; an invalid variant without one.
    QVariant GetValue() const;
    /// Writes the value, converted to VarType, into the bound variable (nothing without
    /// one). Throws std::invalid_argument, the variable unchanged, for a value that does
    /// not convert.
    void SetValue(const QVariant &Value);
    /// The value as the store file writes it: "True"/"False", numbers in the user's
    /// number format.
    QString ValueText() const;

    /// The name of a variable type: "String", "Boolean", "Integer", "Int64", "Extended".
    static QString VarTypeText(TauVarType type);

private:
    TOyStoreCollection *m_collection;
    QString FName;
    QString FAciklama;
    bool FIniSave = true;
    TauVarType FVarType = auVtBoolean;
    TauVarPtr m_var;
};

/// The settings of one component, in order.
class TOyStoreCollection
{
public:
    TOyStoreCollectionItem *Add();
    TOyStoreCollectionItem *Insert(int Index);
    void Delete(int Index);
    /// The last item whose name equals AItemName, case ignored; nullptr when none.
    TOyStoreCollectionItem *FindItem(const QString &AItemName) const;
    bool DoesNameExist(const QString &Name) const { return FindItem(Name.trimmed()) != nullptr; }
    int Count() const { return int(m_items.size()); }
    TOyStoreCollectionItem *Items(int Index) const { return m_items.at(size_t(Index)).get(); }

private:
    std::vector<std::unique_ptr<TOyStoreCollectionItem>> m_items;
};

/// Makes the editor of a component's settings, owned by nobody; the component shows it
/// modally and frees it. The grid library registers it (the editor shows a data grid).
using TAdminUserEditorFactory = std::function<std::unique_ptr<QDialog>(TOyAdminUser *AdminUser)>;
void SetAdminUserEditorFactory(TAdminUserEditorFactory Factory);
const TAdminUserEditorFactory &AdminUserEditorFactory();

/// Named settings only an administrator may change, bound to program variables and kept
/// enciphered in FileName. Shift+Ctrl+Alt+A anywhere in the program, then the password,
/// opens the editor of every component whose password was typed.
class TOyAdminUser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString ShortCutPass READ ShortCutPass WRITE SetShortCutPass)
    Q_PROPERTY(QString ShortCut READ ShortCut)
    Q_PROPERTY(QString About READ About)

public:
    Q_INVOKABLE explicit TOyAdminUser(QObject *owner = nullptr);
    ~TOyAdminUser() override;

    /// A new setting bound to AVar whose stored value, when the file has one, is applied
    /// at once; nullptr when a setting of that name exists (case ignored).
    TOyStoreCollectionItem *Add(const QString &AName, const QString &AAciklama, TauVarPtr AVar, TauVarType AVarType,
                                bool AIniSave = true);

    QString FileName() const { return FFileName; }
    /// A new name loads the file.
    void SetFileName(const QString &value);
    QString ShortCutPass() const { return FAdminUserPass; }
    void SetShortCutPass(const QString &value) { FAdminUserPass = value; }
    QString ShortCut() const { return QStringLiteral("Shift+Ctrl+Alt+A"); }
    QString About() const { return QStringLiteral("OyAdminUser 1.0"); }
    bool LoginState() const { return FLoginState; }
    /// Whether the short-cut watch is installed.
    bool CompLoaded() const { return FCompLoaded; }
    bool Sifirlama() const { return FSifirlama; }

    TOyStoreCollection &OyStore() { return FOyStore; }
    const TOyStoreCollection &OyStore() const { return FOyStore; }
    TStoreChangeValue OnStoreChangeValue() const { return FStoreChangeValue; }
    void SetOnStoreChangeValue(TStoreChangeValue handler) { FStoreChangeValue = std::move(handler); }
    std::function<void(QObject *)> OnLogin() const { return FLogin; }
    void SetOnLogin(std::function<void(QObject *)> handler) { FLogin = std::move(handler); }

    /// Reads the file and applies its values to every setting. A value that does not
    /// convert to its setting's type leaves the variable at its default and goes to
    /// "Error.Log"; so does a file that cannot be read or deciphered.
    Q_INVOKABLE void LoadStore();
    /// Writes the settings whose IniSave is set, replacing the file in one step: a
    /// failed write leaves the old file. Nothing before a file name was set. Throws
    /// std::system_error when the file cannot be written.
    Q_INVOKABLE void SaveStore();
    /// Deletes the file (the program defaults return at the next start).
    Q_INVOKABLE void Sifirla();
    /// The plain content SaveStore writes (name=value lines, line breaks as "^M").
    QString PlainContent() const;
    /// Applies the stored value (if any) to Item; see LoadStore.
    void ApplyStoredValue(TOyStoreCollectionItem *Item);
    /// Applies AValue to Item after OnStoreChangeValue; see TOyStoreCollectionItem::SetValue.
    void ChangeValue(TOyStoreCollectionItem *Item, QVariant AValue);

    /// The file's cipher key.
    static QString StoreKey();

protected:
    void customEvent(QEvent *event) override;

private:
    void RunPrompt();
    void Login();
    void LogError(const QString &text) const;

    TOyStoreCollection FOyStore;
    QString FFileName;
    std::unique_ptr<QStringList> FStrings;
    TStoreChangeValue FStoreChangeValue;
    std::function<void(QObject *)> FLogin;
    bool FCompLoaded = false;
    bool FSifirlama = true;
    QString FAdminUserPass = QStringLiteral("kestrovil");
    bool FLoginState = false;
};
