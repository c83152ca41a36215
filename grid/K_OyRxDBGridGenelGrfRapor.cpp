// The graph report menu and designer of the grids' pop-up form: the report list dialog,
// the designer panel with its memory table of value rows, and the field list drop-down.

#include "K_OyRxDBGridGenelU.h"

#include "Abort.h"
#include "FamilyColor.h"
#include "IniFile.h"
#include "ItemRowHeight.h"
#include "OYRXDBGrid.h"
#include "OyFiltreEdit.h"
#include "OyGenelU.h"
#include "OyGridGrfRapor.h"
#include "OyMemoryData.h"
#include "OyPopupU.h"
#include "PopupFormU.h"

#include <QColorDialog>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

using namespace platform;

namespace {

// Nine captions. Their combo values are i - 1, so "Yok" is stored as -1 and "Haftanın Günü" as 7.
const char *const kAnalizCaptions[] = {"Yok", "Günlük", "Haftalık", "Aylık", "3 Aylık", "6 Aylık", "Yıllık",
                                       "Saatlik", "Haftanın Günü"};

QDialog *DialogOf(QWidget *panel)
{
    // Null when the panel's window is not a dialog; every caller checks for this.
    return qobject_cast<QDialog *>(panel->window());
}

} // namespace

/// The designer's widgets and memory table, made on first use and owned by the form.
class TGrfDesigner : public QObject
{
public:
    // Parented to the form, so it is deleted with it. The table is owned through tableOwner and
    // the widgets through their parents.
    explicit TGrfDesigner(TK_OyRxDBGridGenelF *owner) : QObject(owner), form(owner) {}

    // A double click on the rows' grid works on the clicked cell's column; Enter in the
    // field list takes the field.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The grid's columns are numbered after its fixed columns, so the index is shifted before
        // Columns() is used. The double click is always consumed, even outside a cell.
        if (grid && watched == grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            // The designer's columns are all shown, after the grid's fixed columns.
            const QModelIndex index = grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            const int column = index.column() - grid->FixedCols();
            if (index.isValid() && column >= 0 && column < grid->Columns().Count()) {
                grid->setCurrentIndex(index);
                form->GrfGridDblClick(grid->Columns()[column]->FieldName());
            }
            return true;
        }
        if (watched == fieldList && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                try {
                    // Errors are swallowed so none leaves the event filter, and the key is
                    // consumed either way.
                    form->GrfFieldListSec();
                } catch (const std::exception &) {
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    TK_OyRxDBGridGenelF *form;

    QWidget *panelEkle = nullptr, *header = nullptr, *trhPanel = nullptr, *panelFieldList = nullptr,
            *panelRapor = nullptr;
    QLineEdit *editAdi = nullptr;
    TOyFiltreComboBox *comboGrup = nullptr, *comboAnaliz = nullptr;
    QLabel *labelAdi = nullptr, *labelGrup = nullptr;
    // fieldList shows captions and fieldListValue holds the stored names at the same indexes; the
    // calculated field and GrfFieldListSec map one to the other by index.
    QListWidget *fieldList = nullptr, *fieldListValue = nullptr, *raporlar = nullptr;
    // Points to the object held by tableOwner.
    TOyMemoryData *table = nullptr;
    TDataSource *source = nullptr;
    TOYRXDBGrid *grid = nullptr;
    QPushButton *kayitEkle = nullptr, *kayitSil = nullptr, *tamam = nullptr, *iptal = nullptr,
                *raporTamam = nullptr, *raporIptal = nullptr;
    std::unique_ptr<TOyMemoryData> tableOwner;
};

// --- the menu -------------------------------------------------------------------------------

void TK_OyRxDBGridGenelF::ConnectGrafikRaporMenu()
{
    QAction *preview = MenuItem(QStringLiteral("GrfOnizleme"));
    // The property on the preview action stops a second call from connecting the commands twice.
    // Without that action, none of the four commands is connected.
    if (!preview || preview->property("grfConnected").toBool())
        return;
    preview->setProperty("grfConnected", true);
    const std::pair<const char *, void (TK_OyRxDBGridGenelF::*)()> commands[] = {
        {"GrfOnizleme", &TK_OyRxDBGridGenelF::GrfOnizlemeClick},
        {"GrfEkle", &TK_OyRxDBGridGenelF::GrfEkleClick},
        {"GrfTasarla", &TK_OyRxDBGridGenelF::GrfTasarlaClick},
        {"GrfSil", &TK_OyRxDBGridGenelF::GrfSilClick},
    };
    for (const auto &[name, command] : commands)
        if (QAction *item = MenuItem(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [this, command = command] { (this->*command)(); });
}

QString TK_OyRxDBGridGenelF::GrafikIniDosyaAdi(const TOYRXDBGrid *Grid) const
{
    return TOyGridGrfRapor::DefinitionFileName(OyGenel(), Grid);
}

namespace {

// A report bound to the grid's dataset and definition file for one command.
void BindReport(TK_OyRxDBGridGenelF *form, TOyGridGrfRapor &rapor, TOYRXDBGrid *grid)
{
    // With no data source, the report is bound to no dataset.
    rapor.SetComponent(form->OyGenel(), grid->DataSource() ? grid->DataSource()->DataSet() : nullptr, grid,
                       form->GrafikIniDosyaAdi(grid));
}

// Runs action on the stored report the user picks from the list, loaded.
void WithChosenReport(TK_OyRxDBGridGenelF *form, TOYRXDBGrid *grid,
                      const std::function<void(TOyGridGrfRapor &rapor, const QString &name)> &action)
{
    TOyGridGrfRapor rapor;
    BindReport(form, rapor, grid);
    const QString name = form->GrafikRaporSec(&rapor);
    // Nothing is loaded or run when the list gave no name, or only a blank one.
    if (name.trimmed().isEmpty())
        return;
    rapor.IniFileYukle(name);
    action(rapor, name);
}

} // namespace

void TK_OyRxDBGridGenelF::GrfEkleClick()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        // A new report has no name yet, so saving it deletes no earlier key.
        TOyGridGrfRapor rapor;
        BindReport(this, rapor, grid);
        GrafikRaporKaydet(&rapor);
    });
}

