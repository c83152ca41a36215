/*
 * Implements TOyGenelCmp, the shared component that holds program, database and user settings and
 * serves translation, Turkish-aware casing, message boxes, posted callbacks and the program's
 * folder layout. The first instance constructed registers itself as the global one until it is
 * destroyed. Every message method first offers its text to the optional message hook, and only
 * shows a balloon hint or message box when the hook does not accept it. The folder methods build
 * paths from the program folder and the login user name and create them on demand. The
 * translation-file collection triggers menu commands one by one, keeping its work list on disk,
 * and collects each opened form's field names.
 */
#include "OyGenelU.h"

#include "Abort.h"
#include "ActionList.h"
#include "CustomContextMenuU.h"
#include "DataSet.h"
#include "ErrorLog.h"
#include "FormClass.h"
#include "HelperOyStr.h"
#include "HelperOyUtils.h"
#include "K_DSA_MesajU.h"
#include "MainForm.h"
#include "OyCustomDialogsU.h"
#include "OyDebugViewerLib.h"
#include "OyLangComboBox.h"
#include "OyMdiForms.h"
#include "OyStorage.h"
#include "SystemMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace {

// Set by the first constructor and cleared by its destructor through compare-exchange, so a second
// instance never replaces or clears the registered one.
std::atomic<TOyGenelCmp *> g_oyGenel{nullptr};

QString ApplicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// Read from the default QLocale on each call, so a locale change applies to the next conversion.
bool TurkishCasing()
{
    const QLocale::Language language = QLocale().language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani;
}

// Maps every code point through map (a one-to-one case mapping); a code point whose
// image would need another number of code units stays as it is, so the length holds.
QString MapCodePoints(const QString &value, char32_t (*map)(char32_t))
{
    // In a Turkish locale, OyUpperCase("istanbul") maps each 'i' to U+0130 and gives "İSTANBUL",
    // the same length as the input.
    QString out = value;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // A surrogate pair is mapped as one code point and both units are skipped; its image is
        // written back only when it also needs a pair.
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, out[i + 1]));
            if (QChar::requiresSurrogates(mapped)) {
                out[i] = QChar(QChar::highSurrogate(mapped));
                out[i + 1] = QChar(QChar::lowSurrogate(mapped));
            }
            ++i;
            continue;
        }
        const char32_t mapped = map(c.unicode());
        if (!QChar::requiresSurrogates(mapped))
            out[i] = QChar(char16_t(mapped));
    }
    return out;
}

// Turkish pairs dotted i with U+0130 and dotless U+0131 with I; every other code point goes
// through Qt's locale-independent mapping.
char32_t UpperTurkish(char32_t c)
{
    if (c == U'i')
        return U'\u0130';
    if (c == U'\u0131')
        return U'I';
    return QChar::toUpper(c);
}

char32_t LowerTurkish(char32_t c)
{
    if (c == U'I')
        return U'\u0131';
    if (c == U'\u0130')
        return U'i';
    return QChar::toLower(c);
}

char32_t Upper(char32_t c)
{
    return QChar::toUpper(c);
}

char32_t Lower(char32_t c)
{
    return QChar::toLower(c);
}

// The login name becomes a folder under Settings/Ini and TEMP, so ".", "..", a separator or NUL
// would place that folder elsewhere.
bool ClimbsOut(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/')
           || name.contains(u'\\') || name.contains(QChar(0));
}

} // namespace

// nullptr before any instance exists or after the registered one is destroyed.
TOyGenelCmp *GlobalOyGenel()
{
    return g_oyGenel.load();
}

// --- life and settings --------------------------------------------------------------

TOyGenelCmp::TOyGenelCmp(QObject *owner)
    : QObject(owner)
{
    // Registers only when no instance is registered yet; a later instance stays local.
    TOyGenelCmp *expected = nullptr;
    g_oyGenel.compare_exchange_strong(expected, this);
}

TOyGenelCmp::~TOyGenelCmp()
{
    if (CustomContextMenuOwned)
        TCustomContextMenu::Finalize();
    // Clears the global pointer only when it still points to this instance.
    TOyGenelCmp *expected = this;
    g_oyGenel.compare_exchange_strong(expected, nullptr);
}

TFileSearch *TOyGenelCmp::FileSearch() const
{
    return FFileSearch;
}

