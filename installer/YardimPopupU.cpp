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
    setObjectName(QStringLiteral("YardimPopup"));
    setWindowTitle(form->windowTitle());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    OYFormHeader1 = new TOYFormHeader(this);
    OYFormHeader1->setObjectName(QStringLiteral("OYFormHeader1"));
    OYFormHeader1->SetTitle(QStringLiteral("Yardım Konuları"));
    OYFormHeader1->setFixedHeight(50);
    layout->addWidget(OYFormHeader1);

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
        SetTag(button, choice);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            Durum = choice;
            accept();
        });
        layout->addWidget(button);
        layout->setAlignment(button, Qt::AlignHCenter);
        button->setFixedWidth(320);
        m_topics << button;
    }

    if (form->FileSearch1)
        form->FileSearch1->DilDosyasiYukle(this, false);
    setFixedWidth(360);
}

void TYardimPopup::SetTurkishTopicsVisible(bool visible)
{
    m_topics[1]->setVisible(visible);
    m_topics[5]->setVisible(visible);
    adjustSize();
    setFixedHeight(sizeHint().height());
    CenterOnScreen(this);
}

QPushButton *TYardimPopup::Topic(int choice) const
{
    return choice >= 1 && choice <= 6 ? m_topics[choice - 1] : nullptr;
}
