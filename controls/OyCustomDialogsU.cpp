/*
 * Builds a message dialog by hand. CreateCustomMessageForm measures the message, the optional icon
 * and the button captions with the dialog's font, sizes the dialog to fit, and centres it on the
 * primary screen. It then places an icon label, a word-wrapped message label and a centred row of
 * buttons at fixed positions. Each button's click handler stores its result in FModalResult and
 * closes through done unless the result is 0; reject closes with whatever FModalResult holds.
 * Ctrl+C is caught by the dialog's own key handler and by a filter put on each child widget as it
 * is added, so it copies DialogText whichever control has the focus.
 */
#include "OyCustomDialogsU.h"

#include "FormClass.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// number * numerator / denominator, rounded half away from zero.
int MulDiv(int number, int numerator, int denominator)
{
    // The product is taken in 64 bits so that a large number times numerator cannot overflow int;
    // adding or subtracting half the denominator before the truncating division rounds half away
    // from zero, e.g. MulDiv(10, 7, 4): 70 + 2 = 72, 72 / 4 = 18 (17.5 rounded up), and
    // MulDiv(-10, 7, 4) gives -18.
    const qint64 product = qint64(number) * numerator;
    const qint64 half = denominator / 2;
    return int((product >= 0 ? product + half : product - half) / denominator);
}

// A caption as a button shows it: "&" marks the access key and "&&" is an ampersand.
QString ShownCaption(QString caption)
{
    // The double ampersand is parked as QChar(1) so that removing the access-key markers cannot
    // touch it, e.g. "Save && &Exit" becomes "Save \1 &Exit", then "Save \1 Exit", then "Save &
    // Exit".
    caption.replace(QLatin1String("&&"), QString(QChar(1)));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(1), QLatin1Char('&'));
    return caption;
}

