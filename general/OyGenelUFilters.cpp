// The list-form filter framework: a filter group's conditions collected into the list
// query, the wait panel around a filter run, clearing, the custom criteria built at run
// time for any field, sample values and the audit columns. Properties of the controls
// are read by name through the meta-object, as a form designer's would be.

#include "OyGenelU.h"
#include "OyGenelUFilters.h"

#include "Abort.h"
#include "DataSet.h"
#include "FamilyColor.h"
#include "FormClass.h"
#include "OyAdQuery.h"
#include "OyDebugViewerLib.h"
#include "OyGridColumns.h"
#include "OyIBQuery.h"
#include "SerialDate.h"
#include "KeyPressEvent.h"
#include "SkinManager.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The object name by which FFormFiltreBasla finds an existing wait panel on a form and
// FFormFiltreBitir finds and deletes it. Both functions use this one constant, so the name must
// stay shared.
const QString kPanelName = QStringLiteral("PanelFILTRE");
constexpr qint32 kNavy = 0x800000; // the family's $00BBGGRR
// Each criterion group box made by FFormOzelFiltreCreate carries kCriterionTag, and
// FFormFiltreFree deletes only group boxes that carry it. kFirstEditorTag goes on the first editor
// of a box: the text editor, or the first editor of the "_1" row.
constexpr int kCriterionTag = 1111;
constexpr int kFirstEditorTag = 1112;

// The control's own Enabled, whatever its parents' (a locked form keeps its states).
bool OwnEnabled(const QWidget *widget)
{
    // isEnabledTo(parent) asks whether the widget would be enabled if its parent were.
    // FFormFiltreBasla disables the whole form, and plain isEnabled would then be false for every
    // child, so clearing would skip every control.
    return widget->parentWidget() ? widget->isEnabledTo(widget->parentWidget()) : widget->isEnabled();
}

// Sets both WindowText and Text, so group-box titles and labels take the colour as well as the
// text inside editors.
void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Keeps a criterion box's editors at their distance from the box's right edge: a box
// made before its list form is laid out (restored criteria) gets its real width only
// later, and its editors follow it.
class RightAnchors : public QObject
{
public:
    struct Anchor
    {
        QPointer<QWidget> editor;
        int rightGap;  // from the editor's right edge to the box's
        bool stretches; // the left edge stays (width follows) or the width stays (it moves)
    };

    explicit RightAnchors(QWidget *box) : QObject(box) { box->installEventFilter(this); }
    void Add(QWidget *editor, int referenceWidth, bool stretches)
    {
        // The gap is measured against referenceWidth, the container width the editor was placed
        // for, not the box's current width. Example: reference 300 and an editor at left 10, width
        // 260, give right() = 269 and a gap of 300 - 269 - 1 = 30.
        m_anchors.push_back({editor, referenceWidth - editor->geometry().right() - 1, stretches});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Runs on every resize of the box. Continuing the example, a box 400 wide gives right =
        // 370. A stretching editor gets setRight(369), making it 360 wide but never narrower than
        // 21 pixels. A fixed-width editor is moved so that its right edge is at 369.
        if (event->type() == QEvent::Resize) {
            const int width = static_cast<QWidget *>(watched)->width();
            for (const Anchor &a : m_anchors) {
                // The editor is held through a QPointer, so one deleted since it was added reads
                // null and is skipped.
                if (!a.editor)
                    continue;
                QRect r = a.editor->geometry();
                const int right = width - a.rightGap;
                if (a.stretches)
                    r.setRight(std::max(r.left() + 20, right - 1));
                else
                    r.moveRight(right - 1);
                a.editor->setGeometry(r);
            }
        }
        // The base result is passed on, so the resize still reaches the box.
        return QObject::eventFilter(watched, event);
    }

private:
    // One anchor per editor added, in the order they were added; entries for deleted editors stay
    // in the list and are skipped.
    std::vector<Anchor> m_anchors;
};

