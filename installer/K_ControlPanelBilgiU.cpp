/*
 * A dialog that edits the control-panel server's address and update port, which are kept in the
 * main form's FsAyar settings. Each time it appears, showEvent fills both edits from the stored
 * KPIP and KPGUNCELLEMEPORT values. TamamClick checks the address with IsValidHost and the port
 * through PortValue, writes both values, saves the settings and only then accepts. Vazgeç rejects
 * without writing anything, and the next show reloads the stored values, so earlier typing is
 * dropped.
 */
#include "K_ControlPanelBilgiU.h"

#include "Abort.h"
#include "AnaFormU.h"
#include "FileSearch.h"
#include "HelperOyDrawing.h"
#include "OYFormHeader.h"
#include "OyGenelU.h"
#include "OyStorage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TK_ControlPanelBilgiF::TK_ControlPanelBilgiF(TAnaFormF *form)
    : QDialog(form)
    , m_form(form)
{
    QVBoxLayout *layout = SetUpInstallerDialog(this, form, QStringLiteral("K_ControlPanelBilgiF"),
                                               QStringLiteral("Control Panel Bilgileri"), &OYFormHeader1);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 8, 16, 0);
    LabelIP = new QLabel(QStringLiteral("Control Panel IP"), this);
    LabelIP->setObjectName(QStringLiteral("LabelIP"));
    EditIP = new QLineEdit(this);
    EditIP->setObjectName(QStringLiteral("EditIP"));
    LabelPORT = new QLabel(QStringLiteral("Güncelleme Portu"), this);
    LabelPORT->setObjectName(QStringLiteral("LabelPORT"));
    EditPORT = new QLineEdit(this);
    EditPORT->setObjectName(QStringLiteral("EditPORT"));
    // A number of at most five digits, as the edit's display format "#####" allows.
    EditPORT->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), EditPORT));
    grid->addWidget(LabelIP, 0, 0);
    grid->addWidget(EditIP, 0, 1);
    grid->addWidget(LabelPORT, 1, 0);
    grid->addWidget(EditPORT, 1, 1);
    layout->addLayout(grid);

    LabelBilgi = new QLabel(QStringLiteral("Control Panel programının kurulu olduğu sunucu bilgisayarın IP adresini ve "
                                           "Control Panel ayarlarındaki güncelleme portunu giriniz. Kurulacak "
                                           "programlar bu sunucudan indirilir."),
                            this);
    LabelBilgi->setObjectName(QStringLiteral("LabelBilgi"));
    LabelBilgi->setWordWrap(true);
    LabelBilgi->setContentsMargins(16, 4, 16, 4);
    layout->addWidget(LabelBilgi);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    ButtonTamam = new QPushButton(QStringLiteral("Tamam"), this);
    ButtonTamam->setObjectName(QStringLiteral("ButtonTamam"));
    ButtonTamam->setDefault(true);
    ButtonVazgec = new QPushButton(QStringLiteral("Vazgeç"), this);
    ButtonVazgec->setObjectName(QStringLiteral("ButtonVazgec"));
    buttons->addWidget(ButtonTamam);
    buttons->addWidget(ButtonVazgec);
    layout->addLayout(buttons);

    // Tamam runs its checks through platform::CatchAbort, while Vazgeç goes straight to reject, so
    // that path writes nothing.
    connect(ButtonTamam, &QPushButton::clicked, this, [this] { platform::CatchAbort([this] { TamamClick(); }); });
    connect(ButtonVazgec, &QPushButton::clicked, this, &QDialog::reject);

    FinishInstallerDialog(this, OYFormHeader1, form, QSize(420, 0));
}

void TK_ControlPanelBilgiF::showEvent(QShowEvent *event)
{
    // Read on every show rather than once in the constructor, so a dialog shown again after Vazgeç
    // holds the stored values and not the last typing.
    EditIP->setText(m_form->FsAyar->ReadStoredValue(QStringLiteral("KPIP")).toString());
    EditPORT->setText(m_form->FsAyar->ReadStoredValue(QStringLiteral("KPGUNCELLEMEPORT")).toString());
    QDialog::showEvent(event);
}

int TK_ControlPanelBilgiF::PortValue() const
{
    // An empty edit converts to 0, which TamamClick rejects as outside 1 to 65535. Five digits can
    // still give 70000 or 99999, which fail the same range check.
    return EditPORT->text().trimmed().toInt();
}

bool TK_ControlPanelBilgiF::IsValidHost(const QString &text)
{
    const QString host = text.trimmed();
    if (host.isEmpty() || host.size() > 253)
        return false;
    // An IPv6 address (an IPv4 one is checked below, strictly).
    QHostAddress address;
    // Only text with a colon is tried as an address here; IPv4 text skips this step and meets the
    // stricter check below.
    if (host.contains(u':') && address.setAddress(host))
        return true;
    // Dotted digits are an IPv4 address of four numbers up to 255; anything else of
    // digits and dots ("192.168.1.300", the short form "10.1") is a mistyped address.
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    if (digitsAndDots.match(host).hasMatch()) {
        const QStringList parts = host.split(u'.');
        if (parts.size() != 4)
            return false;
        for (const QString &part : parts) {
            bool ok = false;
            // An empty part comes from doubled or outer dots, as in "1..2.3". More than three
            // digits is refused even for a small value, as in "0001".
            if (part.isEmpty() || part.size() > 3 || part.toInt(&ok) > 255 || !ok)
                return false;
        }
        return true;
    }
    // Dot-separated labels of 1 to 63 letters, digits or hyphens, each starting and ending with a
    // letter or digit, at most 253 characters in all. "cp-server.local" matches; "-cp" and "a..b"
    // do not.
    static const QRegularExpression hostName(
        QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return hostName.match(host).hasMatch();
}

void TK_ControlPanelBilgiF::TamamClick()
{
    TOyGenelCmp *genel = m_form->OyGenel();
    const QString ip = EditIP->text().trimmed();
    // The checks run address first, then port. Each failure returns before anything is written and
    // leaves the dialog open.
    if (ip.isEmpty()) {
        genel->MesajBilgiExit(true, m_form->Cevir(QStringLiteral("IP adresini giriniz")), 1, EditIP);
        return;
    }
    if (!IsValidHost(ip)) {
        genel->MesajBilgiExit(true, m_form->Cevir(QStringLiteral("Geçerli bir IP adresi veya sunucu adı giriniz")), 1,
                              EditIP);
        return;
    }
    // Example: "0080" gives 80 and is stored as "80".
    const int port = PortValue();
    if (port < 1 || port > 65535) {
        genel->MesajBilgiExit(true, m_form->Cevir(QStringLiteral("Güncelleme port numarasını giriniz")), 1, EditPORT);
        return;
    }
    m_form->FsAyar->WriteStoredValue(QStringLiteral("KPIP"), ip);
    m_form->FsAyar->WriteStoredValue(QStringLiteral("KPGUNCELLEMEPORT"), QString::number(port));
    try {
        m_form->FsAyar->SaveValues();
    } catch (const std::exception &failure) {
        // An unreadable settings file is never overwritten: say why nothing was stored.
        m_form->ReportSettingsFailure(failure, false);
        // Without accept the dialog stays open, so Tamam can be tried again or the dialog left
        // with Vazgeç.
        return;
    }
    accept();
}
