/*
 * Builds and runs the shared context menu and the small pop-up panels that every TOYRXDBGrid uses,
 * all owned by one hidden form reached through K_OyRxDBGridGenelF(). An application-wide
 * context-menu watcher records which grid asked for the menu; PopupGridPopup then fits the items
 * to that grid just before the menu shows, and each item's handler reaches the same grid through
 * RunCommand. The column chooser, summary-kind list, date and memo panels are built once, kept
 * hidden, and shown through the TOyPopup member; the grid and box they serve are kept in
 * GccOyRxDbGrid and OyFooterCalcEdit until the next request. Layout, export and field-list
 * commands work out their file names from the general component's folders.
 */
#include "K_OyRxDBGridGenelU.h"

#include "Abort.h"
#include "CodePage.h"
#include "FormClass.h"
#include "HelperOyUtils.h"
#include "ImageList.h"
#include "IniFile.h"
#include "OYRXDBGrid.h"
#include "OyDBEdit.h"
#include "OyDetailGrids.h"
#include "OyGenelU.h"
#include "OyPopupU.h"
#include "OyRxDBGridPopup.h"
#include "PopupFormU.h"
#include "PopupMenu.h"
#include "sDBDateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A panel's "Tamam" closes the modal dialog the panel is lent to with OK.
void AcceptPanelDialog(QWidget *button)
{
    // Does nothing when the button's window is not a dialog, for example while the panel still
    // sits hidden on this form.
    if (auto *dialog = qobject_cast<QDialog *>(button->window()))
        dialog->accept();
}

// Sees every context-menu request of the application: a grid pops the menu up from its
// own handler, and the grid holding the widget asked (its viewport, an editor) is the one
// the menu is for.
class TContextMenuWatcher : public QObject
{
public:
    // Parented to the menu, so the filter is removed when the menu is destroyed.
    explicit TContextMenuWatcher(QMenu *menu) : QObject(menu), m_menu(menu) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false everywhere lets the event go on to the grid, whose own handler pops the
        // menu up; this filter only runs first, so the component is set before aboutToShow fires.
        if (event->type() != QEvent::ContextMenu || !watched->isWidgetType())
            return false;
        // Walks up from the widget that was asked to the nearest grid ancestor and stops there, so
        // a grid nested in another grid is never passed over for the outer one.
        for (QWidget *w = static_cast<QWidget *>(watched); w; w = w->parentWidget())
            if (auto *grid = qobject_cast<TOYRXDBGrid *>(w)) {
                // A grid with a different menu leaves the recorded component unchanged.
                if (grid->PopupMenu() == m_menu)
                    platform::SetPopupComponent(m_menu, grid);
                break;
            }
        return false;
    }

private:
    QMenu *m_menu;
};

// Returns a 16 by 16 transparent pixmap drawn by the callback with an antialiased dark blue pen
// 1.6 wide; the callback may read that pen, as the triangles below do for their fill colour.
QPixmap Glyph(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x40, 0x80), 1.6));
    draw(p);
    return pixmap;
}

} // namespace

// The order matters: the menu must exist before ConnectGrafikRaporMenu wires its graph items, and
// the pop-up must exist before the panels it will carry are built.
TK_OyRxDBGridGenelF::TK_OyRxDBGridGenelF(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("K_OyRxDBGridGenelF"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    BuildMenu();
    m_popup = new TOyPopup(this);
    m_popup->setObjectName(QStringLiteral("OyPopup1"));
    // Every close of any panel lands in PopupClosed, which sorts out which panel it was.
    m_popup->OnPopupClose = [this](QObject *, TCloseAction &) { PopupClosed(); };
    BuildColumnChooser();
    BuildSummaryType();
    BuildDateGroup();
    BuildMemoPanel();
    BuildImages();
    ConnectGrafikRaporMenu();
}

TK_OyRxDBGridGenelF::~TK_OyRxDBGridGenelF()
{
    // A panel still lent out comes home before its home goes.
    if (m_popup->PopupControl())
        m_popup->FormPopupClose();
}

// Prefers the popup component's own general component and falls back to the global one, so it may
// still return null when neither is set.
TOyGenelCmp *TK_OyRxDBGridGenelF::OyGenel() const
{
    if (TOyRxDBGridPopup *component = OyRxDBGridPopup(); component && component->OyGenel)
        return component->OyGenel;
    return GlobalOyGenel();
}

TOyRxDBGridPopup *TK_OyRxDBGridGenelF::OyRxDBGridPopup() const
{
    return GlobalOyRxDBGridPopup();
}

// --- the context menu ----------------------------------------------------------------------

QAction *TK_OyRxDBGridGenelF::AddItem(QMenu *menu, const char *name, const QString &caption,
                                      void (TK_OyRxDBGridGenelF::*command)())
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (command)
        connect(item, &QAction::triggered, this, command);
    return item;
}

