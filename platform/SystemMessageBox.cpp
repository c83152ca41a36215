/*
 * Turns a flag word into a modal Qt message box and answers with the number of the button that
 * closed it. The low four bits pick a button list, bits 4 to 7 an icon, and bits 8 to 11 an index
 * into that list for the default button. The list's order serves both ways: its index chooses the
 * default, and the clicked Qt button is looked up in it to find the answer. Without a
 * widget-capable application, or once termination was requested, the text goes to standard error
 * and no box is shown.
 */
#include "SystemMessageBox.h"

#include "ScreenFit.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QList>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <cstdio>

namespace platform {

namespace {

// Pairs a Qt button with the answer number reported when it is clicked.
struct ButtonAnswer
{
    QMessageBox::StandardButton button;
    int answer;
};

QList<ButtonAnswer> ButtonsOf(int flags)
{
    // The default branch covers MbOk and any other low nibble, giving OK alone.
    switch (flags & 0xF) {
    case MbOkCancel:
        return {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
    case MbAbortRetryIgnore:
        return {{QMessageBox::Abort, IdAbort}, {QMessageBox::Retry, IdRetry}, {QMessageBox::Ignore, IdIgnore}};
    case MbYesNoCancel:
        return {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
    case MbYesNo:
        return {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
    case MbRetryCancel:
        return {{QMessageBox::Retry, IdRetry}, {QMessageBox::Cancel, IdCancel}};
    default:
        return {{QMessageBox::Ok, IdOk}};
    }
}

QMessageBox::Icon IconOf(int flags)
{
    // Only the exact values 16, 32, 48 and 64 give an icon; 80, for instance, gives none.
    switch (flags & 0xF0) {
    case MbIconError:
        return QMessageBox::Critical;
    case MbIconQuestion:
        return QMessageBox::Question;
    case MbIconWarning:
        return QMessageBox::Warning;
    case MbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box closed without a button: the escape button's answer, as the system box gives.
int ClosedAnswer(const QList<ButtonAnswer> &buttons)
{
    // For example, a Yes/No box closed without a click answers IdCancel, and an OK-only box
    // answers IdOk.
    return buttons.size() == 1 ? buttons.front().answer : IdCancel;
}

} // namespace

void FitCaption(QMessageBox &box)
{
    // A box laid out without a grid is left as it is.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    // The spacer sits inside the layout's margins, so they come off the width; a width of 400 with
    // margins of 10 and 10 gives 380.
    const int width = CaptionWidth(&box, box.windowTitle()) - margins.left() - margins.right();
    // A new bottom row spanning every column; its Minimum policy keeps the box at least this wide,
    // and Fixed keeps the row at height 0.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int SystemMessageBox(const QString &text, const QString &caption, int flags,
                     const std::function<void(QMessageBox &)> &beforeShow)
{
    const QList<ButtonAnswer> buttons = ButtonsOf(flags);
    // MbYesNo | MbDefButton3 is 0x204: index 2 is clamped to 1, so No becomes the default.
    const int defaultIndex = qMin(int(buttons.size()) - 1, (flags & 0xF00) >> 8);
    // The cast fails for a bare QCoreApplication, or when there is none, because no widget can be
    // shown.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        std::fflush(stderr);
        return buttons[defaultIndex].answer;
    }
    // A program told to end asks nothing more: the box answers as if closed.
    if (TerminationRequested()) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return ClosedAnswer(buttons);
    }

    QMessageBox box(IconOf(flags), caption, text);
    QMessageBox::StandardButtons standard;
    for (const ButtonAnswer &b : buttons)
        standard |= b.button;
    box.setStandardButtons(standard);
    box.setDefaultButton(buttons[defaultIndex].button);
    FitCaption(box);
    if (beforeShow)
        beforeShow(box);
    // A result that matches no listed button falls through to ClosedAnswer.
    const int clicked = box.exec();
    for (const ButtonAnswer &b : buttons)
        if (b.button == clicked)
            return b.answer;
    return ClosedAnswer(buttons);
}

} // namespace platform