QString TK_OyRxDBGridGenelF::GrafikRaporSec(TOyGridGrfRapor *Rapor)
{
    TOyGenelCmp *genel = OyGenel();
    // When there are no stored reports, a message is shown and nothing is returned.
    if (Rapor->RaporlarList.empty()) {
        if (genel)
            genel->MesajBilgi(genel->_(QStringLiteral("Kayıtlı grafik rapor yok")));
        return QString();
    }
    QStringList names;
    Rapor->RaporStringsYukle(names);
    QListWidget *list = ListBoxRaporlar();
    list->clear();
    list->addItems(names);
    // No row starts current; raporOk makes the only row current when the list has exactly one.
    list->setCurrentRow(-1);
    // Without a general component no dialog is shown, and the result is empty.
    if (!genel
        || genel->PanelFormGoster(PanelGrfRapor(), genel->_(QStringLiteral("Grafik Raporu")), true, true, false)
               != QDialog::Accepted)
        return QString();
    const QList<QListWidgetItem *> selected = list->selectedItems();
    // With several rows selected, the last one wins.
    return selected.isEmpty() ? QString() : selected.last()->text();
}

void TK_OyRxDBGridGenelF::GrfOnizlemeClick()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        WithChosenReport(this, grid, [](TOyGridGrfRapor &rapor, const QString &) { rapor.Onizleme(); });
    });
}

void TK_OyRxDBGridGenelF::GrfTasarlaClick()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        WithChosenReport(this, grid, [this](TOyGridGrfRapor &rapor, const QString &) { GrafikRaporKaydet(&rapor); });
    });
}

void TK_OyRxDBGridGenelF::GrfSilClick()
{
    RunCommand([this](TOYRXDBGrid *grid) {
        WithChosenReport(this, grid, [this](TOyGridGrfRapor &rapor, const QString &name) {
            TOyGenelCmp *genel = OyGenel();
            if (!genel)
                return;
            // Yes/No, "No" the default button, the question icon.
            const int answer = genel->MesajYESNO(genel->_(QStringLiteral("Grafik raporu silinecek.")) + QStringLiteral("\r\n")
                                                     + genel->_(QStringLiteral("Devam etmek istiyor musunuz?")),
                                                 0x100, 0x20);
            // Only this answer deletes the report.
            if (answer == 6)
                rapor.RaporSil(name);
        });
    });
}

// --- the designer's parts -----------------------------------------------------------------