void TK_OyRxDBGridGenelF::BuildMenu()
{
    using F = TK_OyRxDBGridGenelF;
    // Built once and shared by every grid; which grid it serves is only known from the popup
    // component at show time.
    m_popupGrid = new QMenu(this);
    m_popupGrid->setObjectName(QStringLiteral("PopupGrid"));
    auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    // The submenu's own action gets the same object name because MenuItem searches for QActions
    // only, and that action is what hides or shows the whole submenu.
    auto submenu = [this](const char *name, const QString &caption) {
        QMenu *menu = m_popupGrid->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    QMenu *arrange = submenu("GridArrange1", QStringLiteral("Tablo Yerleşimi"));
    AddItem(arrange, "TabloYerleiminiKaydet1", QStringLiteral("Tablo Yerleşimini Kaydet"), &F::TabloYerleiminiKaydet1Click);
    AddItem(arrange, "KayitliTabloYerlesiminiYukle1", QStringLiteral("Kayıtlı Tablo Yerleşimini Yükle"),
            &F::KayitliTabloYerlesiminiYukle1Click);
    separator(arrange, "N9");
    AddItem(arrange, "OrjinalTabloYerleiminiYukle1", QStringLiteral("Orjinal Tablo Yerleşimini Yükle"),
            &F::OrjinalTabloYerleiminiYukle1Click);
    separator(m_popupGrid, "N12");

    QMenu *transfer = submenu("DisaAktar1", QStringLiteral("Aktar"));
    // Both plain transfers go to ExceleAktar1Click, which tells them apart by the action that
    // fired.
    for (const auto &[name, caption] : {std::pair{"ExceleAktar1", QStringLiteral("Excel' e Aktar")},
                                        std::pair{"OpenOfficeAktar1", QStringLiteral("Open Office Aktar")}}) {
        QAction *item = AddItem(transfer, name, caption, nullptr);
        connect(item, &QAction::triggered, this, [this, item] { ExceleAktar1Click(item); });
    }
    // Two formatted exports share one handler; detayli picks the variant that also exports the
    // detail grids, and PopupGridPopup shows it only when there are any.
    for (const bool detayli : {false, true}) {
        QAction *item = AddItem(transfer, detayli ? "ExceleAktar3" : "ExceleAktar2",
                                detayli ? QStringLiteral("Excel'e Formatlı Aktar (Detaylı)")
                                        : QStringLiteral("Excel'e Formatlı Aktar"),
                                nullptr);
        connect(item, &QAction::triggered, this,
                [this, detayli] { RunCommand([this, detayli](TOYRXDBGrid *) { ExceleFormatliAktar(detayli); }); });
    }
    separator(transfer, "N3");
    AddItem(transfer, "HTMLyeAktar1", QStringLiteral("HTML' ye Aktar"), &F::HTMLyeAktar1Click);
    AddItem(transfer, "XMLAktar1", QStringLiteral("XML'e Aktar"), &F::XMLAktar1Click);
    separator(transfer, "N4");
    connect(AddItem(transfer, "ExceldenAktar1", QStringLiteral("Excel' den Aktar"), nullptr), &QAction::triggered, this,
            [this] { RunCommand([this](TOYRXDBGrid *) { ExceldenAktar(); }); });

    // Graph reports come with their designer; the items are in place for it.
    QMenu *graphs = submenu("GrafikRaporu", QStringLiteral("Grafik Raporu"));
    AddItem(graphs, "GrfOnizleme", QStringLiteral("Grafik Raporu Önizleme"), nullptr);
    separator(graphs, "N2");
    AddItem(graphs, "GrfEkle", QStringLiteral("Yeni Grafik Raporu Ekle"), nullptr);
    AddItem(graphs, "GrfTasarla", QStringLiteral("Kayıtlı Grafik Raporu Tasarla"), nullptr);
    AddItem(graphs, "GrfSil", QStringLiteral("Grafik Raporu Sil"), nullptr);

    AddItem(m_popupGrid, "SeciliCikti1", QStringLiteral("Seçili Çıktı"), &F::SeciliCikti1Click);
    separator(m_popupGrid, "N13");
    AddItem(m_popupGrid, "CokluSecim1", QStringLiteral("Çoklu Seçim"), &F::CokluSecim1Click);
    AddItem(m_popupGrid, "Ozelletir1", QStringLiteral("Özelleştir"), &F::Ozelletir1Click);
    AddItem(m_popupGrid, "TabCustomize1", QStringLiteral("Tab Sıralaması Özelleştir"), &F::TabCustomize1Click);
    separator(m_popupGrid, "N1");
    // The footer toggle is the host's to show.
    AddItem(m_popupGrid, "AltToplam", QStringLiteral("Alt Toplamı Göster"), &F::AltToplamClick)->setVisible(false);
    // Added without the helper, then found by name and hidden, so it stays out of sight along with
    // the footer toggle until the host shows both.
    m_popupGrid->addSeparator()->setObjectName(QStringLiteral("AlToplamCizgi"));
    MenuItem(QStringLiteral("AlToplamCizgi"))->setVisible(false);
    AddItem(m_popupGrid, "TamEkran1", QStringLiteral("Tam Ekran"), &F::TamEkran1Click);
    separator(m_popupGrid, "N5");
    // Only for translators: SetComponent shows it when their marker file is there.
    AddItem(m_popupGrid, "AlanAl1", QStringLiteral("****** Alan Al ******"), &F::AlanAl1Click)->setVisible(false);

    new TContextMenuWatcher(m_popupGrid);
    connect(m_popupGrid, &QMenu::aboutToShow, this, &TK_OyRxDBGridGenelF::PopupGridPopup);
}

QObject *TK_OyRxDBGridGenelF::PopupComponent() const
{
    return platform::PopupComponent(m_popupGrid);
}

void TK_OyRxDBGridGenelF::SetPopupComponent(QObject *Component)
{
    platform::SetPopupComponent(m_popupGrid, Component);
}

QAction *TK_OyRxDBGridGenelF::MenuItem(const QString &Name) const
{
    const QList<QAction *> items = m_popupGrid->findChildren<QAction *>(Name);
    return items.isEmpty() ? nullptr : items.first();
}

TOYRXDBGrid *TK_OyRxDBGridGenelF::GetOyRxDbGrid() const
{
    return qobject_cast<TOYRXDBGrid *>(PopupComponent());
}

// Created lazily on first use and kept for the form's life; without a general component it stays
// an empty in-memory file with no name.
platform::IniFile &TK_OyRxDBGridGenelF::GlobalIni()
{
    if (!m_globalIni) {
        m_globalIni = std::make_unique<platform::IniFile>();
        if (TOyGenelCmp *genel = OyGenel()) {
            const QString fileName = genel->IniDizini() + QStringLiteral("GlbGridSettings.ini");
            try {
                m_globalIni->load(fileName);
            } catch (const platform::IniFileError &e) {
                // An unreadable file gives the defaults; a later save replaces it.
                qWarning("%s", e.what());
                m_globalIni->setFileName(fileName);
            }
        }
    }
    return *m_globalIni;
}

// A column takes imported data only if it is bound to a field and neither the field is calculated
// or read-only nor the column itself is read-only.
bool TK_OyRxDBGridGenelF::ImportableColumn(const TColumn *Column)
{
    const platform::TField *field = Column ? Column->Field() : nullptr;
    return field && !field->Calculated() && !field->ReadOnly() && !Column->ReadOnly();
}

bool TK_OyRxDBGridGenelF::HasImportableColumn(const TOYRXDBGrid *Grid)
{
    // A grid marked 7777 never takes a sheet.
    if (!Grid || platform::Tag(Grid) == 7777)
        return false;
    // A grid with no data source or with a closed or missing data set offers no import, even when
    // its columns are writable.
    const platform::TDataSet *dataSet = Grid->DataSet();
    if (!Grid->DataSource() || !dataSet || !dataSet->Active())
        return false;
    const TDBGridColumns &columns = Grid->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (ImportableColumn(columns[i]))
            return true;
    return false;
}

// Runs on aboutToShow, after the context-menu watcher has set the grid; every visibility and
// caption is recomputed on each show, as one menu serves every grid.
void TK_OyRxDBGridGenelF::PopupGridPopup()
{
    // Called only so the global settings are loaded before the host's handler or a command might
    // read them.
    GlobalIni();
    TOYRXDBGrid *grid = GetOyRxDbGrid();
    TOyGenelCmp *genel = OyGenel();
    auto item = [this](const char *name) { return MenuItem(QString::fromLatin1(name)); };
    auto translated = [genel](const QString &text) { return genel ? genel->_(text) : text; };
    TOyRxDBGridPopup *component = OyRxDBGridPopup();
    if (grid) {
        // Multiple selection is offered when the grid has a non-blank F_FieldOrigin or when
        // CookluSecim is set.
        item("CokluSecim1")->setVisible(!grid->F_FieldOrigin().trimmed().isEmpty() || CookluSecim);
        const bool full = grid->Oy_PopupMenuType() == gptFullMenu;
        for (const char *name : {"GridArrange1", "TabloYerleiminiKaydet1", "KayitliTabloYerlesiminiYukle1",
                                 "OrjinalTabloYerleiminiYukle1", "Ozelletir1", "TamEkran1"})
            item(name)->setVisible(full);
        item("SeciliCikti1")->setVisible(full && GridYetki.SeciliCikti);
        item("TabCustomize1")->setVisible(grid->Oy_CustomTabOrder() && !grid->ReadOnly());
        // Copies the text export's visibility as it stands before the host's handler runs this
        // time, which is what the host left on the previous show.
        item("XMLAktar1")->setVisible(item("ExceleAktar1")->isVisible());
        item("GrafikRaporu")->setVisible(grid->Oy_Options() & Export_Graphics);
        item("ExceldenAktar1")->setVisible(HasImportableColumn(grid));
        // Captions swap between the show and hide wording according to the current state, passed
        // through the general component's translation when there is one.
        item("AltToplam")->setText(translated(grid->Oy_SummaryFooter() ? QStringLiteral("Alt Toplamı Gizle")
                                                                       : QStringLiteral("Alt Toplamı Göster")));
        item("CokluSecim1")->setText(translated((grid->Options() & dgMultiSelect) ? QStringLiteral("Çoklu Seçimi Kaldır")
                                                                                  : QStringLiteral("Çoklu Seçim Yap")));
    }
    // The host may change any item here; the lines after this call read what it left.
    if (component && component->OnShowPopup())
        component->OnShowPopup()(m_popupGrid);
    if (grid) {
        // After the host's handler: the formatted exports follow what it left of the text export.
        const bool excel = item("ExceleAktar1")->isVisible();
        item("ExceleAktar2")->setVisible(excel);
        // The detailed formatted export also needs at least one detail grid.
        item("ExceleAktar3")->setVisible(excel && grid->OY_DetailGrid().Count() > 0);
    }
}

// Does nothing without a grid; an abort ends the command quietly, any other std::exception is
// logged and shown to the user, and exceptions of other types go on to the caller.
void TK_OyRxDBGridGenelF::RunCommand(const std::function<void(TOYRXDBGrid *grid)> &command)
{
    TOYRXDBGrid *grid = GetOyRxDbGrid();
    if (!grid)
        return;
    try {
        command(grid);
    } catch (const platform::EAbort &) {
        // The command's message was shown; it ends here.
    } catch (const std::exception &e) {
        qWarning("Grid menu: %s", e.what());
        if (TOyGenelCmp *genel = OyGenel())
            genel->MesajBilgi(genel->UserErrorText(e), 1);
    }
}

// --- layouts -----------------------------------------------------------------------------

QString TK_OyRxDBGridGenelF::GridLayoutFileName(const TOYRXDBGrid *Grid, const QString &Suffix, bool WithMD5) const
{
    TOyGenelCmp *genel = OyGenel();
    // Falls back to the grid's own general component; with neither, the empty name tells callers
    // to do nothing.
    if (!genel)
        genel = Grid->OyGenel1();
    if (!genel)
        return {};
    const QString md5 = WithMD5 ? QStringLiteral("_") + Grid->GetColumnsMD5() : QString();
    return genel->GridDizini() + Grid->OwnerClassName() + md5 + QStringLiteral("_") + Grid->objectName()
           + Grid->OY_IniEkParam() + Suffix;
}

void TK_OyRxDBGridGenelF::TabloYerleiminiKaydet1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        // The hash part is added only when the grid's GridSaveMD5 is set.
        const QString fileName = GridLayoutFileName(grid, QStringLiteral(".ini"), grid->GridSaveMD5());
        if (!fileName.isEmpty())
            grid->Save(fileName);
    });
}

