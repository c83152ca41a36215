/*
 * Builds the demo's main window and the criteria pop-up that its order lists use. The constructor
 * sets up the general component in a fixed order: login name, then the language file for field
 * captions, then drawn navigator pictures and hints, then administrator switches, then
 * SetComponent. After that come the shared grid menu, the criteria pop-up and the list forms'
 * static context, and last the tab bar over the MDI area and the main form registration. Each
 * pop-up action finds its target when triggered, through the registered main form's active MDI
 * child, so one menu serves every open list. OpenOrderList holds the list only through a guarded
 * pointer, so FormGoster can make a new one once the last is closed.
 */
#include "ListFormWindow.h"

#include "FileSearch.h"
#include "FormClass.h"
#include "HelperOyUtils.h"
#include "ImageList.h"
#include "IniFile.h"
#include "MainForm.h"
#include "OYRXDBGrid.h"
#include "OrderListForm.h"
#include "OyAdminUserStoreListU.h"
#include "OyAdminUserU.h"
#include "OyGenelU.h"
#include "OyRxDBGridPopup.h"
#include "OySmartTabsU.h"
#include "TsDBNavigator.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The ten navigator pictures (first, prior, next, last, insert, delete, edit, post,
// cancel, refresh) drawn at size as shapes: no text, so that no bold face is loaded
// at the start for them.
void DrawNavigatorImages(TImageList &images, int size)
{
    // Scales a 16-unit design grid to the pixmap: at size 32, u is 2, so a coordinate written 3 *
    // u lands on pixel 6 and each shape keeps its place at either size.
    const double u = size / 16.0;
    // Fills a triangle 6 units wide between heights 3 and 13, with its tip at height 8; x is its
    // left edge. For example, left with x = 5u puts the tip at 5u and the back at 11u, centred on
    // the picture.
    auto arrow = [u](QPainter &p, bool left, double x) {
        const double tip = left ? x : x + 6 * u, back = left ? x + 6 * u : x;
        p.drawPolygon(QPolygonF{QPointF(tip, 8 * u), QPointF(back, 3 * u), QPointF(back, 13 * u)});
    };
    const QColor ink(0x1f, 0x4e, 0x8c);
    // The line-drawn pictures (tick, cross, refresh) use a round-capped pen 2 units thick, so
    // their weight grows with size like the filled shapes do.
    QPen stroke(ink, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Adds ten pixmaps, and the index picks the picture; this order must match the hints list
    // given to the navigators in the constructor, one hint per picture.
    for (int i = 0; i < 10; ++i) {
        QPixmap pixmap(size, size);
        // Starts transparent so only the drawn shape shows on the button.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Filled shapes are drawn with no outline; the cases that draw strokes switch the pen
        // themselves.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        switch (i) {
        // First and last put a bar beside the arrow: here the bar covers units 3 to 5 and the left
        // arrow starts at 6, its tip pointing at the bar.
        case 0: painter.drawRect(QRectF(3 * u, 3 * u, 2 * u, 10 * u)); arrow(painter, true, 6 * u); break;
        case 1: arrow(painter, true, 5 * u); break;
        case 2: arrow(painter, false, 5 * u); break;
        case 3: arrow(painter, false, 4 * u); painter.drawRect(QRectF(11 * u, 3 * u, 2 * u, 10 * u)); break;
        case 4: // insert: a plus
            painter.drawRect(QRectF(3 * u, 7 * u, 10 * u, 2 * u));
            painter.drawRect(QRectF(7 * u, 3 * u, 2 * u, 10 * u));
            break;
        case 5: // delete: a minus
            painter.drawRect(QRectF(3 * u, 7 * u, 10 * u, 2 * u));
            break;
        case 6: // edit: a pencil, its point down to the left
            painter.drawPolygon(QPolygonF{QPointF(3 * u, 13 * u), QPointF(4 * u, 9.5 * u), QPointF(11 * u, 2.5 * u),
                                          QPointF(13.5 * u, 5 * u), QPointF(6.5 * u, 12 * u)});
            break;
        case 7: // post: a tick
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(QPolygonF{QPointF(3 * u, 8.5 * u), QPointF(6.5 * u, 12 * u), QPointF(13 * u, 4 * u)});
            break;
        case 8: // cancel: a cross
            painter.setPen(stroke);
            painter.drawLine(QPointF(4 * u, 4 * u), QPointF(12 * u, 12 * u));
            painter.drawLine(QPointF(12 * u, 4 * u), QPointF(4 * u, 12 * u));
            break;
        default: { // refresh: three quarters of a circle with an arrow head
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: the arc starts at the top (90°) and runs 270°
            // clockwise, leaving one quarter open for the arrow head.
            painter.drawArc(QRectF(3.5 * u, 3.5 * u, 9 * u, 9 * u), 90 * 16, -270 * 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawPolygon(QPolygonF{QPointF(8 * u, 1 * u), QPointF(11.5 * u, 3.5 * u), QPointF(8 * u, 6 * u)});
        }
        }
        // Finishes painting before the pixmap is handed to the list, so the added image holds
        // every stroke.
        painter.end();
        images.Add(pixmap);
    }
}

// The sets of the preset file saved for form's class, in file order.
QStringList SavedCriteriaSets(QWidget *form, const QString &fileName)
{
    // A set's section name is the form class name, then the FormPrefix property (empty when not
    // set), then a bar. The trailing bar keeps out sets of a class whose name only starts the
    // same: with no prefix, Tf_SiparisListeF| matches Tf_SiparisListeF|Ankara but not
    // Tf_SiparisListeF2|Ankara.
    const QString wanted = platform::FormClassName(form) + form->property("FormPrefix").toString() + u'|';
    QStringList sets;
    for (const QString &section : platform::IniFile(fileName).sections())
        if (section.startsWith(wanted))
            sets << section;
    return sets;
}

} // namespace