// Where the criterion boxes stack: the scroll area's contents (made when missing), or
// the container itself; boxes go one under the other from the top.
QWidget *CriteriaHost(QWidget *ParentC)
{
    // A plain container is used as it is; a scroll area gives its contents widget instead.
    QWidget *host = ParentC;
    if (auto *scroll = qobject_cast<QScrollArea *>(ParentC)) {
        host = scroll->widget();
        // A scroll area without contents gets a new widget. setWidgetResizable makes that widget
        // follow the viewport's width, so the boxes inside widen with it.
        if (!host) {
            host = new QWidget;
            scroll->setWidget(host);
            scroll->setWidgetResizable(true);
        }
    }
    // The layout is made only once. Top alignment keeps the boxes packed from the top instead of
    // spread over the height, and zero margins and spacing make them touch.
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignTop);
    }
    return host;
}

QScrollBar *VerticalBarOf(QWidget *ParentC)
{
    auto *scroll = qobject_cast<QAbstractScrollArea *>(ParentC);
    // Returns null for containers that do not scroll; the caller then skips nudging the bar.
    return scroll ? scroll->verticalScrollBar() : nullptr;
}

// The tab widget showing page, and the page's index there (-1 when none).
std::pair<QTabWidget *, int> TabOf(QWidget *page)
{
    // Walks up from the page's parent and stops at the first QTabWidget. indexOf gives -1 when the
    // page is not one of that widget's pages.
    for (QWidget *w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            return {tabs, tabs->indexOf(page)};
    }
    return {nullptr, -1};
}

const QStringList &AuditFields()
{
    // The four audit column names, built once, that ApplyAuditRights hides or removes from a grid.
    static const QStringList fields{QStringLiteral("KAYDEDEN"), QStringLiteral("KAYIT_TARIHI"),
                                    QStringLiteral("DEGISTIREN"), QStringLiteral("DEGISTIRME_TARIHI")};
    return fields;
}

} // namespace

// --- the wait panel ---------------------------------------------------------------------

TPanelFiltreA::TPanelFiltreA(QWidget *AOwner) : TsPanel(AOwner)
{
    // The fixed size is set before FFormFiltreBasla centres the panel, since the centring reads
    // width() and height().
    resize(300, 74);
    SetCaption(QStringLiteral(" "));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFixedHeight(40);
    // Font size and colour are set on the label only, so the panel itself keeps its skin's look.
    Label1->setAlignment(Qt::AlignCenter);
    QFont font = Label1->font();
    font.setPointSize(14);
    Label1->setFont(font);
    SetTextColor(Label1, platform::FamilyColorToQColor(kNavy));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    setAutoFillBackground(true);
}

void TOyGenelCmp::FFormFiltreBasla(QWidget *Form, QObject *ActList, const QString &Mesaj)
{
    try {
        // An empty message falls back to the translated default text.
        const QString text = Mesaj.isEmpty() ? _(QStringLiteral("Lütfen Bekleyiniz...")) : Mesaj;
        // When the separate wait form exists, its label is updated on every call. The form, its
        // actions and the wait form are touched only when the wait form is not already showing, so
        // repeated calls change nothing more.
        if (K_FiltreForm) {
            if (auto *label = K_FiltreForm->findChild<QLabel *>(QStringLiteral("RxLabel1")))
                label->setText(text);
            if (!K_FiltreForm->isVisible()) {
                if (Form)
                    Form->setEnabled(false);
                ActionListEnabled(ActList, false);
                K_FiltreForm->show();
            }
        } else if (Form) {
            // Only one panel is made per form. When a panel is already there it is left as it is,
            // but the form and its actions are still disabled.
            if (!platform::FindComponentInOrder(Form, kPanelName, false)) {
                auto *panel = new TPanelFiltreA(Form);
                panel->hide();
                panel->setObjectName(kPanelName);
                panel->OyGenel = this;
                // Centres the panel in the form. Example: a form of 800 × 600 gives (800 - 300) /
                // 2 = 250 and (600 - 74) / 2 = 263.
                panel->move((Form->width() - panel->width()) / 2, (Form->height() - panel->height()) / 2);
                panel->show();
                panel->raise();
                panel->Label1->setText(text);
            }
            Form->setEnabled(false);
            ActionListEnabled(ActList, false);
        }
        // Processes pending events so the panel or wait form is painted before the caller starts
        // its query.
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        // Only std::exception is caught; its text goes to the debug trace and the call returns
        // normally.
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("FFormFiltreBasla"));
    }
}

