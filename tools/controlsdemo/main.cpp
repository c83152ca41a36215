// Shows each control and dialog of the control library in one window. With
// "--screenshot DIR" it saves a picture of each to DIR (PNG files) and exits; run it
// under xvfb-run to make them without a desktop.

#include "HelperOyDateTime.h"
#include "ImageList.h"
#include "ListControlsDemo.h"
#include "OYAlphaControl.h"
#include "OYFormHeader.h"
#include "OyCustomDialogsU.h"
#include "OyEdit.h"
#include "OyFormBaseU.h"
#include "OyLangComboBox.h"
#include "SkinManager.h"
#include "sToolEdit.h"
#include "ProgramOptions.h"
#include "ProgramStart.h"
#include "WindowSystem.h"
#include "TerminationSignals.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Small round images in the colours of the maker's menus.
QPixmap Dot(const QColor &color)
{
    // Draws on a transparent 24×24 pixmap, the image list's size: a rounded square spanning 2.5 to
    // 21.5, whose half-pixel start puts the 1-pixel border on pixel centres, in a darker shade of
    // the fill, plus a white cross from 8 to 16 through the centre at 12,12.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(color.darker(140));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 5, 5);
    painter.setPen(Qt::white);
    painter.drawLine(8, 12, 16, 12);
    painter.drawLine(12, 8, 12, 16);
    return pixmap;
}

// A row as the installer shows a product, to show the skin sections of its states.
QWidget *ProductRow(const QString &name, const QString &state, const QString &section)
{
    // A framed row holding a check box, a bold name that takes the spare width, and the state
    // text; the skin section is applied to the whole row, and the first row passes an empty
    // section.
    auto *row = new QFrame;
    row->setFrameStyle(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(new QCheckBox);
    layout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(name)), 1);
    layout->addWidget(new QLabel(state));
    platform::SkinManager::Instance().ApplySection(row, section);
    return row;
}

class DemoForm : public TOyFormBaseF
{
public:
    // Image list entries by order: 0 blue, 1 green, 2 red. The button uses 1, the image header 0
    // and the menu item 2.
    DemoForm()
    {
        setWindowTitle(QStringLiteral("Kontroller"));
        m_images.Add(Dot(QColor(0x2F, 0x6D, 0xB5)));
        m_images.Add(Dot(QColor(0x2E, 0x7D, 0x32)));
        m_images.Add(Dot(QColor(0xC6, 0x28, 0x28)));

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 8);

        // Only this header gets the form as parent and an object name. Each header is configured
        // and added to the layout before Loaded() is called on it.
        header = new TOYFormHeader(this);
        header->setObjectName(QStringLiteral("OyFormHeader1"));
        header->SetTitle(QStringLiteral("Cari Kartlar"));
        header->SetElipsCiz(true);
        layout->addWidget(header);
        header->Loaded();

        auto *form = new QFormLayout;
        form->setContentsMargins(12, 8, 12, 0);
        layout->addLayout(form);

        btnEdit = new TOyBtnEdit;
        btnEdit->setText(QStringLiteral("120.01.001"));
        form->addRow(QStringLiteral("Hesap kodu (TOyBtnEdit)"), btnEdit);

        timeEdit = new TOyTimeEdit;
        // The time is given as a fraction of a day: 9.5 hours of 24 is 09:30.
        timeEdit->SetTime(9.5 / 24);
        form->addRow(QStringLiteral("Saat (TOyTimeEdit)"), timeEdit);

        secondsEdit = new TOyTimeEdit;
        secondsEdit->SetTimeFormat(AtfSSDDSS);
        form->addRow(QStringLiteral("Saat, saniyeli"), secondsEdit);

        dateEdit = new TsDateEdit;
        dateEdit->SetDate(DaySerial::FromDate(QDate(2024, 3, 5)));
        dateEdit->SetCalendarHints({QStringLiteral("Önceki ay"), QStringLiteral("Sonraki ay"),
                                    QStringLiteral("Ay seçimi"), QStringLiteral("Yıl seçimi")});
        form->addRow(QStringLiteral("Tarih (TsDateEdit)"), dateEdit);

