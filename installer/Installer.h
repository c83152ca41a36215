#pragma once

#include "OyAppInfo.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QProgressBar;
class QWidget;
class TDownloadThread;

/// The computer's part in a local network installation, stored as its number in the
/// setting INSTALLTYPE.
enum TInstallType { itNone = 0, itServer = 1, itClient = 2, itServerClient = 3 };

/// The face of the installer's windows: Tahoma, or one of about its width.
QFont InstallerFont();

/// The font of the column titles above the rows.
QFont RowTitleFont();

/// The columns of a row after the product's name (installed version, offered version,
/// action and status, status image) and the row's margins: the designed widths, wider
/// where the window's fonts need it for a text to show whole. The column titles use the
/// same widths, so that they stand over their columns.
struct TRowColumns
{
    int leftMargin = 10;
    int rightMargin = 6;
    int spacing = 10;
    int installed = 110;
    int offered = 110;
    int action = 120;
    int image = 24;
};
TRowColumns RowColumns();

/// A label that opens its address in the browser when clicked; a plain label while it
/// has none.
class TsWebLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TsWebLabel(QWidget *parent = nullptr);

    QString URL() const { return m_url; }
    void SetURL(const QString &url);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_url;
};

/// One product's row in the main window: its name, installed and offered version, the
/// action check box and, while it is processed, the download's progress.
class TAppPanel : public QFrame
{
    Q_OBJECT

public:
    /// Creates the row of app in owner (below the rows already there), named "Panel_"
    /// and the product's Code, builds its controls and stores it as the product's
    /// TempObject.
    static TAppPanel *New(QWidget *owner, const TAppInfoPtr &app);
    ~TAppPanel() override;

    /// Builds the row's controls; ends by applying download-only mode off.
    void InitPanel();

    bool IndirmeModu() const { return FIndirmeModu; }
    /// Decides the row's action for the mode (download only, or install and update).
    void SetIndirmeModu(bool value) { ApplyIndirmeModu(value); }
    void ApplyIndirmeModu(bool value);

    /// The offered version chosen in EditGuncel (the first unless the user chose
    /// another); null when the row offers none.
    const TVersiyonRec *SelectVersiyon() const;

    /// Index 0 (DownloadFile): the package's file in the download folder "Temp/"
    /// beside the executable (created when missing), named after the last part of URL.
    /// Index 1 (URL): the download address of SelectVersiyon.
    QString StrGet(int index) const;
    QString DownloadFile() const { return StrGet(0); }
    QString URL() const { return StrGet(1); }

    /// Processes the ticked row: downloads its package, and unless the list is in
    /// download-only mode unpacks it, runs its setup and reads the installed version
    /// again. A failure is shown in the row (RowError) and never leaves this function.
    void Download();

    /// The row busy with its package (the download's gauge and texts on a line below,
    /// the skin's "DRAGBAR" look) or idle again.
    void SetBusy(bool busy);
    /// Shows text (Turkish words of ours) in the row; cause, the technical reason, goes to
    /// the trace and "Error.Log" only.
    void SetRowError(const QString &text, const QString &cause = QString());

    /// The download thread's progress, shown in LabelHız and AProgres.
    void ShowRowProgress(qint64 bytesRead, qint64 totalBytes, int percent);

    TAppInfoPtr App() const { return FApp; }
    /// Index into the main window's 24-pixel images shown by WarningImage; -1 none.
    int WarningImageIndex() const { return m_warningImageIndex; }
    void SetWarningImageIndex(int index);
    /// The failure shown in the row by its last processing; empty when there was none.
    QString RowError() const { return m_rowError; }
    /// Whether the last processing left the row to be processed again: its download
    /// did not complete.
    bool KeepTicked() const { return m_keepTicked; }

    QLabel *LabelProgramAdi = nullptr;
    QLabel *LabelInstalled = nullptr;
    QLabel *LabelLatest = nullptr;
    TsWebLabel *LabelBilgi = nullptr;
    TsWebLabel *LabelGuncel = nullptr;
    QComboBox *EditGuncel = nullptr;
    /// Object name "LabelHız".
    QLabel *LabelHiz = nullptr;
    TsWebLabel *LabelDownload = nullptr;
    QCheckBox *CheckProcess = nullptr;
    QLabel *WarningImage = nullptr;
    QProgressBar *AProgres = nullptr;
    QString LanguageTrailer;

