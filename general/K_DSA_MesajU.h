#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace platform { class IniFile; }
class TOyGenelCmp;

/// The dialog of a message the user can switch off: the message, an OK button, the
/// check box "Bu mesajı bir daha gösterme" and, when it closes by itself, a countdown.
/// Whether a message is switched off is kept in "DSA.ini" ([DSA] name=0) in the
/// per-user settings folder.
class TK_DSA_MesajF : public QDialog
{
    Q_OBJECT

public:
    explicit TK_DSA_MesajF(QWidget *parent = nullptr);
    ~TK_DSA_MesajF() override;

    /// Shows Mesaj modally unless the message DSAName is switched off; with OtoKapan
    /// the dialog closes by itself after KapanmaSuresi seconds. Answers whether it
    /// was shown.
    bool MesajAyarla(const QString &Mesaj, const QString &DSAName, bool OtoKapan, int KapanmaSuresi);

    /// One second of the countdown.
    void JvTimer1Timer();

    QLabel *Image1;
    QLabel *LabelMesaj;
    QPushButton *OyWinButton1;
    QCheckBox *CheckDSA;
    QLabel *LabelOTOKAPAT;
    QTimer *JvTimer1;

    int OtoKapanSure = 0;
    QString OtoKapanMesaj;
    TOyGenelCmp *FOyGenel = nullptr;

protected:
    void done(int result) override;

private:
    QString FDSAName;
    std::unique_ptr<platform::IniFile> IniFile;
};
