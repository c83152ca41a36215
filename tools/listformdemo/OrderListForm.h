#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TFrame;
class TOYFormHeader;
class TOYRXDBGrid;
class TOyAdConnection;
class TOyAdQuery;
class TOyFiltreCalcEdit;
class TOyFiltreComboBox;
class TOyFiltreCustom;
class TOyFiltreDateEdit;
class TOyFiltreEdit;
class TOyFiltreTimeEdit;
class TOyGenelCmp;
class TOyLangComboBox;
class TsDBNavigator;
class TsPanel;
namespace platform {
class TActionList;
class TDataSource;
} // namespace platform

/// The demo's list form of orders, shown through TOyGenelCmp::FormGoster: a filter page
/// with the group "SIP" (customer text, city list, from/to date and time, a frame with
/// the amount and quantity bounds, an "unpaid only" custom filter and the custom
/// criteria box "SCRL_OZEL"), the sort page FormGoster's component adds, the record
/// navigators, the grid and the status bar that takes the filter options button. Enter
/// in a filter control, F5 or "Listele" runs the filter; the user's sort order,
/// operators and custom criteria are kept when the form closes.
class Tf_SiparisListeF : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Tf_SiparisListeF(QWidget *owner = nullptr);
    ~Tf_SiparisListeF() override;

    /// What every new form connects with and works through; set before FormGoster.
    static void SetContext(const QStringList &connectionParams, TOyGenelCmp *genel);

    static constexpr const char *kFilterGroup = "SIP";
    /// The list query's start: the filter lines continue its WHERE clause.
    static QString BaseSQL();

    /// The filter run: wait panel, base SQL, the group's conditions, the sort lines,
    /// reopen, panel off. WhileFiltering runs with the panel up and the query open.
    void Listele();
    /// Empties the group's filter controls.
    void Temizle();
    /// Adds the custom criterion of the field chosen in ComboALAN.
    void OzelKriterEkle();
    /// The summary panel in a pop-up under the "Özet" button.
    void OzetGoster();

    std::function<void()> WhileFiltering;
    /// The wait panel's text (an administrator setting of the demo).
    QString BeklemeMesaji;

    TOYFormHeader *Header = nullptr;
    QTabWidget *PageControl1 = nullptr;
    TOyFiltreEdit *EditMUSTERI = nullptr;
    TOyFiltreComboBox *ComboSEHIR = nullptr;
    TOyFiltreDateEdit *DateBAS = nullptr;
    TOyFiltreTimeEdit *TimeBAS = nullptr;
    TOyFiltreDateEdit *DateSON = nullptr;
    TOyFiltreTimeEdit *TimeSON = nullptr;
    TFrame *FrameTUTAR = nullptr;
    TOyFiltreCalcEdit *CalcTUTAR = nullptr;
    TOyFiltreCalcEdit *CalcADET = nullptr;
    QCheckBox *CheckODENMEMIS = nullptr;
    TOyFiltreCustom *FiltreODENMEMIS = nullptr;
    TOyLangComboBox *ComboALAN = nullptr;
    QScrollArea *ScrollOZEL = nullptr;
    TsDBNavigator *DBNavigator1 = nullptr;
    QList<QToolButton *> NavButtons;
    QToolButton *BtnOzet = nullptr;
    TsPanel *PanelOZET = nullptr;
    TOYRXDBGrid *Grid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    platform::TActionList *ActionKS = nullptr;
    QAction *ActListele = nullptr;
    QAction *ActTemizle = nullptr;
    QAction *ActTamEkran = nullptr;
    TOyAdQuery *Query = nullptr;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *CreateFilterPage();
    void CreateFields();
    void KeyPress(QObject *Sender, QChar &Key);
    void UpdateStatus();

    TOyGenelCmp *m_genel = nullptr;
    TOyAdConnection *m_connection = nullptr;
    platform::TDataSource *m_source = nullptr;
    bool m_settingsLoaded = false;
    QString m_conditions;
};
