/*
 * A read-only help window that holds the same numbered notes in two languages. Each text goes into
 * its own plain-text memo, and the English memo starts hidden, so ShowEnglish only swaps which
 * memo is visible; nothing turns the Turkish text back on for that dialog. Tamam accepts. The
 * texts are static, so they can be read without creating the window.
 */
#include "YardimU.h"

#include "AnaFormU.h"
#include "FileSearch.h"
#include "HelperOyDrawing.h"
#include "OYFormHeader.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TYardimF::TYardimF(TAnaFormF *form)
    : QDialog(form)
{
    QVBoxLayout *layout = SetUpInstallerDialog(this, form, QStringLiteral("YardimF"),
                                               QStringLiteral("Kurulum Hakkında Önemli Bilgiler"), &OYFormHeader1);

    // Each memo is read-only, so its text can be selected and copied but not edited. Memos join
    // the layout in creation order, Turkish above English.
    const auto makeMemo = [this, layout](const char *name, const QString &text) {
        auto *memo = new QPlainTextEdit(text, this);
        memo->setObjectName(QString::fromLatin1(name));
        memo->setReadOnly(true);
        memo->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(memo);
        return memo;
    };
    MemoTurkce = makeMemo("MemoTurkce", TurkishText());
    MemoEnglish = makeMemo("MemoEnglish", EnglishText());
    // Hidden from the start, so the Turkish text is the one shown.
    MemoEnglish->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonTamam = new QPushButton(QStringLiteral("Tamam"), this);
    ButtonTamam->setObjectName(QStringLiteral("ButtonTamam"));
    ButtonTamam->setDefault(true);
    buttons->addWidget(ButtonTamam);
    buttons->addSpacing(12);
    layout->addLayout(buttons);
    // Tamam is the only button: it accepts, and the caller's exec returns.
    connect(ButtonTamam, &QPushButton::clicked, this, &QDialog::accept);

    FinishInstallerDialog(this, OYFormHeader1, form, QSize(600, 460));
}

// Both memos were filled in the constructor, so the swap needs no reload and can be made before
// the dialog is shown.
void TYardimF::ShowEnglish()
{
    MemoTurkce->hide();
    MemoEnglish->show();
}

// Six numbered points in the same order as EnglishText; changing a point in one text needs the
// matching change in the other.
QString TYardimF::TurkishText()
{
    return QStringLiteral(
        "1. Veritabanı: Programlar verilerini sunucu bilgisayardaki Firebird veya SQL Server veritabanında tutar. "
        "Firebird sunucusu kurulu bir bilgisayarda kurulumlar Firebird sunucusunu yeniden kurmaz.\n\n"
        "2. Sunucu kurulumu: Veritabanının ve Control Panel programının bulunacağı bilgisayar için seçilir. "
        "Programların güncel sürümleri internetten indirilir; Control Panel her zaman kurulur.\n\n"
        "3. İstemci kurulumu: Ağdaki diğer bilgisayarlar için seçilir. Programlar ve sürümleri sunucudaki Control "
        "Panel'den alınır; bunun için Control Panel sunucusunun IP adresi ve güncelleme portu girilir.\n\n"
        "4. Sunucu - istemci kurulumu: Hem sunucu olarak kullanılacak hem de üzerinde programlarla çalışılacak "
        "bilgisayar için seçilir.\n\n"
        "5. İstemci bilgisayarlarda programların sürümü sunucudakiyle aynı olmalıdır. Sunucu güncellendikten sonra "
        "istemcilerde bu programı çalıştırıp işaretli programları güncelleyiniz.\n\n"
        "6. \"Hızlı Kurulum Yap\" işaretliyse kurulumlar soru sormadan varsayılan ayarlarla yapılır. \"Sadece "
        "Dosyaları İndir\" işaretliyse seçilen programların kurulum dosyaları yalnızca seçtiğiniz klasöre indirilir.");
}

// The same points as TurkishText, one for one, with the options' quoted names given in English.
QString TYardimF::EnglishText()
{
    return QStringLiteral(
        "1. Database: the programs keep their data in a Firebird or SQL Server database on the server computer. "
        "On a computer with a Firebird server, the setups do not install the Firebird server again.\n\n"
        "2. Server installation: choose it for the computer that holds the database and the Control Panel "
        "program. The latest versions are downloaded from the internet; Control Panel is always installed.\n\n"
        "3. Client installation: choose it for the other computers of the network. The programs and their "
        "versions come from Control Panel on the server; enter the Control Panel server's IP address and update "
        "port for it.\n\n"
        "4. Server - client installation: choose it for a computer that is the server and is also used to work "
        "with the programs.\n\n"
        "5. Client computers must run the same versions as the server. After the server is updated, run this "
        "program on the clients and update the ticked programs.\n\n"
        "6. With \"Fast installation\" ticked the setups run without questions, with their default settings. "
        "With \"Download files only\" ticked the chosen programs' setup files are only downloaded into a folder "
        "you choose.");
}