void TOyGenelCmp::FFormFiltreBitir(QWidget *Form, QObject *ActList)
{
    try {
        // The wait-form path re-enables the form and its actions before closing the wait form.
        if (K_FiltreForm) {
            if (Form)
                Form->setEnabled(true);
            ActionListEnabled(ActList, true);
            K_FiltreForm->close();
        } else {
            // Deleted at once, so a search right after finds none.
            while (QObject *panel = Form ? platform::FindComponentInOrder(Form, kPanelName, false) : nullptr)
                std::unique_ptr<QObject>{panel}.reset();
            ActionListEnabled(ActList, true);
            if (Form)
                Form->setEnabled(true);
        }
        // After the form is enabled again, skinned controls are refreshed only when the skin
        // manager is active.
        if (Form && platform::SkinManager::Instance().Active())
            ThemeControlRefresh(Form);
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("FFormFiltreBitir"));
    }
}

// Ends the wait state when a form is given. The loop then calls EnableControls until
// ControlsDisabled is false, undoing every nested disable level, before platform::Abort is called.
void TOyGenelCmp::OyAbort(QWidget *Form, QObject *ActionList, platform::TDataSet *Ds)
{
    if (Form)
        FFormFiltreBitir(Form, ActionList);
    if (Ds) {
        while (Ds->ControlsDisabled())
            Ds->EnableControls();
    }
    platform::Abort();
}

// --- conditions -------------------------------------------------------------------------

bool TOyGenelCmp::CompFiltreGrubuKontrol(QObject *Component, const QString &FiltreGrubu)
{
    // A null component is never part of a group.
    if (!Component)
        return false;
    // The exact class TOyFiltreCustom, not its subclasses, belongs to every group whatever the
    // name.
    if (Component->metaObject() == &TOyFiltreCustom::staticMetaObject)
        return true;
    if (!Component->isWidgetType())
        return false;
    // Grids publish their group as F_FilterGroup and other filter controls as F_FiltreGrubu. A
    // widget with neither property is not a filter control.
    const char *property = dynamic_cast<IOyDataGrid *>(Component) ? "F_FilterGroup" : "F_FiltreGrubu";
    const int index = Component->metaObject()->indexOfProperty(property);
    if (index < 0)
        return false;
    // A blank group name matches every filter control, whatever its own group.
    if (FiltreGrubu.trimmed().isEmpty())
        return true;
    // A named group must match the control's property exactly, case included.
    return Component->metaObject()->property(index).read(Component).toString() == FiltreGrubu;
}

QString TOyGenelCmp::CompFiltreKodu(QObject *AComp, const QString &AFiltreGrubu)
{
    // The casts are tried in order and the first match decides. The grid is found with
    // dynamic_cast because IOyDataGrid is an interface. Any other type gives an empty code.
    if (auto *edit = qobject_cast<TOyFiltreEdit *>(AComp))
        return edit->GetFilterCode(QString(), AFiltreGrubu);
    if (auto *combo = qobject_cast<TOyFiltreComboBox *>(AComp))
        return combo->GetFilterCode(QString(), AFiltreGrubu);
    if (auto *date = qobject_cast<TOyFiltreDateEdit *>(AComp))
        return date->GetFilterCode(QString(), AFiltreGrubu);
    if (auto *number = qobject_cast<TOyFiltreCalcEdit *>(AComp))
        return number->GetFilterCode(QString(), AFiltreGrubu);
    if (auto *time = qobject_cast<TOyFiltreTimeEdit *>(AComp))
        return time->GetFilterCode(QString(), AFiltreGrubu);
    if (auto *grid = dynamic_cast<IOyDataGrid *>(AComp))
        return grid->GetSelectedFilterCode(AFiltreGrubu);
    if (auto *custom = qobject_cast<TOyFiltreCustom *>(AComp))
        return custom->GetFilterCode(AFiltreGrubu);
    return QString();
}