void TK_OyRxDBGridGenelF::BuildGrafikRapor()
{
    // Built once; each accessor and each designer method calls this first.
    if (m_grf)
        return;
    m_grf = new TGrfDesigner(this);
    TGrfDesigner &d = *m_grf;

    // The value rows: a field, its operation and colour, with their shown texts.
    d.tableOwner = std::make_unique<TOyMemoryData>();
    d.table = d.tableOwner.get();
    d.table->setObjectName(QStringLiteral("GrfRapor_M"));
    // Each field is parented to the table and attached to it; a size of 0 keeps the field type's
    // default size.
    auto addField = [&d](TField *f, const char *name, int size, bool calculated) {
        f->setParent(d.table);
        f->SetFieldName(QString::fromLatin1(name));
        if (size)
            f->SetSize(size);
        if (calculated)
            f->SetFieldKind(fkCalculated);
        f->SetDataSet(d.table);
    };
    addField(new TStringField, "FIELD_NAME", 100, false);
    addField(new TSmallintField, "ISLEM_TURU", 0, false);
    addField(new TIntegerField, "COLOR", 0, false);
    addField(new TStringField, "ISLEM_TURU_STR", 50, true);
    // Holds a single space; the grid paints the cell in the row's colour.
    addField(new TStringField, "COLOR_STR", 1, true);
    addField(new TStringField, "FIELD_NAME_STR", 100, true);
    // ISLEM_TURU 1 reads "Toplamı", 2 reads "Sayısı", anything else is blank. The shown field name
    // is the fieldList caption at the index where fieldListValue holds the stored name (the last
    // match wins), or the stored name itself when the name is not listed.
    d.table->SetOnCalcFields([this](TDataSet *ds) {
        const int islem = ds->FieldByName(QStringLiteral("ISLEM_TURU"))->AsInteger();
        ds->FieldByName(QStringLiteral("ISLEM_TURU_STR"))
            ->SetAsString(islem == 1 ? QStringLiteral("Toplamı") : islem == 2 ? QStringLiteral("Sayısı") : QString());
        ds->FieldByName(QStringLiteral("COLOR_STR"))->SetAsString(QStringLiteral(" "));
        const QString name = ds->FieldByName(QStringLiteral("FIELD_NAME"))->AsString();
        QString caption = name;
        for (int i = 0; i < m_grf->fieldListValue->count(); ++i)
            if (m_grf->fieldListValue->item(i)->text() == name && i < m_grf->fieldList->count())
                caption = m_grf->fieldList->item(i)->text();
        ds->FieldByName(QStringLiteral("FIELD_NAME_STR"))->SetAsString(caption);
    });
    d.table->SetOnNewRecord([](TDataSet *ds) {
        // New rows start as "Toplamı".
        ds->FieldByName(QStringLiteral("ISLEM_TURU"))->SetAsInteger(1);
        // A random colour whose bytes each stay below 255.
        QRandomGenerator *r = QRandomGenerator::global();
        // The three bytes fill bits 0–23, the first one lowest, and the top byte stays zero.
        const int color = r->bounded(255) | (r->bounded(255) << 8) | (r->bounded(255) << 16);
        ds->FieldByName(QStringLiteral("COLOR"))->SetAsInteger(color);
    });
    // A row without a field is refused with EAbort after the message; callers catch it, so the row
    // stays in edit or insert.
    d.table->SetBeforePost([this](TDataSet *ds) {
        if (ds->FieldByName(QStringLiteral("FIELD_NAME"))->AsString().trimmed().isEmpty()) {
            if (TOyGenelCmp *genel = OyGenel())
                genel->MesajBilgi(genel->_(QStringLiteral("Veri alanını seçiniz.")), 0, m_grf->grid);
            throw EAbort();
        }
    });
    // A deletion goes ahead without asking when there is no general component.
    d.table->SetBeforeDelete([this](TDataSet *) {
        TOyGenelCmp *genel = OyGenel();
        if (genel && genel->MesajGosterONAY(mtKayitSil) != 6)
            throw EAbort();
    });
    // Opened here so the table is already active when TasarimDoldur fills it.
    d.table->Open();
    d.source = new TDataSource(d.table);
    d.source->SetDataSet(d.table);

    // The designer panel: name, group field, analysis type; the rows; OK and Cancel.
    d.panelEkle = new QWidget(this);
    d.panelEkle->setObjectName(QStringLiteral("PanelGrfRaporEkle"));
    d.panelEkle->hide();
    d.panelEkle->resize(520, 380);
    auto *layout = new QVBoxLayout(d.panelEkle);
    d.header = new QWidget(d.panelEkle);
    d.header->setObjectName(QStringLiteral("PanelGrfHeader"));
    auto *headerLayout = new QVBoxLayout(d.header);
    // Three rows in the header's 97 pixels (two in 68).
    headerLayout->setContentsMargins(4, 2, 4, 2);
    headerLayout->setSpacing(2);
    // label is returned through the reference so the caller keeps it; GrafikRaporTamamKontrol
    // builds its messages from labelAdi's and labelGrup's text.
    auto row = [&](QLabel *&label, const char *caption, QWidget *control, QWidget *parent, QVBoxLayout *to) {
        auto *line = new QWidget(parent);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(QString::fromUtf8(caption), line);
        // The controls line up at 150 pixels; a caption that needs more (larger text, a
        // longer translation) takes its width rather than losing letters.
        label->setMinimumWidth(150);
        control->setParent(line);
        h->addWidget(label);
        h->addWidget(control, 1);
        to->addWidget(line);
    };
    d.editAdi = new QLineEdit;
    d.editAdi->setObjectName(QStringLiteral("EditGrfAdi"));
    row(d.labelAdi, "Grafik Rapor Adı", d.editAdi, d.header, headerLayout);
    d.comboGrup = new TOyFiltreComboBox;
    d.comboGrup->setObjectName(QStringLiteral("ComboBoxYatayField"));
    KeepMarksAboveCapitals(d.comboGrup);
    row(d.labelGrup, "Gruplanacak Veri Alanı", d.comboGrup, d.header, headerLayout);
    d.trhPanel = new QWidget(d.header);
    d.trhPanel->setObjectName(QStringLiteral("TrhPanelAnaliz"));
    auto *trhLayout = new QVBoxLayout(d.trhPanel);
    trhLayout->setContentsMargins(0, 0, 0, 0);
    d.comboAnaliz = new TOyFiltreComboBox;
    d.comboAnaliz->setObjectName(QStringLiteral("ComboBoxAnlzTipi"));
    QLabel *labelAnaliz = nullptr;
    row(labelAnaliz, "Analiz Tipi", d.comboAnaliz, d.trhPanel, trhLayout);
    QStringList analizValues;
    // The captions and their values "-1".."7" are added side by side, so each index maps to its
    // stored analysis type.
    for (int i = 0; i < 9; ++i) {
        d.comboAnaliz->addItem(QString::fromUtf8(kAnalizCaptions[i]));
        analizValues << QString::number(i - 1);
    }
    d.comboAnaliz->SetValues(analizValues);
    headerLayout->addWidget(d.trhPanel);
    layout->addWidget(d.header);

    auto *buttons = new QHBoxLayout;
    d.kayitEkle = new QPushButton(QStringLiteral("Kayıt Ekle"), d.panelEkle);
    d.kayitSil = new QPushButton(QStringLiteral("Kayıt Sil"), d.panelEkle);
    buttons->addWidget(d.kayitEkle);
    buttons->addWidget(d.kayitSil);
    buttons->addStretch();
    layout->addLayout(buttons);

    d.grid = new TOYRXDBGrid(d.panelEkle);
    d.grid->setObjectName(QStringLiteral("OYRXDBGrid1"));
    // The three columns show the calculated fields. The grid is read-only, and cells change only
    // through double clicks handled by GrfGridDblClick.
    for (const auto &[field, caption, width] : {std::tuple{"FIELD_NAME_STR", "Veri Alanı", 220},
                                                std::tuple{"ISLEM_TURU_STR", "İşlem", 110},
                                                std::tuple{"COLOR_STR", "Renk", 60}}) {
        TColumn *column = d.grid->Columns().Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title().Caption = QString::fromUtf8(caption);
        column->SetWidth(width);
    }
    d.grid->SetReadOnly(true);
    d.grid->SetDataSource(d.source);
    d.grid->Loaded();
    // The colour cell shows the row's colour.
    const auto chained = d.grid->OnGetCellParams();
    // The previous handler runs first; this one then paints the colour cell with the row's COLOR.
    d.grid->SetOnGetCellParams([chained](QObject *sender, TField *field, TDBGridFont &font, qint32 &background,
                                         bool highlight) {
        if (chained)
            chained(sender, field, font, background, highlight);
        if (field && field->FieldName() == QLatin1String("COLOR_STR") && field->DataSet())
            background = field->DataSet()->FieldByName(QStringLiteral("COLOR"))->AsInteger();
    });
    // Mouse events reach the viewport, not the grid itself.
    d.grid->viewport()->installEventFilter(m_grf);
    layout->addWidget(d.grid, 1);

    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    d.tamam = new QPushButton(QStringLiteral("Tamam"), d.panelEkle);
    d.iptal = new QPushButton(QStringLiteral("İptal"), d.panelEkle);
    okRow->addWidget(d.tamam);
    okRow->addWidget(d.iptal);
    layout->addLayout(okRow);

    // The field list that drops down under the FIELD_NAME_STR cell.
    d.panelFieldList = new QWidget(this);
    d.panelFieldList->setObjectName(QStringLiteral("PanelFieldList"));
    d.panelFieldList->hide();
    d.panelFieldList->resize(220, 180);
    auto *fieldLayout = new QVBoxLayout(d.panelFieldList);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    d.fieldList = new QListWidget(d.panelFieldList);
    d.fieldList->setObjectName(QStringLiteral("ListBoxFieldList"));
    KeepMarksAboveCapitals(d.fieldList);
    d.fieldList->installEventFilter(m_grf);
    fieldLayout->addWidget(d.fieldList);
    d.fieldListValue = new QListWidget(d.panelFieldList);
    d.fieldListValue->setObjectName(QStringLiteral("ListBoxFieldListValue"));
    d.fieldListValue->hide();

    // The list of stored reports.
    d.panelRapor = new QWidget(this);
    d.panelRapor->setObjectName(QStringLiteral("PanelGrfRapor"));
    d.panelRapor->hide();
    d.panelRapor->resize(300, 320);
    auto *raporLayout = new QVBoxLayout(d.panelRapor);
    d.raporlar = new QListWidget(d.panelRapor);
    d.raporlar->setObjectName(QStringLiteral("ListBoxRaporlar"));
    KeepMarksAboveCapitals(d.raporlar);
    raporLayout->addWidget(d.raporlar, 1);
    auto *raporButtons = new QHBoxLayout;
    raporButtons->addStretch();
    d.raporTamam = new QPushButton(QStringLiteral("Tamam"), d.panelRapor);
    d.raporIptal = new QPushButton(QStringLiteral("İptal"), d.panelRapor);
    raporButtons->addWidget(d.raporTamam);
    raporButtons->addWidget(d.raporIptal);
    raporLayout->addLayout(raporButtons);

    // Behaviour. A refused step (EAbort) keeps things as they are; other failures show.
    auto guarded = [this](const std::function<void()> &step) {
        try {
            step();
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            if (TOyGenelCmp *genel = OyGenel())
                genel->MesajBilgi(genel->UserErrorText(e));
        }
    };
    // Each group change resets the analysis to "Yok". The analysis row is shown only for date-time
    // fields that are not time-only fields, and the header height is set to match.
    connect(d.comboGrup, &QComboBox::currentIndexChanged, this, [this](int index) {
        TGrfDesigner &d = *m_grf;
        d.trhPanel->hide();
        d.comboAnaliz->setCurrentIndex(0);
        auto *field = qobject_cast<TField *>(d.comboGrup->ValueObject(index));
        const bool dated = field && field->InheritsFrom(&TDateTimeField::staticMetaObject)
                           && !field->InheritsFrom(&TTimeField::staticMetaObject);
        d.trhPanel->setVisible(dated);
        d.header->setFixedHeight(dated ? 97 : 68);
    });
    // A new row shows no line in the grid until posted, and it needs a field first: the
    // field list drops down for it at once.
    connect(d.kayitEkle, &QPushButton::clicked, this, [this, guarded] {
        guarded([this] {
            m_grf->table->Append();
            GrfGridDblClick(QStringLiteral("FIELD_NAME_STR"));
        });
    });
    connect(d.kayitSil, &QPushButton::clicked, this, [this, guarded] {
        // A new row that was never posted is cancelled rather than deleted. A real deletion goes
        // through BeforeDelete's confirmation, and a refusal there ends in guarded.
        guarded([this] {
            TOyMemoryData *t = m_grf->table;
            if (t->State() == dsInsert)
                t->Cancel();
            else if (!t->IsEmpty())
                t->Delete();
        });
    });
    // The dialog stays open until every check in GrafikRaporTamamKontrol passes.
    connect(d.tamam, &QPushButton::clicked, this, [this] {
        if (GrafikRaporTamamKontrol())
            if (QDialog *dialog = DialogOf(m_grf->panelEkle))
                dialog->accept();
    });
    connect(d.iptal, &QPushButton::clicked, this, [this] {
        if (QDialog *dialog = DialogOf(m_grf->panelEkle))
            dialog->reject();
    });
    connect(d.fieldList, &QListWidget::itemDoubleClicked, this, [this, guarded] { guarded([this] { GrfFieldListSec(); }); });
    auto raporOk = [this] {
        QListWidget *list = m_grf->raporlar;
        if (list->count() == 1)
            list->setCurrentRow(0);
        if (QDialog *dialog = DialogOf(m_grf->panelRapor))
            dialog->accept();
    };
    connect(d.raporTamam, &QPushButton::clicked, this, raporOk);
    connect(d.raporlar, &QListWidget::itemDoubleClicked, this, raporOk);
    connect(d.raporIptal, &QPushButton::clicked, this, [this] {
        if (QDialog *dialog = DialogOf(m_grf->panelRapor))
            dialog->reject();
    });
}

