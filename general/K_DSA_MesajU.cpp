/*
 * Shows a message the user can switch off, with an optional countdown that closes the dialog. The
 * constructor places every widget at fixed pixel positions. MesajAyarla reads the stored switch
 * from DSA.ini and returns false without showing anything when the switch is off; otherwise it
 * fills the dialog and runs it modally. done writes the check box back to the store. FOyGenel must
 * be set before MesajAyarla, or the text stays untranslated, no store is opened and the dialog
 * always shows.
 */
#include "K_DSA_MesajU.h"

#include "IniFile.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QStyle>

namespace {

const QString kSection = QStringLiteral("DSA");
constexpr int kClientWidth = 344;
constexpr int kClientHeight = 167;
constexpr int kCountdownHeight = 20;

void MakeBoldBrown(QLabel *label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // The family's dark brown of message texts.
    label->setStyleSheet(QStringLiteral("color: #372107;"));
}

} // namespace

TK_DSA_MesajF::TK_DSA_MesajF(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("K_DSA_MesajF"));
    setWindowTitle(QApplication::applicationDisplayName());
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Centres the 32-pixel icon beside the 65-pixel message label: 8 + (65 - 32) / 2 = 24.
    Image1->setGeometry(4, 8 + (65 - 32) / 2, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));

    LabelMesaj = new QLabel(this);
    LabelMesaj->setObjectName(QStringLiteral("LabelMesaj"));
    LabelMesaj->setGeometry(40, 8, 296, 65);
    LabelMesaj->setWordWrap(true);
    LabelMesaj->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    MakeBoldBrown(LabelMesaj);

    CheckDSA = new QCheckBox(QStringLiteral("Bu mesajı bir daha gösterme"), this);
    CheckDSA->setObjectName(QStringLiteral("CheckDSA"));
    CheckDSA->setGeometry(40, 80, 296, 20);

    OyWinButton1 = new QPushButton(QStringLiteral("Tamam"), this);
    OyWinButton1->setObjectName(QStringLiteral("OyWinButton1"));
    // Centres the button: (344 - 80) / 2 = 132.
    OyWinButton1->setGeometry((kClientWidth - 80) / 2, 108, 80, 28);
    OyWinButton1->setCursor(Qt::PointingHandCursor);
    OyWinButton1->setDefault(true);
    connect(OyWinButton1, &QPushButton::clicked, this, &QDialog::accept);

    LabelOTOKAPAT = new QLabel(this);
    LabelOTOKAPAT->setObjectName(QStringLiteral("LabelOTOKAPAT"));
    // The countdown takes the bottom 20 pixels, starting at y = 147.
    LabelOTOKAPAT->setGeometry(0, kClientHeight - kCountdownHeight, kClientWidth, kCountdownHeight);
    LabelOTOKAPAT->setAlignment(Qt::AlignCenter);
    MakeBoldBrown(LabelOTOKAPAT);

    JvTimer1 = new QTimer(this);
    JvTimer1->setObjectName(QStringLiteral("JvTimer1"));
    JvTimer1->setInterval(1000);
    connect(JvTimer1, &QTimer::timeout, this, &TK_DSA_MesajF::JvTimer1Timer);
}

TK_DSA_MesajF::~TK_DSA_MesajF() = default;

bool TK_DSA_MesajF::MesajAyarla(const QString &Mesaj, const QString &DSAName, bool OtoKapan, int KapanmaSuresi)
{
    OtoKapanMesaj = FOyGenel ? FOyGenel->_(QStringLiteral("saniye sonra pencere kapanacaktır."))
                             : QStringLiteral("saniye sonra pencere kapanacaktır.");
    if (FOyGenel) {
        const QString fileName = FOyGenel->IniDizini() + QStringLiteral("DSA.ini");
        try {
            IniFile = std::make_unique<platform::IniFile>(fileName);
        } catch (const platform::IniFileError &error) {
            // The message still shows; the unreadable store is left as it is.
            FOyGenel->AddError(error.message());
            // Drops any store left from an earlier call so a stale file is never read or written.
            IniFile.reset();
        }
    }
    // A missing name reads as true (shown); only a stored false switches the message off.
    if (IniFile && !IniFile->readBool(kSection, DSAName, true))
        return false;

    LabelMesaj->setText(Mesaj);
    LabelOTOKAPAT->clear();
    FDSAName = DSAName;
    CheckDSA->setChecked(false);
    OtoKapanSure = KapanmaSuresi;
    if (OtoKapan) {
        JvTimer1->start();
    } else {
        LabelOTOKAPAT->hide();
        // Without a countdown the dialog shrinks to 344 × 147, cutting off the hidden strip.
        setFixedSize(kClientWidth, kClientHeight - kCountdownHeight);
    }
    if (FOyGenel)
        FOyGenel->ControlDilYukle(this);
    // With no parent, the position is left to Qt.
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
    OyWinButton1->setFocus();
    exec();
    return true;
}

void TK_DSA_MesajF::JvTimer1Timer()
{
    // The count drops before it is shown: with KapanmaSuresi 5 the first tick shows "4" and the
    // fifth tick closes the dialog. A value of 1 or less closes it on the first tick.
    --OtoKapanSure;
    LabelOTOKAPAT->setText(QStringLiteral("%1 ").arg(OtoKapanSure) + OtoKapanMesaj);
    if (OtoKapanSure < 1) {
        JvTimer1->stop();
        // Closing a dialog rejects it, so this goes through done and the choice is saved.
        close();
    }
}

void TK_DSA_MesajF::done(int result)
{
    JvTimer1->stop();
    // The value stored is the opposite of the check box: checked writes false, which MesajAyarla
    // later reads as switched off. Write failures are reported, and the dialog still closes.
    if (IniFile && !FDSAName.isEmpty()) {
        try {
            IniFile->writeBool(kSection, FDSAName, !CheckDSA->isChecked());
            IniFile->save();
        } catch (const std::exception &error) {
            if (FOyGenel)
                FOyGenel->AddError(QString::fromUtf8(error.what()));
        }
    }
    QDialog::done(result);
}