void TK_OyRxDBGridGenelF::KayitliTabloYerlesiminiYukle1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        // Looks for the name without the column hash, whatever GridSaveMD5 says.
        const QString fileName = GridLayoutFileName(grid, QStringLiteral(".ini"), false);
        if (fileName.isEmpty())
            return;
        grid->Load(fileName);
        // The host's customize handler runs after a load so it can reapply anything the loaded
        // layout changed.
        if (const TOYRXDBGrid::TNotifyEvent customize = grid->OnCustomize())
            customize(grid);
    });
}

void TK_OyRxDBGridGenelF::OrjinalTabloYerleiminiYukle1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        // The "_o.ini" file holds the grid's designed layout, kept apart from the user's saved
        // one.
        const QString fileName = GridLayoutFileName(grid, QStringLiteral("_o.ini"), false);
        if (fileName.isEmpty())
            return;
        grid->Load(fileName);
        if (const TOYRXDBGrid::TNotifyEvent customize = grid->OnCustomize())
            customize(grid);
    });
}

// --- exports -----------------------------------------------------------------------------

QString TK_OyRxDBGridGenelF::ExportBaseName() const
{
    const TOyGenelCmp *genel = OyGenel();
    const QString folder = genel ? genel->ProgramDizini() : TUtils::Folder()->ExeFolder();
    return folder + QStringLiteral("TEMP/Temp");
}

