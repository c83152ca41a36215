// Control, combo-box and grid helpers of the general-services component, the sizing of
// child forms and the set-up the form display gives a new form's components.

#include "OyGenelU.h"

#include "FamilyColor.h"
#include "MainForm.h"
#include "OyAdQuery.h"
#include "OyDualListDialog.h"
#include "OyIBQuery.h"
#include "OyLangComboBox.h"
#include "OyDebugViewerLib.h"
#include "OyGridColumns.h"
#include "OyMdiForms.h"
#include "SkinManager.h"
#include "sComboBox.h"
#include "sDBDateEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>

namespace {

using platform::kClWindow;
using platform::kClBtnFace;

// The actions of an action list: a widget's own, else the object's QAction children.
QList<QAction *> ActionsOf(QObject *list)
{
    if (auto *widget = qobject_cast<QWidget *>(list); widget && !widget->actions().isEmpty())
        return widget->actions();
    return list->findChildren<QAction *>(Qt::FindDirectChildrenOnly);
}

// The combo box a focused widget belongs to (an editable box's line edit is its child).
QComboBox *ComboOf(QWidget *widget)
{
    // Climbs from the focused widget through its parents, so the line edit of an editable box
    // still leads to the box. The climb stops at the first window, so a combo box in another
    // window is never found.
    for (; widget; widget = widget->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return combo;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

void TOyGenelCmp::ActionListEnabled(QObject *ActList, bool Enabled)
{
    // Hidden actions are skipped below, so they keep whatever enabled state they already had.
    if (!ActList)
        return;
    for (QAction *action : ActionsOf(ActList))
        if (action->isVisible())
            action->setEnabled(Enabled);
}

void TOyGenelCmp::ControlsEnabled(QWidget *ParentControl, bool Enabled)
{
    if (!ParentControl)
        return;
    const bool skinned = platform::SkinManager::Instance().Active();
    const QColor background = platform::FamilyColorToQColor(Enabled ? kClWindow : kClBtnFace);
    // Only direct children are enabled or disabled and recoloured; deeper widgets follow through
    // Qt's inherited enabled state but keep their palettes.
    for (QWidget *control : ParentControl->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(Enabled);
        // Without a skin the colour tells a locked field at a glance; check and radio
        // boxes keep their own look.
        if (skinned || qobject_cast<QAbstractButton *>(control))
            continue;
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Window, background);
        control->setPalette(palette);
    }
}

void TOyGenelCmp::ThemeControlRefresh(QWidget *Control)
{
    if (!Control)
        return;
    Control->update();
    for (QWidget *child : Control->findChildren<QWidget *>()) {
        // Each child is updated on its own, so an exception from one is traced and the rest are
        // still updated.
        try {
            child->update();
        } catch (const std::exception &e) {
            DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("ThemeControlRefresh"));
        }
    }
}

int TOyGenelCmp::GetTextWidth(QWidget *Form, const QString &Str)
{
    // A null form falls back to the application font.
    const QFont font = Form ? Form->font() : QApplication::font();
    return QFontMetrics(font).horizontalAdvance(Str);
}

int TOyGenelCmp::AutoDropDownWidth(const QList<int> &TextWidths)
{
    // An empty list gives 0.
    int width = 0;
    for (const int textWidth : TextWidths)
        if (textWidth > width)
            width = textWidth + 40;
    return width;
}

void TOyGenelCmp::ComboBoxAutoDropDownWidht(QObject *Sender)
{
    auto *combo = qobject_cast<QComboBox *>(Sender);
    if (!combo)
        return;
    QList<int> widths;
    widths.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        widths.append(GetTextWidth(combo->window(), combo->itemText(i)));
    // The list is never narrower than the box: a smaller width leaves it as wide.
    combo->view()->setMinimumWidth(AutoDropDownWidth(widths));
}

void TOyGenelCmp::ComboDropDown(QObject *Sender)
{
    ComboBoxAutoDropDownWidht(Sender);
}

void TOyGenelCmp::KeyPressKontrol(QWidget *Form, QChar &Key)
{
    // An apostrophe is swallowed: setting Key to 0 tells the caller to drop the keystroke.
    if (Key == u'\'') {
        Key = QChar(0);
        return;
    }
    if (Key != u'\r')
        return;
    // Enter inside a combo box whose list is open is left alone. Any other Enter goes to TabMesaj.
    QComboBox *combo = Form ? ComboOf(Form->focusWidget()) : nullptr;
    if (combo && combo->view()->isVisible())
        return; // Enter picks the item of the open list
    TabMesaj(Form, Key);
}

void TOyGenelCmp::SendDropdownMsg(QToolButton *Button)
{
    // Hidden or disabled buttons never open their menu.
    if (!Button || !Button->isVisible() || !Button->isEnabled())
        return;
    Button->showMenu();
}

QString TOyGenelCmp::GridCollNameBul(int ACollIndex)
{
    QString name;
    // Spreadsheet-style column letters in a bijective base 26. For example, 28 gives (27 % 26) = 1
    // → 'B', then n = 27 / 26 = 1 → 'A', so the result is "AB". 26 gives "Z", 27 gives "AA", and 0
    // or a negative index gives an empty name.
    for (int n = ACollIndex; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

void TOyGenelCmp::GridTamEkran(QWidget *Grid)
{
    auto *grid = dynamic_cast<IOyDataGrid *>(Grid);
    const TGridFullScreenFactory &factory = GridFullScreenFactory();
    // Both a data grid and a registered factory are needed; otherwise the reason is traced and
    // nothing is shown.
    if (!grid || !factory) {
        DebugTrace(grid ? QStringLiteral("no full-screen form is registered") : QStringLiteral("not a data grid"),
                   QStringLiteral("GridTamEkran"));
        return;
    }
    // The unique_ptr deletes the dialog once exec returns, and a factory that returns null shows
    // nothing.
    const std::unique_ptr<QDialog> form = factory(grid, this);
    if (!form)
        return;
    // The language is loaded before exec, because exec blocks until the dialog closes.
    ControlDilYukle(form.get());
    form->exec();
}

void TOyGenelCmp::FormBoyutlandir(QWidget *Form, TOyFormGosterimTipi FormDurum, bool Maximized)
{
    if (!Form)
        return;
    // A child form is sized and placed through its sub-window.
    QWidget *frame = oymdi::SubWindowOf(Form);
    if (!frame)
        frame = Form;
    frame->move(0, 0);
    // The hook runs after the move to the top-left corner and before sizing. ofgtNull then stops
    // here, so only the move and the hook apply.
    if (OnFormBoyutlandir)
        OnFormBoyutlandir(Form, FormDurum, Maximized);
    if (FormDurum == ofgtNull)
        return;

    QSize client;
    // The free area comes from the MDI viewport, else the main form's contents. With neither, the
    // form is only moved.
    if (QMdiArea *area = oymdi::MdiClient())
        client = area->viewport()->size();
    else if (QWidget *main = platform::MainForm())
        client = main->contentsRect().size();
    else
        return;
    auto *tabs = qobject_cast<QWidget *>(TabMenu.data());
    // The space left under the tab menu is its height plus 5, or 28 without one. For example, a
    // 30-pixel tab bar leaves 35 pixels.
    const int margin = tabs ? tabs->height() + 5 : 28;

    const bool shown = frame->isVisible();
    Qt::WindowFlags flags = frame->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (FormDurum) {
    case ofgtSigdirBaslikGizle:
        flags &= ~(Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        break;
    case ofgtSigdir:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint;
        break;
    case ofgtOrjBoyut:
        flags = (flags | Qt::WindowSystemMenuHint) & ~Qt::WindowMaximizeButtonHint;
        break;
    case ofgtNull:
        break;
    }
    // setWindowFlags hides a visible widget, which is why the visibility is read first and the
    // frame is shown again afterwards.
    frame->setWindowFlags(flags);

    if (FormDurum == ofgtOrjBoyut) {
        // The designed size is the least the user may shrink it to.
        frame->setMinimumSize(frame->size());
        const int scrollBar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        int height = frame->height();
        // The height is stretched only when the client is larger on both sides. Either way the
        // width fills the client less the scroll bar and 5 pixels.
        if (client.width() > frame->width() && client.height() > frame->height())
            height = client.height() - scrollBar - 20;
        frame->resize(client.width() - scrollBar - 5, height);
    } else {
        // A frame taller than the client keeps its own height.
        const int height = client.height() > frame->height() ? client.height() - margin : frame->height();
        frame->resize(client.width() - 5, height);
    }
    if (shown)
        frame->show();
    if (FormDurum == ofgtSigdir && Maximized)
        frame->showMaximized();
}

void TOyGenelCmp::FormBoyutlandirA(QWidget *Form)
{
    // Uses the display type and maximise choice stored on the component.
    FormBoyutlandir(Form, FormGosterimTipi, FormMaximized);
}

namespace {

IOyDataGrid *DataGridOf(QWidget *Grid)
{
    // Null for a widget that is not an IOyDataGrid, or for a null widget.
    return dynamic_cast<IOyDataGrid *>(Grid);
}

} // namespace

int TOyGenelCmp::GriddeAlanBulCol(QWidget *Grid, const QString &FieldName)
{
    // Matches hidden columns too.
    return GriddeAlanBulIndex(Grid, FieldName, false);
}

int TOyGenelCmp::GriddeAlanBulIndex(QWidget *Grid, const QString &FieldName, bool VisibleControl)
{
    IOyDataGrid *grid = DataGridOf(Grid);
    if (!grid)
        return -1;
    // The first column whose field name matches exactly, including case, wins. -1 means no column
    // matched.
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->ColumnAt(i).FieldName == FieldName && (!VisibleControl || grid->ColumnVisible(i)))
            return i;
    return -1;
}

void TOyGenelCmp::GriddeAlanSakla(QWidget *Grid, const QString &Alan, bool Vsb)
{
    IOyDataGrid *grid = DataGridOf(Grid);
    const int index = GriddeAlanBulCol(Grid, Alan);
    // An index of 0 or more guarantees that grid is not null. Showing also needs the user's own
    // column choice, so Vsb true still leaves a column hidden if the user hid it. Only the first
    // matching column is affected.
    if (index >= 0)
        grid->SetColumnVisible(index, Vsb && grid->GetUserColVisible(Alan));
}

void TOyGenelCmp::GriddeAlanSaklaA(QWidget *Grid, const QStringList &Alan, bool Vsb)
{
    IOyDataGrid *grid = DataGridOf(Grid);
    if (!grid)
        return;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const QString field = grid->ColumnAt(i).FieldName;
        if (OyIn(field, Alan))
            grid->SetColumnVisible(i, Vsb && grid->GetUserColVisible(field));
    }
}

void TOyGenelCmp::GriddeAlanSil(QWidget *Grid, const QStringList &Alan)
{
    IOyDataGrid *grid = DataGridOf(Grid);
    if (!grid)
        return;
    // Deleting from the end keeps the indices of the columns not yet visited valid.
    for (int i = grid->ColumnCount() - 1; i >= 0; --i)
        if (OyIn(grid->ColumnAt(i).FieldName, Alan))
            grid->DeleteColumn(i);
}

void TOyGenelCmp::GridParentYukseklikAyarla(QWidget *Grid, bool ParentVar, int EkDeger, int MaxHeight)
{
    IOyDataGrid *grid = DataGridOf(Grid);
    if (!grid)
        return;
    platform::TDataSet *ds = grid->GridDataSet();
    platform::TDataSource *source = grid->GridDataSource();
    // Only the library's queries fetch in packets: fetch the rest so the count is whole,
    // with the grid off meanwhile.
    if (ds && (qobject_cast<TOyAdQuery *>(ds) || qobject_cast<TOyIBQuery *>(ds))) {
        const bool enabled = source && source->Enabled();
        if (source)
            source->SetEnabled(false);
        ds->FetchAll();
        if (source)
            source->SetEnabled(enabled);
    }
    // One row is added for the title, and an empty or closed set still gets room for two rows. For
    // example, 3 records at a row height of 20 give 21 × 4 + EkDeger + 15, which is 99 when
    // EkDeger is 0.
    const int count = ds && ds->Active() ? ds->RecordCount() : 0;
    const int rows = count > 0 ? count + 1 : 2;
    const int step = grid->GridRowsHeight() + 1;
    QWidget *target = ParentVar ? Grid->parentWidget() : Grid;
    if (!target)
        return;
    int height = step * rows + EkDeger + 15;
    // When sizing the parent, the grid's top offset inside it is added. A MaxHeight of 0 or less
    // means no cap.
    if (ParentVar)
        height += Grid->y();
    if (MaxHeight > 0)
        height = std::min(height, MaxHeight);
    target->resize(target->width(), height);
}

void TOyGenelCmp::GridPickListAutoPopup(QWidget *Form)
{
    QWidget *active = Form ? Form->focusWidget() : nullptr;
    if (!active)
        return;
    // F2 opens the cell's editor; Alt+Down then drops its pick list.
    QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
    // The events are queued, not sent, so they reach the widget in order once control returns to
    // the event loop.
    QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
    QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier));
    QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::AltModifier));
    QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
}