void TOyGenelCmp::SetFileSearch(TFileSearch *value)
{
    FFileSearch = value;
}

platform::BalloonHint *TOyGenelCmp::BalloonHint() const
{
    return FBalloonHint;
}

void TOyGenelCmp::SetBalloonHint(platform::BalloonHint *value)
{
    FBalloonHint = value;
}

void TOyGenelCmp::SetLoginUserName(const QString &value)
{
    // For example "..", "a/b" and "a\b" throw std::invalid_argument and leave the previous name in
    // place.
    if (ClimbsOut(value))
        throw std::invalid_argument("Login user name \"" + value.toStdString()
                                    + "\" cannot name a folder of its own");
    FLoginUserName = value;
}

void TOyGenelCmp::Assign(const TOyGenelCmp *AAsGenel)
{
    // Null or self does nothing. Only the settings fields listed are copied; the file search,
    // balloon hint and message hook stay this instance's own.
    if (!AAsGenel || AAsGenel == this)
        return;
    DBDateType = AAsGenel->DBDateType;
    FDatabaseType = AAsGenel->FDatabaseType;
    FDBUserName = AAsGenel->FDBUserName;
    FDBPassword = AAsGenel->FDBPassword;
    FDBCharSet = AAsGenel->FDBCharSet;
    FDBCollate = AAsGenel->FDBCollate;
    FDBIsUnicode = AAsGenel->FDBIsUnicode;
    FDBServer = AAsGenel->FDBServer;
    FYetkili = AAsGenel->FYetkili;
    FYetkiliDuzeyi = AAsGenel->FYetkiliDuzeyi;
    FMesajTipi = AAsGenel->FMesajTipi;
    DBPath = AAsGenel->DBPath;
    ServerDate = AAsGenel->ServerDate;
    BaslangicSure = AAsGenel->BaslangicSure;
    FormGosterimTipi = AAsGenel->FormGosterimTipi;
    VeritabaniDilIslemi = AAsGenel->VeritabaniDilIslemi;
    FLoginUserName = AAsGenel->FLoginUserName;
    LoginUserPass = AAsGenel->LoginUserPass;
    PersonelAdi = AAsGenel->PersonelAdi;
    PersonelSoyadi = AAsGenel->PersonelSoyadi;
    PersonelDahili = AAsGenel->PersonelDahili;
    PersonelBlKodu = AAsGenel->PersonelBlKodu;
    Server_ExeSurum = AAsGenel->Server_ExeSurum;
    ProgramTuru = AAsGenel->ProgramTuru;
    ProgramSurum = AAsGenel->ProgramSurum;
    Server_UpdatePort = AAsGenel->Server_UpdatePort;
    IsSetupFileExists = AAsGenel->IsSetupFileExists;
}

bool TOyGenelCmp::AssignObject(QObject *Source, const QList<QObject *> &Targets, const QStringList &PropNames,
                               bool ShowError)
{
    // Empty Targets or PropNames give true. The first property that cannot be copied stops the
    // loop with false, and targets already handled keep their new values.
    if (!Source)
        return false;
    for (QObject *target : Targets) {
        for (const QString &name : PropNames) {
            const QByteArray prop = name.toLatin1();
            const QMetaObject *sourceMeta = Source->metaObject();
            const int sourceIndex = sourceMeta->indexOfProperty(prop.constData());
            bool copied = false;
            // A null target or a property the source lacks counts as a failure too.
            if (target && sourceIndex >= 0) {
                const QVariant value = sourceMeta->property(sourceIndex).read(Source);
                const bool isObject = sourceMeta->property(sourceIndex).metaType().flags()
                                      & QMetaType::PointerToQObject;
                // Object-valued properties are not rebound: the target's own object must be
                // non-null and must have an invokable Assign taking a QObject pointer, or the copy
                // fails.
                if (isObject) {
                    // The target's own object takes a copy of the source's object.
                    QObject *into = target->property(prop.constData()).value<QObject *>();
                    QObject *from = value.value<QObject *>();
                    copied = into && from
                             && QMetaObject::invokeMethod(into, "Assign", Qt::DirectConnection, Q_ARG(QObject *, from));
                } else {
                    // A plain value is written through the target's meta property; a missing
                    // property or a value that does not convert makes write fail.
                    const int targetIndex = target->metaObject()->indexOfProperty(prop.constData());
                    copied = targetIndex >= 0 && target->metaObject()->property(targetIndex).write(target, value);
                }
            }
            if (!copied) {
                if (ShowError)
                    platform::SystemMessageBox(name + QStringLiteral(" property not found."), ApplicationTitle(),
                                               platform::MbOk | platform::MbIconError);
                return false;
            }
        }
    }
    return true;
}

