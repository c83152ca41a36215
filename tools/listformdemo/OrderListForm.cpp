/*
 * Builds the order list form: a grid over a query of ORDERS, a filter page, a sort page added by
 * the general component, record buttons and a status bar. All filter controls share one filter
 * group. Listele has the general component turn that group into SQL conditions appended to
 * BaseSQL, adds the sort and reopens the query, keeping the conditions for the server-side
 * summary. SetContext must run before any form is made, since each form takes its connection
 * parameters and general component from that shared context. Settings load once on the prepared
 * message, the first list runs on the shown message, and closing saves settings and the grid.
 */
#include "OrderListForm.h"

#include "DemoFields.h"
#include "DemoProgram.h"

#include "ActionList.h"
#include "FormMessages.h"
#include "KeyPressEvent.h"
#include "OYFormHeader.h"
#include "OYRXDBGrid.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyFiltreEdit.h"
#include "OyGenelU.h"
#include "OyLangComboBox.h"
#include "ShortCuts.h"
#include "TFrame.h"
#include "TsDBNavigator.h"
#include "TsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace platform;
using griddemo::CreateDesignedFields;

namespace {

// Function-local statics shared by every form and set by SetContext; each constructor copies the
// parameters present when it runs.
QStringList &ContextParams()
{
    static QStringList params;
    return params;
}

// A QPointer, so it reads null once the component is destroyed, and the constructor's check then
// throws.
QPointer<TOyGenelCmp> &ContextGenel()
{
    static QPointer<TOyGenelCmp> genel;
    return genel;
}

// Captions are given as UTF-8 literals, for the Turkish letters.
QLabel *Caption(const char *text, QWidget *parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

} // namespace

// Called with an empty list and null to clear the context, after which constructors throw.
void Tf_SiparisListeF::SetContext(const QStringList &connectionParams, TOyGenelCmp *genel)
{
    ContextParams() = connectionParams;
    ContextGenel() = genel;
}

// Ends in WHERE 1 = 1 so each condition can be appended as an AND clause, as FiltreODENMEMIS does.
// Listele also cuts the conditions back off by this text's length.
QString Tf_SiparisListeF::BaseSQL()
{
    return QStringLiteral("SELECT O.ID, O.ORDER_TIME, O.CUSTOMER, O.CITY, O.QUANTITY, O.AMOUNT, O.PAID "
                          "FROM ORDERS O WHERE 1 = 1");
}

// m_genel is taken from the context at construction, so a form keeps the component it was made
// with.
Tf_SiparisListeF::Tf_SiparisListeF(QWidget *owner) : QWidget(owner), m_genel(ContextGenel())
{
    if (!m_genel)
        throw std::logic_error("Tf_SiparisListeF needs SetContext first");
    setObjectName(QStringLiteral("f_SiparisListe"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The grid is the first child, so it goes before the dataset it hooks.
    Grid = new TOYRXDBGrid(this);
    Grid->setObjectName(QStringLiteral("GridLISTE"));
    m_connection = new TOyAdConnection(this);
    Query = new TOyAdQuery(this);
    m_source = new TDataSource(this);
    // The connection opens here; if opening fails, the exception leaves the constructor and no
    // form is made.
    m_connection->SetParams(ContextParams());
    m_connection->Open();
    Query->SetConnection(m_connection);
    // Designed fields with O. origins, captions, widths and formats; the origins are what the
    // filter controls, the sort choices and OzelKriterEkle match against.
    CreateFields();
    m_source->SetDataSet(Query);

    Header = new TOYFormHeader(this);
    Header->setObjectName(QStringLiteral("OyFormHeader1"));
    Header->SetTitle(QStringLiteral("Sipariş Listesi"));

    ActionKS = new TActionList(this);
    ActionKS->setObjectName(QStringLiteral("ActionKS"));
    // F5 lists, F8 clears and F11 shows the grid full screen; the key handler below also lists on
    // Enter.
    ActListele = ActionKS->AddAction(QStringLiteral("ActListele"), QStringLiteral("Listele"));
    ActListele->setShortcut(TextToShortCut(QStringLiteral("F5")));
    connect(ActListele, &QAction::triggered, this, &Tf_SiparisListeF::Listele);
    ActTemizle = ActionKS->AddAction(QStringLiteral("ActTemizle"), QStringLiteral("Temizle"));
    ActTemizle->setShortcut(TextToShortCut(QStringLiteral("F8")));
    connect(ActTemizle, &QAction::triggered, this, &Tf_SiparisListeF::Temizle);
    ActTamEkran = ActionKS->AddAction(QStringLiteral("ActTamEkran"), QStringLiteral("Tam Ekran"));
    ActTamEkran->setShortcut(TextToShortCut(QStringLiteral("F11")));
    connect(ActTamEkran, &QAction::triggered, this, [this] { m_genel->GridTamEkran(Grid); });

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(CreateFilterPage(), QStringLiteral("Filtre"));
    // Adds the sort page after the filter tab, with the same Enter handler; customEvent later
    // looks up ComboSIRA1 and CheckTERS1 by name among the form's children.
    m_genel->CreateFilterSortPage(PageControl1, -1, [this](QObject *s, QChar &k) { KeyPress(s, k); });
    PageControl1->setFixedHeight(205);

    // The record buttons: the navigator on the list's source, and the four buttons the
    // form display gives the large navigator's pictures and captions.
    DBNavigator1 = new TsDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSource(m_source);
    DBNavigator1->setFixedSize(260, 26);
    auto *bar = new QHBoxLayout;
    // Only the caption's first letter picks the action, L for Listele and T for Temizle; the
    // button text comes from the action.
    for (const char *caption : {"Listele", "Temizle"}) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(caption[0] == 'L' ? ActListele : ActTemizle);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(button);
    }
    bar->addSpacing(12);
    bar->addWidget(DBNavigator1);
    bar->addSpacing(12);
    // Pointers to TDataSet's move methods, so each of the four buttons calls its own move on
    // Query.
    const std::pair<const char *, void (TDataSet::*)()> moves[] = {{"BtnFirst", &TDataSet::First},
                                                                    {"BtnPrior", &TDataSet::Prior},
                                                                    {"BtnNext", &TDataSet::Next},
                                                                    {"BtnLast", &TDataSet::Last}};
    for (const auto &[name, move] : moves) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(100, 26);
        // move is copied into the capture under its own name, as a structured binding cannot be
        // captured directly; the check skips the move on a closed query.
        connect(button, &QToolButton::clicked, this, [this, move = move] {
            if (Query->Active())
                (Query->*move)();
        });
        NavButtons << button;
        bar->addWidget(button);
    }
    bar->addSpacing(12);
    BtnOzet = new QToolButton(this);
    BtnOzet->setObjectName(QStringLiteral("BtnOZET"));
    BtnOzet->setText(QStringLiteral("Özet"));
    connect(BtnOzet, &QToolButton::clicked, this, &Tf_SiparisListeF::OzetGoster);
    bar->addWidget(BtnOzet);
    bar->addStretch();
    auto *fullScreen = new QToolButton(this);
    fullScreen->setDefaultAction(ActTamEkran);
    bar->addWidget(fullScreen);

    // The summary panel lives hidden on the form; the pop-up borrows it.
    PanelOZET = new TsPanel(this);
    PanelOZET->setObjectName(QStringLiteral("PanelOZET"));
    PanelOZET->resize(260, 90);
    PanelOZET->hide();
    auto *summary = new QVBoxLayout(PanelOZET);
    // The summary label is the panel's only QLabel, and OzetGoster finds it with findChild.
    summary->addWidget(new QLabel(PanelOZET));

    // Multi-select is added to the grid's current options instead of replacing them.
    Grid->SetOptions(Grid->Options() | dgMultiSelect);
    Grid->SetF_FieldOrigin(QStringLiteral("O.ID"));
    Grid->SetF_FilterGroup(QLatin1String(kFilterGroup));
    Grid->SetBoolControlsList({QStringLiteral("PAID")});
    Grid->SetDataSource(m_source);
    // Footer items: a count over ID and a total over AMOUNT, added before Loaded runs.
    for (const auto &[field, kind] : {std::pair{"ID", mtsayisi}, std::pair{"AMOUNT", mttoplami}}) {
        TOy_SummaryFooterCollectionItem *item = Grid->Oy_SummaryFooterMT().Add();
        item->SetFieldName(QLatin1String(field));
        item->SetMathType(kind);
    }
    Grid->Loaded();
    Grid->SetOy_SummaryFooter(true);
    // The status also shows the grid's record count text whenever the count is ready, not only
    // after each list.
    griddemo::WhenRecordsCounted(Grid, this, [this] { UpdateStatus(); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(24);
    // Only notifications with no field update the status; a change to a single field's value does
    // not.
    connect(m_source, &TDataSource::dataChanged, this, [this](TField *field) {
        if (!field)
            UpdateStatus();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(Header);
    layout->addWidget(PageControl1);
    layout->addLayout(bar);
    layout->addWidget(Grid, 1);
    layout->addWidget(StatusBar1);
    resize(980, 600);
}

Tf_SiparisListeF::~Tf_SiparisListeF()
{
    // Closed here, in the destructor body, before the child objects the form owns are deleted.
    Query->Close();
}

QWidget *Tf_SiparisListeF::CreateFilterPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabFILTRE"));
    // Every filter control below is tagged with this group; the general component builds
    // conditions from the group and clears it by the same name.
    const QString group = QLatin1String(kFilterGroup);
    auto keyPress = [this](QObject *s, QChar &k) { KeyPress(s, k); };

    auto *filters = new QGroupBox(QStringLiteral("Sipariş"), page);
    filters->setObjectName(QStringLiteral("GroupFILTRE"));
    auto *grid = new QGridLayout(filters);
    EditMUSTERI = new TOyFiltreEdit(filters);
    EditMUSTERI->setObjectName(QStringLiteral("EditMUSTERI"));
    EditMUSTERI->F_FieldName = QStringLiteral("O.CUSTOMER");
    EditMUSTERI->F_FilterType = ftLike2;
    ComboSEHIR = new TOyFiltreComboBox(filters);
    ComboSEHIR->setObjectName(QStringLiteral("ComboSEHIR"));
    ComboSEHIR->F_FieldName = QStringLiteral("O.CITY");
    ComboSEHIR->SetStyle(csDropDownList);
    // The first entry is empty, with an empty value; the other six are the cities the database is
    // filled with, each with the same text and value.
    const QStringList cities{QString(), QStringLiteral("Adana"), QStringLiteral("Ankara"), QStringLiteral("Bursa"),
                             QStringLiteral("İstanbul"), QStringLiteral("İzmir"), QStringLiteral("Trabzon")};
    ComboSEHIR->addItems(cities);
    ComboSEHIR->SetValues(cities);
    DateBAS = new TOyFiltreDateEdit(filters);
    DateBAS->setObjectName(QStringLiteral("DateBAS"));
    TimeBAS = new TOyFiltreTimeEdit(filters);
    TimeBAS->setObjectName(QStringLiteral("TimeBAS"));
    DateSON = new TOyFiltreDateEdit(filters);
    DateSON->setObjectName(QStringLiteral("DateSON"));
    TimeSON = new TOyFiltreTimeEdit(filters);
    TimeSON->setObjectName(QStringLiteral("TimeSON"));
    // Both pairs filter ORDER_TIME as a timestamp, the start pair with dftBuyukEsit and the end
    // pair with dftKucukEsit; each date edit and its time edit are linked both ways.
    for (auto [date, time, kind] : {std::tuple{DateBAS, TimeBAS, dftBuyukEsit}, std::tuple{DateSON, TimeSON, dftKucukEsit}}) {
        date->F_FieldName = time->F_FieldName = QStringLiteral("O.ORDER_TIME");
        date->F_FilterType = time->F_FilterType = kind;
        date->F_FieldType = time->F_FieldType = dtTimeStamp;
        date->SetF_OyFltTimeEdit(time);
        time->SetF_OyFltDateEdit(date);
    }
    grid->addWidget(Caption("Müşteri", filters), 0, 0);
    grid->addWidget(EditMUSTERI, 0, 1, 1, 2);
    grid->addWidget(Caption("Şehir", filters), 1, 0);
    grid->addWidget(ComboSEHIR, 1, 1, 1, 2);
    grid->addWidget(Caption("Tarih (başı)", filters), 2, 0);
    grid->addWidget(DateBAS, 2, 1);
    grid->addWidget(TimeBAS, 2, 2);
    grid->addWidget(Caption("Tarih (sonu)", filters), 3, 0);
    grid->addWidget(DateSON, 3, 1);
    grid->addWidget(TimeSON, 3, 2);
    grid->setColumnStretch(1, 1);

    // A frame holds its own filter controls; they are asked at the frame's place.
    FrameTUTAR = new TFrame(page);
    FrameTUTAR->setObjectName(QStringLiteral("FrameTUTAR"));
    auto *frameBox = new QGroupBox(QStringLiteral("Tutar ve adet"), FrameTUTAR);
    auto *frameGrid = new QGridLayout(frameBox);
    CalcTUTAR = new TOyFiltreCalcEdit(frameBox);
    CalcTUTAR->setObjectName(QStringLiteral("CalcTUTAR"));
    CalcTUTAR->F_FieldName = QStringLiteral("O.AMOUNT");
    CalcTUTAR->F_FilterType = dftBuyukEsit;
    CalcADET = new TOyFiltreCalcEdit(frameBox);
    CalcADET->setObjectName(QStringLiteral("CalcADET"));
    CalcADET->F_FieldName = QStringLiteral("O.QUANTITY");
    CalcADET->F_FilterType = dftKucukEsit;
    CheckODENMEMIS = new QCheckBox(QStringLiteral("Yalnız ödenmemişler"), frameBox);
    CheckODENMEMIS->setObjectName(QStringLiteral("CheckODENMEMIS"));
    frameGrid->addWidget(Caption("Tutar en az", frameBox), 0, 0);
    frameGrid->addWidget(CalcTUTAR, 0, 1);
    frameGrid->addWidget(Caption("Adet en çok", frameBox), 1, 0);
    frameGrid->addWidget(CalcADET, 1, 1);
    frameGrid->addWidget(CheckODENMEMIS, 2, 0, 1, 2);
    frameGrid->setRowStretch(3, 1);
    auto *frameLayout = new QVBoxLayout(FrameTUTAR);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(frameBox);
    // A condition of the program's own, part of every group.
    FiltreODENMEMIS = new TOyFiltreCustom(this);
    FiltreODENMEMIS->setObjectName(QStringLiteral("FiltreODENMEMIS"));
    // Gives the condition only while the box is ticked and empty text otherwise; it starts with
    // AND to follow BaseSQL's WHERE 1 = 1.
    FiltreODENMEMIS->SetFilterEvent([this](QString, QString &result) {
        result = CheckODENMEMIS->isChecked() ? QStringLiteral(" AND O.PAID = 0") : QString();
    });

    // The check box is not in this list, because its condition comes from FiltreODENMEMIS; Temizle
    // therefore resets it by hand.
    for (QWidget *control : std::initializer_list<QWidget *>{EditMUSTERI, ComboSEHIR, DateBAS, TimeBAS, DateSON,
                                                             TimeSON, CalcTUTAR, CalcADET}) {
        control->setProperty("F_FiltreGrubu", group);
        SetOnKeyPress(control, keyPress);
    }

    // Custom criteria: any listed field, added at run time to the scroll box.
    auto *custom = new QGroupBox(QStringLiteral("Özel Kriterler"), page);
    custom->setObjectName(QStringLiteral("GroupOZEL"));
    auto *customLayout = new QGridLayout(custom);
    ComboALAN = new TOyLangComboBox(custom);
    ComboALAN->setObjectName(QStringLiteral("ComboALAN"));
    auto *add = new QPushButton(QStringLiteral("Ekle"), custom);
    add->setObjectName(QStringLiteral("BtnOZELEKLE"));
    connect(add, &QPushButton::clicked, this, &Tf_SiparisListeF::OzelKriterEkle);
    // Custom criteria made by OzelKriterEkle are placed in this scroll area.
    ScrollOZEL = new QScrollArea(custom);
    ScrollOZEL->setObjectName(QStringLiteral("SCRL_OZEL"));
    ScrollOZEL->setWidgetResizable(true);
    ScrollOZEL->setWidget(new QWidget);
    customLayout->addWidget(ComboALAN, 0, 0);
    customLayout->addWidget(add, 0, 1);
    customLayout->addWidget(ScrollOZEL, 1, 0, 1, 2);

    auto *layout = new QHBoxLayout(page);
    layout->addWidget(filters, 3);
    layout->addWidget(FrameTUTAR, 2);
    layout->addWidget(custom, 3);
    return page;
}

void Tf_SiparisListeF::CreateFields()
{
    CreateDesignedFields(Query, QStringLiteral("O."), {
        {&TIntegerField::staticMetaObject, "ID", "Sipariş No", 9, "#,##0"},
        {&TSQLTimeStampField::staticMetaObject, "ORDER_TIME", "Tarih", 16, "dd.mm.yyyy hh:nn"},
        {&TStringField::staticMetaObject, "CUSTOMER", "Müşteri", 26, nullptr},
        {&TStringField::staticMetaObject, "CITY", "Şehir", 10, nullptr},
        {&TIntegerField::staticMetaObject, "QUANTITY", "Adet", 6, nullptr},
        {&TFloatField::staticMetaObject, "AMOUNT", "Tutar", 14, "#,##0.00"},
        {&TSmallintField::staticMetaObject, "PAID", "Ödendi", 7, nullptr}});
}

void Tf_SiparisListeF::customEvent(QEvent *event)
{
    // Prepared by the form display: the sort choices, the user's criteria and
    // operators; shown: the first list.
    if (IsFormMessage(event, FormPreparedMessage) && !m_settingsLoaded) {
        // Set first, so a repeated prepared message does not load the settings again.
        m_settingsLoaded = true;
        m_genel->FFormAyarYukle(this, {QStringLiteral("O")}, {QLatin1String(kFilterGroup)}, Query,
                                [this](QObject *s, QChar &k) { KeyPress(s, k); }, QString());
        if (auto *sort = findChild<TOyLangComboBox *>(QStringLiteral("ComboSIRA1"))) {
            // Holds ComboALAN's signals while it is cleared and refilled.
            const QSignalBlocker blocker(ComboALAN);
            ComboALAN->clear();
            // Index 0 of the sort combo is skipped and FieldList is cut by one, so ComboALAN item
            // i and its FieldList entry i stay paired: sort item 3 becomes ComboALAN item 2, with
            // the sort combo's FieldList entry 3 as its origin.
            for (int i = 1; i < sort->count(); ++i)
                ComboALAN->addItem(sort->itemText(i));
            ComboALAN->SetFieldList(sort->FieldList().mid(1));
            // A title click sorts the list by the first choice of the "Sıralama" tab.
            Grid->Oy_Sorter().SetFilterAction(ActListele);
            // The sorter takes the sort choice and the descending box from the form; if CheckTERS1
            // is not found, null is passed.
            Grid->Oy_Sorter().SetSortCombo(sort);
            Grid->Oy_Sorter().SetDescCheck(findChild<QCheckBox *>(QStringLiteral("CheckTERS1")));
        }
    } else if (IsFormMessage(event, FormShownMessage)) {
        // At the client's top left, sized by the component's display mode.
        m_genel->FormBoyutlandirA(this);
        // A list runs on each shown message, after sizing.
        Listele();
    }
    QWidget::customEvent(event);
}

void Tf_SiparisListeF::closeEvent(QCloseEvent *event)
{
    try {
        // Form settings are saved before the grid's own state; an exception from either skips the
        // rest and is only logged.
        m_genel->FFormAyarKaydet(this, QString());
        Grid->Save();
    } catch (const std::exception &e) {
        // A settings file that cannot be written must not keep the form open.
        qWarning("listformdemo: %s", e.what());
    }
    QWidget::closeEvent(event);
}

void Tf_SiparisListeF::Listele()
{
    // Begin and end must pair: the end is called on both the throwing and the normal path.
    m_genel->FFormFiltreBasla(this, ActionKS, BeklemeMesaji);
    try {
        // The query is closed before its text is replaced.
        Query->Close();
        Query->SetSQLText(BaseSQL());
        // Appends the filter group's conditions to the base text.
        m_genel->FFormSQLKodAktar(Query, this, QLatin1String(kFilterGroup));
        // Taken before the sort is added, so it holds only the appended conditions: with base text
        // plus AND O.PAID = 0 plus an order clause, m_conditions is AND O.PAID = 0 alone, ready
        // for OzetGoster to append to its own WHERE 1 = 1.
        m_conditions = Query->SQLText().mid(BaseSQL().size());
        m_genel->FFormSiralamaSQLAktar(this, Query, QString());
        Query->Open();
        // WhileFiltering is optional and runs only when set, inside the begin and end pair.
        if (WhileFiltering)
            WhileFiltering();
    } catch (...) {
        // Ends the filtering state before the exception goes on to the caller.
        m_genel->FFormFiltreBitir(this, ActionKS);
        throw;
    }
    m_genel->FFormFiltreBitir(this, ActionKS);
    // The status is updated only after a list that did not throw.
    UpdateStatus();
}

void Tf_SiparisListeF::Temizle()
{
    // Clears every control of the group; the check box is in no group and is reset separately.
    TOyGenelCmp::FFormTemizle(this, QLatin1String(kFilterGroup));
    CheckODENMEMIS->setChecked(false);
}

void Tf_SiparisListeF::OzelKriterEkle()
{
    const int i = ComboALAN->currentIndex();
    // value answers an empty string for -1 or any index past the list, and then nothing is added.
    const QString origin = ComboALAN->FieldList().value(i);
    if (origin.isEmpty())
        return;
    // The field's data type is needed, so the field is found by origin; if none matches, nothing
    // is added.
    for (int k = 0; k < Query->FieldCount(); ++k) {
        TField *field = Query->Fields().Fields(k);
        if (field->Origin() == origin) {
            m_genel->FFormOzelFiltreCreate(ComboALAN->itemText(i), origin, field->DataType(), ScrollOZEL,
                                           [this](QObject *s, QChar &key) { KeyPress(s, key); },
                                           QLatin1String(kFilterGroup));
            return;
        }
    }
}

void Tf_SiparisListeF::OzetGoster()
{
    double total = 0;
    int unpaid = 0, count = 0;
    // With no list open, the panel shows zero records, zero amount and zero unpaid.
    if (Query->Active()) {
        // A separate query on the form's connection, so the list's position and fetched rows stay
        // as they are.
        TOyAdQuery sum;
        sum.SetConnection(m_connection);
        // The listed conditions, counted and summed by the server: the list itself may
        // not have fetched every row yet.
        sum.SetSQLText(QStringLiteral("SELECT COUNT(*) AS KAYIT, SUM(O.AMOUNT) AS TOPLAM, SUM(1 - O.PAID) AS ODENMEMIS "
                                      "FROM ORDERS O WHERE 1 = 1") + m_conditions);
        sum.Open();
        count = sum.FieldByName(QStringLiteral("KAYIT"))->AsInteger();
        total = sum.FieldByName(QStringLiteral("TOPLAM"))->AsFloat();
        unpaid = sum.FieldByName(QStringLiteral("ODENMEMIS"))->AsInteger();
        sum.Close();
    }
    auto *label = PanelOZET->findChild<QLabel *>();
    // Turkish formatting: a total of 12345.5 shows as 12.345,50.
    const QLocale turkish(QLocale::Turkish);
    label->setText(QStringLiteral("Kayıt: %1\nToplam tutar: %2\nÖdenmemiş: %3")
                       .arg(turkish.toString(count), turkish.toString(total, 'f', 2), turkish.toString(unpaid)));
    // The hidden panel is shown as a pop-up at the Özet button.
    m_genel->PanelPopupGoster(PanelOZET, BtnOzet, QStringLiteral("Özet"), true, true);
}

void Tf_SiparisListeF::KeyPress(QObject *, QChar &Key)
{
    // Enter in a filter control lists; the key goes no further.
    if (Key == QChar(u'\r')) {
        // The key is blanked so the control does not receive it, and Listele is queued to run
        // after this key handling returns instead of inside it.
        Key = QChar();
        QTimer::singleShot(0, this, &Tf_SiparisListeF::Listele);
    }
}

void Tf_SiparisListeF::UpdateStatus()
{
    // The text is made from the grid's record count.
    StatusBar1->showMessage(griddemo::RecordCountText(Grid));
}