QString TOyGenelCmp::FFormSQLKodAktar(platform::TDataSet *Ds, QWidget *Form, const QString &FiltreGrubu)
{
    QStringList lines;
    if (Form) {
        // Walks the form's components in order with frames entered. The frames themselves are
        // skipped, but the controls inside them are still asked for their code.
        for (QObject *component : platform::ComponentsInOrderWithFrames(Form)) {
            if (platform::IsFrame(component) || !CompFiltreGrubuKontrol(component, FiltreGrubu))
                continue;
            const QString code = CompFiltreKodu(component, FiltreGrubu);
            // Blank codes are dropped, so a control left empty adds no line.
            if (!code.trimmed().isEmpty())
                lines << code;
        }
    }
    // Without a dataset, the codes come back joined, each ending in CRLF. Example: codes "A" and
    // "B" give "A\r\nB\r\n".
    if (!Ds) {
        QString text;
        for (const QString &line : lines)
            text += line + QStringLiteral("\r\n");
        return text;
    }
    // With a dataset and no codes, the query's SQL is left untouched.
    if (lines.isEmpty())
        return QString();
    if (auto *query = qobject_cast<TOyAdQuery *>(Ds))
        query->SetSQL(std::as_const(*query).SQL() + lines);
    else if (auto *ibQuery = qobject_cast<TOyIBQuery *>(Ds))
        ibQuery->SetSQL(ibQuery->SQL() + lines);
    return QString();
}

// Returns only the operator and the quoted value; the caller puts the column in front. Example:
// "AB" with sftLike2A gives " LIKE " followed by FilterQuoted("%AB%"). The IS NULL forms ignore
// Value, and an unlisted value gives an empty string.
QString TOyGenelCmp::SQLFiltreKodOlustur(const QString &Value, TSQLFilterTypeA SQLT)
{
    const auto quoted = [](const QString &text) { return FilterQuoted(text); };
    switch (SQLT) {
    case sftEsitA:
        return u'=' + quoted(Value);
    case sftKucukA:
        return u'<' + quoted(Value);
    case sftBuyukA:
        return u'>' + quoted(Value);
    case sftEsitDegilA:
        return QStringLiteral("<>") + quoted(Value);
    case sftKucukEsitA:
        return QStringLiteral("<=") + quoted(Value);
    case sftBuyukEsitA:
        return QStringLiteral(">=") + quoted(Value);
    case sftLike1A:
        return QStringLiteral(" LIKE ") + quoted(Value + u'%');
    case sftNotLike1A:
        return QStringLiteral(" NOT LIKE ") + quoted(Value + u'%');
    case sftLike2A:
        return QStringLiteral(" LIKE ") + quoted(u'%' + Value + u'%');
    case sftNotLike2A:
        return QStringLiteral(" NOT LIKE ") + quoted(u'%' + Value + u'%');
    case sftIsNullA:
        return QStringLiteral(" IS NULL");
    case sftIsNotNullA:
        return QStringLiteral(" IS NOT NULL");
    }
    return QString();
}

bool TOyGenelCmp::OyFiltreCompCustomized(QObject *Control)
{
    if (!Control)
        return false;
    const int index = Control->metaObject()->indexOfProperty("F_Customized");
    // A control without the F_Customized property reads as not customised.
    return index >= 0 && Control->metaObject()->property(index).read(Control).toBool();
}

// --- clearing and sample values ---------------------------------------------------------

void TOyGenelCmp::FFormTemizle(QWidget *Form, const QString &FiltreGrubu)
{
    if (!Form)
        return;
    for (QObject *component : platform::ComponentsInOrderWithFrames(Form)) {
        if (component->metaObject() == &TOyFiltreCustom::staticMetaObject)
            continue; // takes part in every group, holds nothing to clear
        auto *control = qobject_cast<QWidget *>(component);
        // Skips non-widgets, controls of other groups and controls disabled in themselves.
        if (!control || !CompFiltreGrubuKontrol(control, FiltreGrubu) || !OwnEnabled(control))
            continue;
        if (auto *edit = qobject_cast<TOyFiltreEdit *>(control)) {
            edit->SetText(QString());
        } else if (auto *combo = qobject_cast<TOyFiltreComboBox *>(control)) {
            // Combo styles other than drop-down go back to item 0; a drop-down combo gets a single
            // space as its text.
            if (combo->Style() != csDropDown)
                combo->SetItemIndex(0);
            else
                combo->SetText(QStringLiteral(" "));
        } else if (auto *date = qobject_cast<TOyFiltreDateEdit *>(control)) {
            // 0 for the date and 1.0 for the time are the same values FFormOzelFiltreCreate gives
            // new editors.
            date->SetDate(0);
        } else if (auto *time = qobject_cast<TOyFiltreTimeEdit *>(control)) {
            time->SetTime(1.0);
        } else if (auto *number = qobject_cast<TOyFiltreCalcEdit *>(control)) {
            // Empty reads as 0, which filters nothing, and shows the filter unused.
            number->SetText(QString());
        }
    }
}