    /// Height of an idle row, and what a busy one grows by.
    static constexpr int kRowHeight = 50;
    static constexpr int kBusyGrowth = 30;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TAppPanel(QWidget *owner, TAppInfoPtr app);

    // Makes the row as tall as its texts need at its width, never below its designed
    // height (idle or busy).
    void FitHeight();

    void ShowInstalled();
    void ClearRowError();
    // The steps of Download; each answers false when the row ends there.
    bool FetchPackage(const QString &url, const QString &file);
    bool KeepDownloadOnly(const QString &file);
    void Install(const QString &file);
    void RunInstallerUpdate(const QString &setup, bool fast);
    void RunSetup(const QString &setup, const QStringList &arguments);

    bool FIndirmeModu = false;
    TAppInfoPtr FApp;
    QGridLayout *m_grid = nullptr;
    int m_baseHeight = kRowHeight;
    bool m_resizing = false;
    std::unique_ptr<TDownloadThread> m_download;
    std::vector<TVersiyonRec> m_versions;  // one per item of EditGuncel
    int m_warningImageIndex = -1;
    QString m_rowError;
    bool m_keepTicked = false;
    struct SavedLabel
    {
        bool saved = false;
        QString text;
        QString url;
        bool visible = false;
    } m_savedGuncel;
};

/// The installer's row list: a product list that also knows the download-only mode, the
/// folder of a download-only run, the run's counters and its cancel flag.
class TInstallerList : public TAppInfoList
{
public:
    TInstallerList();
    ~TInstallerList() override;

    /// Rows handled in download-only mode during the current run.
    quint16 FTotalDownload = 0;
    /// Setup programs run to their end during the current run.
    quint16 FTotalInstall = 0;
    bool FDownloadMode = false;
    /// The folder chosen for a download-only run, with a trailing "/".
    QString DownloadFolder;
    /// The cancel flag of the current run, and of the download in progress.
    bool Iptal = false;

    bool IndirmeModu() const { return FDownloadMode; }
    /// Stores the mode and applies it to every product of the list that has a row.
    void SetIndirmeModu(bool value);

    /// Shows the rows whose product name holds the text (without regard to case), all
    /// of them for an empty text.
    void Arama(const QString &text);
    /// Builds the rows in owner in list order; on a client computer only for the
    /// products the control-panel server offers.
    void LoadPanel(QWidget *owner);
    /// The install run over the ticked rows (a download-only run in that mode).
    void StartInstall();
    /// Frees every row of the list's products.
    void _Clear();

    /// Whether an install run is going on.
    bool Running() const { return m_running; }
    /// Rows whose processing failed during the current run.
    int FailedRows() const { return m_failedRows; }

    /// The row of a product of the list; null when it has none.
    static TAppPanel *RowOf(const TAppInfoPtr &product);

private:
    friend class TAppPanel;
    bool m_running = false;
    int m_processedRows = 0;
    int m_failedRows = 0;
};

/// The process-wide row list, created on first use.
TInstallerList &InstallerList();

/// Fills the row list with the family's first 22 products, in the product code list's
/// order, and loads the versions on offer: from the control-panel server on a client
/// computer, else from the customer web service. Answers whether they loaded.
bool ProgramListesiYukle();

/// The codes ProgramListesiYukle puts in the row list, in order.
const QStringList &InstallerProductCodes();

/// The arguments a setup program gets, one each: "/RUN=false"; "/NOCANCEL" and
/// "/SILENT" when fast; "/MERGETASKS=!fbserver" when a Firebird server is installed;
/// "/DIR=" and the target folder.
QStringList SetupArguments(bool fast, bool firebirdInstalled, const QString &target);

/// The folder a product's setup installs into: for an installed product the parent of
/// its folder; else the parent of the installer's own folder, or for a Windows setup run
/// through wine drive + ":\VELMORAN\Nuvato9". A Windows setup sees a folder of wine's
/// prefix on its drive ("C:\...") and every other folder of this computer on drive "Z:".
QString SetupTarget(TAppInfo &product, bool windowsSetup, const QString &drive);

/// The setup program among the files unpacked into folder: the one named "setup.exe"
/// (case ignored), else the last by name whose name ends in "setup.exe"; empty when
/// there is none.
QString FindSetupProgram(const QString &folder);