        combo = new TOyLangComboBox;
        combo->addItems({QStringLiteral("Yok"), QStringLiteral("Cari Kodu"), QStringLiteral("Cari Adı")});
        combo->SetFieldList({QString(), QStringLiteral("C.KODU"), QStringLiteral("C.ADI")});
        // The index is set before the signal is connected, so showValue is called by hand once;
        // afterwards each index change rewrites the label from GetValue, which reads the field
        // list by position.
        combo->setCurrentIndex(1);
        auto *value = new QLabel;
        const auto showValue = [this, value] { value->setText(QStringLiteral("değer: ") + combo->GetValue()); };
        connect(combo, &QComboBox::currentIndexChanged, value, showValue);
        showValue();
        auto *comboRow = new QHBoxLayout;
        comboRow->addWidget(combo, 1);
        comboRow->addWidget(value);
        form->addRow(QStringLiteral("Sıralama (TOyLangComboBox)"), comboRow);

        button = new TsBitBtnOY(QStringLiteral("Kaydet"));
        button->SetImages(&m_images);
        button->SetImageIndex(1);
        auto *clicks = new QLabel(QStringLiteral("0 tıklama"));
        // count lives inside the stored lambda and mutable lets it grow, so the first click shows
        // "1 tıklama", the second "2 tıklama".
        button->SetOnClick([clicks, count = 0](QObject *) mutable {
            clicks->setText(QStringLiteral("%1 tıklama").arg(++count));
        });
        auto *buttonRow = new QHBoxLayout;
        buttonRow->addWidget(button);
        buttonRow->addWidget(clicks, 1);
        form->addRow(QStringLiteral("Düğme (TsBitBtnOY)"), buttonRow);

        imageHeader = new TOYFormHeader;
        imageHeader->SetImageList(&m_images);
        imageHeader->SetImageIndex(0);
        imageHeader->SetTitle(QStringLiteral("Stok Hareketleri"));
        layout->addSpacing(8);
        layout->addWidget(imageHeader);
        imageHeader->Loaded();

        menuItem = new QAction(QStringLiteral("&Fatura Listesi"), this);
        // Index 2 picks the red dot from m_images for this menu item's header.
        menuItem->setProperty(TOYFormHeader::kMenuItemImageIndexProperty, 2);
        menuHeader = new TOYFormHeader;
        menuHeader->SetImageList(&m_images);
        menuHeader->SetMenuItem(menuItem);
        layout->addWidget(menuHeader);
        menuHeader->Loaded();

        plainHeader = new TOYFormHeader;
        plainHeader->SetTitle(QStringLiteral("Resimsiz başlık"));
        layout->addWidget(plainHeader);
        plainHeader->Loaded();

        rows = new QWidget;
        auto *rowLayout = new QVBoxLayout(rows);
        rowLayout->setContentsMargins(12, 8, 12, 0);
        // Three rows with an empty section, DRAGBAR and SELECTION, grabbed once plain and once
        // after the skin is turned on.
        rowLayout->addWidget(ProductRow(QStringLiteral("Nuvato Muhasebe"), QStringLiteral("bekliyor"), QString()));
        rowLayout->addWidget(
            ProductRow(QStringLiteral("Nuvato Bordro"), QStringLiteral("indiriliyor %42"), QStringLiteral("DRAGBAR")));
        rowLayout->addWidget(
            ProductRow(QStringLiteral("Nuvato Stok"), QStringLiteral("Kuruluyor..."), QStringLiteral("SELECTION")));
        layout->addWidget(rows);

