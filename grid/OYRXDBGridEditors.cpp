// TOYRXDBGrid: the editors laid over the current cell, the grid's keys, double click,
// the blink timer, hidden scroll bars, float cells taking expressions and auto-fit.
#include "OYRXDBGrid.h"

#include "FamilyColor.h"
#include "FieldDataLink.h"
#include "HelperOyUtils.h"
#include "K_OyRxDBGridGenelU.h"
#include "OyGenelU.h"
#include "OyGridEditors.h"

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

using platform::TDataSet;
using platform::TField;

namespace {

// Field names in the lists match in any case.
bool InList(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// The value of a name=value entry (names in any case); nullopt without such entry.
std::optional<QString> EntryValue(const QStringList &list, const QString &name)
{
    for (const QString &entry : list) {
        const qsizetype eq = entry.indexOf(u'=');
        // eq > 0 skips entries that start with '='. The first match wins: "KOD=A|1" asked for
        // "kod" answers "A|1".
        if (eq > 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return std::nullopt;
}

// An editor can take the focus only while it is shown, enabled and accepts focus.
bool CanFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// True only for an editor that has been made, is bound to this exact field name and can take the
// focus. F2 and typed keys go only to such an editor.
template<class Editor>
bool Bound(const Editor *editor, const QString &fieldName)
{
    return editor && editor->DataField() == fieldName && CanFocus(editor);
}

// Colours of the column on an editor; set only when they differ, as placing runs
// while the grid paints.
void TakeColours(QWidget *editor, const TColumn *column)
{
    QPalette pal = editor->palette();
    const QColor base = platform::FamilyColorToQColor(column->Color());
    const QColor text = platform::FamilyColorToQColor(column->Font().Color);
    // A colour that maps to no valid QColor leaves the editor's current colour in place.
    if (base.isValid())
        pal.setColor(QPalette::Base, base);
    if (text.isValid())
        pal.setColor(QPalette::Text, text);
    if (pal != editor->palette())
        editor->setPalette(pal);
    if (editor->font() != column->Font().Font)
        editor->setFont(column->Font().Font);
}

// Geometry and visibility are set only when they change, because placing runs while the grid
// paints. raise keeps the editor above its siblings.
void Show(QWidget *editor, const QRect &rect)
{
    if (editor->geometry() != rect)
        editor->setGeometry(rect);
    if (!editor->isVisible())
        editor->show();
    editor->raise();
}

// The character a key press types for the grid's key steps: printable ones and Enter.
QChar TypedChar(const QKeyEvent *event)
{
    // Keys with no text, or whose first character is neither printable nor CR, answer a null
    // QChar, which KeyPress passes on.
    const QString t = event->text();
    if (t.isEmpty())
        return {};
    const QChar c = t.front();
    return c.isPrint() || c == u'\r' ? c : QChar();
}

void HandKeyTo(QWidget *editor, const QKeyEvent *event)
{
    editor->setFocus(Qt::OtherFocusReason);
    editor->raise();
    // The focused editor gets a fresh copy of the press carrying the same key, modifiers and text,
    // so the typed character lands in the editor and not in the grid.
    QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
    QCoreApplication::sendEvent(editor, &copy);
}

} // namespace

/// The float field taking expressions: its own text handler and valid characters, put
/// back when the column is left, the focus goes or the grid is freed.
struct TOYRXDBGrid::TFloatFieldHook
{
    QPointer<TField> field;
    TField::TFieldSetTextEvent savedSetText;
    QString savedValidChars;

    // Puts back the saved handler and valid characters only while the field still exists, then
    // empties the hook so that CanEditCell can hook another field.
    void Restore()
    {
        if (field) {
            field->SetOnSetText(savedSetText);
            field->SetValidChars(savedValidChars);
        }
        field.clear();
        savedSetText = nullptr;
        savedValidChars.clear();
    }
    // Freeing the hook together with the grid gives the field back its own settings.
    ~TFloatFieldHook() { Restore(); }
};

// --- lists and settings ----------------------------------------------------------------

void TOYRXDBGrid::SetHideScroll(bool v)
{
    // UpdateScrollBarPolicies asks ScrollBarsWanted again, and that is where the flag is applied.
    m_hideScroll = v;
    UpdateScrollBarPolicies();
}

void TOYRXDBGrid::ScrollBarsWanted(bool &horizontal, bool &vertical)
{
    TDBGridBase::ScrollBarsWanted(horizontal, vertical);
    // The base decides first. The flag can only turn both bars off, never on.
    if (m_hideScroll)
        horizontal = vertical = false;
}

QTimer *TOYRXDBGrid::GetTimerDrawCell()
{
    // Made once and parented to the grid, but not started here. Each 2000 ms tick flips the blink
    // flag and repaints the viewport, so cell drawing can read DrawCellIsBlink.
    if (!m_timerDrawCell) {
        m_timerDrawCell = new QTimer(this);
        m_timerDrawCell->setInterval(2000);
        connect(m_timerDrawCell, &QTimer::timeout, this, [this] {
            m_drawCellBlink = !m_drawCellBlink;
            viewport()->update();
        });
    }
    return m_timerDrawCell;
}

// --- the editors -------------------------------------------------------------------------

TOyDGDateEdit *TOYRXDBGrid::DGDateEdit()
{
    // The QPointer clears when the editor is deleted, so the next call makes it again. The same
    // holds for the three editors below.
    if (!m_dgDateEdit)
        m_dgDateEdit = new TOyDGDateEdit(this);
    return m_dgDateEdit;
}

TOyDGTimeEdit *TOYRXDBGrid::DGTimeEdit()
{
    if (!m_dgTimeEdit)
        m_dgTimeEdit = new TOyDGTimeEdit(this);
    return m_dgTimeEdit;
}

TOyDGCheckBox *TOYRXDBGrid::DGCheckBox()
{
    if (!m_dgCheckBox)
        m_dgCheckBox = new TOyDGCheckBox(this);
    return m_dgCheckBox;
}

TOyDGComboBox *TOYRXDBGrid::DGComboBox()
{
    if (!m_dgComboBox)
        m_dgComboBox = new TOyDGComboBox(this);
    return m_dgComboBox;
}

// Lists only editors already made and never creates one, so hiding and placing cannot bring an
// editor into being.
QList<QWidget *> TOYRXDBGrid::MadeOverlayEditors() const
{
    QList<QWidget *> made;
    for (QWidget *w : {static_cast<QWidget *>(m_dgDateEdit.data()), static_cast<QWidget *>(m_dgTimeEdit.data()),
                       static_cast<QWidget *>(m_dgCheckBox.data()), static_cast<QWidget *>(m_dgComboBox.data())})
        if (w)
            made.append(w);
    return made;
}

void TOYRXDBGrid::HideEditors()
{
    for (QWidget *w : MadeOverlayEditors())
        w->hide();
}

void TOYRXDBGrid::PlaceShownEditor()
{
    const QList<QWidget *> made = MadeOverlayEditors();
    // Nothing to do while no editor shows.
    if (std::none_of(made.begin(), made.end(), [](const QWidget *w) { return w->isVisible(); }))
        return;
    const QModelIndex current = currentIndex();
    const QRect cell = current.isValid() ? visualRect(current) : QRect();
    int width = viewport()->width(), height = viewport()->height();
    // The cell must lie wholly inside the rows' room that UsableArea leaves, so a cell under the
    // footer strip counts as out of view.
    UsableArea(width, height);
    // A current column past the column list, an invalid rect or a cell cut by the edge hides every
    // editor.
    if (current.column() >= Columns().Count() || !cell.isValid() || !QRect(0, 0, width, height).contains(cell)) {
        HideEditors();
        return;
    }
    PlaceEditor(Columns().Items(current.column()), cell);
}

void TOYRXDBGrid::CloseEditors()
{
    // Clears the data source and field of each editor already made, then hides them all.
    auto unbind = [](auto *editor) {
        if (editor) {
            editor->SetDataSource(nullptr);
            editor->SetDataField({});
        }
    };
    unbind(m_dgDateEdit.data());
    unbind(m_dgTimeEdit.data());
    unbind(m_dgCheckBox.data());
    unbind(m_dgComboBox.data());
    HideEditors();
}

void TOYRXDBGrid::FillComboEditor(const QString &fieldName)
{
    TOyDGComboBox *combo = DGComboBox();
    // Already bound to this field and data source: the items are kept, so the lists are rebuilt
    // only when the field or source changes.
    if (combo->DataField() == fieldName && combo->DataSource() == DataSource())
        return;
    // Parts alternate between item and value. "A|1|B|2" gives items A, B and values 1, 2. A field
    // with no entry yields one empty item and no value.
    const QStringList parts = EntryValue(m_oyComboList, fieldName).value_or(QString()).split(u'|');
    QStringList items, values;
    for (qsizetype i = 0; i < parts.size(); ++i)
        (i % 2 == 0 ? items : values).append(parts.at(i));
    // The field is unbound before the items and values are replaced and bound again last, so the
    // combo is bound only while its two lists belong to that field.
    combo->SetDataField({});
    combo->clear();
    combo->SetValues({});
    combo->addItems(items);
    combo->SetValues(values);
    combo->SetDataSource(DataSource());
    combo->SetDataField(fieldName);
}

TOYRXDBGrid::TOverlayEditor TOYRXDBGrid::OverlayEditorOf(const TColumn *column) const
{
    const TField *field = column->Field();
    const platform::TFieldType type = field ? field->DataType() : platform::ftUnknown;
    const TField *selected = SelectedField();
    const bool stamp = selected && InList(m_tStampControlsList, selected->FieldName());
    const bool editable = field && !column->ReadOnly();
    if (editable && (type == platform::ftDate
                     || ((type == platform::ftDateTime || type == platform::ftTimeStamp) && !stamp
                         && column->DropDownRows() != 99)))
        return TOverlayEditor::Date;
    if (editable && (type == platform::ftTime || (type == platform::ftTimeStamp && column->DropDownRows() == 99)))
        return TOverlayEditor::Time;
    // The check box and combo are chosen by the lists alone, also for read-only columns and
    // columns without a field.
    if (InList(m_boolControlsList, column->FieldName()))
        return TOverlayEditor::Check;
    if (EntryValue(m_oyComboList, column->FieldName()))
        return TOverlayEditor::Combo;
    return TOverlayEditor::None;
}

bool TOYRXDBGrid::CanEditShow()
{
    const int col = SelectedIndex();
    // The base in-place editor stays shut on cells that have an overlay editor, so the two never
    // show together.
    if (col >= 0 && col < Columns().Count() && OverlayEditorOf(Columns().Items(col)) != TOverlayEditor::None)
        return false;
    return TDBGridBase::CanEditShow();
}

void TOYRXDBGrid::PlaceEditor(TColumn *column, const QRect &cell)
{
    TField *field = column->Field();
    const platform::TFieldType type = field ? field->DataType() : platform::ftUnknown;

    // Data source, field and colours are set only when they differ, because this runs during
    // painting.
    auto bind = [&](auto *editor) {
        if (editor->DataSource() != DataSource())
            editor->SetDataSource(DataSource());
        if (editor->DataField() != column->FieldName())
            editor->SetDataField(column->FieldName());
        TakeColours(editor, column);
    };

    switch (OverlayEditorOf(column)) {
    case TOverlayEditor::Date: {
        TOyDGDateEdit *e = DGDateEdit();
        // The editor writes the date as the cell shows it.
        const auto *dateField = qobject_cast<const platform::TDateTimeField *>(field);
        e->SetShortDateFormat(dateField ? dateField->DisplayFormat() : QString());
        bind(e);
        Show(e, cell);
        break;
    }
    case TOverlayEditor::Time: {
        TOyDGTimeEdit *e = DGTimeEdit();
        bind(e);
        Show(e, cell);
        break;
    }
    case TOverlayEditor::Check: {
        TOyDGCheckBox *e = DGCheckBox();
        // A boolean field stores True/False; any other listed field stores 1/0.
        const bool boolean = field && type == platform::ftBoolean;
        e->SetValueChecked(boolean ? QStringLiteral("True") : QStringLiteral("1"));
        e->SetValueUnchecked(boolean ? QStringLiteral("False") : QStringLiteral("0"));
        bind(e);
        // Inset 2 px from the cell's top-left corner.
        Show(e, cell.adjusted(2, 2, 0, 0));
        break;
    }
    case TOverlayEditor::Combo: {
        TOyDGComboBox *e = DGComboBox();
        // Filled before binding, so the data field is set against the right items.
        FillComboEditor(column->FieldName());
        bind(e);
        if (e->Style() != csDropDownList)
            e->SetStyle(csDropDownList);
        e->SetEnableValues(true);
        e->SetOutItemColor(QColor(0, 0, 0));
        e->SetOutItemControl(true);
        // A drop-down handler already set is kept; only a missing one gets the general
        // component's.
        if (!e->OnDropDown())
            e->SetOnDropDown([](QObject *sender) { TOyGenelCmp::ComboDropDown(sender); });
        Show(e, cell);
        break;
    }
    case TOverlayEditor::None:
        break;
    }
}

void TOYRXDBGrid::DrawColumnCell(QPainter *painter, const QRect &rect, int dataCol, TColumn *column,
                                 const TDBGridFont &font, qint32 background, const QString &text)
{
    TDBGridBase::DrawColumnCell(painter, rect, dataCol, column, font, background, text);
    // Editors are placed only on an editable, focused grid.
    if (ReadOnly() || !(Options() & dgEditing) || !hasFocus())
        return;
    const QModelIndex current = currentIndex();
    // The painted rect must be the current cell's own rect, so painting the same column in another
    // row does not move the editor there.
    if (!current.isValid() || current.column() != dataCol || visualRect(current) != rect)
        return;
    PlaceEditor(column, rect);
}

void TOYRXDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TDBGridBase::currentChanged(current, previous);
    // On a column change, the old column is left first: the float hook goes back and the editors
    // hide. A change of row only moves the shown editor.
    if (current.column() != previous.column()) {
        if (previous.isValid())
            ColExit();
        // Asked before a cell is edited: a float cell takes expressions from here on.
        if (current.isValid())
            CanEditCell(SelectedField());
    }
    PlaceShownEditor();
}

void TOYRXDBGrid::ColExit()
{
    RestoreFloatField();
    HideEditors();
}

// --- keys ----------------------------------------------------------------------------------

bool TOYRXDBGrid::KeyDown(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is masked, so Ctrl with a keypad key still counts as plain Ctrl.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    TDataSet *ds = DataSet();
    TField *selected = SelectedField();

    // With KeyVK_END off, Ctrl+End is swallowed.
    if (!KeyVK_END() && key == Qt::Key_End && (mods & Qt::ControlModifier))
        return true;

    if (Oy_KeyDownSearchEnabled() && key == Qt::Key_F && mods == Qt::ControlModifier) {
        ExecuteFindDialog();
        return true;
    }

    // F2 focuses the overlay editor bound to the selected field. A listed timestamp field without
    // one opens the panel. Any other F2 goes on to the base.
    if (key == Qt::Key_F2 && !ReadOnly() && selected) {
        const QString name = selected->FieldName();
        QWidget *editor = nullptr;
        if (Bound(m_dgDateEdit.data(), name))
            editor = m_dgDateEdit;
        else if (Bound(m_dgTimeEdit.data(), name))
            editor = m_dgTimeEdit;
        else if (Bound(m_dgCheckBox.data(), name))
            editor = m_dgCheckBox;
        else if (Bound(m_dgComboBox.data(), name))
            editor = m_dgComboBox;
        if (editor) {
            editor->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (InList(m_tStampControlsList, name)) {
            ShowTimeStampPanel();
            return true;
        }
    }

    // Ctrl+C copies the cell's shown text, but a blank text leaves the clipboard as it was. The
    // key is not stopped here.
    if (key == Qt::Key_C && mods == Qt::ControlModifier && ds && ds->Active() && selected) {
        const QString text = selected->DisplayText();
        if (!text.trimmed().isEmpty())
            QGuiApplication::clipboard()->setText(text);
    }

    // Keypad Ctrl+Minus sets the current column to 50 px and keypad Ctrl+Plus auto-fits every
    // column. Both work only on a read-only grid over an active dataset that is not being edited.
    if ((event->modifiers() & Qt::KeypadModifier) && (mods & Qt::ControlModifier)
        && (key == Qt::Key_Minus || key == Qt::Key_Plus) && ReadOnly() && ds && ds->Active() && selected
        && !platform::IsEditing(ds)) {
        if (key == Qt::Key_Minus)
            Columns().Items(SelectedIndex())->SetWidth(50);
        else
            AutoFitColumns();
        return true;
    }
    return false;
}

bool TOYRXDBGrid::KeyPress(QKeyEvent *event)
{
    // Only printable characters and Enter reach the steps below, and only on a writable grid with
    // a selected field.
    const QChar c = TypedChar(event);
    TField *selected = SelectedField();
    if (c.isNull() || ReadOnly() || !selected)
        return false;
    const bool enter = c == u'\r';
    const QString name = selected->FieldName();
    if (!enter) {
        if (Bound(m_dgDateEdit.data(), name)) {
            HandKeyTo(m_dgDateEdit, event);
            return true;
        }
        if (Bound(m_dgTimeEdit.data(), name)) {
            HandKeyTo(m_dgTimeEdit, event);
            return true;
        }
        // The check box takes the focus for any typed character, but only a space toggles it.
        if (Bound(m_dgCheckBox.data(), name)) {
            m_dgCheckBox->setFocus(Qt::OtherFocusReason);
            if (c == u' ')
                m_dgCheckBox->click();
            return true;
        }
        if (Bound(m_dgComboBox.data(), name)) {
            HandKeyTo(m_dgComboBox, event);
            return true;
        }
        // A listed timestamp field opens the panel only while the grid is in editor mode.
        if (InList(m_tStampControlsList, name) && EditorMode()) {
            ShowTimeStampPanel();
            return true;
        }
    } else if (GetIsCustomTabOrder()) {
        GotoNextTabField();
        return true;
    }
    return false;
}

void TOYRXDBGrid::keyPressEvent(QKeyEvent *event)
{
    // The view's own copy would empty the clipboard on a blank cell; KeyDown copies.
    if (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        // KeyDown's answer is not used. The event is accepted either way, so it goes no further.
        KeyDown(event);
        event->accept();
        return;
    }
    TDBGridBase::keyPressEvent(event);
}

// --- panels --------------------------------------------------------------------------------

void TOYRXDBGrid::ShowTimeStampPanel()
{
    TOyGenelCmp *genel = OyGenel1();
    TField *field = SelectedField();
    const int col = SelectedIndex();
    // Needs the general component, a selected field and a selected column.
    if (!genel || !field || col < 0)
        return;
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    form->GroupDATE()->setTitle(Columns().Items(col)->Title().Caption);
    // The time edit is always bound to the field. The date edit is bound only when it is
    // data-aware; otherwise it gets the day, which is the whole part of the value (0 for an empty
    // field) and is written back below.
    form->OyDBTimeEdit1()->SetDataSource(DataSource());
    form->OyDBTimeEdit1()->SetDataField(field->FieldName());
    auto *boundDate = qobject_cast<TsDBDateEdit *>(form->sDBDateEdit1());
    if (boundDate) {
        boundDate->SetDataSource(DataSource());
        boundDate->SetDataField(field->FieldName());
    } else {
        // A value of 45000.75 shows as day 45000.
        form->sDBDateEdit1()->SetDate(field->IsNull() ? 0 : std::floor(field->AsDateTime()));
    }
    const int result =
        genel->PanelFormGoster(form->GroupDATE(), genel->_(QStringLiteral("Tarihi Girişi")), true, true, true);
    // A date edit that is no data-aware control: its day goes into the field here,
    // keeping the time of day the time edit wrote.
    TDataSet *ds = DataSet();
    // Writes happen here only for an accepted panel, an unbound date edit, and an active dataset
    // with a writable field.
    if (boundDate || result != QDialog::Accepted || !ds || !ds->Active() || field->ReadOnly())
        return;
    const double day = form->sDBDateEdit1()->Date();
    const double old = field->IsNull() ? 0 : field->AsDateTime();
    // An unchanged day writes nothing, so the record is not put into edit mode.
    if (day == std::floor(old))
        return;
    if (!platform::IsEditing(ds))
        ds->Edit();
    // Day 0 empties the field. Any other day keeps the old time of day: old 45000.75 and day 45010
    // give 45010.75.
    if (day == 0)
        field->Clear();
    else
        field->SetAsDateTime(day + (old - std::floor(old)));
}

void TOYRXDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    TDBGridBase::mouseDoubleClickEvent(event);
    // The double-click step runs after the base has handled the click.
    DblClick();
}

void TOYRXDBGrid::DblClick()
{
    TField *field = SelectedField();
    TOyGenelCmp *genel = OyGenel1();
    // Acts only on blob fields, and only while a general component is set.
    if (!field || !field->IsBlob() || !genel)
        return;
    const QString text = field->AsString();
    // "<html>" matches in any case. Such a text goes to TempHtmlFile.html in the temp folder and
    // is opened by the shell. A failed write only warns and opens nothing.
    if (text.toLower().contains(QLatin1String("<html>"))) {
        const QString file = genel->TempDizini() + QStringLiteral("TempHtmlFile.html");
        QFile::remove(file);
        try {
            TUtils::StrToFile(file, text);
        } catch (const std::exception &e) {
            qWarning("grid: %s could not be written: %s", qPrintable(file), e.what());
            return;
        }
        genel->ShellExec(file);
        return;
    }
    ShowMemoPanel(field);
}

void TOYRXDBGrid::ShowMemoPanel(TField *field)
{
    TOyGenelCmp *genel = OyGenel1();
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    QWidget *panel = form->PanelBLOB();
    QPlainTextEdit *memo = form->MemoBLOB();
    // The memo is read-only when the field, the grid or the grid's editing option forbids changes.
    const bool readOnly = field->ReadOnly() || ReadOnly() || !(Options() & dgEditing);
    memo->setReadOnly(readOnly);
    memo->setPlainText(field->AsString());

    // The panel size is kept per data source owner, grid and field in the INI folder, for example
    // "FrmX_Grid1_NOTES.ini".
    const QString owner = DataSource() && DataSource()->parent() ? DataSource()->parent()->objectName() : QString();
    const QString sizeFile =
        genel->IniDizini() + owner + u'_' + objectName() + u'_' + field->FieldName() + QStringLiteral(".ini");
    const QStringList lines = TUtils::FileToStr(sizeFile).split(QStringLiteral("\r\n"));
    bool okW = false, okH = false;
    // A missing file, a missing entry or a value that is not a number keeps the panel's current
    // size.
    const int w = EntryValue(lines, QStringLiteral("PANELBLOB_W")).value_or(QString()).toInt(&okW);
    const int h = EntryValue(lines, QStringLiteral("PANELBLOB_H")).value_or(QString()).toInt(&okH);
    panel->resize(okW ? w : panel->width(), okH ? h : panel->height());

    // Uses the selected column's title, or the field's display label when no column is selected.
    const QString title = Columns().Count() > SelectedIndex() && SelectedIndex() >= 0
                              ? Columns().Items(SelectedIndex())->Title().Caption
                              : field->DisplayLabel();
    const int result = genel->PanelFormGoster(panel, title, true, true, false);

    // The memo is no data-aware control: a changed text goes into the field here.
    TDataSet *ds = DataSet();
    if (result == QDialog::Accepted && !readOnly && ds && ds->Active() && memo->toPlainText() != field->AsString()) {
        if (!platform::IsEditing(ds))
            ds->Edit();
        field->SetAsString(memo->toPlainText());
    }
    // The size is written whether or not the panel was accepted. A failed write only warns.
    try {
        TUtils::StrToFile(sizeFile, QStringLiteral("PANELBLOB_W=%1\nPANELBLOB_H=%2")
                                        .arg(panel->width())
                                        .arg(panel->height()));
    } catch (const std::exception &e) {
        qWarning("grid: %s could not be written: %s", qPrintable(sizeFile), e.what());
    }
}

// --- float cells as expressions ------------------------------------------------------------

bool TOYRXDBGrid::CanEditCell(TField *field)
{
    // The hook is made on the first call. Only one field is hooked at a time: a field already held
    // blocks every other until RestoreFloatField.
    if (!m_floatHook)
        m_floatHook = std::make_shared<TFloatFieldHook>();
    if (OyGenel1() && !m_floatHook->field && field
        && (field->DataType() == platform::ftFloat || field->DataType() == platform::ftExtended)) {
        m_floatHook->field = field;
        m_floatHook->savedSetText = field->OnSetText();
        m_floatHook->savedValidChars = field->ValidChars();
        // The field's own handler and valid characters are saved, then replaced with the
        // expression handler and an empty set of valid characters.
        field->SetOnSetText([this](TField *sender, const QString &text) { FloatFieldSetText(sender, text); });
        field->SetValidChars(QString());
    }
    return TDBGridBase::CanEditCell(field);
}

void TOYRXDBGrid::FloatFieldSetText(TField *Sender, const QString &Text)
{
    TOyGenelCmp *genel = OyGenel1();
    // An empty field has no value to fall back on: a bad text must leave it empty, not 0.
    const double previous = Sender->IsNull() ? std::nan("") : Sender->AsFloat();
    const double value = genel ? genel->ExecuteMathScript(Text, previous) : previous;
    // A NaN result writes nothing. That happens only for a bad text on an empty field, or for any
    // text on an empty field without a general component.
    if (std::isnan(value))
        return;
    Sender->SetAsFloat(value);
    // After the value is set, the field's saved handler runs with the field's new text.
    if (m_floatHook && m_floatHook->field == Sender && m_floatHook->savedSetText)
        m_floatHook->savedSetText(Sender, Sender->Text());
}

void TOYRXDBGrid::RestoreFloatField()
{
    if (m_floatHook)
        m_floatHook->Restore();
}

void TOYRXDBGrid::FocusExit()
{
    // Leaving the grid only gives the float field back its own settings.
    RestoreFloatField();
}

// --- auto-fit ------------------------------------------------------------------------------

void TOYRXDBGrid::AutoFitColumns()
{
    const int count = Columns().Count();
    std::vector<int> widest(size_t(count), 0);
    // Titles count even without records, so an empty list still reads its headings.
    for (int i = 0; i < count; ++i) {
        const TColumn *c = Columns().Items(i);
        const QString title = c->Title().Caption.isEmpty() ? c->FieldName() : c->Title().Caption;
        // Each width starts at the title text (the field name when the title is blank) in the
        // title font, plus 5 px.
        widest[size_t(i)] = QFontMetrics(c->Title().Font.Font).horizontalAdvance(title) + 5;
    }
    TDataSet *ds = DataSet();
    if (ds && ds->Active() && !ds->IsEmpty()) {
        // Controls are disabled and a bookmark is taken, so the scan moves no visible row and ends
        // where it began, even when an exception is rethrown.
        ds->DisableControls();
        platform::TBookmark mark = ds->GetBookmark();
        try {
            const int recNo = ds->RecNo();
            // The scan starts 50 records back and reads at most 100 records, fewer near the end.
            // Record 120 scans 70 to 169; record 30 starts at 1.
            ds->SetRecNo(recNo <= 50 ? 1 : recNo - 50);
            for (int n = 0; n < 100 && !ds->Eof(); ++n) {
                for (int i = 0; i < count; ++i) {
                    const TColumn *c = Columns().Items(i);
                    if (const TField *f = c->Field())
                        widest[size_t(i)] = std::max(widest[size_t(i)],
                                                     QFontMetrics(c->Font().Font).horizontalAdvance(f->DisplayText()));
                }
                ds->Next();
            }
        } catch (...) {
            ds->GotoBookmark(mark);
            ds->FreeBookmark(mark);
            ds->EnableControls();
            throw;
        }
        ds->GotoBookmark(mark);
        ds->FreeBookmark(mark);
        ds->EnableControls();
    }
    Columns().BeginUpdate();
    for (int i = 0; i < count; ++i)
        Columns().Items(i)->SetWidth(widest[size_t(i)] + 3);
    Columns().EndUpdate();
}
