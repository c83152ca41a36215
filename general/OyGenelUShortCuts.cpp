// Shortcut files, the model navigators and the component's set-up.

#include "OyGenelU.h"

#include "ActionList.h"
#include "FormClass.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "OyAdQuery.h"
#include "OyAdminUserU.h"
#include "OyStorage.h"
#include "ShortCuts.h"
#include "TsDBNavigator.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPixmap>

#include <array>

namespace {

// A name=value list of the shortcut folder's plain files: names match in any case and
// the first line with a name counts.
class NameValueFile
{
public:
    explicit NameValueFile(const QString &fileName)
    {
        // Throws std::runtime_error naming the file when it cannot be read. Lines are split on CR
        // LF only.
        const std::optional<QString> text = TUtils::ReadFileText(fileName);
        if (!text)
            throw std::runtime_error(QStringLiteral("\"%1\" okunamadı").arg(fileName).toStdString());
        for (const QString &line : text->split(QStringLiteral("\r\n"))) {
            // Lines without '=' or starting with '=' are skipped. The value keeps any later '=',
            // so "A=B=C" gives name "A" and value "B=C".
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                m_lines.append({line.left(eq), line.mid(eq + 1)});
        }
    }

    /// The value of the first line named name; empty when none.
    QString Value(const QString &name) const
    {
        // The list keeps file order, so for repeated names the earlier line wins.
        for (const auto &[key, value] : m_lines)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }

private:
    // Holds name and value pairs in file order.
    QList<std::pair<QString, QString>> m_lines;
};

struct NavigatorAction
{
    const char *name;    // the action's name, matched in any case
    const char *key;     // its key in "Database.ini"
    const char *builtIn; // its shortcut without "Database.ini"
    int hintIndex;       // the navigator button it stands for
};

// hintIndex follows the navigator's button order, which is the order of kNavigatorCaptions.
// Indexes 0, 3 and 6 have no action. The refresh action has no built-in shortcut.
constexpr std::array<NavigatorAction, 7> kNavigatorActions{{
    {"dsprior", "PRIOR", "PgUp", 1},
    {"dsnext", "NEXT", "PgDn", 2},
    {"dsinsert", "INSERT", "Ctrl+F2", 4},
    {"dsdelete", "DELETE", "Ctrl+F3", 5},
    {"dspost", "POST", "Alt+F2", 7},
    {"dscancel", "CANCEL", "F3", 8},
    {"dsrefresh", "REFRESH", "", 9},
}};

// Only plain actions count as navigator actions, not actions of a derived class.
QAction *PlainAction(const platform::TActionList *list, const char *name)
{
    QAction *action = list->FindAction(QString::fromLatin1(name));
    // An exact metaObject match, so an action of any QAction subclass with the same name is not
    // used.
    return action && action->metaObject() == &QAction::staticMetaObject ? action : nullptr;
}

// Whether someone listens to the item's click: a connection beyond the one each menu
// holding the item makes for itself.
bool HasClickHandler(QAction *action)
{
    struct Peek : QAction
    {
        // Reaches QObject::receivers, which is protected, through a member pointer taken from a
        // derived class. Peek only names that pointer and is never created.
        static int Receivers(QAction *a) { return (a->*(&Peek::receivers))(SIGNAL(triggered(bool))); }
    };
    int menus = 0;
    for (QObject *holder : action->associatedObjects())
        menus += qobject_cast<QMenu *>(holder) || qobject_cast<QMenuBar *>(holder) ? 1 : 0;
    // For example, an item in one menu with one slot has 2 receivers against 1 menu, so it counts
    // as handled.
    return Peek::Receivers(action) > menus;
}

void CollectMenuActions(const QList<QAction *> &actions, QList<QAction *> &out)
{
    for (QAction *action : actions) {
        // Skipping actions already collected keeps each action once, even when one submenu appears
        // in several places.
        if (out.contains(action))
            continue;
        out.append(action);
        if (QMenu *menu = action->menu())
            CollectMenuActions(menu->actions(), out);
    }
}

const char *const kNavigatorCaptions[TsDBNavigator::ButtonCount] = {
    "İlk Kayıt", "Önceki", "Sonraki", "Son Kayıt", "Ekle", "Sil", "Düzenle", "Kaydet", "Vazgeç", "Yenile",
};

} // namespace

TOyGenelCmp::IOyPKF::~IOyPKF() = default;

void TOyGenelCmp::KisayolAktarAnamenu(QMenuBar *MainMenu)
{
    if (!MainMenu)
        return;
    const QString fileName = KisayolDizini() + QStringLiteral("MainMenu.ini");
    if (!QFileInfo::exists(fileName))
        return;
    // An unreadable file throws here. A missing file has already left every shortcut untouched.
    const NameValueFile file(fileName);
    QList<QAction *> items;
    CollectMenuActions(MainMenu->actions(), items);
    for (QAction *item : items) {
        if (item->isSeparator())
            continue;
        // Items that fail the parent check or have no handler lose their shortcut. Handled items
        // take the value under their object name, which is empty when the file has no such line.
        if (MenuItemParentKontrol(item) && HasClickHandler(item))
            item->setShortcut(platform::TextToShortCut(file.Value(item->objectName())));
        else
            item->setShortcut(QKeySequence());
    }
}

