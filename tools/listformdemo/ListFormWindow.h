#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <memory>

class QMdiArea;
class TFileSearch;
class TImageList;
class TOyAdminUser;
class TOyGenelCmp;
class TOyRxDBGridPopup;
class TOySmartTabs;
class TsDBNavigator;
class Tf_SiparisListeF;

/// The criteria pop-up of the list forms: "Kriterleri Kaydet...", "Varsayılan
/// Kriterleri Yükle" and "Temizle" on the active list form. Its menu hangs on the
/// forms' filter options button (Ctrl+G).
class TSiparisKriterPopup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString KriterDosyaKey MEMBER KriterDosyaKey)

public:
    TSiparisKriterPopup(TOyGenelCmp *genel, QObject *owner = nullptr);
    Q_INVOKABLE QMenu *PopupMenu() const { return m_menu.get(); }
    QString KriterDosyaKey = QStringLiteral("SIPARIS");

private:
    Tf_SiparisListeF *ActiveForm() const;
    TOyGenelCmp *m_genel;
    std::unique_ptr<QMenu> m_menu;
};

/// The demo's main window: the smart tab bar over the MDI area, the general component
/// with its model navigators and administrator settings (Shift+Ctrl+Alt+A, password
/// "kestrovil"), the grids' shared context menu and the list forms' criteria pop-up.
/// The program folder of the general component must be set before it is made.
class ListFormWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ListFormWindow(const QStringList &connectionParams);
    ~ListFormWindow() override;

    /// Shows the order list through FormGoster (a new one, or the open one brought
    /// forward) and answers it.
    Tf_SiparisListeF *OpenOrderList();

    TOyGenelCmp *Genel() const { return m_genel.get(); }
    TOySmartTabs *Tabs() const { return m_tabs; }
    QMdiArea *Area() const { return m_area; }
    TOyAdminUser *AdminUser() const { return m_admin.get(); }
    TOyRxDBGridPopup *GridPopup() const { return m_gridPopup.get(); }
    TSiparisKriterPopup *KriterPopup() const { return m_kriterPopup.get(); }

    // Administrator settings of the demo.
    QString BeklemeMesaji = QStringLiteral("Siparişler listeleniyor...");
    bool AltBilgi = true;

private:
    std::unique_ptr<TOyGenelCmp> m_genel;
    std::unique_ptr<TFileSearch> m_fileSearch;
    std::unique_ptr<TImageList> m_images16, m_images32;
    std::unique_ptr<TsDBNavigator> m_nav16, m_nav32;
    std::unique_ptr<TOyAdminUser> m_admin;
    std::unique_ptr<TOyRxDBGridPopup> m_gridPopup;
    std::unique_ptr<TSiparisKriterPopup> m_kriterPopup;
    TOySmartTabs *m_tabs = nullptr;
    QMdiArea *m_area = nullptr;
    QPointer<QWidget> m_orderList;
};