// --- translation --------------------------------------------------------------------

QString TOyGenelCmp::_(const QString &Value) const
{
    // Looks the encoded text up in the language file; when nothing is found, the original text is
    // decoded and returned, so untranslated texts still show.
    TFileSearch *search = FFileSearch;
    if (!search)
        return LangStrDecode(Value);
    const QString found = search->Find(LangStrEncode(Value), true);
    return LangStrDecode(found.isEmpty() ? Value : found);
}

QString TOyGenelCmp::LangStrEncode(const QString &Value)
{
    return TFileSearch::EncodeTextKey(Value);
}

QString TOyGenelCmp::LangStrDecode(const QString &Value)
{
    return TFileSearch::DecodeValue(Value);
}

QString TOyGenelCmp::EncodeLineBreak(const QString &Value, const QString &Seperator)
{
    return TStr::OyEncodeLineBreak(Value, Seperator);
}

QString TOyGenelCmp::DecodeLineBreak(const QString &Value, const QString &Seperator)
{
    return TStr::OyDecodeLineBreak(Value, Seperator);
}

void TOyGenelCmp::ControlDilYukle(QWidget *Control) const
{
    if (TFileSearch *search = FFileSearch)
        search->DilDosyasiYukle(Control, false);
}

bool TOyGenelCmp::TurkceAraYuz() const
{
    TFileSearch *search = FFileSearch;
    if (!search)
        return true;
    // Counts as Turkish when no language file is loaded or its key is one of the two Turkish file
    // names.
    const QString name = TFileSearch::LanguageFileKey(search->Filename());
    return name.isEmpty() || name == QStringLiteral("türkçe.lng") || name == QStringLiteral("turkce.lng");
}

void TOyGenelCmp::IlkCalistirmaDilAyarla(QObject *StoredComp, const QString &FieldName)
{
    // Copies the LANGUAGEFILE value chosen at installation into StoredComp's field, then deletes
    // the hand-over file.
    const QString fileName = ProgramDizini() + QStringLiteral("SelectedLang.Ini");
    if (!QFileInfo::exists(fileName))
        return;
    QString language;
    // Lines are split on CR LF, the name is matched case-insensitively, the first match wins and
    // its value is kept untrimmed; with no match an empty language is stored.
    const QStringList lines = TUtils::FileToStr(fileName).split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(QLatin1String("LANGUAGEFILE"), Qt::CaseInsensitive) == 0) {
            language = line.mid(eq + 1);
            break;
        }
    }
    if (auto *storage = qobject_cast<TOyStorage *>(StoredComp)) {
        try {
            storage->WriteStoredValue(FieldName, language);
            storage->SaveValues();
        } catch (const std::exception &error) {
            // The hand-over file stays, so the next start tries again.
            AddError(QStringLiteral("SelectedLang.Ini: ") + QString::fromUtf8(error.what()));
            DebugTrace(QString::fromUtf8(error.what()), QStringLiteral("IlkCalistirmaDilAyarla"));
            return;
        }
    }
    // Reached after a successful save, or at once when StoredComp is not a TOyStorage, in which
    // case nothing is stored.
    QFile::remove(fileName);
}