void TK_OyRxDBGridGenelF::ExceleAktar1Click(QObject *Sender)
{
    RunCommand([this, Sender](TOYRXDBGrid *grid) {
        // The second plain transfer item selects kind 3; the first and any other sender select
        // kind 1.
        const quint16 kind = Sender == MenuItem(QStringLiteral("OpenOfficeAktar1")) ? 3 : 1;
        TOyRxDBGridPopup *component = OyRxDBGridPopup();
        QString password;
        if (component) {
            // The host's handler is given the component's ExcelSifreStr and the password is read
            // back after it returns, so whatever the handler leaves there is what the export uses.
            if (const auto handler = component->OnExceleAktar())
                handler(component, grid, component->ExcelSifreStr);
            password = component->ExcelSifreStr;
        }
        grid->ExcelAktar(ExportBaseName(), 0, kind, password);
    });
}

void TK_OyRxDBGridGenelF::HTMLyeAktar1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) { grid->HTMLAktar(ExportBaseName()); });
}

void TK_OyRxDBGridGenelF::XMLAktar1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) { grid->ExportToXML(ExportBaseName()); });
}

// --- dialogs and toggles -----------------------------------------------------------------

void TK_OyRxDBGridGenelF::SeciliCikti1Click()
{
    RunCommand([](TOYRXDBGrid *grid) { grid->SeciliCikti(); });
}

void TK_OyRxDBGridGenelF::CokluSecim1Click()
{
    // The XOR flips only the multiple-selection flag and keeps the other options.
    RunCommand([](TOYRXDBGrid *grid) { grid->SetOptions(grid->Options() ^ dgMultiSelect); });
}

void TK_OyRxDBGridGenelF::Ozelletir1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        // Handing the same component again would store the current layout as the designed one.
        if (TOyGenelCmp *genel = OyGenel(); genel && grid->OyGenel1() != genel)
            grid->SetOyGenel1(genel);
        grid->Customize();
    });
}

void TK_OyRxDBGridGenelF::TabCustomize1Click()
{
    RunCommand([](TOYRXDBGrid *grid) { grid->ExecuteTabOrderDialog(); });
}

void TK_OyRxDBGridGenelF::AltToplamClick()
{
    RunCommand([](TOYRXDBGrid *grid) { grid->SetOy_SummaryFooter(!grid->Oy_SummaryFooter()); });
}

void TK_OyRxDBGridGenelF::TamEkran1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        if (TOyGenelCmp *genel = OyGenel())
            genel->GridTamEkran(grid);
    });
}

// --- the field list for translators --------------------------------------------------------

