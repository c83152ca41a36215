#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
class QTimer;
class QWidget;
class TOYSurumKontrol;

/// The version-check dialog of TOYSurumKontrol: the program's name, code and versions,
/// the outcome, the update or OK buttons and the automatic-check settings. The check
/// itself runs in CheckVersion, started 100 ms after the dialog shows, or called
/// directly for a hidden run.
class TSurumKontrolF : public QDialog
{
    Q_OBJECT

public:
    explicit TSurumKontrolF(QWidget *parent = nullptr);
    ~TSurumKontrolF() override;

    /// The product code of the update news page; empty unless an application sets it.
    QString GuncelProgKodu;
    /// The component that made the dialog (not owned).
    TOYSurumKontrol *ASurumKontrol = nullptr;
    /// The automatic check's settings file; nothing is read or written when empty.
    QString AyarDosyasi;
    /// Whether the version page offers a newer version.
    bool YeniSurumVar = false;
    bool FUpdateButtonVisible = true;
    QString FUpdateMessageText;

    // What the component hands over.
    QString ProgName, ProgKod, ProgVers, DwnlAdres, WebServicePage;
    int RequestTimeout = 15000;

    /// Whether the last check got a version.
    bool CheckSucceeded() const { return FCheckSucceeded; }
    /// The address the update button opens (DOWNLOADLINK of the version page).
    QString UpdateAddress() const { return FUpdateAddress; }

    void SetHeaderPicture(const QImage &picture);
    void SetAutoCheckPanelVisible(bool visible);

    /// Prepares the dialog as it shows: the automatic-check settings from the settings
    /// file, the translation, the wait panel over everything. Runs once.
    void FormShow();
    /// Asks the version page and shows the outcome. In a visible run a failed request
    /// is told to the user and closes the dialog.
    void CheckVersion(bool hiddenRun);

public Q_SLOTS:
    /// Closes the dialog, storing the automatic-check settings first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OpenUpdate();
    void SaveSettings();
    QString Translate(const QString &text) const;

    QWidget *FHeader = nullptr;
    QLabel *LabelPAdi = nullptr;
    QLabel *LabelPKodu = nullptr;
    QLabel *LabelPSurum = nullptr;
    QLabel *LabelKSurum = nullptr;
    QLabel *LabelDurum = nullptr;
    QWidget *PanelOtoKontrol = nullptr;
    QCheckBox *CheckOtoKontrol = nullptr;
    QGroupBox *GroupAralik = nullptr;
    QSlider *TrackAralik = nullptr;
    QLabel *LabelAralik = nullptr;
    QWidget *PanelTamam = nullptr;
    QWidget *PanelGuncel = nullptr;
    QLabel *PanelBekle = nullptr;
    QTimer *Timer1 = nullptr;

    QString FRunningVersion;
    QString FUpdateAddress;
    bool FShowHandled = false;
    bool FCheckSucceeded = false;
};
