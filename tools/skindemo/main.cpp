// The skin settings form, the per-control appearance menu and a stored form layout on
// one window. Right-click an edit for the menu ("Görünüm Ayarı" sets its look),
// "Tema Ayarları" opens the skin form through the general component's event, "Kayıtlı
// Yerleşim" opens a stock list whose stored layout hides two panels, with the list of
// the controls it hides. With "--screenshot DIR" it saves a picture of each form to DIR
// (PNG files) and exits.

#include "CustomContextMenuU.h"
#include "F_CCMenuU.h"
#include "OYFormHeader.h"
#include "OYRTDesigner.h"
#include "OySkinSetting.h"
#include "OyGenelU.h"
#include "ProgramOptions.h"
#include "ProgramStart.h"
#include "TerminationSignals.h"
#include "WindowSystem.h"
#include "sSkinManagerOY.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

// A card form of an application: its edits get the appearance menu.
class TCariKartF : public QWidget
{
    Q_OBJECT

public:
    TCariKartF()
    {
        setObjectName(QStringLiteral("CariKartF"));
        setWindowTitle(QStringLiteral("Cari Kart"));
        auto *layout = new QVBoxLayout(this);
        auto *header = new TOYFormHeader(this);
        header->SetTitle(QStringLiteral("Cari Kart"));
        layout->addWidget(header);
        auto *fields = new QFormLayout;
        Unvan = Edit("EditUnvan", QStringLiteral("Nuvato Yazılım A.Ş."));
        Vergi = Edit("EditVergiNo", QStringLiteral("1234567890"));
        Notlar = new QPlainTextEdit(QStringLiteral("Sağ tık: Görünüm Ayarı"), this);
        Notlar->setObjectName(QStringLiteral("MemoNotlar"));
        fields->addRow(QStringLiteral("Ünvan"), Unvan);
        fields->addRow(QStringLiteral("Vergi No"), Vergi);
        fields->addRow(QStringLiteral("Notlar"), Notlar);
        layout->addLayout(fields);
        SkinButton = new QPushButton(QStringLiteral("Tema Ayarları"), this);
        layout->addWidget(SkinButton);
        LayoutButton = new QPushButton(QStringLiteral("Kayıtlı Yerleşim"), this);
        layout->addWidget(LayoutButton);
        resize(420, 300);
    }

    QLineEdit *Edit(const char *name, const QString &text)
    {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    }

    QLineEdit *Unvan, *Vergi;
    QPlainTextEdit *Notlar;
    QPushButton *SkinButton;
    QPushButton *LayoutButton;
};

// A form whose stored layout hides two of its panels.
class TStokListeF : public QWidget
{
    Q_OBJECT

public:
    TStokListeF()
    {
        setObjectName(QStringLiteral("StokListeF"));
        setWindowTitle(QStringLiteral("Stok Listesi"));
        int top = 10;
        for (const char *name : {"PanelFiltre", "PanelToplam", "PanelNot"}) {
            auto *panel = new QFrame(this);
            panel->setObjectName(QLatin1String(name));
            panel->setFrameShape(QFrame::Box);
            panel->setGeometry(10, top, 280, 50);
            auto *label = new QLabel(QLatin1String(name), panel);
            label->move(8, 16);
            top += 60;
        }
        resize(300, 200);
    }
};

// The stock list with its stored layout applied by a designer in designer mode: the
// panels the layout hides stay on the form and are listed in the designer's
// non-visible-controls form.
struct StoredLayoutDemo
{
    explicit StoredLayoutDemo(const TOyGenelCmp &genel)
    {
        designer.SetIniDizini(genel.IniDizini());
        designer.SetDesignerMode(true);
    }

