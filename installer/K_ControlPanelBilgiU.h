#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TAnaFormF;
class TOYFormHeader;

/// The control-panel connection dialog of a client computer: the control-panel server's
/// address and update port. "Tamam" checks them, stores them and saves the settings
/// file; "Vazgeç" leaves them as they were.
class TK_ControlPanelBilgiF : public QDialog
{
    Q_OBJECT

public:
    explicit TK_ControlPanelBilgiF(TAnaFormF *form);

    /// The port typed in EditPORT; 0 when none.
    int PortValue() const;

    /// Whether text (trimmed) names a host: an IPv4 or IPv6 address, or a host name of
    /// letters, digits and hyphens in dot-separated labels.
    static bool IsValidHost(const QString &text);

    TOYFormHeader *OYFormHeader1 = nullptr;
    QLabel *LabelIP = nullptr;
    QLineEdit *EditIP = nullptr;
    QLabel *LabelPORT = nullptr;
    QLineEdit *EditPORT = nullptr;
    QLabel *LabelBilgi = nullptr;
    QPushButton *ButtonTamam = nullptr;
    QPushButton *ButtonVazgec = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TamamClick();

    TAnaFormF *m_form;
};
