#pragma once
// The dialogs, forms and comobj units as scripts know them, over Qt: ShowMessage,
// MessageDlg, InputBox, InputQuery, the file, colour and font dialogs (TFont a view of
// a QFont), Screen and Application, and CreateOleObject, which has nothing to create here.

#include "ScriptEngine.h"

#include <QColor>
#include <QFont>
#include <QObject>

#include <functional>

namespace oyps {

/// A script's TFont: a view of a font held elsewhere (a widget's, a font dialog's); each
/// change is written back at once. One view per holder, living as the holder's child.
class TFontView : public QObject
{
    Q_OBJECT
public:
    std::function<QFont()> font;
    std::function<void(const QFont &)> setFont;
    std::function<QColor()> color;
    std::function<void(const QColor &)> setColor;

    /// The view of a widget's font (its text colour is the foreground role's).
    static TFontView *OfWidget(QObject *widget);

private:
    using QObject::QObject;
    friend TFontView *makeFontView(QObject *holder);
};

/// Declares the classes (TOpenDialog, TSaveDialog, TColorDialog, TFontDialog, TFont,
/// TScreen, TApplication) to the catalogue once.
void RegisterDialogClasses();
void RegisterDialogs_C(pas::Compiler &compiler);
void RegisterDialogs_R(pas::Executor &exec);

} // namespace oyps
