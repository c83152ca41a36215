#pragma once

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;

/// The dialog that CreateCustomMessageForm builds: an optional icon, the message and a
/// row of buttons, each with its own result. Ctrl+C copies the whole dialog as text.
class TMessageForm : public QDialog
{
    Q_OBJECT

public:
    /// The divider line of the copied text: 27 hyphens and CR LF.
    static QString Divider();

    /// An empty dialog in the screen's message font; the result is -1 until a button is
    /// clicked.
    explicit TMessageForm(QWidget *parent = nullptr);

    /// The result the dialog reports when it closes: the clicked button's, -1 when it
    /// was closed without one.
    int FModalResult = -1;
    /// The label that shows the message text.
    QLabel *Message = nullptr;

    /// The push buttons in creation order.
    QList<QPushButton *> Buttons() const;

    /// What Ctrl+C puts on the clipboard: divider, caption, divider, message, divider,
    /// the button captions each followed by three blanks ("&" removed), divider.
    QString DialogText() const;
    /// Sounds the beep and puts DialogText() on the clipboard.
    void CopyToClipboard();

    /// Closes with FModalResult, as the close box and Esc do.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    bool IsCopyKey(const QKeyEvent *event) const;
};

/// Builds a modal message dialog: kind picks the icon (none for QMessageBox::NoIcon),
/// caption is the window caption, message the text; one button per caption, whose
/// result is the entry of buttonResults at the same position (-1, like the close box,
/// for a caption without one); the button whose result is defaultResult is the default
/// button. The caller shows the dialog (exec) and frees it; exec answers the clicked
/// button's result, -1 when the dialog was closed without one. A button whose result is
/// 0 does not close the dialog.
std::unique_ptr<TMessageForm> CreateCustomMessageForm(QMessageBox::Icon kind, const QString &caption,
                                                      const QString &message, const QStringList &buttonCaptions,
                                                      const QList<int> &buttonResults, int defaultResult);
