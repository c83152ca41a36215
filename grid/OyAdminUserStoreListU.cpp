/*
 * Shows an administrator's stored settings in an in-memory table bound to a grid, lets each value
 * be edited in a pop-up editor of its type, and writes the table back on OK. The constructor
 * builds and opens the table empty; the first show fills it once and sorts it by name. Starting an
 * edit sets m_editingType and shows one of the hidden value panels in the pop-up. The pop-up's
 * close handler reads m_editingType to pick which editor's text goes into the VALUE field, while
 * the boolean radios write their value directly. Tamam posts any open edit, hands each named row's
 * value to the administrator object, and saves the store only if no value is refused.
 */
#include "OyAdminUserStoreListU.h"

#include "ActionList.h"
#include "CalcEdit.h"
#include "DataSet.h"
#include "OYRXDBGrid.h"
#include "OyAdminUserU.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Field name of the editable column, used to read and write values and to tell whether the grid's
// selected column is the value column.
const QString kValue = QStringLiteral("VALUE");

// May return null. Every caller checks for that before showing a message, and Translate then
// returns the text untranslated.
TOyGenelCmp *Genel()
{
    return GlobalOyGenel();
}

QString Translate(const QString &text)
{
    return Genel() ? Genel()->_(text) : text;
}

} // namespace

void TK_AdminUserStoreListF::Register()
{
    // The factory builds a new dialog with no parent for whichever administrator object asks for
    // an editor.
    SetAdminUserEditorFactory([](TOyAdminUser *admin) -> std::unique_ptr<QDialog> {
        return std::make_unique<TK_AdminUserStoreListF>(admin);
    });
}

