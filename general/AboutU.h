#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

/// The about box's dialog: 530 x 570, the program's name and version at the top, the
/// maker's contact block, web addresses that open in the browser, and the warning
/// panel at the bottom.
class TAboutF : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutF(QWidget *parent = nullptr);
    ~TAboutF() override;

    QLabel *LabelTitle = nullptr;
    QLabel *LabelVersion = nullptr;
    /// The warning line; hidden while it holds no text.
    QLabel *PanelUyari = nullptr;
    /// Receives the team's names; never shown.
    QPlainTextEdit *MemoTeam = nullptr;

    /// Shows text in the warning panel (hides it for an empty text).
    void SetWarning(const QString &text);
};
