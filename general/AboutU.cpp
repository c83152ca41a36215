/*
 * Builds the about dialog as one vertical column of centred, word-wrapping labels. From the top:
 * an empty title and an empty version line for the caller to fill, the maker's contact block,
 * clickable web links, the rights and registration lines, the default OK button, then a hidden
 * warning line. SetWarning is the only method that changes the dialog after construction. The team
 * memo is a child of the dialog but is never put in the layout.
 */
#include "AboutU.h"

#include "OyGenelU.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What identifies the maker in the box.
const char16_t kMakerName[] = u"VELMORAN Yazılım";
const char16_t *const kContactLines[] = {
    u"Merkez Ofis",
    u"Destek ve Çağrı Merkezi",
};
const char16_t *const kWebAddresses[] = {u"www.velmoran.com.tr", u"destek.velmoran.com.tr"};
const char16_t kRightsNotice[] = u"Bu programın tüm hakları VELMORAN Yazılım'a aittir.";
const char16_t kRegistration[] = u"Bakanlık Kayıt Kodu: VEL-0000";

// Every text line of the box goes through this helper, so each line is centred and wraps within
// the fixed 530-pixel width instead of widening the dialog.
QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

TAboutF::TAboutF(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutF"));
    setFixedSize(530, 570);
    auto *layout = new QVBoxLayout(this);

    // Title and version start empty; their object names let other code find and fill them.
    LabelTitle = centredLabel(QString(), this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = LabelTitle->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    LabelTitle->setFont(titleFont);
    // The effect belongs to the label from here on, since setGraphicsEffect takes ownership of it.
    auto *shadow = new QGraphicsDropShadowEffect(LabelTitle);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(2);
    LabelTitle->setGraphicsEffect(shadow);
    layout->addWidget(LabelTitle);

    LabelVersion = centredLabel(QString(), this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    layout->addWidget(LabelVersion);
    layout->addStretch();

    auto *maker = centredLabel(QString::fromUtf16(kMakerName), this);
    maker->setObjectName(QStringLiteral("LabelFirma"));
    QFont makerFont = maker->font();
    makerFont.setBold(true);
    maker->setFont(makerFont);
    layout->addWidget(maker);
    for (const char16_t *line : kContactLines)
        layout->addWidget(centredLabel(QString::fromUtf16(line), this));
    // The counter numbers the link labels from 1, so the first address gets "LabelWeb1" and the
    // second "LabelWeb2".
    int index = 0;
    for (const char16_t *address : kWebAddresses) {
        const QString text = QString::fromUtf16(address);
        // The repeated %1 makes the address both the link target and its visible text. A click
        // reaches only the linkActivated handler below, which passes the link to
        // TOyGenelCmp::WebTo.
        auto *label = centredLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(text), this);
        label->setObjectName(QStringLiteral("LabelWeb%1").arg(++index));
        // Without these flags a rich-text label shows the link but does not react to the mouse or
        // the keyboard.
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(label, &QLabel::linkActivated, this, [](const QString &link) { TOyGenelCmp::WebTo(link); });
        layout->addWidget(label);
    }
    layout->addStretch();
    layout->addWidget(centredLabel(QString::fromUtf16(kRightsNotice), this));
    layout->addWidget(centredLabel(QString::fromUtf16(kRegistration), this));

    auto *ok = new QPushButton(QStringLiteral("Tamam"), this);
    ok->setObjectName(QStringLiteral("BtnTamam"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    // The warning line is added last, so it sits below the OK button; while hidden it takes no
    // space in the layout.
    PanelUyari = centredLabel(QString(), this);
    PanelUyari->setObjectName(QStringLiteral("PanelUyari"));
    PanelUyari->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    PanelUyari->hide();
    layout->addWidget(PanelUyari);

    // The memo is never added to the layout and is hidden, so it takes no place in the box.
    MemoTeam = new QPlainTextEdit(this);
    MemoTeam->setObjectName(QStringLiteral("MemoTeam"));
    MemoTeam->hide();
}

TAboutF::~TAboutF() = default;

// An empty text hides the line again, and the layout closes up beneath the button.
void TAboutF::SetWarning(const QString &text)
{
    PanelUyari->setText(text);
    PanelUyari->setVisible(!text.isEmpty());
}