TK_AdminUserStoreListF::TK_AdminUserStoreListF(TOyAdminUser *AdminUser, QWidget *parent)
    : QDialog(parent), m_admin(AdminUser)
{
    setObjectName(QStringLiteral("K_AdminUserStoreListF"));
    setWindowTitle(QStringLiteral("VELMORAN Admin Ayarları"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(623, 363);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_table = new TOyMemoryData(this);
    m_table->setObjectName(QStringLiteral("Ayar_M"));
    // A size of 0 leaves the field's size as it is, which suits the variant and smallint fields.
    // Each field is attached to the table in the order of the calls, and Yukle's AppendRecord
    // relies on that order.
    auto addField = [this](platform::TField *field, const char *name, int size) {
        field->SetFieldName(QString::fromLatin1(name));
        if (size > 0)
            field->SetSize(size);
        field->SetDataSet(m_table);
        return field;
    };
    // Shown narrower than they may grow, so that all four columns fit the window.
    platform::TField *name = addField(new platform::TStringField(m_table), "NAME", 100);
    name->SetDisplayLabel(QStringLiteral("Adı"));
    name->SetDisplayWidth(18);
    platform::TField *description = addField(new platform::TStringField(m_table), "ACIKLAMA", 500);
    description->SetDisplayLabel(QStringLiteral("Açıklama"));
    description->SetDisplayWidth(30);
    platform::TField *value = addField(new platform::TVariantField(m_table), "VALUE", 0);
    value->SetDisplayLabel(QStringLiteral("Değer"));
    value->SetDisplayWidth(18);
    platform::TField *type = addField(new platform::TSmallintField(m_table), "VARTYPE", 0);
    type->SetVisible(false);
    // The text shown in the "Tip" column is not stored. The calc handler below fills it from
    // VARTYPE whenever the table computes a row, which is why VARTYPE can stay hidden.
    platform::TField *typeText = new platform::TStringField(m_table);
    typeText->SetFieldKind(platform::fkCalculated);
    addField(typeText, "VARTYPE_STR", 10)->SetDisplayLabel(QStringLiteral("Tip"));
    m_table->SetOnCalcFields([](platform::TDataSet *ds) {
        ds->FieldByName(QStringLiteral("VARTYPE_STR"))
            ->SetAsString(TOyStoreCollectionItem::VarTypeText(TauVarType(ds->FieldByName(QStringLiteral("VARTYPE"))->AsInteger())));
    });
    // A row left without a name is no setting.
    m_table->SetAfterPost([](platform::TDataSet *ds) {
        // Trimming makes a name of only spaces count as empty. Every Post, including the one in
        // WriteValue, passes through here.
        if (ds->FieldByName(QStringLiteral("NAME"))->AsString().trimmed().isEmpty())
            ds->Delete();
    });
    m_source = new platform::TDataSource(this);
    m_source->SetDataSet(m_table);

    auto *layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("Store Listesi"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(GroupBox1);
    DBGrid1 = new TOYRXDBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(m_source);
    groupLayout->addWidget(DBGrid1);
    layout->addWidget(GroupBox1, 1);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QVBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    BtnTamam = new QPushButton(QStringLiteral("Tamam"), PanelBottom);
    BtnTamam->setObjectName(QStringLiteral("BtnTamam"));
    BtnIptal = new QPushButton(QStringLiteral("İptal"), PanelBottom);
    BtnIptal->setObjectName(QStringLiteral("BtnIptal"));
    row->addWidget(BtnTamam);
    // Only the cancel button stretches. resizeEvent pins the OK button to half the panel width, so
    // together they fill the row.
    row->addWidget(BtnIptal, 1);
    row->setSpacing(0);
    bottom->addLayout(row);
    BtnVarsayilan = new QPushButton(QStringLiteral("Varsayılan Değerleri Yükle"), PanelBottom);
    BtnVarsayilan->setObjectName(QStringLiteral("BtnVarsayilan"));
    bottom->addWidget(BtnVarsayilan);
    layout->addWidget(PanelBottom);
    connect(BtnTamam, &QPushButton::clicked, this, &TK_AdminUserStoreListF::Tamam);
    connect(BtnIptal, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnVarsayilan, &QPushButton::clicked, this, &TK_AdminUserStoreListF::VarsayilanYukle);

    // Escape rejects the dialog like the cancel button, so nothing in the table is applied.
    m_actions = new platform::TActionList(this);
    QAction *close = m_actions->AddAction(QStringLiteral("Kapat"), QStringLiteral("Kapat"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // The value editors, hidden until the pop-up borrows one.
    PanelString = new QWidget(this);
    PanelString->setObjectName(QStringLiteral("PanelString"));
    PanelString->resize(260, 140);
    auto *stringLayout = new QVBoxLayout(PanelString);
    MemoString = new QPlainTextEdit(PanelString);
    MemoString->setObjectName(QStringLiteral("MemoString"));
    BtnStringTamam = new QPushButton(QStringLiteral("Tamam"), PanelString);
    BtnStringTamam->setObjectName(QStringLiteral("BtnStringTamam"));
    stringLayout->addWidget(MemoString);
    stringLayout->addWidget(BtnStringTamam);
    PanelString->hide();

    PanelBoolean = new QWidget(this);
    PanelBoolean->setObjectName(QStringLiteral("PanelBoolean"));
    auto *boolLayout = new QHBoxLayout(PanelBoolean);
    RadioTrue = new QRadioButton(QStringLiteral("True"), PanelBoolean);
    RadioTrue->setObjectName(QStringLiteral("RadioTrue"));
    RadioFalse = new QRadioButton(QStringLiteral("False"), PanelBoolean);
    RadioFalse->setObjectName(QStringLiteral("RadioFalse"));
    boolLayout->addWidget(RadioTrue);
    boolLayout->addWidget(RadioFalse);
    PanelBoolean->resize(160, 36);
    PanelBoolean->hide();

    PanelNumber = new QWidget(this);
    PanelNumber->setObjectName(QStringLiteral("PanelNumber"));
    auto *numberLayout = new QHBoxLayout(PanelNumber);
    numberLayout->setContentsMargins(2, 2, 2, 2);
    CalcNumber = new TJvCalcEdit(PanelNumber);
    CalcNumber->setObjectName(QStringLiteral("CalcNumber"));
    CalcNumber->SetButtonVisible(false);
    numberLayout->addWidget(CalcNumber);
    PanelNumber->resize(160, 30);
    PanelNumber->hide();

    // Runs however the pop-up closes (its OK button, Enter in the number editor, or clicking
    // away), so the value is written back in each of these cases.
    m_popup = new TOyPopup(this);
    m_popup->setObjectName(QStringLiteral("OyPopup1"));
    m_popup->OnPopupClose = [this](QObject *, TCloseAction &) { OnPopupClosed(); };
    connect(BtnStringTamam, &QPushButton::clicked, this, &TK_AdminUserStoreListF::ClosePopup);
    for (QRadioButton *radio : {RadioTrue, RadioFalse}) {
        connect(radio, &QRadioButton::clicked, this, [this, radio] {
            // m_editingType is cleared before ClosePopup so that OnPopupClosed writes nothing
            // more. The boolean value stored is the radio's caption, "True" or "False".
            m_editingType = -1;
            WriteValue(radio->text());
            ClosePopup();
        });
    }
    // One filter serves three targets: Enter in the number editor, resizes and double clicks on
    // the grid's viewport, and key presses on the grid itself.
    CalcNumber->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);

    m_table->Open();
}

TK_AdminUserStoreListF::~TK_AdminUserStoreListF() = default;

void TK_AdminUserStoreListF::showEvent(QShowEvent *event)
{
    // m_loaded makes the load happen once, so showing the dialog again does not append the
    // settings a second time. It also keeps eventFilter from fitting columns before the rows
    // exist.
    if (!m_loaded) {
        m_loaded = true;
        Yukle();
        // Wider where the columns' texts need it (a larger font), as far as the screen allows.
        const int overflow = DBGrid1->horizontalHeader()->length() - DBGrid1->viewport()->width();
        if (overflow > 0)
            resize(std::min(width() + overflow, platform::AvailableClientSize(this).width()), height());
        FitColumns();
    }
    QDialog::showEvent(event);
}

void TK_AdminUserStoreListF::FitColumns()
{
    TColumn *description = DBGrid1->Columns().ColumnByFieldName(QStringLiteral("ACIKLAMA"));
    if (!description || !description->Visible())
        return;
    // room is negative when the columns overflow. Example: with a viewport of 600, a header of 650
    // and a description width of 200, the width becomes 150, but never less than the title's
    // width.
    const int room = DBGrid1->viewport()->width() - DBGrid1->horizontalHeader()->length();
    const int width = std::max(TDBGridColumns::TitleWidth(*description), description->Width() + room);
    if (width != description->Width())
        description->SetWidth(width);
}

void TK_AdminUserStoreListF::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // "Tamam" takes half the bottom row.
    BtnTamam->setFixedWidth(PanelBottom->width() / 2);
}

// With no administrator object the table stays empty. Settings with an empty name are skipped,
// matching the after-post rule that deletes nameless rows.
void TK_AdminUserStoreListF::Yukle()
{
    if (!m_admin)
        return;
    const TOyStoreCollection &store = m_admin->OyStore();
    for (int i = 0; i < store.Count(); ++i) {
        const TOyStoreCollectionItem *item = store.Items(i);
        if (item->Name().isEmpty())
            continue;
        // Values are given in field order: NAME, ACIKLAMA, VALUE as text, then VARTYPE as an
        // integer. The calculated type text is not passed.
        m_table->AppendRecord({item->Name(), item->Aciklama(), item->ValueText(), int(item->VarType())});
    }
    m_table->SetIndexFieldNames(QStringLiteral("NAME"));
    m_table->First();
    DBGrid1->FitColumnWidthsToText();
}

bool TK_AdminUserStoreListF::ValueColumnSelected() const
{
    const platform::TField *field = DBGrid1->SelectedField();
    return field && field->FieldName() == kValue;
}

// Returns at once on an empty table. m_editingType records the type before the pop-up opens,
// because OnPopupClosed needs it to know which editor to read.
void TK_AdminUserStoreListF::DegerDuzenle(QChar Key)
{
    if (m_table->RecordCount() == 0)
        return;
    const auto type = TauVarType(m_table->FieldByName(QStringLiteral("VARTYPE"))->AsInteger());
    const QString value = m_table->FieldByName(kValue)->AsString();
    // Only an ASCII letter or digit replaces the string. Any other printable key opens the string
    // editor with the current value, and the cursor is placed at its end.
    const bool typedWord = !Key.isNull() && Key.unicode() < 0x80 && Key.isLetterOrNumber();
    m_editingType = int(type);
    switch (type) {
    case auVtString:
        MemoString->setPlainText(typedWord ? QString(Key) : value);
        m_popup->ShowPopup(PanelString, DBGrid1, false);
        MemoString->setFocus();
        MemoString->moveCursor(QTextCursor::End);
        break;
    case auVtBoolean:
        (value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ? RadioTrue : RadioFalse)->setChecked(true);
        m_popup->ShowPopup(PanelBoolean, DBGrid1, false);
        break;
    case auVtInteger:
    case auVtInt64:
    case auVtExtended: {
        // A typed digit starts the number afresh; otherwise the stored text is converted, with 0
        // as the fallback. The extended type shows 2 decimals, the integer types none.
        CalcNumber->SetDecimalPlaces(type == auVtExtended ? 2 : 0);
        if (!Key.isNull() && Key.isDigit())
            CalcNumber->setText(QString(Key));
        else
            CalcNumber->SetValue(TOyGenelCmp::SQLdenSayiCevir(value, 0));
        m_popup->ShowPopup(PanelNumber, DBGrid1, false);
        CalcNumber->setFocus();
        CalcNumber->end(false);
        break;
    }
    }
}

void TK_AdminUserStoreListF::WriteValue(const QString &value)
{
    // Edit is called only when no edit is pending, so a pending edit is not restarted. Post then
    // runs the after-post rule.
    if (m_table->State() != platform::dsEdit && m_table->State() != platform::dsInsert)
        m_table->Edit();
    m_table->FieldByName(kValue)->SetAsString(value);
    m_table->Post();
}

void TK_AdminUserStoreListF::ClosePopup()
{
    // Closing the pop-up's window runs its close handler, which writes the value back.
    if (TPopupForm *form = m_popup->PopupForm())
        form->close();
    else
        m_popup->FormPopupClose();
}

// m_editingType is cleared before writing, so a second close, or a close after a radio click,
// writes nothing. With 'g' and 17 digits a double keeps its exact value, e.g. 0.1 is stored as
// "0.10000000000000001".
void TK_AdminUserStoreListF::OnPopupClosed()
{
    const int type = m_editingType;
    m_editingType = -1;
    if (type == auVtString)
        WriteValue(MemoString->toPlainText());
    else if (type == auVtInteger || type == auVtInt64 || type == auVtExtended)
        WriteValue(QString::number(CalcNumber->Value(), 'g', 17));
}

bool TK_AdminUserStoreListF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CalcNumber && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ClosePopup();
            return true;
        }
        return false;
    }
    // Returning false lets the grid handle the resize as usual; the description column is only
    // refitted on top of that.
    if (watched == DBGrid1->viewport() && event->type() == QEvent::Resize && m_loaded) {
        FitColumns();
        return false;
    }
    // A double click on the value column opens its editor and is consumed. On other columns it
    // goes on to the grid.
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (ValueColumnSelected()) {
            DegerDuzenle();
            return true;
        }
        return false;
    }
    if (watched != DBGrid1 || event->type() != QEvent::KeyPress)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // RecNo counts from 1, so it equals RecordCount on the last row.
    if (key == Qt::Key_Tab && m_table->RecNo() == m_table->RecordCount()) {
        // Tab leaves the last row for the OK button, not for the next control of the grid.
        BtnTamam->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Outside the value column, and for Backspace and for Tab away from the last row, keys go to
    // the grid unchanged.
    if (!ValueColumnSelected() || key == Qt::Key_Backspace || key == Qt::Key_Tab)
        return false;
    const bool editing = m_table->State() == platform::dsEdit || m_table->State() == platform::dsInsert;
    // Enter either posts a pending edit or, when none is pending, opens the editor.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (editing)
            m_table->Post();
        else
            DegerDuzenle();
        return true;
    }
    const QString text = keyEvent->text();
    // Only a single printable character starts the editor, and it is passed on as the first key.
    // Other keys reach the grid.
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    DegerDuzenle(text.at(0));
    return true;
}