QWidget *TK_OyRxDBGridGenelF::PanelGrfRaporEkle() { BuildGrafikRapor(); return m_grf->panelEkle; }
QWidget *TK_OyRxDBGridGenelF::PanelFieldList() { BuildGrafikRapor(); return m_grf->panelFieldList; }
QWidget *TK_OyRxDBGridGenelF::PanelGrfRapor() { BuildGrafikRapor(); return m_grf->panelRapor; }
QLineEdit *TK_OyRxDBGridGenelF::EditGrfAdi() { BuildGrafikRapor(); return m_grf->editAdi; }
TOyFiltreComboBox *TK_OyRxDBGridGenelF::ComboBoxYatayField() { BuildGrafikRapor(); return m_grf->comboGrup; }
TOyFiltreComboBox *TK_OyRxDBGridGenelF::ComboBoxAnlzTipi() { BuildGrafikRapor(); return m_grf->comboAnaliz; }
QWidget *TK_OyRxDBGridGenelF::TrhPanelAnaliz() { BuildGrafikRapor(); return m_grf->trhPanel; }
QWidget *TK_OyRxDBGridGenelF::GrfHeaderPanel() { BuildGrafikRapor(); return m_grf->header; }
QListWidget *TK_OyRxDBGridGenelF::ListBoxFieldList() { BuildGrafikRapor(); return m_grf->fieldList; }
QListWidget *TK_OyRxDBGridGenelF::ListBoxFieldListValue() { BuildGrafikRapor(); return m_grf->fieldListValue; }
QListWidget *TK_OyRxDBGridGenelF::ListBoxRaporlar() { BuildGrafikRapor(); return m_grf->raporlar; }
TOyMemoryData *TK_OyRxDBGridGenelF::GrfRapor_M() { BuildGrafikRapor(); return m_grf->table; }
TOYRXDBGrid *TK_OyRxDBGridGenelF::OYRXDBGrid1() { BuildGrafikRapor(); return m_grf->grid; }
QPushButton *TK_OyRxDBGridGenelF::GrfKayitEkle() { BuildGrafikRapor(); return m_grf->kayitEkle; }
QPushButton *TK_OyRxDBGridGenelF::GrfKayitSil() { BuildGrafikRapor(); return m_grf->kayitSil; }
QPushButton *TK_OyRxDBGridGenelF::GrfTamam() { BuildGrafikRapor(); return m_grf->tamam; }
QPushButton *TK_OyRxDBGridGenelF::GrfIptal() { BuildGrafikRapor(); return m_grf->iptal; }
QPushButton *TK_OyRxDBGridGenelF::GrfRaporTamam() { BuildGrafikRapor(); return m_grf->raporTamam; }