        auto *dialogs = new QHBoxLayout;
        dialogs->setContentsMargins(12, 8, 12, 0);
        auto *question = new QPushButton(QStringLiteral("Soru"));
        // Each click builds a new dialog; the unique_ptr temporary destroys it once exec returns.
        connect(question, &QPushButton::clicked, this, [] { QuestionDialog()->exec(); });
        auto *warning = new QPushButton(QStringLiteral("Uyarı"));
        connect(warning, &QPushButton::clicked, this, [] { WarningDialog()->exec(); });
        auto *information = new QPushButton(QStringLiteral("Bilgi"));
        connect(information, &QPushButton::clicked, this, [] { InformationDialog()->exec(); });
        auto *skin = new QCheckBox(QStringLiteral("QAL.oyz görünümü"));
        // SetSkin's result is dropped here, so the check box stays toggled even when activation
        // fails.
        connect(skin, &QCheckBox::toggled, this, [](bool on) { SetSkin(on); });
        dialogs->addWidget(question);
        dialogs->addWidget(warning);
        dialogs->addWidget(information);
        auto *lists = new QPushButton(QStringLiteral("Liste kontrolleri"));
        // Each click opens a new independent window that deletes itself when closed, since
        // CreateListControlsPage returns it without a parent.
        connect(lists, &QPushButton::clicked, this, [] {
            QWidget *page = CreateListControlsPage();
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->show();
        });
        dialogs->addWidget(lists);
        dialogs->addStretch(1);
        dialogs->addWidget(skin);
        layout->addLayout(dialogs);
        layout->addStretch(1);
        resize(535, 560);
    }

    // Each factory returns a newly built form that the caller owns, so the buttons and the
    // screenshot run get separate instances.
    static std::unique_ptr<TMessageForm> QuestionDialog()
    {
        return CreateCustomMessageForm(QMessageBox::Question, QStringLiteral("Soru"),
                                       QStringLiteral("Seçili kayıt silinecek.\nDevam etmek istiyor musunuz?"),
                                       {QStringLiteral("&Evet"), QStringLiteral("&Hayır")}, {6, 7}, 7);
    }

    static std::unique_ptr<TMessageForm> WarningDialog()
    {
        // Empty button and id lists, so this window has no buttons.
        return CreateCustomMessageForm(QMessageBox::Warning, QStringLiteral("Uyarı"),
                                       QStringLiteral("Düğmesiz bir uyarı: pencere kapatılarak kapanır."), {}, {}, 0);
    }

    static std::unique_ptr<TMessageForm> InformationDialog()
    {
        return CreateCustomMessageForm(
            QMessageBox::Information, QStringLiteral("Bilgi"),
            QStringLiteral("Kurulum tamamlandı. Yeni sürümde yapılan değişiklikleri görmek için yardım menüsündeki "
                           "sürüm notlarını okuyabilirsiniz; program şimdi yeniden başlatılabilir ya da daha sonra "
                           "elle başlatılabilir."),
            {QStringLiteral("Şimdi Başlat"), QStringLiteral("Sonra"), QStringLiteral("Sürüm Notları")}, {1, 2, 3}, 1);
    }

    // Turning on points the skin manager at the executable's folder and a fixed skin name,
    // activates it and returns SetActive's result; turning off returns the negation of
    // SetActive(false).
    static bool SetSkin(bool on)
    {
        platform::SkinManager &skin = platform::SkinManager::Instance();
        if (!on)
            return !skin.SetActive(false);
        skin.SetSkinDirectory(QCoreApplication::applicationDirPath());
        skin.SetSkinName(QStringLiteral("QAL.oyz"));
        return skin.SetActive(true);
    }

    TOYFormHeader *header = nullptr;
    TOYFormHeader *imageHeader = nullptr;
    TOYFormHeader *menuHeader = nullptr;
    TOYFormHeader *plainHeader = nullptr;
    TOyBtnEdit *btnEdit = nullptr;
    TOyTimeEdit *timeEdit = nullptr;
    TOyTimeEdit *secondsEdit = nullptr;
    TsDateEdit *dateEdit = nullptr;
    TOyLangComboBox *combo = nullptr;
    TsBitBtnOY *button = nullptr;
    QAction *menuItem = nullptr;
    QWidget *rows = nullptr;

private:
    TImageList m_images{24, 24};
};

// Grabs the widget into folder/name.png; prints the path on success, or an error line to stderr
// and returns false.
bool Save(const QDir &folder, const QString &name, QWidget *widget)
{
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qUtf8Printable(path));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return true;
}

// Owns the dialog for the call: it is shown, waited for, and grabbed only if the wait succeeds,
// since && skips Save otherwise. It closes either way and is destroyed at return.
bool SaveDialog(const QDir &folder, const QString &name, std::unique_ptr<TMessageForm> dialog)
{
    dialog->show();
    const bool saved = QTest::qWaitForWindowExposed(dialog.get()) && Save(folder, name, dialog.get());
    dialog->close();
    return saved;
}