QString TK_OyRxDBGridGenelF::InputBox(const QString &Prompt, const QString &Default)
{
    // Cancelling returns Default, so a cancelled prompt and an accepted default read the same to
    // the caller.
    QInputDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(windowTitle());
    box.setLabelText(Prompt);
    box.setTextValue(Default);
    return box.exec() == QDialog::Accepted ? box.textValue() : Default;
}

// Writes one line per field of the data set; the first line carries all six parts, later lines
// leave both display parts empty. With group "G", display "GD", set "D", display "DD", field A
// captioned "Ad" and field B with no column, the lines are "G|GD|D|DD|A|Ad|" and "G||D||B||".
QStringList TK_OyRxDBGridGenelF::AlanListesi(const TOYRXDBGrid *Grid, platform::TDataSet *DataSet,
                                             const QString &Grup, const QString &GrupDisplay,
                                             const QString &DataSetAdi, const QString &DataSetDisplay)
{
    QStringList lines;
    if (!DataSet)
        return lines;
    const QString bar = QStringLiteral("|");
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        const platform::TField *field = DataSet->Fields()[i];
        QString caption;
        // The caption comes from the first grid column bound to the field, and stays empty when no
        // column is or the grid is null.
        for (int k = 0; Grid && k < Grid->Columns().Count(); ++k)
            if (Grid->Columns()[k]->Field() == field) {
                caption = Grid->Columns()[k]->Title().Caption;
                break;
            }
        if (i == 0)
            lines << Grup + bar + GrupDisplay + bar + DataSetAdi + bar + DataSetDisplay + bar + field->FieldName() + bar
                         + caption + bar;
        else
            lines << Grup + QStringLiteral("||") + DataSetAdi + QStringLiteral("||") + field->FieldName() + bar + caption
                         + bar;
    }
    return lines;
}

QString TK_OyRxDBGridGenelF::AlanListesiDosyaAdi(const QString &Folder, const QString &Name)
{
    // The typed name is a file of the program folder, nothing else.
    if (Name.trimmed().isEmpty() || Name.contains(u'/') || Name.contains(u'\\') || Name.contains(QStringLiteral(".."))
        || Name.contains(QChar(0)))
        return {};
    // For example "Liste" in folder "P/" gives "P/Liste.txt", while "a/b", "..x" or a blank name
    // gives an empty string.
    return Folder + Name + QStringLiteral(".txt");
}

void TK_OyRxDBGridGenelF::AlanAl1Click()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        // A cancelled prompt yields an empty string, so cancelling the last prompt ends in the
        // invalid-name message.
        const QString grup = InputBox(QStringLiteral("Grup Adı"));
        const QString grupDisplay = InputBox(QStringLiteral("Grup Adı Display"));
        const QString dataSetAdi = InputBox(QStringLiteral("DataSet Adı"));
        const QString dataSetDisplay = InputBox(QStringLiteral("DataSet Adı Display"));
        TOyGenelCmp *genel = OyGenel();
        // Without a general component the list goes to the program folder as well.
        const QString folder = genel ? genel->ProgramDizini() : TUtils::Folder()->ExeFolder();
        const QString fileName = AlanListesiDosyaAdi(folder, dataSetDisplay);
        if (fileName.isEmpty()) {
            if (genel)
                genel->MesajBilgiExit(true, genel->_(QStringLiteral("Geçersiz dosya adı.")), 1);
            // RunCommand catches this abort, so nothing is written and no further message is
            // shown.
            platform::Abort();
        }
        const QStringList lines = AlanListesi(grid, grid->DataSet(), grup, grupDisplay, dataSetAdi, dataSetDisplay);
        QByteArray bytes;
        // Each line is converted to the ANSI code page and ended with CR LF.
        for (const QString &line : lines)
            bytes += platform::ToAnsi(line) + "\r\n";
        QFile file(fileName);
        // A failed open or short write becomes a std::runtime_error, which RunCommand shows to the
        // user.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    });
}

void TK_OyRxDBGridGenelF::BuildColumnChooser()
{
    m_panelColVisible = new QWidget(this);
    m_panelColVisible->setObjectName(QStringLiteral("PanelColVisbleState"));
    m_panelColVisible->hide();
    auto *layout = new QVBoxLayout(m_panelColVisible);
    // The list's columns are exactly the items' width; its height leaves a little more
    // than the items, as the list wraps only an item that would cross its last line.
    layout->setContentsMargins(0, 1, 0, 1);
    m_checkListBoxCol = new QListWidget(m_panelColVisible);
    m_checkListBoxCol->setObjectName(QStringLiteral("CheckListBoxCol"));
    m_checkListBoxCol->setFrameShape(QFrame::NoFrame);
    // The panel's size is computed from the items; the list takes whatever it is given.
    m_checkListBoxCol->setMinimumSize(1, 1);
    m_checkListBoxCol->setFlow(QListView::TopToBottom);
    m_checkListBoxCol->setWrapping(true);
    m_checkListBoxCol->setResizeMode(QListView::Adjust);
    m_checkListBoxCol->setUniformItemSizes(true);
    m_checkListBoxCol->setSpacing(0);
    m_checkListBoxCol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_checkListBoxCol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport filter supplies drag-to-reorder; see eventFilter.
    m_checkListBoxCol->viewport()->installEventFilter(this);
    layout->addWidget(m_checkListBoxCol);
    connect(m_checkListBoxCol, &QListWidget::itemChanged, this, [this] {
        // m_filling is set while this form fills or reconciles the list, so only the user's own
        // clicks change the grid's columns.
        if (!m_filling)
            ColumnChecked();
    });
    // Ticks every 50 ms while a drag is on, scrolling the list when the cursor has left it.
    m_timerMove = new QTimer(this);
    m_timerMove->setObjectName(QStringLiteral("TimerMOVE"));
    m_timerMove->setInterval(50);
    connect(m_timerMove, &QTimer::timeout, this, &TK_OyRxDBGridGenelF::DragScroll);
}