namespace {

// The translators' marker: on their computers it lies in the parent of the program
// folder, as the grid's and the installer's translators' switches do; the bulk
// collection keeps its work list beside it.
QString TranslatorMarker()
{
    return TUtils::Folder()->ParentFolder() + QStringLiteral("programci_dil_dosyasi.txt");
}

QString CollectionWorkList()
{
    return TUtils::Folder()->ParentFolder() + QStringLiteral("dil_dosyasi_menuler.txt");
}

// A text file's lines; none when it is missing.
QStringList FileLines(const QString &fileName)
{
    // For example "A=1\r\nB=2\r\n" splits into "A=1", "B=2" and an empty piece that removeLast
    // drops.
    QStringList lines = TUtils::FileToStr(fileName).split(QStringLiteral("\r\n"));
    lines.removeLast(); // every line, the last too, ends with CR LF
    return lines;
}

void SaveLines(const QString &fileName, const QStringList &lines)
{
    TUtils::StrToFile(fileName, lines.join(QStringLiteral("\r\n")));
}

// The name of a "name=value" line; empty for a line without "=".
QString LineName(const QString &line)
{
    // For example "ADI=Ahmet" gives "ADI"; every line without "=" gives the same empty name.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

// A menu command: an action shown in a menu or the menu bar.
bool IsMenuCommand(const QAction *action)
{
    const QList<QObject *> shownIn = action->associatedObjects();
    return std::any_of(shownIn.cbegin(), shownIn.cend(), [](const QObject *holder) {
        return qobject_cast<const QMenu *>(holder) || qobject_cast<const QMenuBar *>(holder);
    });
}

} // namespace

void TOyGenelCmp::VeritabaniDilDosyasiCikarTek(const QString &DosyaAdi, QWidget *Form)
{
    // Runs only on a translators' computer; the field names come from combo "ComboSIRA2", looked
    // up inside frame "FR_FilterSort1" when the form has one, otherwise in the form itself.
    if (!Form || !QFileInfo::exists(TranslatorMarker()))
        return;
    QObject *frame = platform::FindComponentInOrder(Form, QStringLiteral("FR_FilterSort1"));
    auto *combo = qobject_cast<TOyLangComboBox *>(
        platform::FindComponentInOrder(frame ? frame : Form, QStringLiteral("ComboSIRA2")));
    if (!combo)
        return;
    QStringList lines = FileLines(DosyaAdi);
    // The translator never reads a file's first line as an entry.
    if (lines.isEmpty())
        lines << QFileInfo(DosyaAdi).completeBaseName();
    // The names already in the file, so each field is added once across repeated runs over the
    // same file.
    QSet<QString> names;
    for (const QString &line : lines)
        names.insert(LineName(line));
    const auto add = [&](const QString &name) {
        if (!names.contains(name)) {
            names.insert(name);
            lines << name + QStringLiteral("= ");
        }
    };
    // Entry 0 is the empty choice; custom fields are named by their users.
    for (qsizetype i = 1; i < combo->FieldList().size(); ++i) {
        const QString origin = combo->FieldList().at(i);
        if (origin.trimmed().isEmpty() || origin.contains(QLatin1String("OZELALANTANIM_")))
            continue;
        add(origin);
        // For example field "CARI.UNVAN" adds "CARI.UNVAN= " and then "CARI= "; a leading dot (dot
        // 0) adds no prefix entry.
        const qsizetype dot = origin.indexOf(u'.');
        if (dot > 0 && !origin.left(dot).trimmed().isEmpty())
            add(origin.left(dot));
    }
    SaveLines(DosyaAdi, lines);
}

void TOyGenelCmp::VeritabaniDilDosyasiCikarToplu(const QString &DosyaAdi)
{
    VeritabaniDilIslemi = true;
    // Clears the flag however the function is left, exceptions included.
    const auto done = qScopeGuard([this] { VeritabaniDilIslemi = false; });
    QWidget *main = platform::MainForm();
    const QString workFile = CollectionWorkList();
    QStringList work;
    // An existing work list means an interrupted run: it is resumed from the first unfinished
    // command instead of rebuilt, and the output file is kept.
    if (QFileInfo::exists(workFile)) {
        work = FileLines(workFile);
    } else {
        // A fresh run lists every named menu command that has a trigger handler, except one
        // excluded by name, saves the list and deletes the output file so collection starts empty.
        if (main) {
            for (const QAction *item : main->findChildren<QAction *>()) {
                const QString name = item->objectName();
                if (!name.isEmpty() && name != QLatin1String("YYeniUretimYapParcalama1") && IsMenuCommand(item)
                    && platform::HasTriggerHandler(item))
                    work << name;
            }
        }
        SaveLines(workFile, work);
        QFile::remove(DosyaAdi);
    }
    while (!work.isEmpty()) {
        try {
            if (QAction *item = main ? main->findChild<QAction *>(work.first()) : nullptr)
                item->trigger();
            QMdiArea *area = oymdi::MdiClient();
            QMdiSubWindow *active = area ? area->activeSubWindow() : nullptr;
            if (QWidget *child = active ? active->widget() : nullptr) {
                // The family's forms get ready for the collection on this message.
                QEvent prepare(QEvent::Type(QEvent::User + 5120));
                QCoreApplication::sendEvent(child, &prepare);
                VeritabaniDilDosyasiCikarTek(DosyaAdi, child);
                oymdi::CloseForm(child);
                // Lets the form's close complete before the next command is triggered.
                QCoreApplication::processEvents();
            }
        } catch (const std::exception &error) {
            // One command that fails costs only its own texts.
            DebugTrace(work.first() + QStringLiteral(": ") + QString::fromUtf8(error.what()),
                       QStringLiteral("VeritabaniDilDosyasiCikarToplu"));
        }
        // The finished command leaves the on-disk list only now, so a crash during a command
        // repeats that command on the next run.
        work.removeFirst();
        SaveLines(workFile, work);
    }
    // Extra entries from "Database_Ekler.lng" in the output file's folder are appended at the end.
    const QString extras = QFileInfo(DosyaAdi).dir().filePath(QStringLiteral("Database_Ekler.lng"));
    if (QFileInfo::exists(extras))
        SaveLines(DosyaAdi, FileLines(DosyaAdi) + FileLines(extras));
    VeritabaniDilIslemi = false;
    // With the work list gone, the next call starts a fresh collection.
    QFile::remove(workFile);
    MesajBilgiB(_(QStringLiteral("İşlem tamamlandı.")));
}

QString TOyGenelCmp::OyUpperCase(const QString &Value)
{
    return MapCodePoints(Value, TurkishCasing() ? UpperTurkish : Upper);
}

QString TOyGenelCmp::OyLowerCase(const QString &Value)
{
    return MapCodePoints(Value, TurkishCasing() ? LowerTurkish : Lower);
}

QChar TOyGenelCmp::CharFUpEng(QChar AStr)
{
    // Maps to plain upper-case ASCII for keys: a to z shift by 32, Turkish letters lose their
    // marks, and an apostrophe becomes a NUL character, keeping the length; for example "çağrı"
    // gives "CAGRI".
    const char16_t c = AStr.unicode();
    if (c >= u'a' && c <= u'z')
        return QChar(char16_t(c - 32));
    switch (c) {
    case u'Ç':
    case u'ç':
        return u'C';
    case u'Ö':
    case u'ö':
        return u'O';
    case u'Ü':
    case u'ü':
        return u'U';
    case u'Ğ':
    case u'ğ':
        return u'G';
    case u'İ':
    case u'ı':
        return u'I';
    case u'Ş':
    case u'ş':
        return u'S';
    case u'\'':
        return QChar(0);
    default:
        return AStr;
    }
}

QString TOyGenelCmp::FUPEng(const QString &AStr)
{
    QString out = AStr;
    // Works per UTF-16 unit, so other non-ASCII letters such as é pass through unchanged.
    for (QChar &c : out)
        c = CharFUpEng(c);
    return out;
}

// --- messages -----------------------------------------------------------------------

bool TOyGenelCmp::MesajHookCalistir(TMesajHookType kind, const QString &text, int &dialogResult) const
{
    // Without a hook nothing is intercepted. A hook sets accept to take over the message and may
    // put its answer in dialogResult.
    if (!FOnMessageHook)
        return false;
    bool accept = false;
    FOnMessageHook(accept, kind, text, dialogResult);
    return accept;
}

int TOyGenelCmp::ShowMessageBoxFlags(const QString &text, const QString &caption, int flags)
{
    // The enlargement runs inside the box's own modal loop, once the box shows.
    return platform::SystemMessageBox(text, caption, flags, [this](QMessageBox &box) {
        // The timer's context is the box, so it is dropped if the box is destroyed before it
        // fires.
        QTimer::singleShot(0, &box, [this, b = &box] { DokunmatikMesajBuyut(b); });
    });
}

void TOyGenelCmp::DokunmatikMesajBuyut(QWidget *box) const
{
    // Only with TouchScreen set and the box visible. For example a 300x120 box at (500,400)
    // becomes 300x170 at (500,375), growing 25 pixels each way.
    if (!TouchScreen || !box || !box->isVisible())
        return;
    // A message box sizes itself on every layout request: let it settle first, so the
    // enlargement starts from its final size and is not undone.
    QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
    const QPoint at = box->pos();
    box->setFixedSize(box->width(), box->height() + 50);
    box->move(at.x(), at.y() - 25);
    // The box is known to be ours (no search among the system's windows), so its
    // buttons grow whether or not it has been activated yet. Taller buttons make the
    // box's own layout 50 pixels taller as well, so it keeps the enlarged size when it
    // lays itself out again.
    auto *messageBox = qobject_cast<QMessageBox *>(box);
    if (!messageBox)
        return;
    for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
        if (QAbstractButton *button = messageBox->button(which))
            button->setFixedHeight(button->height() + 50);
}

void TOyGenelCmp::MesajBilgi(const QString &Mesaj, int MesajTipiA, QWidget *Control)
{
    int ignored = 0;
    if (MesajHookCalistir(mhtMesajBilgi, Mesaj, ignored))
        return;
    // A balloon hint, shown for 5000 ms, is used only when MesajTipiA is not 1 and both a control
    // and a balloon hint exist; otherwise a message box titled with the application name and the
    // translated "Bilgi".
    if (MesajTipiA != 1 && Control && FBalloonHint) {
        FBalloonHint->ActivateHint(Control, _(QStringLiteral("Bilgi")), Mesaj, platform::BalloonHint::Information,
                                   5000);
        return;
    }
    ShowMessageBoxFlags(Mesaj, ApplicationTitle() + QStringLiteral(" - ") + _(QStringLiteral("Bilgi")),
                        platform::MbOk | platform::MbIconInformation);
}

void TOyGenelCmp::MesajBilgiB(const QString &Mesaj, QWidget *Control)
{
    // Uses the component's default message type, FMesajTipi.
    MesajBilgi(Mesaj, FMesajTipi, Control);
}

void TOyGenelCmp::MesajBilgiExit(bool Sart, const QString &Mesaj, int MesajTipiA, QWidget *Control)
{
    if (!Sart)
        return;
    int ignored = 0;
    // A hook that accepts the message also skips the focus change and the abort.
    if (MesajHookCalistir(mhtMesajBilgiExit, Mesaj, ignored))
        return;
    if (Control)
        SetFocus(Control);
    MesajBilgi(Mesaj, MesajTipiA, Control);
    platform::Abort();
}

void TOyGenelCmp::MesajBilgiExitB(bool Sart, const QString &Mesaj, QWidget *Control)
{
    MesajBilgiExit(Sart, Mesaj, FMesajTipi, Control);
}

void TOyGenelCmp::MesajBilgiExitDs(platform::TDataSet *Ds, bool Sart, const QString &Mesaj, int MesajTipi,
                                   QWidget *Control)
{
    if (!Sart)
        return;
    int ignored = 0;
    if (MesajHookCalistir(mhtMesajBilgiExit, Mesaj, ignored))
        return;
    // The controls were disabled for a loop over the records that this check ends.
    if (Ds && Ds->ControlsDisabled())
        Ds->EnableControls();
    if (Control)
        SetFocus(Control);
    // An empty message shows nothing but still aborts.
    if (!Mesaj.isEmpty())
        MesajBilgi(Mesaj, MesajTipi, Control);
    platform::Abort();
}

bool TOyGenelCmp::MesajBilgiExitF(bool Sart, const QString &Mesaj, int MesajTipiA, QWidget *Control)
{
    // True means the caller may go on: a false condition gives true, an accepting hook gives true
    // only when its result is 1, and a shown message gives false.
    if (!Sart)
        return true;
    int result = 0;
    if (MesajHookCalistir(mhtMesajBilgiExitF, Mesaj, result))
        return result == 1;
    if (Control)
        SetFocus(Control);
    MesajBilgi(Mesaj, MesajTipiA, Control);
    return false;
}

int TOyGenelCmp::MesajYESNO(const QString &Mesaj, int Pos, int Iconx)
{
    int result = 0;
    if (MesajHookCalistir(mhtMesajYesNo, Mesaj, result))
        return result;
    // The flags are summed, so Pos picks the default button and Iconx the icon; the box's button
    // result is returned.
    return ShowMessageBoxFlags(Mesaj, ApplicationTitle() + u' ' + _(QStringLiteral("Soru")),
                               Pos + Iconx + platform::MbYesNo);
}

int TOyGenelCmp::MesajGosterONAY(int MsgDrm, int DefaultButonState)
{
    // Both texts are translated first so the hook receives the translated one; any MsgDrm other
    // than mtKayitSil hands the hook the save text.
    const QString deleteText = _(QStringLiteral("Bu kaydı silmek istediğinizden emin misiniz?"));
    const QString saveText = _(QStringLiteral("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?"));
    int result = 0;
    if (MesajHookCalistir(mhtMesajOnay, MsgDrm == mtKayitSil ? deleteText : saveText, result))
        return result;
    switch (MsgDrm) {
    case mtKayitSil:
        return ShowMessageBoxFlags(deleteText, _(QStringLiteral("Soru")),
                                   DefaultButonState + platform::MbYesNo + platform::MbIconQuestion);
    case mtFormClose:
        return ShowMessageBoxFlags(saveText, _(QStringLiteral("Soru")),
                                   platform::MbYesNoCancel + platform::MbIconQuestion);
    default:
        // An unknown MsgDrm without a hook answers as if cancelled, with no box shown.
        return platform::IdCancel;
    }
}

int TOyGenelCmp::OzelDiyalog(QMessageBox::Icon Kind, const QString &Caption, const QString &Mesaj,
                             const QStringList &ButtonCaptions, const QList<int> &ButtonResults, int DefaultResult)
{
    // A blank caption becomes the application name and the translated "Soru".
    const QString caption =
        Caption.trimmed().isEmpty() ? ApplicationTitle() + u' ' + _(QStringLiteral("Soru")) : Caption;
    // The form is freed when this returns; exec's result is passed back.
    const std::unique_ptr<TMessageForm> form =
        CreateCustomMessageForm(Kind, caption, Mesaj, ButtonCaptions, ButtonResults, DefaultResult);
    return form->exec();
}

void TOyGenelCmp::DSAMesajGoster(const QString &AMesaj, const QString &aDSAName, bool aOtoKapan, int aKapanmaSuresi)
{
    // The active window may be nullptr, making the form a top-level window.
    QWidget *main = QApplication::activeWindow();
    TK_DSA_MesajF form(main);
    form.FOyGenel = this;
    form.MesajAyarla(AMesaj, aDSAName, aOtoKapan, aKapanmaSuresi);
}

void TOyGenelCmp::ControlExitMessage()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    // A focus-out lets the editor finish and validate its entry; the focus-in puts it
    // back in the state it was in.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(focused, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(focused, &in);
}