// --- filling, checking and writing -----------------------------------------------------------

void TK_OyRxDBGridGenelF::TasarimDoldur(TOyGridGrfRapor *Rapor)
{
    BuildGrafikRapor();
    TGrfDesigner &d = *m_grf;
    // Stored so GrafikRaporTamamKontrol can compare the new name with this report's other reports.
    GccOyGridGrfRapor = Rapor;
    TOyGenelCmp *genel = OyGenel();
    if (!d.table->Active())
        d.table->Open();
    // Cancel first drops an unposted row left from an earlier use before the table is emptied.
    d.table->Cancel();
    d.table->EmptyDataSet();
    d.editAdi->clear();
    d.comboGrup->clear();
    d.comboGrup->SetValues({});
    d.fieldList->clear();
    d.fieldListValue->clear();

    TDataSet *ds = Rapor->SourceDS;
    TOYRXDBGrid *grid = Rapor->OyGrid();
    // The title of the last grid column showing the stored name; else the translated name.
    auto caption = [grid, genel](const QString &name) {
        QString found;
        if (grid)
            for (int i = 0; i < grid->Columns().Count(); ++i) {
                const TField *f = grid->Columns()[i]->Field();
                if (f && (f->Origin() == name || (f->Origin().trimmed().isEmpty() && f->FieldName() == name)))
                    found = grid->Columns()[i]->Title().Caption;
            }
        return !found.isEmpty() ? found : genel ? genel->_(name) : name;
    };
    QStringList values;
    QList<TField *> objects;
    if (ds)
        for (TField *f : ds->Fields()) {
            if (f->Calculated())
                continue;
            const QString name = TOyGridGrfRapor::StoredFieldName(f);
            values << name;
            objects << f;
            d.comboGrup->addItem(caption(name));
            if (f->InheritsFrom(&TNumericField::staticMetaObject)) {
                d.fieldListValue->addItem(name);
                d.fieldList->addItem(caption(name));
            }
        }
    {
        // Signals are blocked while values and objects are only partly set; the index handler runs
        // once, at the emit below. A stored group field that is missing leaves index -1, which the
        // check refuses.
        const QSignalBlocker block(d.comboGrup);
        d.comboGrup->SetValues(values);
        for (int i = 0; i < objects.size(); ++i)
            d.comboGrup->SetValueObject(i, objects[i]);
        d.comboGrup->setCurrentIndex(values.indexOf(Rapor->GroupField.GrupFieldName));
    }
    d.editAdi->setText(Rapor->RaporAdi);
    d.table->DisableControls();
    for (const auto &v : Rapor->VerilerList)
        d.table->AppendRecord({v->FieldName, int(v->Islem_Turu), v->Color});
    d.table->First();
    d.table->EnableControls();
    // Emitted by hand so the analysis row matches the group. Because it resets the analysis to
    // "Yok", the stored type is set only after it.
    emit d.comboGrup->currentIndexChanged(d.comboGrup->currentIndex());
    const int analiz = d.comboAnaliz->Values().indexOf(QString::number(Rapor->AnalizTipi));
    // An unknown stored type falls back to "Yok".
    d.comboAnaliz->setCurrentIndex(analiz < 0 ? 0 : analiz);
}