void TK_OyRxDBGridGenelF::BuildSummaryType()
{
    m_panelSummaryType = new QWidget(this);
    m_panelSummaryType->setObjectName(QStringLiteral("PanelSummaryType"));
    m_panelSummaryType->hide();
    auto *layout = new QVBoxLayout(m_panelSummaryType);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summaryTypeList = new QListWidget(m_panelSummaryType);
    m_summaryTypeList->setObjectName(QStringLiteral("SummaryTypeList"));
    // In the order of the footer's kinds.
    m_summaryTypeList->addItems({QStringLiteral("Hiçbiri"), QStringLiteral("Toplamı"), QStringLiteral("Ortalaması"),
                                 QStringLiteral("Kayıt Sayısı"), QStringLiteral("Maksimum"),
                                 QStringLiteral("Minimum")});
    layout->addWidget(m_summaryTypeList);
    connect(m_summaryTypeList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The clicked row number is the kind handed to the callback, so the list order above must
        // not change.
        const int kind = m_summaryTypeList->row(item);
        // Taken first: closing the pop-up may end the box that asked.
        const std::function<void(int)> choose = std::move(m_onChooseSummary);
        m_onChooseSummary = nullptr;
        m_popup->FormPopupClose();
        if (choose)
            choose(kind);
    });
}

void TK_OyRxDBGridGenelF::BuildDateGroup()
{
    m_groupDate = new QGroupBox(this);
    m_groupDate->setObjectName(QStringLiteral("GroupDATE"));
    m_groupDate->hide();
    auto *layout = new QHBoxLayout(m_groupDate);
    m_dateEdit = new TsDBDateEdit(m_groupDate);
    m_dateEdit->setObjectName(QStringLiteral("sDBDateEdit1"));
    m_timeEdit = new TOyDBTimeEdit(m_groupDate);
    m_timeEdit->setObjectName(QStringLiteral("OyDBTimeEdit1"));
    // Both edits pass their keys through the form key filter: no apostrophes, Enter
    // moves on.
    m_dateEdit->installEventFilter(this);
    m_timeEdit->installEventFilter(this);
    m_dateOk = new QPushButton(QStringLiteral("Tamam"), m_groupDate);
    m_dateOk->setObjectName(QStringLiteral("sButton1"));
    connect(m_dateOk, &QPushButton::clicked, this, [this] { AcceptPanelDialog(m_dateOk); });
    layout->addWidget(m_dateEdit);
    layout->addWidget(m_timeEdit);
    layout->addWidget(m_dateOk);
    // Sized once to its contents, since the edits and button never change.
    m_groupDate->resize(m_groupDate->sizeHint());
}

void TK_OyRxDBGridGenelF::BuildMemoPanel()
{
    m_panelBlob = new QWidget(this);
    m_panelBlob->setObjectName(QStringLiteral("PanelBLOB"));
    m_panelBlob->hide();
    auto *layout = new QVBoxLayout(m_panelBlob);
    m_memoBlob = new QPlainTextEdit(m_panelBlob);
    m_memoBlob->setObjectName(QStringLiteral("MemoBLOB"));
    m_blobOk = new QPushButton(QStringLiteral("Tamam"), m_panelBlob);
    m_blobOk->setObjectName(QStringLiteral("BtnOK"));
    connect(m_blobOk, &QPushButton::clicked, this, [this] { AcceptPanelDialog(m_blobOk); });
    layout->addWidget(m_memoBlob, 1);
    layout->addWidget(m_blobOk, 0, Qt::AlignRight);
    // A fixed starting size; the dialog that borrows the panel may resize it.
    m_panelBlob->resize(400, 300);
}

void TK_OyRxDBGridGenelF::BuildImages()
{
    m_images = new TImageList(16, 16, this);
    m_images->setObjectName(QStringLiteral("ImageList16"));
    // 0 sum: a sigma.
    m_images->Add(Glyph([](QPainter &p) {
        p.drawPolyline(QPolygonF({{12, 3}, {4, 3}, {9, 8}, {4, 13}, {12, 13}}));
    }));
    // 1 average: x with a bar over it.
    m_images->Add(Glyph([](QPainter &p) {
        p.drawLine(QPointF(4, 3), QPointF(12, 3));
        p.drawLine(QPointF(4, 6), QPointF(12, 13));
        p.drawLine(QPointF(12, 6), QPointF(4, 13));
    }));
    // 2 count: a hash sign.
    m_images->Add(Glyph([](QPainter &p) {
        p.drawLine(QPointF(6, 2), QPointF(5, 14));
        p.drawLine(QPointF(11, 2), QPointF(10, 14));
        p.drawLine(QPointF(2, 6), QPointF(14, 6));
        p.drawLine(QPointF(2, 10), QPointF(14, 10));
    }));
    // 3 maximum: a triangle pointing up; 4 minimum: one pointing down.
    for (const bool up : {true, false})
        m_images->Add(Glyph([up](QPainter &p) {
            QPainterPath path;
            path.moveTo(8, up ? 3 : 13);
            path.lineTo(14, up ? 12 : 4);
            path.lineTo(2, up ? 12 : 4);
            path.closeSubpath();
            p.fillPath(path, p.pen().color());
        }));
    // 5 none: a dash.
    m_images->Add(Glyph([](QPainter &p) { p.drawLine(QPointF(4, 8), QPointF(12, 8)); }));
}

