/*
 * Builds the hidden result form of the menu search and runs a chosen command later through a
 * posted event. The constructor builds a skinned frame holding a list whose entries carry their
 * commands under kCommandRole. CommandAt reads an entry's command back, and PostRun wraps a
 * command in a RunCommandEvent. customEvent triggers that command when the event loop delivers it,
 * so the command runs only after the input that chose it has been handled.
 */
#include "F_SmartTabsU.h"

#include "SkinManager.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The event holds a QPointer, so a command destroyed between posting and delivery reads as null
// instead of dangling.
class RunCommandEvent : public QEvent
{
public:
    explicit RunCommandEvent(QAction *command) : QEvent(TF_SmartTabsF::kRunCommandEvent), m_command(command) {}
    QPointer<QAction> m_command;
};

} // namespace

TF_SmartTabsF::TF_SmartTabsF(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("F_SmartTabsF"));
    // The form itself is only a holder and is never shown; its panel also starts hidden.
    hide();
    PanelPopupAramaSonuc = new QFrame(this);
    PanelPopupAramaSonuc->setObjectName(QStringLiteral("PanelPopupAramaSonuc"));
    PanelPopupAramaSonuc->setFrameShape(QFrame::StyledPanel);
    platform::SkinManager::Instance().ApplySection(PanelPopupAramaSonuc, QStringLiteral("PANEL"));
    PanelPopupAramaSonuc->hide();
    auto *layout = new QVBoxLayout(PanelPopupAramaSonuc);
    layout->setContentsMargins(0, 0, 0, 0);
    JvImageListBox1 = new QListWidget(PanelPopupAramaSonuc);
    JvImageListBox1->setObjectName(QStringLiteral("JvImageListBox1"));
    JvImageListBox1->setFrameShape(QFrame::NoFrame);
    JvImageListBox1->setCursor(Qt::PointingHandCursor);
    // Click focus only, so the list does not take the focus by Tab from the search field.
    JvImageListBox1->setFocusPolicy(Qt::ClickFocus);
    JvImageListBox1->setIconSize(QSize(32, 32));
    JvImageListBox1->setUniformItemSizes(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    JvImageListBox1->setFont(font);
    QPalette palette = JvImageListBox1->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    JvImageListBox1->setPalette(palette);
    layout->addWidget(JvImageListBox1);
}

TF_SmartTabsF::~TF_SmartTabsF() = default;

QAction *TF_SmartTabsF::CommandAt(int Row) const
{
    const QListWidgetItem *item = JvImageListBox1->item(Row);
    // A row outside the list gives a null item. The entry stores a QPointer<QAction>, whose data()
    // is null once the action is gone.
    return item ? item->data(kCommandRole).value<QPointer<QAction>>().data() : nullptr;
}

void TF_SmartTabsF::PostRun(QAction *Command)
{
    if (Command)
        QCoreApplication::postEvent(this, new RunCommandEvent(Command));
}

void TF_SmartTabsF::customEvent(QEvent *event)
{
    // Every other custom event goes on to the base class.
    if (event->type() != kRunCommandEvent)
        return QWidget::customEvent(event);
    // The command may have gone or been switched off since it was chosen.
    QAction *command = static_cast<RunCommandEvent *>(event)->m_command;
    if (command && command->isEnabled())
        command->trigger();
}