bool TK_OyRxDBGridGenelF::GrafikRaporTamamKontrol()
{
    BuildGrafikRapor();
    TGrfDesigner &d = *m_grf;
    TOyGenelCmp *genel = OyGenel();
    auto fail = [genel](const QString &text, QWidget *control) {
        if (genel) {
            genel->MesajBilgi(text, 0, control);
            genel->SetFocus(control);
        }
        return false;
    };
    auto missing = [&](QLabel *label, QWidget *control) {
        return fail(genel ? genel->_(QStringLiteral("Eksik/Geçersiz bilgi girişi : ")) + genel->_(label->text())
                          : label->text(),
                    control);
    };
    try {
        // Posts any pending row first. A refusal from BeforePost has already shown its message.
        d.table->CheckBrowseMode();
    } catch (const EAbort &) {
        return false;
    }
    const QString name = d.editAdi->text().trimmed();
    // A name the definition file could not give back is refused like a blank one.
    if (!TOyGridGrfRapor::GecerliRaporAdi(name))
        return missing(d.labelAdi, d.editAdi);
    if (d.comboGrup->currentIndex() < 0)
        return missing(d.labelGrup, d.comboGrup);
    if (d.table->IsEmpty())
        return fail(genel ? genel->_(QStringLiteral("En az 1 veri alanı giriniz.")) : QString(), d.grid);
    auto *rapor = qobject_cast<TOyGridGrfRapor *>(GccOyGridGrfRapor.data());
    if (rapor) {
        // Names match by the locale's rules, and also where the definition file would keep
        // them under one key (it folds case without the locale: Turkish "ALIS" is "Alis"
        // there), so a new name never overwrites another report's definition.
        const auto sameName = [](const QString &a, const QString &b) {
            return TOyGenelCmp::OyUpperCase(a) == TOyGenelCmp::OyUpperCase(b) || a.compare(b, Qt::CaseInsensitive) == 0;
        };
        // Keeping the loaded report's own name skips the duplicate check, so an edited report can
        // be saved under its old name.
        const bool ownName = sameName(name, rapor->RaporAdi.trimmed());
        for (const auto &r : rapor->RaporlarList)
            if (!ownName && sameName(r->RaporAdi, name))
                return fail(genel ? genel->_(QStringLiteral("Bu isimde bir rapor mevcut.")) + QStringLiteral("\r\n")
                                        + genel->_(QStringLiteral("Lütfen rapor adını değiştirin."))
                                  : QString(),
                            d.editAdi);
    }
    return true;
}