// The menu has no parent and is owned through m_menu. Each action looks up the active list when
// triggered instead of holding a form, so one pop-up serves every open list.
TSiparisKriterPopup::TSiparisKriterPopup(TOyGenelCmp *genel, QObject *owner)
    : QObject(owner), m_genel(genel), m_menu(std::make_unique<QMenu>())
{
    setObjectName(QStringLiteral("OyKriterPopup1"));
    m_menu->setObjectName(QStringLiteral("PopupKRITER"));
    QAction *save = m_menu->addAction(QStringLiteral("Kriterleri Kaydet..."));
    save->setObjectName(QStringLiteral("KriterKaydet1"));
    connect(save, &QAction::triggered, this, [this] {
        if (Tf_SiparisListeF *form = ActiveForm())
            m_genel->FFormPopupKriteriKaydet(form, m_genel->KriterDosyaAdi(KriterDosyaKey), QString());
    });
    // The sets saved for the active form, each loaded by its name.
    QMenu *saved = m_menu->addMenu(QStringLiteral("Kayıtlı Kriterler"));
    saved->setObjectName(QStringLiteral("KayitliKriterler1"));
    // The submenu is rebuilt each time it opens, so sets saved since the last opening appear and
    // entries for another active form do not linger.
    connect(saved, &QMenu::aboutToShow, this, [this, saved] {
        saved->clear();
        Tf_SiparisListeF *form = ActiveForm();
        if (!form)
            return;
        const QString fileName = m_genel->KriterDosyaAdi(KriterDosyaKey);
        for (const QString &section : SavedCriteriaSets(form, fileName)) {
            // The entry shows everything after the first bar: Tf_SiparisListeF|Ankara shows as
            // Ankara.
            QAction *load = saved->addAction(section.section(u'|', 1));
            // The file name and section are copied into the action. The active form is looked up
            // again on trigger, because the active MDI child can change between building the menu
            // and clicking.
            connect(load, &QAction::triggered, this, [this, fileName, section] {
                if (Tf_SiparisListeF *active = ActiveForm())
                    m_genel->FFormPopupKriteriYukle(active, fileName, section);
            });
        }
        // With no matching set, a disabled placeholder keeps the submenu from opening empty.
        if (saved->isEmpty())
            saved->addAction(QStringLiteral("(kayıt yok)"))->setEnabled(false);
    });
    QAction *defaults = m_menu->addAction(QStringLiteral("Varsayılan Kriterleri Yükle"));
    defaults->setObjectName(QStringLiteral("VarsayilanYukle1"));
    connect(defaults, &QAction::triggered, this, [this] {
        if (Tf_SiparisListeF *form = ActiveForm())
            m_genel->VarsayilanKriterleriYukle(form, KriterDosyaKey);
    });
    m_menu->addSeparator();
    QAction *clear = m_menu->addAction(QStringLiteral("Filtreyi Temizle"));
    clear->setObjectName(QStringLiteral("Temizle1"));
    connect(clear, &QAction::triggered, this, [this] {
        if (Tf_SiparisListeF *form = ActiveForm())
            form->Temizle();
    });
}

