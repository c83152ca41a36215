// The wait panel a list form shows while its query runs. Neither call raises: a failing
// filter run must still reach FFormFiltreBitir and get its form enabled again.

#include "OyGenelU.h"

#include "OyDebugViewerLib.h"
#include "SkinManager.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kPanelName = QStringLiteral("PanelFILTRE");

} // namespace

void TOyGenelCmp::FFormFiltreBasla(QWidget *Form, QObject *ActList, const QString &Mesaj)
{
    try {
        const QString text = Mesaj.isEmpty() ? _(QStringLiteral("Lütfen Bekleyiniz...")) : Mesaj;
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
            if (!Form->findChild<QFrame *>(kPanelName, Qt::FindDirectChildrenOnly)) {
                auto *panel = new QFrame(Form);
                panel->setObjectName(kPanelName);
                panel->setFrameShape(QFrame::Panel);
                panel->setAutoFillBackground(true);
                panel->resize(300, 74);
                panel->move((Form->width() - panel->width()) / 2, (Form->height() - panel->height()) / 2);
                auto *label = new QLabel(text, panel);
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
            ActionListEnabled(ActList, false);
        }
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("FFormFiltreBasla"));
    }
}

void TOyGenelCmp::FFormFiltreBitir(QWidget *Form, QObject *ActList)
{
    try {
        if (K_FiltreForm) {
            if (Form)
                Form->setEnabled(true);
            ActionListEnabled(ActList, true);
            K_FiltreForm->close();
        } else {
            // Deleted at once, so a search right after finds none.
            while (QFrame *panel = Form ? Form->findChild<QFrame *>(kPanelName, Qt::FindDirectChildrenOnly) : nullptr)
                std::unique_ptr<QFrame>{panel}.reset();
            ActionListEnabled(ActList, true);
            if (Form)
                Form->setEnabled(true);
        }
        if (Form && platform::SkinManager::Instance().Active())
            ThemeControlRefresh(Form);
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("FFormFiltreBitir"));
    }
}