void TOyGenelCmp::GridTitleClick(platform::TDataSet *DataSet, TOyLangComboBox *Combo, platform::TField *Field,
                                 QAction *Filtrele)
{
    if (!Combo || !Field)
        return;
    const QString origin = GetOrigin(Field->Origin());
    const int oldIndex = Combo->currentIndex();
    // Looks the origin up case-insensitively in the box's field list and gives -1 when it is
    // missing.
    const auto indexOf = [Combo](const QString &value) {
        const QStringList &values = Combo->FieldList();
        for (int i = 0; i < values.size(); ++i)
            if (values.at(i).compare(value, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int found = indexOf(origin);
    Combo->setCurrentIndex(found);
    const QString name = Field->FieldName();
    // A column named with a "_C" suffix and no origin of its own borrows the origin of the field
    // without the suffix, for example "TUTAR_C" from "TUTAR". This applies only when the box
    // landed on the first item.
    if (Combo->currentIndex() == 0 && origin.isEmpty() && name.endsWith(QStringLiteral("_C")) && DataSet)
        if (platform::TField *source = DataSet->FindField(name.chopped(2)))
            Combo->setCurrentIndex(indexOf(GetOrigin(source->Origin())));
    // The filter action fires only for a found origin that changed the selection.
    if (found >= 0 && Filtrele && Combo->currentIndex() != oldIndex)
        emit Filtrele->triggered(false);
}

QPoint TOyGenelCmp::GridXY(QWidget *Grid, bool ScreenPosition)
{
    IOyDataGrid *grid = DataGridOf(Grid);
    if (!grid)
        return {};
    const QRect cell = grid->GridCurrentCellRect();
    // A point 2 pixels inside the current cell's left edge and one row height below its top, so a
    // popup placed there opens under the cell.
    const QPoint inGrid(cell.left() + 2, cell.top() + grid->GridRowsHeight() + 2);
    // Without ScreenPosition, the grid's own position turns the point into coordinates of the
    // grid's parent.
    return ScreenPosition ? Grid->mapToGlobal(inGrid) : inGrid + Grid->pos();
}

bool TOyGenelCmp::DualListAyarla(const QStringList &SourceList, platform::TField *DBField, const QString &BlockName,
                                 const QString &Title, const QString &SourceCaption, const QString &DestCaption)
{
    if (!DBField)
        return false;
    TOyDualListDialog dialog(qApp);
    dialog.OyGenel = this;
    dialog.Title = Title;
    dialog.Label1Caption = SourceCaption;
    dialog.Label2Caption = DestCaption;
    dialog.Caption_BtnOK = _(QStringLiteral("Tamam"));
    dialog.Caption_BtnCnc = _(QStringLiteral("İptal"));
    // The value is read either from the whole field or from the named block inside it.
    const QString stored = BlockName.isEmpty() ? DBField->AsString() : BlobGetPart(DBField, BlockName);
    QStringList chosen = stored.split(u'|');
    // "A|B|" leaves an empty last piece; an empty value none at all.
    while (!chosen.isEmpty() && chosen.last().isEmpty())
        chosen.removeLast();
    QStringList offered = SourceList;
    // removeOne drops only the first match, so each chosen item takes away one offered entry.
    for (const QString &item : std::as_const(chosen))
        offered.removeOne(item);
    dialog.List1 = offered;
    dialog.List2 = chosen;
    if (!dialog.Execute())
        return false;
    QString value;
    // Every item is followed by '|', so A and B are stored as "A|B|", and an empty choice stores
    // an empty text.
    for (const QString &item : std::as_const(dialog.List2))
        value += item + u'|';
    if (BlockName.isEmpty()) {
        platform::TDataSet *ds = DBField->DataSet();
        // The data set is put into edit mode only when it is not already editing or inserting.
        if (ds && ds->State() != platform::dsEdit && ds->State() != platform::dsInsert)
            ds->Edit();
        DBField->SetAsString(value);
    } else {
        // A block write goes through BlobSetPart without the edit step above.
        BlobSetPart(DBField, BlockName, value);
    }
    return true;
}