// Answers null when the registered main form is not a ListFormWindow, when no MDI child is active,
// or when the active child's widget is not an order list; each action above then does nothing.
Tf_SiparisListeF *TSiparisKriterPopup::ActiveForm() const
{
    auto *window = qobject_cast<ListFormWindow *>(platform::MainForm());
    QMdiSubWindow *sub = window ? window->Area()->activeSubWindow() : nullptr;
    return sub ? qobject_cast<Tf_SiparisListeF *>(sub->widget()) : nullptr;
}

ListFormWindow::ListFormWindow(const QStringList &connectionParams)
    : m_genel(std::make_unique<TOyGenelCmp>()), m_images16(std::make_unique<TImageList>(16, 16)),
      m_images32(std::make_unique<TImageList>(32, 32)), m_nav16(std::make_unique<TsDBNavigator>()),
      m_nav32(std::make_unique<TsDBNavigator>()), m_admin(std::make_unique<TOyAdminUser>())
{
    setWindowTitle(QStringLiteral("Liste Formları"));
    // The login name comes from the USER variable, or ADMIN when it is unset; if the component
    // rejects that name with invalid_argument, ADMIN is used instead.
    try {
        m_genel->SetLoginUserName(qEnvironmentVariable("USER", QStringLiteral("ADMIN")));
    } catch (const std::invalid_argument &) {
        m_genel->SetLoginUserName(QStringLiteral("ADMIN"));
    }

    // The list's field captions come from the language file, keyed by their origins,
    // as the sort and criteria choices show them.
    const QString language = QFileInfo(TUtils::Folder()->ExeFileName()).absolutePath() + QStringLiteral("/listformdemo.lng");
    // Written anew at every start beside the executable and then given to the file search, so the
    // captions exist before any form asks for them.
    TUtils::StrToFile(language, QStringLiteral("[Language]\nO.ID=Sipariş No\nO.ORDER_TIME=Tarih\nO.CUSTOMER=Müşteri\n"
                                               "O.CITY=Şehir\nO.QUANTITY=Adet\nO.AMOUNT=Tutar\nO.PAID=Ödendi\n"));
    m_fileSearch = std::make_unique<TFileSearch>();
    m_fileSearch->SetFilename(language);

    // The model navigators every navigator of a shown form takes its pictures from.
    DrawNavigatorImages(*m_images16, 16);
    DrawNavigatorImages(*m_images32, 32);
    // m_images16 and m_images32 are declared before the navigators, so they are destroyed after
    // them and the pictures stay valid while the navigators exist.
    m_nav16->SetImages(m_images16.get());
    m_nav32->SetImages(m_images32.get());
    const QStringList hints{QStringLiteral("İlk kayıt"), QStringLiteral("Önceki kayıt"),
                            QStringLiteral("Sonraki kayıt"), QStringLiteral("Son kayıt"),
                            QStringLiteral("Ekle"), QStringLiteral("Sil"), QStringLiteral("Düzelt"),
                            QStringLiteral("Kaydet"), QStringLiteral("Vazgeç"), QStringLiteral("Yenile")};
    m_nav16->SetHints(hints);
    m_nav32->SetHints(hints);

    // The administrator's switches: the wait panel's text and the grids' footer, next
    // to the form-opening log that the component registers itself.
    TK_AdminUserStoreListF::Register();
    // The switches bind to this window's BeklemeMesaji and AltBilgi by address; OpenOrderList
    // copies their current values into the list each time it is shown.
    m_admin->Add(QStringLiteral("BEKLEME_MESAJI"), QStringLiteral("Liste beklerken gösterilen yazı"), &BeklemeMesaji,
                 auVtString);
    m_admin->Add(QStringLiteral("GRID_ALTBILGI"), QStringLiteral("Listelerde toplam satırı"), &AltBilgi, auVtBoolean);
    // Called once the file search, both navigators and the administrator switches are ready; the
    // other slots get nullptr.
    m_genel->SetComponent(nullptr, m_fileSearch.get(), m_nav16.get(), m_nav32.get(), nullptr, nullptr, nullptr, dtTimeStamp,
                          nullptr, m_admin.get());

    // Every grid made from here on takes the shared context menu.
    m_gridPopup = std::make_unique<TOyRxDBGridPopup>();
    m_gridPopup->SetComponent(m_genel.get());
    m_kriterPopup = std::make_unique<TSiparisKriterPopup>(m_genel.get());
    // Must come before any list form is made: the form's constructor throws logic_error when no
    // general component has been set.
    Tf_SiparisListeF::SetContext(connectionParams, m_genel.get());

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new TOySmartTabs;
    m_tabs->setObjectName(QStringLiteral("OySmartTabs1"));
    m_area = new QMdiArea;
    m_area->setObjectName(QStringLiteral("MdiClient"));
    layout->addWidget(m_tabs);
    layout->addWidget(m_area, 1);
    setCentralWidget(central);
    // Registers this window so that ActiveForm can reach the MDI area through platform::MainForm.
    platform::SetMainForm(this);

    QMenu *lists = menuBar()->addMenu(QStringLiteral("&Listeler"));
    QAction *orders = lists->addAction(QStringLiteral("Sipariş Listesi"));
    orders->setObjectName(QStringLiteral("mnuSiparisListe"));
    orders->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    connect(orders, &QAction::triggered, this, [this] { OpenOrderList(); });
    // The tab bar is given the menu bar after the Listeler menu is filled, and Loaded is called
    // only after that.
    m_tabs->SetOy_MainMenu(menuBar());
    m_tabs->Loaded();
    resize(1180, 780);
}

