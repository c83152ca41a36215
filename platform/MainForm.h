#pragma once

class QWidget;

// The application's main form: the window the program names as its main one (the first
// form it creates, in the family's programs). Pieces of the library that hand things
// to the main form (a title bar announcing itself, dialogs centred on it) ask here.

namespace platform {

/// The main form; null when the program named none or it has been destroyed.
QWidget *MainForm();

/// Names form as the main form (null: none). The reference is guarded: it becomes null
/// when the form is destroyed.
void SetMainForm(QWidget *form);

} // namespace platform