// Tries one, two, up to n list columns, each time needing ceil(n/k) rows of ColItemHeight plus 4
// pixels of margin, and takes the first shape that fits below the title row, else above the grid.
// With 10 columns the heights tried are 10, 5, 4, 3, 2 ... rows of items plus 4; the last member
// of the result is true when the panel opens below.
TColVisiblePlacement TK_OyRxDBGridGenelF::ColVisiblePlacement(int Columns, int GridTop, int TitleHeight,
                                                              const QRect &Screen)
{
    // A negative count counts as zero, which still tries one shape and gives a 4 pixel high panel.
    const int n = std::max(Columns, 0);
    const int screenEnd = Screen.top() + Screen.height();
    for (int k = 1; k <= std::max(n, 1); ++k) {
        const int h = (n + k - 1) / k * ColItemHeight + 4;
        // Below means strictly before the screen's end; above only needs the top edge to stay on
        // the screen.
        if (GridTop + TitleHeight + h < screenEnd)
            return {k, h, GridTop + TitleHeight, true};
        if (GridTop - h >= Screen.top())
            return {k, h, GridTop - h, false};
    }
    // Not even one item per list column fits: that shape under the title row, and the
    // pop-up keeps it on the screen.
    return {std::max(n, 1), (n > 0 ? ColItemHeight : 0) + 4, GridTop + TitleHeight, true};
}