ListFormWindow::~ListFormWindow()
{
    // The forms go before the component they work through.
    for (QMdiSubWindow *sub : m_area->subWindowList())
        delete sub;
    // The forms' static context is cleared so no later list picks up the component this window is
    // about to destroy; the main form is reset only if it still points at this window.
    Tf_SiparisListeF::SetContext({}, nullptr);
    if (platform::MainForm() == this)
        platform::SetMainForm(nullptr);
}

Tf_SiparisListeF *ListFormWindow::OpenOrderList()
{
    // FormGoster takes the pointer by reference. m_orderList is a QPointer that turns null once
    // the list is deleted on close, so FormGoster receives either null, and makes a new list, or
    // the list still open.
    QWidget *form = m_orderList;
    m_genel->FormGoster(&Tf_SiparisListeF::staticMetaObject, form, true, false, {}, {}, m_tabs, false, true,
                        m_kriterPopup.get());
    // Keeps whatever form FormGoster left in form for the next call.
    m_orderList = form;
    // qobject_cast answers null if no order list came back; then nothing is copied and null is
    // returned.
    auto *list = qobject_cast<Tf_SiparisListeF *>(form);
    if (list) {
        // The current wait text and footer switch are applied on every call, so a changed setting
        // reaches an already open list the next time it is shown.
        list->BeklemeMesaji = BeklemeMesaji;
        list->Grid->SetOy_SummaryFooter(AltBilgi);
    }
    return list;
}
