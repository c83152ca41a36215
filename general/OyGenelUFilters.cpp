// The wait panel a list form shows while its query runs. Neither call raises: a failing
// filter run must still reach FFormFiltreBitir and get its form enabled again.

#include "OyGenelU.h"

#include "OyDebugViewerLib.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kPanelName = QStringLiteral("PanelFILTRE");

} // namespace

void TOyGenelCmp::FFormFiltreBasla(QWidget *Form)
{
    if (!Form)
        return;
    try {
        if (!Form->findChild<QFrame *>(kPanelName, Qt::FindDirectChildrenOnly)) {
            auto *panel = new QFrame(Form);
            panel->setObjectName(kPanelName);
            panel->setFrameShape(QFrame::Panel);
            panel->setAutoFillBackground(true);
            panel->resize(300, 74);
            panel->move((Form->width() - panel->width()) / 2, (Form->height() - panel->height()) / 2);
            auto *label = new QLabel(_(QStringLiteral("Lütfen Bekleyiniz...")), panel);
            label->setObjectName(QStringLiteral("Label1"));
            label->setAlignment(Qt::AlignCenter);
            QFont font = label->font();
            font.setPointSize(14);
            label->setFont(font);
            label->setStyleSheet(QStringLiteral("color: #000080"));
            auto *layout = new QVBoxLayout(panel);
            layout->addWidget(label);
            panel->show();
            panel->raise();
        }
        Form->setEnabled(false);
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("FFormFiltreBasla"));
    }
}

void TOyGenelCmp::FFormFiltreBitir(QWidget *Form)
{
    if (!Form)
        return;
    try {
        // Deleted at once, so a search right after finds none.
        while (QFrame *panel = Form->findChild<QFrame *>(kPanelName, Qt::FindDirectChildrenOnly))
            std::unique_ptr<QFrame>{panel}.reset();
        Form->setEnabled(true);
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("FFormFiltreBitir"));
    }
}