void TOyGenelCmp::FFormRasgeleVeriDoldur(QWidget *AForm)
{
    if (!AForm)
        return;
    // floor drops the time-of-day fraction of the serial date, so the random dates below are whole
    // days.
    const double today = std::floor(platform::SerialDate::Now());
    QRandomGenerator *random = QRandomGenerator::global();
    for (QObject *component : platform::ComponentsInOrder(AForm)) {
        if (auto *edit = qobject_cast<TOyFiltreEdit *>(component)) {
            edit->SetText(QStringLiteral("123"));
        } else if (auto *combo = qobject_cast<TOyFiltreComboBox *>(component)) {
            combo->SetText(QStringLiteral("123"));
            // A drop-down-list combo also has item 1 chosen.
            if (combo->Style() == csDropDownList)
                combo->SetItemIndex(1);
        } else if (auto *number = qobject_cast<TOyFiltreCalcEdit *>(component)) {
            // bounded(1, 100) gives a value from 1 to 99.
            number->SetValue(random->bounded(1, 100));
        } else if (auto *date = qobject_cast<TOyFiltreDateEdit *>(component)) {
            // bounded(100) gives 0 to 99, so the dates run from today - 100 to today - 1. Example:
            // today 45000 gives 44900 to 44999.
            date->SetDate(today - 100 + random->bounded(100));
        }
    }
}

// --- custom criteria --------------------------------------------------------------------

