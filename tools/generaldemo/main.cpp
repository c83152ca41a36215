// generaldemo [--screenshot <folder>]
//
// Amounts in words as they are typed, a picture scaled and shown full size, badges
// on a tool bar, a bar code, a mail to an SMTP server (a local aiosmtpd by default)
// and an SMS through the smsserver built beside this program. With --screenshot an SMS
// is sent, the window and the full-size picture are saved as PNG files and the program
// ends.

#include "AmountWordsBox.h"
#include "ImageList.h"
#include "OyGenelU.h"
#include "StBarCode.h"
#include "ProgramOptions.h"
#include "ProgramStart.h"
#include "WindowSystem.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// A picture with something to look at: a gradient sky, a sun and hills.
QImage DemoPicture()
{
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(40, 110, 200));
    sky.setColorAt(1, QColor(250, 220, 170));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 200, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(1200, 250), 120, 120);
    p.setBrush(QColor(60, 140, 70));
    p.drawEllipse(QRect(-300, 650, 1200, 700));
    p.setBrush(QColor(40, 110, 50));
    p.drawEllipse(QRect(600, 700, 1400, 700));
    return image;
}

QPixmap FolderIcon()
{
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(230, 180, 60));
    p.setPen(QColor(150, 110, 30));
    p.drawRect(3, 10, 26, 19);
    p.drawRect(3, 6, 11, 5);
    return icon;
}

} // namespace

const char kUsage[] = "usage: generaldemo [--screenshot DIR]\n"
                      "  --screenshot DIR  saves pictures of its window to DIR and ends\n";

int main(int argc, char **argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    platform::PrepareWindowSystem(argc, argv);
    QApplication app(argc, argv);
    if (const int status = platform::CheckProgramOptions(app.arguments(), {{"--screenshot", true}}, kUsage); status >= 0)
        return status;
    if (platform::ReportMissingDisplay("generaldemo"))
        return platform::kExitNoDisplay;
    SetProgramTitle(QStringLiteral("Genel Servisler"));
    StartProgram();
    const QStringList args = app.arguments();
    const qsizetype shotAt = args.indexOf(QStringLiteral("--screenshot"));
    const QString shotFolder = shotAt > 0 ? args.value(shotAt + 1) : QString();

    TOyGenelCmp genel;
    genel.SetFileSearch(ProgramTranslator());
    QTemporaryDir work;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Genel Servisler"));
    auto *layout = new QVBoxLayout(&window);

    // Badges on a tool bar.
    auto *toolbar = new QToolBar;
    toolbar->setIconSize(QSize(32, 32));
    auto *images = new TImageList(32, 32, &window);
    const int folder = images->Add(FolderIcon());
    for (const int count : {0, 3, 12, 128}) {
        auto *action = toolbar->addAction(QStringLiteral("Dosyalar"));
        genel.MakeFileImageIcon(nullptr, QString(), action, images, folder, count);
    }
    layout->addWidget(toolbar);

    // Amounts in words, typed as the user writes numbers.
    auto *words = new AmountWordsBox(&genel);
    layout->addWidget(words);

    // A scaled picture and the bar code side by side.
    auto *row = new QHBoxLayout;
    const QString original = work.filePath(QStringLiteral("manzara.png"));
    DemoPicture().save(original);
    QImage scaled;
    genel.SaveScaledImage(240, 240, original, work.filePath(QStringLiteral("kucuk.png")), &scaled, false);
    auto *thumb = new QLabel;
    thumb->setPixmap(QPixmap::fromImage(scaled));
    auto *full = new QLabel;
    full->setPixmap(QPixmap::fromImage(QImage(original).scaled(900, 560, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto *show = new QPushButton(QStringLiteral("Tam boyut"));
    QObject::connect(show, &QPushButton::clicked, [&] { genel.FotoGoster(full); });
    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(thumb);
    pictureColumn->addWidget(show);
    row->addLayout(pictureColumn);
    auto *barColumn = new QVBoxLayout;
    auto *barText = new QLineEdit(QStringLiteral("OY-2026-000042"));
    auto *bar = new TStBarCode;
    bar->setMinimumSize(360, 110);
    bar->SetCode(barText->text());
    QObject::connect(barText, &QLineEdit::textChanged, bar, &TStBarCode::SetCode);
    barColumn->addWidget(barText);
    barColumn->addWidget(bar);
    row->addLayout(barColumn);
    layout->addLayout(row);

    // Mail and SMS.
    auto *sendBox = new QGroupBox(QStringLiteral("Gönder"));
    auto *send = new QFormLayout(sendBox);
    auto *host = new QLineEdit(QStringLiteral("127.0.0.1"));
    auto *port = new QSpinBox;
    port->setRange(1, 65535);
    port->setValue(8025);
    auto *to = new QLineEdit(QStringLiteral("alici@example.com"));
    auto *phone = new QLineEdit(QStringLiteral("0532 123 45 67"));
    auto *status = new QLabel;
    auto *mailButton = new QPushButton(QStringLiteral("Mail gönder"));
    auto *smsButton = new QPushButton(QStringLiteral("SMS gönder"));
    send->addRow(QStringLiteral("SMTP"), host);
    send->addRow(QStringLiteral("Port"), port);
    send->addRow(QStringLiteral("Alıcı"), to);
    send->addRow(QStringLiteral("Cep"), phone);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mailButton);
    buttons->addWidget(smsButton);
    send->addRow(buttons);
    send->addRow(status);
    QObject::connect(mailButton, &QPushButton::clicked, [&] {
        const QString attachment = work.filePath(QStringLiteral("barkod.txt"));
        QFile file(attachment);
        if (file.open(QIODevice::WriteOnly))
            file.write(TOyGenelCmp::StBarCodeToBase64(bar).toLatin1());
        file.close();
        const QString error = genel.OtmMailGonder(
            host->text(), QStringLiteral("Genel Servisler"), QStringLiteral("demo@example.com"), QString(), QString(),
            to->text(), QStringLiteral("Tutar: ") + words->TurkishLabel()->text(), words->EnglishLabel()->text(),
            port->value(), false, {attachment});
        status->setText(error.isEmpty() ? QStringLiteral("Mail gönderildi.") : error);
    });
    QObject::connect(smsButton, &QPushButton::clicked, [&] {
        // The sender is the smsserver built beside this program.
        const QString tools = work.filePath(QStringLiteral("arac/"));
        QDir().mkpath(tools);
        QFile::link(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../smsserver/smsserver")),
                    tools + QStringLiteral("smsserver"));
        const QString error =
            genel.OtomatikSMSGonder(tools, phone->text(), QStringLiteral("Tutar: ") + words->TurkishLabel()->text());
        status->setText(error.isEmpty() ? QStringLiteral("SMS gönderildi.") : error);
    });
    layout->addWidget(sendBox);

    window.show();
    if (!shotFolder.isEmpty()) {
        QDir().mkpath(shotFolder);
        QTimer::singleShot(300, [&] {
            // The SMS road as a click takes it: its answer shows in the picture and the output.
            smsButton->click();
            std::printf("SMS: %s\n", status->text().toUtf8().constData());
            std::fflush(stdout);
            window.grab().save(QDir(shotFolder).filePath(QStringLiteral("generaldemo.png")));
            QTimer::singleShot(300, [&] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    modal->grab().save(QDir(shotFolder).filePath(QStringLiteral("fotogoster.png")));
                    modal->close();
                }
                app.quit();
            });
            genel.FotoGoster(full);
        });
    }
    return app.exec();
}