// Information and NoIcon both fall through to the information pixmap; the builder calls this only
// when kind is not NoIcon.
QStyle::StandardPixmap IconOf(QMessageBox::Icon kind)
{
    switch (kind) {
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::Information:
    case QMessageBox::NoIcon:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

QString TMessageForm::Divider()
{
    return QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");
}

TMessageForm::TMessageForm(QWidget *parent) : QDialog(parent)
{
    // Uses the font the application sets for the QMessageBox class, so this dialog matches the
    // standard message boxes.
    setFont(QApplication::font("QMessageBox"));
}

QList<QPushButton *> TMessageForm::Buttons() const
{
    return findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QString TMessageForm::DialogText() const
{
    QString buttons;
    for (const QPushButton *button : Buttons())
        buttons += button->text() + QStringLiteral("   ");
    // The access-key markers are removed from the joined captions as a whole, after the
    // three-blank separators are added.
    buttons.remove(QLatin1Char('&'));
    const QString lineEnd = QStringLiteral("\r\n");
    // A form without a Message label yields an empty message section between its dividers.
    return Divider() + windowTitle() + lineEnd + Divider() + (Message ? Message->text() : QString()) + lineEnd
           + Divider() + buttons + lineEnd + Divider();
}

void TMessageForm::CopyToClipboard()
{
    QApplication::beep();
    QGuiApplication::clipboard()->setText(DialogText());
}

void TMessageForm::reject()
{
    // Esc and the close box answer the result of the last clicked button; after a click on a
    // button whose result is 0 (which does not close), that is 0 rather than -1.
    done(FModalResult);
}

bool TMessageForm::IsCopyKey(const QKeyEvent *event) const
{
    // The keypad flag is masked out so that only Ctrl by itself counts; Ctrl+Shift+C or Ctrl+Alt+C
    // is not the copy key.
    return event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

void TMessageForm::keyPressEvent(QKeyEvent *event)
{
    if (IsCopyKey(event)) {
        CopyToClipboard();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TMessageForm::eventFilter(QObject *watched, QEvent *event)
{
    // The form sees the keys before its controls do.
    if (event->type() == QEvent::KeyPress && IsCopyKey(static_cast<QKeyEvent *>(event))) {
        // Answering true consumes the key, so the focused child, such as a button, does not also
        // act on it.
        CopyToClipboard();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TMessageForm::childEvent(QChildEvent *event)
{
    QDialog::childEvent(event);
    // Only widget children get the filter; the filter lets the form see Ctrl+C before the focused
    // control.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

std::unique_ptr<TMessageForm> CreateCustomMessageForm(QMessageBox::Icon kind, const QString &caption,
                                                      const QString &message, const QStringList &buttonCaptions,
                                                      const QList<int> &buttonResults, int defaultResult)
{
    // Created without a parent, so the unique_ptr is the dialog's only owner and freeing it
    // destroys the buttons and labels.
    auto form = std::make_unique<TMessageForm>();
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Margins and spacings in units of the font's average letter.
    const QFontMetrics metrics(form->font());
    // The average letter width is the advance of the 52 letters divided by 52. Horizontal sizes
    // are in quarter letters and vertical ones in eighths of the line height, e.g. a letter width
    // of 7 gives horizontalMargin MulDiv(8, 7, 4) = 14, and a line height of 16 gives
    // verticalMargin 16.
    const int letterWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int letterHeight = metrics.height();
    const int horizontalMargin = MulDiv(8, letterWidth, 4);
    const int verticalMargin = MulDiv(8, letterHeight, 8);
    const int horizontalSpacing = MulDiv(10, letterWidth, 4);
    const int verticalSpacing = MulDiv(10, letterHeight, 8);
    int buttonWidth = MulDiv(50, letterWidth, 4);
    for (const QString &text : buttonCaptions)
        buttonWidth = qMax(buttonWidth, metrics.horizontalAdvance(ShownCaption(text)) + 20);
    const int buttonHeight = MulDiv(14, letterHeight, 8);
    const int buttonSpacing = MulDiv(4, letterWidth, 4);

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, an 800 by 600 area is used both for the wrap width and for
    // centring.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    // The message wraps at half the screen width; the zero height lets the bounding rectangle grow
    // downward to hold every wrapped line.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, screenRect.width() / 2, 0),
                                                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                                                message);
    const int textRight = textRect.x() + textRect.width();
    const int textBottom = textRect.y() + textRect.height();

    const bool hasIcon = kind != QMessageBox::NoIcon;
    int iconTextWidth = textRight;
    int iconTextHeight = textBottom;
    if (hasIcon) {
        // The 32-pixel icon and one spacing go beside the text, and the text block is at least as
        // tall as the icon.
        iconTextWidth += horizontalSpacing + 32;
        iconTextHeight = qMax(iconTextHeight, 32);
    }
    const int count = int(buttonCaptions.size());
    // For example, three buttons 75 wide with spacing 7 make a group of 3 * 75 + 2 * 7 = 239; with
    // no captions the group is 0 wide.
    const int groupWidth = count > 0 ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
    // Wide enough for the whole caption in the title bar.
    const int titleWidth = platform::CaptionWidth(form.get(), caption);
    const int clientWidth = qMax(qMax(iconTextWidth, groupWidth) + 2 * horizontalMargin, titleWidth);
    const int clientHeight = iconTextHeight + buttonHeight + verticalSpacing + 2 * verticalMargin;
    form->setFixedSize(clientWidth, clientHeight);
    form->move(screenRect.x() + screenRect.width() / 2 - clientWidth / 2,
               screenRect.y() + screenRect.height() / 2 - clientHeight / 2);
    form->setWindowTitle(caption);

    if (hasIcon) {
        auto *image = new QLabel(form.get());
        image->setObjectName(QStringLiteral("Image"));
        image->setGeometry(horizontalMargin, verticalMargin, 32, 32);
        image->setPixmap(form->style()->standardIcon(IconOf(kind), nullptr, form.get()).pixmap(32, 32));
    }

    auto *label = new QLabel(message, form.get());
    label->setObjectName(QStringLiteral("Message"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setLayoutDirection(form->layoutDirection());
    // The label starts after the icon column (horizontalSpacing + 32 with an icon, 0 without) plus
    // the margin; right to left, the same offset is measured from the right edge, e.g. clientWidth
    // 300, labelLeft 60, textRight 200 give 300 - 60 - 200 = 40.
    int labelLeft = iconTextWidth - textRight + horizontalMargin;
    if (form->layoutDirection() == Qt::RightToLeft)
        labelLeft = clientWidth - labelLeft - textRight;
    label->setGeometry(labelLeft, verticalMargin, textRight, textBottom);
    form->Message = label;

    // The button row is centred horizontally and placed one vertical spacing below the icon and
    // text block.
    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + verticalMargin + verticalSpacing;
    TMessageForm *dialog = form.get();
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(buttonCaptions[i], dialog);
        // A caption without a matching entry in buttonResults gets -1, the same result as closing
        // the dialog.
        const int result = i < buttonResults.size() ? buttonResults[i] : -1;
        platform::SetTag(button, result);
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        if (result == defaultResult) {
            button->setDefault(true);
            button->setFocus();
        }
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] {
            dialog->FModalResult = result;
            dialog->setResult(result);
            // A result of 0 is recorded in FModalResult and setResult but leaves the dialog open.
            if (result != 0)
                dialog->done(result);
        });
        x += buttonWidth + buttonSpacing;
    }
    return form;
}
