#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class TOYRXDBGrid;
class TOyGenelCmp;

/// The component a host form places to give its grids the shared context menu. The
/// first one alive is the process-wide one: new grids take its menu, and the menu raises
/// its events and uses its general component. The pop-up form behind the menu is made
/// on first use and lives to the end of the process, so no component takes it away from
/// grids still using it.
class TOyRxDBGridPopup : public QObject
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    /// Raised before each text export for a spreadsheet, with this component as Sender
    /// and its ExcelSifreStr, which the host may set to encipher the cells.
    using TGridPopupOnExceleAktar = std::function<void(QObject *Sender, TOYRXDBGrid *Grid, QString &ExcelSifreStr)>;

    explicit TOyRxDBGridPopup(QObject *owner = nullptr);
    /// Gives up being the process-wide component (the menu and form stay).
    ~TOyRxDBGridPopup() override;

    /// Raised with the menu as Sender once the menu is prepared for its grid.
    TNotifyEvent OnShowPopup() const { return m_onShowPopup; }
    void SetOnShowPopup(TNotifyEvent h) { m_onShowPopup = std::move(h); }
    TGridPopupOnExceleAktar OnExceleAktar() const { return m_onExceleAktar; }
    void SetOnExceleAktar(TGridPopupOnExceleAktar h) { m_onExceleAktar = std::move(h); }

    /// The general component of the menu's commands; the process-wide one when empty.
    QPointer<TOyGenelCmp> OyGenel;
    /// The workbook password handed to the text exports.
    QString ExcelSifreStr;

    /// The pop-up form's menu.
    QMenu *PopupMenu() const;
    /// Stores the general component; "****** Alan Al ******" shows only when the
    /// translators' marker file "programci_dil_dosyasi.txt" lies in the program folder's
    /// parent.
    void SetComponent(TOyGenelCmp *AOyGenel);

private:
    TNotifyEvent m_onShowPopup;
    TGridPopupOnExceleAktar m_onExceleAktar;
};

/// The process-wide pop-up component: the oldest one alive; nullptr when none.
TOyRxDBGridPopup *GlobalOyRxDBGridPopup();