void TOyGenelCmp::KisayolAktarForm(QObject *Action)
{
    auto *list = qobject_cast<platform::TActionList *>(Action);
    if (!list)
        return;
    const QString fileName = KisayolDizini() + QStringLiteral("ShortCuts.ini");
    if (!QFileInfo::exists(fileName))
        return;
    const platform::IniFile ini(fileName);
    // The section is the object name of the list's parent. Without a matching section nothing is
    // changed.
    const QString section = list->parent() ? list->parent()->objectName() : QString();
    if (!ini.sectionExists(section))
        return;
    for (QAction *action : list->Actions()) {
        const QString current = platform::ShortCutToText(action->shortcut());
        // The current shortcut is passed as the default, so actions missing from the section keep
        // theirs.
        action->setShortcut(platform::TextToShortCut(ini.readString(section, action->objectName(), current)));
    }
}

void TOyGenelCmp::KisayolAktarNavigator(QObject *ActList)
{
    auto *list = qobject_cast<platform::TActionList *>(ActList);
    if (!list)
        return;
    const QString fileName = KisayolDizini() + QStringLiteral("Database.ini");
    // When the file exists, its values replace the built-in ones entirely. A key absent from the
    // file gives empty text, not the built-in shortcut.
    if (QFileInfo::exists(fileName)) {
        const NameValueFile file(fileName);
        for (const NavigatorAction &n : kNavigatorActions)
            if (QAction *action = PlainAction(list, n.name))
                action->setShortcut(platform::TextToShortCut(file.Value(QString::fromLatin1(n.key))));
    } else {
        for (const NavigatorAction &n : kNavigatorActions)
            if (QAction *action = PlainAction(list, n.name))
                action->setShortcut(platform::TextToShortCut(QString::fromLatin1(n.builtIn)));
    }

    TsDBNavigator *navigator16 = DBNavigator16();
    TsDBNavigator *navigator32 = DBNavigator32();
    if (!navigator16 || !navigator32)
        return;
    // Built from the 16-pixel hints every time, so repeated calls never pile up.
    const QStringList plain = navigator16->Hints();
    QStringList hints = navigator32->Hints();
    for (const NavigatorAction &n : kNavigatorActions) {
        QAction *action = PlainAction(list, n.name);
        const QString shortCut = action ? platform::ShortCutToText(action->shortcut()) : QString();
        // Pads the hint list so every hintIndex can be assigned, even when the 32-pixel navigator
        // has fewer hints.
        while (hints.size() <= n.hintIndex)
            hints.append(QString());
        // For example, a plain hint "Kaydet" with Alt+F2 becomes "Kaydet (Alt+F2)". A missing
        // action gives "Kaydet ()".
        hints[n.hintIndex] = plain.value(n.hintIndex) + QStringLiteral(" (") + shortCut + QStringLiteral(")");
    }
    navigator32->SetHints(hints);
}

void TOyGenelCmp::NavigatorResize(QObject *Sender)
{
    auto *navigator = qobject_cast<TsDBNavigator *>(Sender);
    if (!navigator)
        return;
    // Captions appear only when the first button is wider than 82 pixels, and the result applies
    // to every button alike.
    const bool showCaption = navigator->Button(nbFirst)->width() > 82;
    for (TsNavButton *button : navigator->Buttons())
        button->SetShowCaption(showCaption);
}

void TOyGenelCmp::NavigatorResimAktar(TsDBNavigator *DestNav)
{
    if (!DestNav)
        return;
    // Navigators taller than 32 pixels copy the 32-pixel model. All others copy the 16-pixel one.
    TsDBNavigator *model = DestNav->height() > 32 ? DBNavigator32() : DBNavigator16();
    if (!model)
        return;
    DestNav->SetImages(model->Images());
    // Setting one below and then to the model's value means the second call always changes the
    // index.
    DestNav->SetFirstImageIndex(model->FirstImageIndex() - 1);
    DestNav->SetFirstImageIndex(model->FirstImageIndex());
    DestNav->SetHints(model->Hints());
    DestNav->SetCaption(model->Caption());
    DestNav->SetOnResize([](QObject *Sender) { NavigatorResize(Sender); });

    const QList<QObject *> destParts = platform::ComponentsInOrder(DestNav);
    const QList<QObject *> modelParts = platform::ComponentsInOrder(model);
    // Buttons are matched to the model's parts by position in component order. Only indexes the
    // model also has get its text.
    for (qsizetype i = 0; i < destParts.size(); ++i) {
        auto *button = qobject_cast<TsNavButton *>(destParts.at(i));
        if (!button)
            continue;
        if (i < modelParts.size())
            if (auto *modelButton = qobject_cast<QAbstractButton *>(modelParts.at(i)))
                button->setText(modelButton->text());
        QFont font = button->font();
        font.setBold(false);
        button->setFont(font);
    }
    // Applies the caption rule once now. Later resizes go through the handler set above.
    NavigatorResize(DestNav);
}

