#pragma once

#include <QString>

#include <functional>

class QMessageBox;

// The system message box of the family's programs: a text, a caption, and flags that
// choose the buttons, the icon and the default button, answering which button closed
// it. The flag and answer numbers are those the family's code passes and compares, so
// they stay as they are.

namespace platform {

/// Buttons (the low four bits of the flags).
inline constexpr int MbOk = 0;
inline constexpr int MbOkCancel = 1;
inline constexpr int MbAbortRetryIgnore = 2;
inline constexpr int MbYesNoCancel = 3;
inline constexpr int MbYesNo = 4;
inline constexpr int MbRetryCancel = 5;

/// Icons (bits 4 to 7).
inline constexpr int MbIconError = 16;
inline constexpr int MbIconQuestion = 32;
inline constexpr int MbIconWarning = 48;
inline constexpr int MbIconInformation = 64;

/// The default button (bits 8 to 11): the first unless one of these is given.
inline constexpr int MbDefButton2 = 0x100;
inline constexpr int MbDefButton3 = 0x200;

/// The answers: which button closed the box.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdAbort = 3;
inline constexpr int IdRetry = 4;
inline constexpr int IdIgnore = 5;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;

/// Widens box, which sizes itself to its text alone, so that its whole caption shows
/// in the title bar (CaptionWidth); a box already as wide stays as it is.
void FitCaption(QMessageBox &box);

/// Shows the box modally, as wide as its caption needs, and answers the button that
/// closed it; beforeShow may
/// adjust the box before it runs. Without an application object that can show
/// widgets the text goes to standard error and the answer is the default button's.
int SystemMessageBox(const QString &text, const QString &caption, int flags,
                     const std::function<void(QMessageBox &)> &beforeShow = {});

} // namespace platform