void TOyGenelCmp::TabMesaj(QWidget *Form, QChar &Key)
{
    // The pressed key is consumed, and a Tab press is posted to the form's focused widget so focus
    // moves after the current key handling ends.
    Key = QChar(0);
    QWidget *target = Form ? Form->focusWidget() : nullptr;
    if (target)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void TOyGenelCmp::OutputString(const QString &AValue) const
{
    // Goes straight to the system channel, whether the trace is on or not and ignoring any
    // SetDebugOutput redirection; the line is prefixed with the executable's file name.
    SystemDebugOutput(QStringLiteral("%1 - %2").arg(TUtils::Folder()->ExeFileName(), AValue));
}

void TOyGenelCmp::AddError(const QString &Error) const
{
    // Uses UserIniDizini(false) so a folder that cannot be created does not call AddError again; a
    // log that cannot be written goes to the debug trace.
    const QString fileName = UserIniDizini(false) + QStringLiteral("Error.Log");
    if (!platform::AppendErrorLog(fileName, Error))
        DebugTrace(QStringLiteral("%1 cannot be written (%2)").arg(fileName, Error), QStringLiteral("AddError"));
}

void TOyGenelCmp::SetFocus(QWidget *Comp) const
{
    if (!Comp)
        return;
    // The first tab page among the parents comes to the front.
    QWidget *child = Comp;
    // Walks up from the control to its window; the first parent that is a tab widget's page stack
    // gets the page holding the control selected, and the walk stops there.
    for (QWidget *parent = Comp->parentWidget(); parent && !child->isWindow(); parent = parent->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(parent);
        if (auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr) {
            tabs->setCurrentWidget(child);
            break;
        }
        child = parent;
    }
    QWidget *window = Comp->window();
    // Focus is set only when the control accepts focus and it and its visible window are enabled.
    if (Comp->focusPolicy() != Qt::NoFocus && Comp->isEnabled() && window->isVisible() && window->isEnabled())
        Comp->setFocus(Qt::OtherFocusReason);
}

// --- posted callbacks -----------------------------------------------------------------

void TOyGenelCmp::ProsedurCalistir(TOyPostedCallback callback, QObject *Sender)
{
    if (!callback) {
        DebugTrace(QStringLiteral("empty callback posted"), QStringLiteral("ProsedurCalistir"));
        return;
    }
    // Tells a call posted with no sender apart from one whose sender was destroyed before the call
    // ran; the QPointer becomes null in the second case.
    const bool hasSender = Sender != nullptr;
    QPointer<QObject> sender(Sender);
    // Queued on this component's thread, so the callback runs after the current event; if the
    // component is destroyed first, Qt discards the call.
    QMetaObject::invokeMethod(
        this,
        [this, callback = std::move(callback), hasSender, sender] {
            if (hasSender && !sender) {
                DebugTrace(QStringLiteral("callback dropped: its sender is gone"), QStringLiteral("ProsedurCalistir"));
                return;
            }
            // The callback receives its sender, or this component when none was given.
            callback(hasSender ? sender.data() : this);
        },
        Qt::QueuedConnection);
}

// --- folder layout ------------------------------------------------------------------

QString TOyGenelCmp::LayoutFolder(const QString &path, bool create, bool logFailure) const
{
    // Without create the path comes back unchanged. A failed mkpath still returns the path; the
    // failure is always traced and added to the error log only when logFailure is set.
    if (create && !QDir().mkpath(path)) {
        DebugTrace(QStringLiteral("folder cannot be created: %1").arg(path), QStringLiteral("TOyGenelCmp"));
        if (logFailure)
            AddError(QStringLiteral("Folder cannot be created: %1").arg(path));
    }
    return path;
}

QString TOyGenelCmp::ProgramDizini() const
{
    return TUtils::Folder()->ExeFolder();
}

QString TOyGenelCmp::DataDizini() const
{
    return LayoutFolder(ProgramDizini() + QStringLiteral("Settings/"), true);
}

QString TOyGenelCmp::UserIniDizini(bool logFailure) const
{
    // For example user "AHMET" gives Settings/Ini/AHMET/ under the program folder; with no user,
    // Settings/Ini/ itself.
    QString path = ProgramDizini() + QStringLiteral("Settings/Ini/");
    if (!FLoginUserName.isEmpty())
        path += FLoginUserName + u'/';
    return LayoutFolder(path, true, logFailure);
}

QString TOyGenelCmp::IniDizini() const
{
    // Logs a folder failure; AddError calls the variant that does not.
    return UserIniDizini(true);
}

QString TOyGenelCmp::GridDizini() const
{
    return LayoutFolder(IniDizini() + QStringLiteral("Grid/"), true);
}

QString TOyGenelCmp::KisayolDizini() const
{
    return LayoutFolder(IniDizini() + QStringLiteral("ShortCuts/"), true);
}

QString TOyGenelCmp::FormAyarDizini() const
{
    return LayoutFolder(IniDizini() + QStringLiteral("FormSetting/"), true);
}

QString TOyGenelCmp::RaporIniDizini() const
{
    return LayoutFolder(IniDizini() + QStringLiteral("Report/"), true);
}

QString TOyGenelCmp::TempDizini() const
{
    // With no login name the folder is TEMP/ADMIN/.
    const QString user = FLoginUserName.isEmpty() ? QStringLiteral("ADMIN") : FLoginUserName;
    return LayoutFolder(ProgramDizini() + QStringLiteral("TEMP/") + user + u'/', true);
}

QString TOyGenelCmp::TempFileDizini() const
{
    return LayoutFolder(TempDizini() + QStringLiteral("FileTemp/"), true);
}

QString TOyGenelCmp::RaporDizini() const
{
    // Unlike the settings folders, the report, design, utilities and common data folders are only
    // named, never created here.
    return ProgramDizini() + QStringLiteral("Reports/");
}

QString TOyGenelCmp::DefDizaynDizini() const
{
    return ProgramDizini() + QStringLiteral("DefDesign/");
}

QString TOyGenelCmp::UtilsDizini() const
{
    return TUtils::Folder()->ParentFolder() + QStringLiteral("Utils/");
}

QString TOyGenelCmp::CommonDataDizini() const
{
    return TUtils::Folder()->CommonDataFolder();
}

QString TOyGenelCmp::WindowsTempDizini() const
{
    // Ends with '/' like the other folder methods, so a file name can be appended directly.
    QString path = QDir::tempPath();
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}