void TOyGenelCmp::KisayolMenuCaptionAyarla(TOyStorage *FsAyar, QAction *KisayolMenuItem, const QString &FieldName)
{
    if (!FsAyar || !KisayolMenuItem)
        return;
    // The stored value 1 offers the switch to the desktop menu. Any other value offers the classic
    // menu.
    const bool classic = FsAyar->ReadStoredValue(FieldName).toInt() == 1;
    KisayolMenuItem->setText(_(classic ? QStringLiteral("Masaüstü Menüye Geç") : QStringLiteral("Klasik Menüye Geç")));
    const QString hint = _(QStringLiteral("Masaüstü Menü"));
    KisayolMenuItem->setToolTip(hint);
    KisayolMenuItem->setStatusTip(hint);
}

void TOyGenelCmp::KisayolCubuguDegistir(TOyStorage *FsAyar, IOyPKF *OyPKF, QAction *KisayolClickItem,
                                        QAction *MenuDegistirItem, const QString &FieldName)
{
    if (!FsAyar)
        return;
    // The value toggles between 1 and 2. Any value other than 1, including an unset 0, becomes 1.
    const int newType = FsAyar->ReadStoredValue(FieldName).toInt() == 1 ? 2 : 1;
    if (OyPKF) {
        // Open forms are closed before the new type is written and the click item is triggered.
        for (int i = 0; i < IOyPKF::FormCount; ++i)
            if (QWidget *form = OyPKF->Form(i))
                form->close();
    }
    FsAyar->WriteStoredValue(FieldName, newType);
    FsAyar->SaveValues();
    // The caption follows the value just switched (the field's own, not a fixed name).
    KisayolMenuCaptionAyarla(FsAyar, MenuDegistirItem, FieldName);
    // Triggering the click item lets its handler act on the value just saved.
    if (KisayolClickItem)
        KisayolClickItem->trigger();
}

TsDBNavigator *TOyGenelCmp::DBNavigator16() const
{
    // Gives null when the stored object is missing or is not a TsDBNavigator.
    return qobject_cast<TsDBNavigator *>(FDBNavigator16.data());
}

TsDBNavigator *TOyGenelCmp::DBNavigator32() const
{
    return qobject_cast<TsDBNavigator *>(FDBNavigator32.data());
}

TOyAdQuery *TOyGenelCmp::OzelAlanQuery() const
{
    return qobject_cast<TOyAdQuery *>(FOzelAlanQuery.data());
}

void TOyGenelCmp::SetComponent(platform::BalloonHint *BalloonHintA, TFileSearch *FileSearchA,
                               TsDBNavigator *DBNavigator16A, TsDBNavigator *DBNavigator32A,
                               platform::TADConnection *MasterDBA, QWidget *AFiltreForm, TOyAdQuery *AOzelAlanQuery,
                               TFiltreDateType DBDateTypeA, QWidget *MainActionListA, TOyAdminUser *AOyAdminUser)
{
    SetBalloonHint(BalloonHintA);
    SetFileSearch(FileSearchA);
    FDBNavigator16 = DBNavigator16A;
    FDBNavigator32 = DBNavigator32A;
    Master_DB = MasterDBA;
    K_FiltreForm = AFiltreForm;
    FOzelAlanQuery = AOzelAlanQuery;
    DBDateType = DBDateTypeA;
    MainActionList = MainActionListA;

    // The admin user is set before AdminUserAyarla runs, which relies on it. A null user leaves
    // the current one.
    if (AOyAdminUser) {
        SetOyAdminUser(AOyAdminUser);
        AdminUserAyarla();
    }

    if (DBNavigator32A) {
        const QList<QObject *> parts = platform::ComponentsInOrder(DBNavigator32A);
        // Captions are assigned by position to at most ButtonCount parts. A part that is not a
        // button keeps its index unused.
        for (qsizetype i = 0; i < parts.size() && i < TsDBNavigator::ButtonCount; ++i)
            if (auto *button = qobject_cast<TsNavButton *>(parts.at(i)))
                button->setText(_(QString::fromUtf8(kNavigatorCaptions[i])));
    }

    // The application cursor number 1 is our own picture, read from the program's
    // resources by OyScreenCursor: nothing to write or install here.

    if (MainActionListA)
        ActionDBFieldStrOlustur();

    // Runs last, after every stored component and the action fields have been set.
    CustomContextMenuInitalize();
}

QCursor TOyGenelCmp::OyBusyCursor()
{
    // Loaded once on first call. When the resource is missing, the standard wait cursor is used
    // instead. The hotspot is the top-left pixel.
    static const QPixmap picture(QStringLiteral(":/general/OyCursor1.png"));
    return picture.isNull() ? QCursor(Qt::WaitCursor) : QCursor(picture, 0, 0);
}