bool TK_OyRxDBGridGenelF::GrafikRaporKaydet(TOyGridGrfRapor *Rapor)
{
    TasarimDoldur(Rapor);
    TGrfDesigner &d = *m_grf;
    TOyGenelCmp *genel = OyGenel();
    const int result = genel ? genel->PanelFormGoster(d.panelEkle, genel->_(QStringLiteral("Grafik Rapor Tasarımı")),
                                                      true, true, false)
                             : int(QDialog::Rejected);
    // Cancelling drops any unposted row and writes nothing.
    if (result != QDialog::Accepted) {
        d.table->Cancel();
        return false;
    }
    std::vector<TVeri> rows;
    for (d.table->First(); !d.table->Eof(); d.table->Next()) {
        TVeri v;
        v.FieldName = d.table->FieldByName(QStringLiteral("FIELD_NAME"))->AsString();
        v.Islem_Turu = quint8(d.table->FieldByName(QStringLiteral("ISLEM_TURU"))->AsInteger());
        v.Color = d.table->FieldByName(QStringLiteral("COLOR"))->AsInteger();
        rows.push_back(v);
    }
    const QString name = d.editAdi->text().trimmed();
    // An empty index gives an empty string, and a missing analysis gives "-1".
    const QString group = d.comboGrup->Values().value(d.comboGrup->currentIndex());
    const int analiz = d.comboAnaliz->Values().value(d.comboAnaliz->currentIndex(), QStringLiteral("-1")).toInt();
    IniFile ini(Rapor->FIniFilename);
    // The old key is deleted first, so a renamed report leaves no definition under its old name.
    if (!Rapor->RaporAdi.trimmed().isEmpty())
        ini.deleteKey(QString(), Rapor->RaporAdi);
    ini.writeString(QString(), name, TOyGridGrfRapor::TanimDegeri(name, group, rows, analiz));
    ini.save();
    return true;
}