    void Show()
    {
        QFile custom(CustomLayoutFileName(designer, &list));
        if (custom.open(QIODevice::WriteOnly))
            custom.write("[PanelToplam]\r\nVisible=0\r\n[PanelNot]\r\nVisible=0\r\nLeft=10\r\n");
        custom.close();
        SaveOriginalFormLayout(designer, &list);
        ApplyCustomFormLayout(designer, &list);
        list.show();
        TNonVisibleControlsF *hidden = designer.NonVisibleForm();
        hidden->setWindowTitle(QStringLiteral("Görünmeyen Nesneler"));
        hidden->show();
        hidden->move(list.frameGeometry().topRight() + QPoint(10, 0));
        designer.RefreshNonVisibleForm();
    }

    TOYRTDesigner designer;
    TStokListeF list;
};

bool Save(const QDir &folder, const QString &name, QWidget *widget)
{
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return false;
    }
    return true;
}

// Grabs the modal dialog that run opens, then closes it.
bool SaveModal(const QDir &folder, const QString &name, const std::function<void()> &run)
{
    bool saved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            poll.stop();
            saved = Save(folder, name, dialog);
            if (auto *d = qobject_cast<QDialog *>(dialog))
                d->reject();
        }
    });
    poll.start(20);
    run();
    return saved;
}

int Screenshots(const QString &dirName, TOyGenelCmp &genel, TsSkinManagerOY &manager, TCariKartF &card,
                StoredLayoutDemo &layout)
{
    QDir folder(dirName);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qUtf8Printable(dirName));
        return 1;
    }
    bool ok = Save(folder, QStringLiteral("card-form"), &card);
    ok &= SaveModal(folder, QStringLiteral("skin-form"), [&] {
        QCoreApplication::postEvent(&genel, new TOySkinCustomizeEvent(&manager));
        QCoreApplication::sendPostedEvents(&genel);
    });
    TF_CCMenuF *menu = TCustomContextMenu::MenuForm();
    menu->PopupFor(card.Unvan, card.Unvan->mapToGlobal(QPoint(10, 10)));
    ok &= Save(folder, QStringLiteral("appearance-menu"), menu->CustomPopupMenu);
    menu->CustomPopupMenu->hide();
    ok &= SaveModal(folder, QStringLiteral("appearance-panel"), [&] { menu->ActionGorunumAyariExecute(); });

    QTest::mouseClick(card.LayoutButton, Qt::LeftButton);
    ok &= Save(folder, QStringLiteral("stored-layout"), &layout.list);
    ok &= Save(folder, QStringLiteral("nonvisible-controls"), layout.designer.NonVisibleForm());
    return ok ? 0 : 1;
}

} // namespace

const char kUsage[] = "usage: skindemo [--screenshot DIR]\n"
                      "  --screenshot DIR  saves pictures of its windows to DIR and ends\n";

int main(int argc, char **argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    platform::PrepareWindowSystem(argc, argv);
    QApplication app(argc, argv);
    if (const int status = platform::CheckProgramOptions(app.arguments(), {{"--screenshot", true}}, kUsage); status >= 0)
        return status;
    if (platform::ReportMissingDisplay("skindemo"))
        return platform::kExitNoDisplay;
    SetProgramTitle(QStringLiteral("Görünüm Örnekleri"));
    StartProgram();
    TOyGenelCmp genel;
    genel.SetFileSearch(ProgramTranslator());
    TsSkinManagerOY manager;
    manager.OyGenel1 = &genel;
    manager.SetIniDizini(genel.IniDizini());
    genel.CustomContextMenuInitalize();

    TCariKartF card;
    TCustomContextMenu::AddComponentContextMenu(&card);
    QObject::connect(card.SkinButton, &QPushButton::clicked, &genel,
                     [&] { QCoreApplication::postEvent(&genel, new TOySkinCustomizeEvent(&manager)); });
    StoredLayoutDemo layout(genel);
    QObject::connect(card.LayoutButton, &QPushButton::clicked, &genel, [&] { layout.Show(); });

    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot >= 0) {
        card.show();
        return Screenshots(arguments[screenshot + 1], genel, manager, card, layout);
    }
    card.show();
    return app.exec();
}

#include "main.moc"
