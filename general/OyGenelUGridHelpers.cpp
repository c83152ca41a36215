// Control, combo-box and grid helpers of the general-services component, the sizing of
// child forms and the set-up the form display gives a new form's components.

#include "OyGenelU.h"

#include "FamilyColor.h"
#include "MainForm.h"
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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr qint32 kClWindow = qint32(0xFF000005);
constexpr qint32 kClBtnFace = qint32(0xFF00000F);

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
        try {
            child->update();
        } catch (const std::exception &e) {
            DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("ThemeControlRefresh"));
        }
    }
}

int TOyGenelCmp::GetTextWidth(QWidget *Form, const QString &Str)
{
    const QFont font = Form ? Form->font() : QApplication::font();
    return QFontMetrics(font).horizontalAdvance(Str);
}

int TOyGenelCmp::AutoDropDownWidth(const QList<int> &TextWidths)
{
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
    if (Key == u'\'') {
        Key = QChar(0);
        return;
    }
    if (Key != u'\r')
        return;
    QComboBox *combo = Form ? ComboOf(Form->focusWidget()) : nullptr;
    if (combo && combo->view()->isVisible())
        return; // Enter picks the item of the open list
    TabMesaj(Form, Key);
}

void TOyGenelCmp::SendDropdownMsg(QToolButton *Button)
{
    if (!Button || !Button->isVisible() || !Button->isEnabled())
        return;
    Button->showMenu();
}

QString TOyGenelCmp::GridCollNameBul(int ACollIndex)
{
    QString name;
    for (int n = ACollIndex; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

void TOyGenelCmp::GridTamEkran(QWidget *Grid)
{
    auto *grid = dynamic_cast<IOyDataGrid *>(Grid);
    const TGridFullScreenFactory &factory = GridFullScreenFactory();
    if (!grid || !factory) {
        DebugTrace(grid ? QStringLiteral("no full-screen form is registered") : QStringLiteral("not a data grid"),
                   QStringLiteral("GridTamEkran"));
        return;
    }
    const std::unique_ptr<QDialog> form = factory(grid, this);
    if (!form)
        return;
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
    if (OnFormBoyutlandir)
        OnFormBoyutlandir(Form, FormDurum, Maximized);
    if (FormDurum == ofgtNull)
        return;

    QSize client;
    if (QMdiArea *area = oymdi::MdiClient())
        client = area->viewport()->size();
    else if (QWidget *main = platform::MainForm())
        client = main->contentsRect().size();
    else
        return;
    auto *tabs = qobject_cast<QWidget *>(TabMenu.data());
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
    frame->setWindowFlags(flags);

    if (FormDurum == ofgtOrjBoyut) {
        // The designed size is the least the user may shrink it to.
        frame->setMinimumSize(frame->size());
        const int scrollBar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        int height = frame->height();
        if (client.width() > frame->width() && client.height() > frame->height())
            height = client.height() - scrollBar - 20;
        frame->resize(client.width() - scrollBar - 5, height);
    } else {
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
    FormBoyutlandir(Form, FormGosterimTipi, FormMaximized);
}

void TOyGenelCmp::PrepareFormComponents(QWidget *Form, bool Performans_VKEND, bool HasFormOwner)
{
    if (!Form)
        return;
    const bool listForm = Form->objectName().startsWith(QStringLiteral("f_"), Qt::CaseInsensitive);
    for (QWidget *component : Form->findChildren<QWidget *>()) {
        if (auto *grid = dynamic_cast<IOyDataGrid *>(component)) {
            grid->SetKeyVK_END(Performans_VKEND);
            grid->SetUseXPThemes(false);
            grid->SetBooleanEditor(false);
            grid->SetTitleButtonAllowMove(true);
            grid->SetOyGenel1(this);
            if (HasFormOwner)
                grid->RaporGridSakla();
            if (listForm)
                grid->SetOy_ExportGraphics(true);
        } else if (auto *combo = qobject_cast<TsComboBox *>(component)) {
            if (!combo->OnDropDown())
                combo->SetOnDropDown([](QObject *Sender) { ComboDropDown(Sender); });
        } else if (auto *dateEdit = qobject_cast<TsDBDateEdit *>(component)) {
            dateEdit->SetReadOnly(false);
        }
    }
}