void TOyGenelCmp::FFormOzelFiltreCreate(const QString &GoruntuAdi, const QString &FieldName,
                                        platform::TFieldType FieldTyp, QWidget *ParentC,
                                        const platform::TKeyPressEvent &KeyPress, const QString &FiltreGrubu)
{
    if (!ParentC)
        return;
    // Dots in the field name become underscores in the control names. Example: "C.ADI" gives
    // "OyFiltre_C_ADI" or "OyFiltreCalc_C_ADI_1".
    QString key = FieldName;
    key.replace(u'.', u'_');
    // ftSmallint goes to the text editor, though with an integer field type. ftTimeStamp sets both
    // hasDate and hasTime, so it gets a date editor and a time editor in each row.
    const bool isText = FieldTyp == platform::ftString || FieldTyp == platform::ftSmallint
                        || FieldTyp == platform::ftWideString;
    const bool isNumber = FieldTyp == platform::ftInteger || FieldTyp == platform::ftFloat
                          || FieldTyp == platform::ftLargeint;
    const bool hasDate = FieldTyp == platform::ftDate || FieldTyp == platform::ftTimeStamp;
    const bool hasTime = FieldTyp == platform::ftTime || FieldTyp == platform::ftTimeStamp;

    QWidget *form = platform::FormOfWidget(ParentC);
    const auto exists = [form](const QString &name) {
        return platform::FindComponentInOrder(form, name) != nullptr;
    };
    // The search covers the whole form, so the same field is never given a second criterion. For
    // date and time fields, either the "D" or the "T" "_1" name counts. A field type in none of
    // the groups passes this check and gets a box with no editor.
    if ((isText && exists(QStringLiteral("OyFiltre_") + key))
        || (isNumber && exists(QStringLiteral("OyFiltreCalc_") + key + QStringLiteral("_1")))
        || ((hasDate || hasTime)
            && (exists(QStringLiteral("OyFiltreD_") + key + QStringLiteral("_1"))
                || exists(QStringLiteral("OyFiltreT_") + key + QStringLiteral("_1")))))
        return;

    QWidget *host = CriteriaHost(ParentC);
    // The container's width is read once, and every editor's width and right gap is taken from it.
    const int width = ParentC->width();
    auto *box = new QGroupBox(GoruntuAdi);
    QFont boxFont = box->font();
    boxFont.setBold(true);
    box->setFont(boxFont);
    SetTextColor(box, platform::FamilyColorToQColor(kNavy));
    // 45 pixels is the one-row height; two-row criteria raise it to 63 below.
    box->setFixedHeight(45);
    // The tag is what FFormFiltreFree looks for when it deletes criteria.
    platform::SetTag(box, kCriterionTag);
    host->layout()->addWidget(box);

    // Every editor: a child of the box at its row, black text, the caller's key handler;
    // placed for the container's width now and following the box's right edge after.
    QList<QWidget *> editors;
    // The anchors object is a child of the box, so it goes when the box is deleted.
    auto *anchors = new RightAnchors(box);
    const auto place = [&](QWidget *editor, const QString &name, int left, int top, int editorWidth, int tag,
                           bool stretches = true) {
        editor->setObjectName(name);
        editor->setGeometry(left, top, editorWidth, 21);
        // Editors are anchored against the container's width, not the box's, since the box may not
        // have been laid out yet.
        anchors->Add(editor, width, stretches);
        QFont font = editor->font();
        font.setBold(false);
        editor->setFont(font);
        SetTextColor(editor, Qt::black);
        if (tag)
            platform::SetTag(editor, tag);
        // The key handler is attached only when the caller gave one.
        if (KeyPress)
            platform::SetOnKeyPress(editor, KeyPress);
        editor->show();
        editors << editor;
    };

    if (isText) {
        auto *edit = new TOyFiltreEdit(box);
        edit->F_Collate = DBCollate();
        edit->F_Customized = true;
        edit->F_FieldName = FieldName;
        edit->F_FiltreGrubu = FiltreGrubu;
        edit->DatabaseType = qint16(DatabaseType());
        // A smallint field filters as an integer, with the text aligned right.
        if (FieldTyp == platform::ftSmallint) {
            edit->F_FieldType = TOyBtnEdit::ftInteger;
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        edit->SetText(QString());
        // Example: a container 300 wide gives an editor 260 wide starting at 10, leaving a right
        // gap of 30.
        place(edit, QStringLiteral("OyFiltre_") + key, 10, 15, width - 40, kFirstEditorTag);
    } else if (isNumber || hasDate || hasTime) {
        box->setFixedHeight(63);
        struct Row
        {
            const char *suffix;
            int top;
            TDateFilterType type;
        };
        // Two rows: "_1" at top 15 with dftBuyukEsit and "_2" at 38 with dftKucukEsit. Only an
        // editor in the "_1" row can get kFirstEditorTag.
        for (const Row &row : {Row{"_1", 15, dftBuyukEsit}, Row{"_2", 38, dftKucukEsit}}) {
            const QString suffix = QLatin1String(row.suffix);
            const bool first = suffix == QLatin1String("_1");
            if (isNumber) {
                auto *number = new TOyFiltreCalcEdit(box);
                number->F_FieldName = FieldName;
                number->F_FilterType = row.type;
                number->F_Customized = true;
                number->F_FiltreGrubu = FiltreGrubu;
                // Two decimal places for ftFloat, none for the integer types.
                number->SetDecimalPlaces(FieldTyp == platform::ftFloat ? 2 : 0);
                number->SetButtonVisible(false);
                number->SetValue(0);
                place(number, QStringLiteral("OyFiltreCalc_") + key + suffix, 10, row.top, width - 40,
                      first ? kFirstEditorTag : 0);
                continue;
            }
            TOyFiltreDateEdit *date = nullptr;
            TOyFiltreTimeEdit *time = nullptr;
            if (hasDate) {
                date = new TOyFiltreDateEdit(box);
                date->F_FieldName = FieldName;
                date->F_Customized = true;
                date->F_FilterType = row.type;
                date->SetDate(0);
                date->DatabaseType = qint16(DatabaseType());
                date->F_FieldType = DBDateType;
                date->F_FiltreGrubu = FiltreGrubu;
            }
            if (hasTime) {
                time = new TOyFiltreTimeEdit(box);
                time->F_FieldName = FieldName;
                time->F_Customized = true;
                time->F_FilterType = row.type;
                time->SetTime(1.0);
                time->DatabaseType = qint16(DatabaseType());
                time->F_FiltreGrubu = FiltreGrubu;
                // For a timestamp, the date and time editors of the same row are linked to each
                // other.
                time->SetF_OyFltDateEdit(date);
            }
            if (date) {
                date->SetF_OyFltTimeEdit(time);
                // With a time editor in the row, the date editor is 50 pixels narrower to leave
                // room. Example: at width 300, the date editor runs from 10 to 219 and the time
                // editor from 225 to 269.
                place(date, QStringLiteral("OyFiltreD_") + key + suffix, 10, row.top, width - (time ? 90 : 40),
                      first ? kFirstEditorTag : 0);
            }
            if (time) {
                // Beside a date editor, the time editor keeps its 45-pixel width and moves with
                // the right edge. On its own, it starts at 10, stretches, and takes the first tag.
                place(time, QStringLiteral("OyFiltreT_") + key + suffix, date ? width - 75 : 10, row.top,
                      date ? 45 : width - 45, first && !date ? kFirstEditorTag : 0, !date);
            }
        }
    }
    box->show();

    if (QScrollBar *bar = VerticalBarOf(ParentC)) {
        // Setting 1 and then 0 changes the value twice even when the bar is already at 0, and
        // leaves the view at the top.
        bar->setValue(1);
        bar->setValue(0);
    }
    ParentC->scroll(0, 0);
    // Schedules a repaint of the container after the new box is added.
    ParentC->update();
}

void TOyGenelCmp::FFormFiltreFree(QWidget *Form)
{
    if (!Form)
        return;
    // Takes a snapshot of the components and walks it backwards, so deletions do not disturb the
    // walk.
    const QList<QObject *> components = platform::ComponentsInOrder(Form);
    for (qsizetype i = components.size() - 1; i >= 0; --i) {
        QObject *component = components.at(i);
        // Only group boxes carrying kCriterionTag are deleted, together with their editors, which
        // are their children.
        if (qobject_cast<QGroupBox *>(component) && platform::Tag(component) == kCriterionTag)
            std::unique_ptr<QObject>{component}.reset();
    }
}

// --- audit columns ----------------------------------------------------------------------

namespace {

// The record-change page and the audit columns follow mayChange, the database
// operation controls of the page's form mayUseDatabase.
void ApplyAuditRights(QWidget *TabSheet, QWidget *Grid, bool mayChange, bool mayUseDatabase, bool removeColumns)
{
    // The record-change page's tab is shown or hidden according to mayChange.
    if (TabSheet) {
        const auto [tabs, index] = TabOf(TabSheet);
        if (tabs && index >= 0)
            tabs->setTabVisible(index, mayChange);
    }
    // When changes are not allowed, the audit columns are either removed from the grid or hidden,
    // as removeColumns chooses.
    if (!mayChange) {
        if (removeColumns)
            TOyGenelCmp::GriddeAlanSil(Grid, AuditFields());
        else
            TOyGenelCmp::GriddeAlanSaklaA(Grid, AuditFields(), false);
    }
    if (TabSheet) {
        QWidget *form = platform::FormOfWidget(TabSheet);
        // The three named controls are looked up in the page's form; any missing one is skipped,
        // and the rest follow mayUseDatabase.
        for (const char *name : {"CheckSHOWDELETE", "OyBtnYET1", "OyBtnYET2"}) {
            if (auto *control = qobject_cast<QWidget *>(platform::FindComponentInOrder(form, QLatin1String(name))))
                control->setVisible(mayUseDatabase);
        }
    }
}

} // namespace

void TOyGenelCmp::FFormYetkiliDuzenle(QWidget *TabSheet, QWidget *Grid)
{
    // Hides the audit columns when record changes are not allowed.
    ApplyAuditRights(TabSheet, Grid, Yetki_KaydDegs, Yetki_VT_Islem, false);
}

void TOyGenelCmp::FFormYetkiliDuzenleA(QWidget *TabSheet, QWidget *Grid)
{
    // Removes the audit columns when record changes are not allowed.
    ApplyAuditRights(TabSheet, Grid, Yetki_KaydDegs, Yetki_VT_Islem, true);
}