void TK_OyRxDBGridGenelF::GrfGridDblClick(const QString &FieldName)
{
    BuildGrafikRapor();
    TGrfDesigner &d = *m_grf;
    TOyMemoryData *t = d.table;
    // Needs an open table with a current row, or with the new row just appended.
    if (!t->Active() || (t->IsEmpty() && t->State() != dsInsert))
        return;
    try {
        if (FieldName == QLatin1String("FIELD_NAME_STR")) {
            const QString current = t->FieldByName(QStringLiteral("FIELD_NAME"))->AsString();
            for (int i = 0; i < d.fieldListValue->count(); ++i)
                if (d.fieldListValue->item(i)->text() == current)
                    d.fieldList->setCurrentRow(i);
            for (int i = 0; i < d.grid->Columns().Count(); ++i)
                if (d.grid->Columns()[i]->FieldName() == FieldName)
                    d.panelFieldList->resize(std::max(120, d.grid->Columns()[i]->Width()), d.panelFieldList->height());
            OyPopup1()->ShowPopup(d.panelFieldList, d.grid, true);
            d.fieldList->setFocus();
        } else if (FieldName == QLatin1String("ISLEM_TURU_STR")) {
            TField *islem = t->FieldByName(QStringLiteral("ISLEM_TURU"));
            if (t->State() == dsBrowse)
                t->Edit();
            // Switches between 1 and 2; any other value becomes 1. The row is posted at once, and
            // a refusal leaves it being edited.
            islem->SetAsInteger(islem->AsInteger() == 1 ? 2 : 1);
            t->Post();
        } else if (FieldName == QLatin1String("COLOR_STR")) {
            QColor color = FamilyColorToQColor(t->FieldByName(QStringLiteral("COLOR"))->AsInteger());
            // When the ColorDialog1 hook is set, it is used instead of the standard dialog; a
            // cancelled choice leaves the colour unchanged.
            const bool chosen = ColorDialog1 ? ColorDialog1(color) : [&color, this] {
                const QColor picked = QColorDialog::getColor(color, this);
                if (picked.isValid())
                    color = picked;
                return picked.isValid();
            }();
            if (!chosen)
                return;
            if (t->State() == dsBrowse)
                t->Edit();
            t->FieldByName(QStringLiteral("COLOR"))->SetAsInteger(QColorToFamilyColor(color));
            t->Post();
        }
    } catch (const EAbort &) {
    }
}

void TK_OyRxDBGridGenelF::GrfFieldListSec()
{
    BuildGrafikRapor();
    TGrfDesigner &d = *m_grf;
    const int row = d.fieldList->currentRow();
    // The current caption row maps to the stored name at the same index; with no current row,
    // nothing changes.
    if (row < 0 || row >= d.fieldListValue->count())
        return;
    TOyMemoryData *t = d.table;
    if (t->State() == dsBrowse)
        t->Edit();
    t->FieldByName(QStringLiteral("FIELD_NAME"))->SetAsString(d.fieldListValue->item(row)->text());
    try {
        // A refusal is ignored, and the pop-up closes either way.
        t->Post();
    } catch (const EAbort &) {
    }
    OyPopup1()->FormPopupClose();
}
