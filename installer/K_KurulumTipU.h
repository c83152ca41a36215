#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class TAnaFormF;
class TOYFormHeader;

/// The install-kind dialog: server, client, or both, and the drive on which a Windows
/// setup run through wine makes a first install.
class TK_KurulumTipF : public QDialog
{
    Q_OBJECT

public:
    /// Captioned like the main window, translated with its translator; selects the
    /// stored drive (SURUCU) when it is one letter.
    explicit TK_KurulumTipF(TAnaFormF *form);

    /// The chosen kind's tag (1 server, 2 client, 3 both); 0 when closed without one.
    int InstallRes = 0;
    /// The drive letter selected when the kind was chosen.
    QString SelectedDrive;

    /// The drive letters of wine's prefix ($WINEPREFIX, else ~/.wine): the drives a
    /// Windows setup sees; "C" alone without a prefix.
    static QStringList FixedDrives();

    TOYFormHeader *OYFormHeader1 = nullptr;
    QLabel *LabelSurucu = nullptr;
    QComboBox *sDriveComboBox1 = nullptr;
    QPushButton *ButtonSunucu = nullptr;
    QPushButton *ButtonIstemci = nullptr;
    QPushButton *ButtonSunucuIstemci = nullptr;
    QPushButton *ButtonYardim = nullptr;
    QPushButton *ButtonVazgec = nullptr;

private:
    void Choose(QPushButton *button);

    TAnaFormF *m_form;
};
