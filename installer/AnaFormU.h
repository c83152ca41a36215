#pragma once

#include "FormClass.h"
#include "Installer.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <exception>

class QAction;
class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TFileSearch;
class TImageList;
class TOYAbout;
class TOYFormHeader;
class TOyGenelCmp;
class TOyStorage;

/// The installer's window. Its creation applies the skin "QAL.oyz" and the language file
/// "language.lng" found beside the executable, creates the general-services component,
/// binds "settings.ini" beside the executable and starts a one-shot timer whose tick runs
/// the start-up road: ask for the install kind when none is stored, show the wait panel
/// while the product list loads, then one row per product. The bottom bar starts or
/// cancels the install run, switches fast installation and download-only mode, opens
/// the help menu and changes the install kind.
///
/// While the list loads or a run goes on, nothing starts either again; closing the
/// window then cancels what it can and the window closes once the current step is done.
class TAnaFormF : public QWidget
{
    Q_OBJECT

public:
    explicit TAnaFormF(QWidget *parent = nullptr);
    ~TAnaFormF() override;

    /// The stored install kind: 1, 2 and 3 as they are, itNone for anything else.
    TInstallType InstallType() const;
    /// Stores the kind (saved with the settings file's next save) and shows it on the
    /// install-kind button.
    void SetInstallType(TInstallType value);

    /// The control-panel server's address: "http://", the stored KPIP, ":" and the
    /// stored KPGUNCELLEMEPORT (an IPv6 address in brackets).
    QString KPAdres() const;

    /// The window's own translation of a Turkish text through FileSearch1: the text
    /// itself when the language file has no entry.
    QString Cevir(const QString &text) const;

    /// The install kind's name ("Sunucu", "İstemci", "Sunucu - İstemci"); empty for
    /// itNone.
    QString InstallTypeCaption(TInstallType kind) const;

    /// Shows (or hides) the wait panel, with text as its label when given; the bottom
    /// bar's run controls and the rows take the opposite visibility.
    void SetWaitPanel(bool show, const QString &text = QString());

    /// The start button in its cancel state ("İptal Et", tag 2) or its start state
    /// ("İşleme Başla", tag 1, which also hides the wait panel).
    void StartEvent(bool IsStart);

    /// Builds the rows, hides the wait panel and shows the install-kind button.
    void StartWebKontrol();

    /// Runs the start-up road now (the timer's tick).
    void ProgramYukle();

    /// Whether no language file was loaded: the texts, the rows' links and the help
    /// menu stay Turkish.
    bool IsTurkish() const { return m_isTurkish; }
    /// The executable's folder, with a trailing "/".
    QString ExeFolder() const { return m_exeFolder; }
    /// Whether the start-up road is loading the product list.
    bool Loading() const { return m_loading; }
    /// Whether the road or a run is going on.
    bool Busy() const;
    /// The general-services component the window created.
    TOyGenelCmp *OyGenel() const { return m_oyGenel; }
    /// The stored SURUCU: the drive of first installs through wine.
    QString Surucu() const;

    /// A settings file that cannot be read or written: Turkish words for the user in a
    /// message box, the technical cause in the trace and "Error.Log".
    void ReportSettingsFailure(const std::exception &failure, bool reading);

    /// The maker's web site, and the pages behind the rows' links and the help menu.
    static QString MakerSite();

    TOYFormHeader *OYFormHeader1 = nullptr;
    QLabel *sLabelFX1 = nullptr;
    QLabel *Image2 = nullptr;
    QFrame *sPanel3 = nullptr;
    QLineEdit *Arama = nullptr;
    QToolButton *sSpeedButton1 = nullptr;
    QToolButton *sSpeedButton2 = nullptr;
    QFrame *sPanel2 = nullptr;
    QScrollArea *sScrollBox1 = nullptr;
    /// The scroll box's content: the rows' owner.
    QWidget *RowsHost = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *TumunuSec = nullptr;
    QAction *TumunuIptalEt = nullptr;
    QFrame *sPanel1 = nullptr;
    QPushButton *ButtonIslem = nullptr;
    QCheckBox *CheckBoxHizli = nullptr;
    QPushButton *ButtonYardim = nullptr;
    QCheckBox *CheckBoxDownload = nullptr;
    QPushButton *ButtonInstallType = nullptr;
    QFrame *PanelWait = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *WaitLabel = nullptr;
    QToolButton *SpeedButtonConnectCancel = nullptr;
    /// Shown on the wait panel after a failed load: load again, or choose another kind.
    QToolButton *SpeedButtonRetry = nullptr;
    QToolButton *SpeedButtonChangeKind = nullptr;
    QTimer *TimerProgramYukle = nullptr;
    TOyStorage *FsAyar = nullptr;
    TFileSearch *FileSearch1 = nullptr;
    TOYAbout *OYAbout1 = nullptr;
    TImageList *ImgList_x24 = nullptr;
    QAction *ActAramaTemizle = nullptr;

signals:
    /// The window's close has gone through: the program may end. Comes once, also when
    /// the window was hidden first while the step in progress ended.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void BuildWindow();
    void BuildWaitPanel();
    void UpdateInstallTypeButton();
    void ArrangeBottomBar();
    void RunRoad();
    // The install-kind dialog and, for a client, the control-panel dialog; answers the
    // kind chosen (itNone when the user gave up).
    TInstallType AskInstallKind(bool askAgainAfterClientCancel);
    void ShowLoadFailure();
    void FinishBusyStep();
    void ReportClosed();
    // Sizes the wait panel to its texts (never below its designed size) and centres it.
    void FitWaitPanel();

    void ScrollRows(int steps);
    void TickRows(bool tick);

    void ButtonInstallTypeClick();
    void ButtonIslemClick();
    void ButtonYardimClick();
    void CheckBoxDownloadClick();
    void ActAramaTemizleExecute();
    void Image2Click();

    TOyGenelCmp *m_oyGenel = nullptr;
    QString m_exeFolder;
    bool m_isTurkish = true;
    bool m_loading = false;
    bool m_closeRequested = false;
    bool m_closed = false;
};

/// The program's main window; null before one is created and after it is gone.
TAnaFormF *AnaFormF();

/// The common parts of the installer's dialogs: the main window's caption, a fixed
/// single border, a vertical layout (answered) that starts with a 50-pixel title bar
/// showing title (in *header).
QVBoxLayout *SetUpInstallerDialog(QDialog *dialog, TAnaFormF *form, const QString &name, const QString &title,
                                  TOYFormHeader **header);
/// Finishes a dialog once its controls are in place: the title bar takes the skin's look,
/// the texts go through the main window's translator, the dialog takes a fixed size that
/// shows every text whole (never below minimum) and is centred on the screen.
void FinishInstallerDialog(QDialog *dialog, TOYFormHeader *header, TAnaFormF *form, QSize minimum);
/// Gives the dialog the fixed size that shows its visible texts whole, never below
/// minimum, and centres it on the screen; again after controls were shown or hidden.
void FitInstallerDialog(QDialog *dialog, QSize minimum);

// The tags of controls (the buttons' and menu items' numbers) are platform::Tag and
// platform::SetTag (FormClass.h).