void TK_OyRxDBGridGenelF::ColVisibleFormAc(TOYRXDBGrid *OyRxDbGrid, int ColWidths, int RowHeights)
{
    Q_UNUSED(ColWidths);
    // Excel-type grids get no column chooser; GccOyRxDbGrid keeps the grid for the check, move and
    // close handlers until the next chooser or summary list replaces it.
    if (!OyRxDbGrid || OyRxDbGrid->Oy_PopupMenuType() == gptExcel)
        return;
    GccOyRxDbGrid = OyRxDbGrid;
    const QPoint origin = OyRxDbGrid->mapToGlobal(QPoint(0, 0));
    const TDBGridColumns &columns = OyRxDbGrid->Columns();
    QScreen *screen = OyRxDbGrid->screen() ? OyRxDbGrid->screen() : QGuiApplication::primaryScreen();
    // Falls back to an 800 by 600 rectangle when no screen can be found.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const TColVisiblePlacement placement = ColVisiblePlacement(columns.Count(), origin.y(), RowHeights, screenRect);

    // Suppresses itemChanged while the list is rebuilt, so filling it does not send every check
    // state back to the grid.
    m_filling = true;
    m_checkListBoxCol->clear();
    int widest = 0;
    const QFontMetrics metrics(m_checkListBoxCol->font());
    for (int i = 0; i < columns.Count(); ++i) {
        // A column without a caption is titled by its field, as on the grid.
        const QString caption = columns[i]->Title().Caption;
        auto *item = new QListWidgetItem(caption.isEmpty() ? columns[i]->FieldName() : caption, m_checkListBoxCol);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(columns[i]->Visible() ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    }
    // Every item gets the widest caption plus a fixed 25 pixels, so the list columns line up and
    // the panel width is simply that width times their number.
    const int itemWidth = widest + 25;
    for (int i = 0; i < m_checkListBoxCol->count(); ++i)
        m_checkListBoxCol->item(i)->setSizeHint(QSize(itemWidth, ColItemHeight));
    m_filling = false;

    m_panelColVisible->resize(itemWidth * placement.ListColumns, placement.Height);
    // The layout and the list's item layout are brought up to date at the new size before the
    // panel is placed and shown, so they do not wait for a later event.
    m_panelColVisible->layout()->activate();
    m_checkListBoxCol->doItemsLayout();
    // PositionTasmaAyarla adjusts the left edge of the grid and the chosen top before the panel is
    // shown there.
    const QPoint at = m_popup->PositionTasmaAyarla(QPoint(origin.x(), placement.Top), m_panelColVisible);
    m_popup->ShowPopup(m_panelColVisible, at);
}

// List row i is taken to be grid column i; rows and columns are matched by position only, up to
// the shorter of the two counts.
void TK_OyRxDBGridGenelF::ColumnChecked()
{
    TOYRXDBGrid *grid = GccOyRxDbGrid;
    if (!grid)
        return;
    TDBGridColumns &columns = grid->Columns();
    m_filling = true;
    // The visibility changes are wrapped in BeginUpdate and EndUpdate so the grid handles them as
    // one change rather than one per column.
    columns.BeginUpdate();
    for (int i = 0; i < m_checkListBoxCol->count() && i < columns.Count(); ++i) {
        QListWidgetItem *item = m_checkListBoxCol->item(i);
        columns[i]->SetVisible(item->checkState() == Qt::Checked);
    }
    columns.EndUpdate();
    // The form may refuse a choice: the marks show what the columns became.
    if (const TOYRXDBGrid::TNotifyEvent customize = grid->OnCustomize())
        customize(this);
    if (const TOYRXDBGrid::TNotifyEvent customizePanel = grid->OnCustomizePanel())
        customizePanel(this);
    // The marks are rewritten from the columns' final state, with m_filling still set so the
    // rewrite does not start another round.
    for (int i = 0; i < m_checkListBoxCol->count() && i < columns.Count(); ++i)
        m_checkListBoxCol->item(i)->setCheckState(columns[i]->Visible() ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

// Moves list row From to row To and the grid column at From to the same place. A drop outside the
// items arrives as -1 and goes to the end: with 5 rows, From 1 and To -1 become a move to row 4.
void TK_OyRxDBGridGenelF::MoveColumnItem(int From, int To)
{
    const int count = m_checkListBoxCol->count();
    if (From < 0 || From >= count)
        return;
    if (To < 0 || To >= count)
        To = count - 1;
    if (To == From)
        return;
    m_filling = true;
    QListWidgetItem *item = m_checkListBoxCol->takeItem(From);
    m_checkListBoxCol->insertItem(To, item);
    m_filling = false;
    TOYRXDBGrid *grid = GccOyRxDbGrid;
    // The list row moves even when the grid has fewer columns than the list; only the grid side is
    // skipped.
    if (!grid || From >= grid->Columns().Count())
        return;
    grid->Columns()[From]->SetIndex(std::min(To, grid->Columns().Count() - 1));
    if (const TOYRXDBGrid::TNotifyEvent customize = grid->OnCustomize())
        customize(this);
}

bool TK_OyRxDBGridGenelF::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses of the date and time edits go through KeyPressKontrol, which may clear the
    // character; a cleared character means the key is swallowed.
    if ((watched == m_dateEdit || watched == m_timeEdit) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        TOyGenelCmp *genel = OyGenel();
        if (text.isEmpty() || !genel)
            return false;
        QChar key = text.at(0);
        genel->KeyPressKontrol(static_cast<QWidget *>(watched)->window(), key);
        return key.isNull();
    }
    if (watched != m_checkListBoxCol->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // indexAt gives row -1 when the press is not on an item, and then no drag starts.
            m_pressPos = mouse->position().toPoint();
            MovingIndex = m_checkListBoxCol->indexAt(m_pressPos).row();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag starts only once the left button has moved the system's drag distance from the
        // press point, so an ordinary click still toggles the check box.
        if ((mouse->buttons() & Qt::LeftButton) && MovingIndex >= 0 && !m_dragging
            && (mouse->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_timerMove->start();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_dragging) {
            m_dragging = false;
            m_timerMove->stop();
            MoveColumnItem(MovingIndex, m_checkListBoxCol->indexAt(mouse->position().toPoint()).row());
            // Consuming the release keeps the list from also handling it as a click on the drop
            // row.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TK_OyRxDBGridGenelF::DragScroll()
{
    const QPoint at = m_checkListBoxCol->mapFromGlobal(QCursor::pos());
    QScrollBar *bar = m_checkListBoxCol->verticalScrollBar();
    // The timer stops itself once the drag has ended or the cursor is back within the list's
    // height; otherwise it scrolls one step toward the cursor.
    if (!m_dragging || (at.y() >= 0 && at.y() < m_checkListBoxCol->height())) {
        m_timerMove->stop();
        return;
    }
    bar->setValue(bar->value() + (at.y() < 0 ? -bar->singleStep() : bar->singleStep()));
}

void TK_OyRxDBGridGenelF::PopupClosed()
{
    // Only the column chooser needs work on close; closes of the other panels pass through
    // untouched.
    if (m_popup->PopupControl() == m_panelColVisible) {
        m_dragging = false;
        m_timerMove->stop();
        if (TOYRXDBGrid *grid = GccOyRxDbGrid) {
            grid->SetColVisibleBtnState(false);
            grid->viewport()->update();
            // The choice is the user's layout from now on.
            if (grid->OyGenel1())
                grid->Save();
        }
    }
}

void TK_OyRxDBGridGenelF::SummaryTypeListAc(TOYRXDBGrid *Grid, QWidget *Box, int MathType,
                                           std::function<void(int MathType)> OnChoose)
{
    // Without a box to anchor to, nothing is shown and the stored grid, box and callback are left
    // as they were.
    if (!Box)
        return;
    GccOyRxDbGrid = Grid;
    OyFooterCalcEdit = Box;
    m_onChooseSummary = std::move(OnChoose);
    // Marks the current kind; an out-of-range MathType leaves no row current.
    m_summaryTypeList->setCurrentRow(MathType);
    const int rowHeight = m_summaryTypeList->sizeHintForRow(0);
    const int width = std::max(Box->width(), m_summaryTypeList->sizeHintForColumn(0) + 8);
    // Tall enough for every row plus 4 pixels, at least as wide as the box, and shown under it:
    // with six rows of 20 pixels the panel is 124 high.
    m_panelSummaryType->resize(width, rowHeight * m_summaryTypeList->count() + 4);
    m_popup->ShowPopup(m_panelSummaryType, Box, alBottom);
}

TK_OyRxDBGridGenelF *K_OyRxDBGridGenelF()
{
    // The QPointer goes null if the form is ever deleted, and the next call then builds a new one.
    static QPointer<TK_OyRxDBGridGenelF> form;
    if (!form) {
        form = new TK_OyRxDBGridGenelF();
        // Top-level and never shown: it goes when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return form;
}
