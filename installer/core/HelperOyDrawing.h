#pragma once

class QWidget;

// Two helpers of the installer's windows for controls that change many children at once.

/// With lock, stops the control's painting; without, lets it paint again and repaints it
/// with all its children. Does nothing for a null control or one without a window yet
/// (one that has never been shown or created).
void LockDrawing(QWidget *control, bool lock);

/// Takes the control out of its parent's layout handling and places it in the middle of
/// the form's client area (halves rounded toward zero); the form is the control's parent.
void CenterControl(QWidget *control, QWidget *form);

/// Places a top-level window in the middle of the screen it is on (the primary screen
/// before it is shown).
void CenterOnScreen(QWidget *window);
