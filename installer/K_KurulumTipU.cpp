/*
 * A dialog that asks whether this computer is a server, a client or both, along with the drive for
 * a first install. The drive list comes from FixedDrives: each item shows the letter with a colon
 * and carries the bare letter as its data. The three kind buttons carry tags 1 to 3, and Choose
 * copies the clicked button's tag into InstallRes and the selected letter into SelectedDrive
 * before accepting. Vazgeç sets InstallRes to 0 and rejects, and the help button opens the help
 * window modally on each click.
 */
#include "K_KurulumTipU.h"

#include "AnaFormU.h"
#include "FileSearch.h"
#include "HelperOyDrawing.h"
#include "OYFormHeader.h"
#include "WinePrefix.h"
#include "YardimU.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TK_KurulumTipF::TK_KurulumTipF(TAnaFormF *form)
    : QDialog(form)
    , m_form(form)
{
    QVBoxLayout *layout = SetUpInstallerDialog(this, form, QStringLiteral("K_KurulumTipF"),
                                               QStringLiteral("Kurulum Şeklini Seçiniz"), &OYFormHeader1);
    layout->setSpacing(8);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 4, 16, 0);
    body->setSpacing(8);
    layout->addLayout(body);

    LabelSurucu = new QLabel(QStringLiteral("İlk Kurulum İçin Tercih Edilen Disk Sürücüsü"), this);
    LabelSurucu->setObjectName(QStringLiteral("LabelSurucu"));
    sDriveComboBox1 = new QComboBox(this);
    sDriveComboBox1->setObjectName(QStringLiteral("sDriveComboBox1"));
    // Example: a drive "D" appears as "D:" with data "D"; both the stored-drive lookup and Choose
    // use the data.
    for (const QString &drive : FixedDrives())
        sDriveComboBox1->addItem(drive + QLatin1Char(':'), drive);
    auto *driveRow = new QHBoxLayout;
    driveRow->addWidget(LabelSurucu);
    driveRow->addWidget(sDriveComboBox1);
    driveRow->addStretch();
    body->addLayout(driveRow);

    const auto makeButton = [this, body](const char *name, const QString &text, int tag) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumHeight(36);
        // None of these buttons becomes the dialog's default button when it gets focus.
        button->setAutoDefault(false);
        // Help and Vazgeç carry tag 0, which Choose never reads, because only the three kind
        // buttons are connected to it.
        platform::SetTag(button, tag);
        body->addWidget(button);
        return button;
    };
    ButtonSunucu = makeButton("ButtonSunucu", QStringLiteral("Bu bilgisayar sunucu (server) bilgisayar olarak kullanılacak"), 1);
    ButtonIstemci = makeButton("ButtonIstemci", QStringLiteral("Bu bilgisayar istemci (client) bilgisayar olarak kullanılacak"), 2);
    ButtonSunucuIstemci = makeButton("ButtonSunucuIstemci",
                                     QStringLiteral("Bu bilgisayar hem sunucu hem istemci bilgisayar olarak kullanılacak"), 3);
    ButtonYardim = makeButton("ButtonYardim", QStringLiteral("Bu program nasıl kullanılır ?"), 0);
    ButtonVazgec = makeButton("ButtonVazgec", QStringLiteral("Vazgeç"), 0);

    for (QPushButton *button : {ButtonSunucu, ButtonIstemci, ButtonSunucuIstemci})
        connect(button, &QPushButton::clicked, this, [this, button] { Choose(button); });
    connect(ButtonVazgec, &QPushButton::clicked, this, [this] {
        InstallRes = 0;
        reject();
    });
    connect(ButtonYardim, &QPushButton::clicked, this, [this] {
        TYardimF help(m_form);
        help.exec();
    });

    // A stored drive of one letter is selected; any other value keeps the first drive.
    const QString stored = m_form->Surucu();
    if (stored.size() == 1) {
        // The stored letter is upper-cased before the lookup, so "d" looks for data "D".
        const int index = sDriveComboBox1->findData(stored.toUpper());
        if (index >= 0)
            sDriveComboBox1->setCurrentIndex(index);
    }

    FinishInstallerDialog(this, OYFormHeader1, form, QSize(520, 0));
}

QStringList TK_KurulumTipF::FixedDrives()
{
    QStringList drives = platform::wineInstallDrives();
    // With no drive from wine the list still offers "C", so the combo box is never empty and
    // Choose always has a letter to store.
    if (drives.isEmpty())
        drives << QStringLiteral("C");
    return drives;
}

void TK_KurulumTipF::Choose(QPushButton *button)
{
    InstallRes = platform::Tag(button);
    SelectedDrive = sDriveComboBox1->currentData().toString();
    accept();
}