// mkpath(".") creates the target folder with any missing parents, and an existing folder is fine.
// Order: the plain form pictures, single controls, the calendar, the dialogs, the list page, then
// the skin, after which the six form pictures are taken again with a "-skinned" suffix. Returns 0
// only when every save succeeded.
int Screenshots(const QString &target)
{
    QDir folder(target);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "could not create %s\n", qUtf8Printable(target));
        return 1;
    }
    DemoForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    bool ok = true;
    // Captures ok, folder and form by reference; run once with no suffix and once after the skin
    // is active.
    const auto saveControls = [&](const QString &suffix) {
        ok &= Save(folder, QStringLiteral("form") + suffix, &form);
        ok &= Save(folder, QStringLiteral("header-circle") + suffix, form.header);
        ok &= Save(folder, QStringLiteral("header-image") + suffix, form.imageHeader);
        ok &= Save(folder, QStringLiteral("header-menuitem") + suffix, form.menuHeader);
        ok &= Save(folder, QStringLiteral("header-plain") + suffix, form.plainHeader);
        ok &= Save(folder, QStringLiteral("product-rows") + suffix, form.rows);
    };
    saveControls(QString());
    ok &= Save(folder, QStringLiteral("btnedit"), form.btnEdit);
    ok &= Save(folder, QStringLiteral("timeedit"), form.timeEdit);
    ok &= Save(folder, QStringLiteral("timeedit-seconds"), form.secondsEdit);
    ok &= Save(folder, QStringLiteral("dateedit"), form.dateEdit);
    ok &= Save(folder, QStringLiteral("langcombo"), form.combo);
    ok &= Save(folder, QStringLiteral("bitbtn"), form.button);

    // The calendar is a separate window opened by DropDown; it is waited for and grabbed, then
    // closed with CloseUp before the dialogs.
    form.dateEdit->DropDown();
    ok &= QTest::qWaitForWindowExposed(form.dateEdit->CalendarWindow());
    ok &= Save(folder, QStringLiteral("calendar"), form.dateEdit->CalendarWindow());
    form.dateEdit->CloseUp();

    ok &= SaveDialog(folder, QStringLiteral("message-question"), DemoForm::QuestionDialog());
    ok &= SaveDialog(folder, QStringLiteral("message-warning-nobuttons"), DemoForm::WarningDialog());
    ok &= SaveDialog(folder, QStringLiteral("message-information"), DemoForm::InformationDialog());
    ok &= SaveListControlsScreenshots(folder);

    // If the skin cannot be activated, the run ends with 1 and the manager's LastError and takes
    // no skinned pictures, whatever ok held.
    if (!DemoForm::SetSkin(true)) {
        std::fprintf(stderr, "skin: %s\n", qUtf8Printable(platform::SkinManager::Instance().LastError()));
        return 1;
    }
    // Lets pending events run so the new skin is applied before the second round of grabs.
    QCoreApplication::processEvents();
    saveControls(QStringLiteral("-skinned"));
    return ok ? 0 : 1;
}

} // namespace

const char kUsage[] = "usage: controlsdemo [--screenshot DIR]\n"
                      "  --screenshot DIR  saves pictures of its windows to DIR and ends\n";

int main(int argc, char **argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    // Receives argc and argv before QApplication is constructed from them.
    platform::PrepareWindowSystem(argc, argv);
    QApplication application(argc, argv);
    // Runs after QApplication, so it sees the arguments with Qt's own options removed; a status of
    // 0 or more ends the program with that status, and a negative one continues.
    if (const int status = platform::CheckProgramOptions(application.arguments(), {{"--screenshot", true}}, kUsage); status >= 0)
        return status;
    // Without a display the program ends with kExitNoDisplay before any window is built.
    if (platform::ReportMissingDisplay("controlsdemo"))
        return platform::kExitNoDisplay;
    SetProgramTitle(QStringLiteral("Kontrol örnekleri"));
    StartProgram();
    const QStringList arguments = QApplication::arguments();
    // The argument after "--screenshot" is taken as the target folder; screenshot mode returns
    // without entering the event loop.
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot >= 0) {
        return Screenshots(arguments[screenshot + 1]);
    }
    DemoForm form;
    form.show();
    return QApplication::exec();
}