// With no administrator object nothing happens and the dialog stays open.
void TK_AdminUserStoreListF::Tamam()
{
    if (!m_admin)
        return;
    // Posts a pending grid edit first, so the last typed value is in the table before it is
    // applied.
    if (m_table->State() == platform::dsEdit || m_table->State() == platform::dsInsert)
        m_table->Post();
    m_table->First();
    while (!m_table->Eof()) {
        const QString name = m_table->FieldByName(QStringLiteral("NAME"))->AsString();
        // Rows whose name is blank or is not found in the store are skipped.
        if (TOyStoreCollectionItem *item = name.trimmed().isEmpty() ? nullptr : m_admin->OyStore().FindItem(name)) {
            try {
                m_admin->ChangeValue(item, m_table->FieldByName(kValue)->Value());
            } catch (const std::invalid_argument &) {
                // On a refused value the dialog stays open and the store is not saved. Rows before
                // this one have already been passed to ChangeValue.
                const QString text = Translate(QStringLiteral("Geçersiz değer")) + QStringLiteral(": ") + name;
                if (Genel())
                    Genel()->MesajBilgi(text, 1);
                return;
            }
        }
        m_table->Next();
    }
    m_admin->SaveStore();
    accept();
}

// Without the general component no question can be asked, so nothing is reset.
void TK_AdminUserStoreListF::VarsayilanYukle()
{
    TOyGenelCmp *genel = Genel();
    const QString question = Translate(QStringLiteral("Varsayılan değerler yüklenecektir.")) + QStringLiteral("\r\n") +
                             Translate(QStringLiteral("Devam etmek istiyor musunuz?"));
    // No is the default button (the classic flags 292: Yes/No, question, second button).
    if (!genel || genel->MesajYESNO(question, 256, 32) != 6)
        return;
    // After the reset the dialog is rejected, so the rows in the table are not applied.
    if (m_admin)
        m_admin->Sifirla();
    genel->MesajBilgi(Translate(QStringLiteral("Ayarların geçerli olabilmesi için programı yeniden başlatınız.")), 1);
    reject();
}
