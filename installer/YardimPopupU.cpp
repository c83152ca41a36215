/*
 * A modal help menu of six topic buttons built from one text list. Each button has its number as
 * its tag and sits in m_topics at that number minus one. A click stores the number in Durum and
 * accepts. SetTurkishTopicsVisible hides or shows choices 2 and 6 and refits the dialog, and Topic
 * maps a number back to its button.
 */
#include "YardimPopupU.h"

#include "AnaFormU.h"
#include "FileSearch.h"
#include "HelperOyDrawing.h"
#include "OYFormHeader.h"

#include <QPushButton>
#include <QVBoxLayout>

TYardimPopup::TYardimPopup(TAnaFormF *form)
    : QDialog(form)
{
    QVBoxLayout *layout = SetUpInstallerDialog(this, form, QStringLiteral("YardimPopup"),
                                               QStringLiteral("Yardım Konuları"), &OYFormHeader1);

    const QString texts[] = {
        QStringLiteral("Bu Program Nasıl Kullanılır ?"),
        QStringLiteral("Nuvato Nasıl Kurulur ? (Online)"),
        QStringLiteral("Nuvato Nasıl Kurulur ? (PDF)"),
        QStringLiteral("VELMORAN Bilgi Bankası"),
        QStringLiteral("VELMORAN İletişim Bilgileri"),
        QStringLiteral("Nuvato 8 den Nasıl Upgrade Yaparım ?"),
    };
    for (int choice = 1; choice <= 6; ++choice) {
        auto *button = new QPushButton(texts[choice - 1], this);
        button->setObjectName(QStringLiteral("ButtonKonu%1").arg(choice));
        button->setMinimumHeight(34);
        button->setAutoDefault(false);
        platform::SetTag(button, choice);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            Durum = choice;
            accept();
        });
        layout->addWidget(button);
        layout->setAlignment(button, Qt::AlignHCenter);
        // The designed width, wider where the text needs it.
        button->setMinimumWidth(qMax(320, button->sizeHint().width()));
        m_topics << button;
    }

    FinishInstallerDialog(this, OYFormHeader1, form, QSize(360, 0));
}

void TYardimPopup::SetTurkishTopicsVisible(bool visible)
{
    // Indexes 1 and 5 hold choices 2 and 6: the online install guide and the upgrade topic.
    m_topics[1]->setVisible(visible);
    m_topics[5]->setVisible(visible);
    FitInstallerDialog(this, QSize(360, 0));
}

QPushButton *TYardimPopup::Topic(int choice) const
{
    // Example: Topic(0) and Topic(7) give null; Topic(6) gives m_topics[5].
    return choice >= 1 && choice <= 6 ? m_topics[choice - 1] : nullptr;
}
