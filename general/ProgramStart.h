#pragma once

#include <QIcon>
#include <QString>

class TFileSearch;

/// What every program of the family does once its application object exists and
/// before its first window (the installer, the demos, any program on the library):
/// - the C library's case mapping and number notation made locale-independent, for the
///   libraries of the data layer (platform::EnsureNeutralCLocale);
/// - the application's locale: QLocale's default is the user's, from the environment,
///   for every number and date a person reads;
/// - the process-wide language-file translator, loaded from "language.lng" beside the
///   executable when that file exists (none otherwise: the texts stay Turkish);
/// - Qt's own texts (standard buttons, the file, colour and font dialogs) in Turkish, the
///   library's own language, unless a language file switches the program to another
///   language (Qt's English then);
/// - the family's icon as the application's window icon, so every window and MDI child
///   without an icon of its own shows it;
/// - every window and dialog fitted to the work area of its screen when it shows
///   (platform::FitEveryWindowToScreen);
/// - SIGTERM, SIGINT and SIGHUP owned by the program: they close its boxes and windows
///   as its close does and end it with status 0, whatever handlers the Firebird client
///   puts in place (platform::OwnTerminationSignals).
/// Calling it again changes nothing. Without an application object it does nothing.
/// Answers the process-wide translator it made, or null.
TFileSearch *StartProgram();

/// Gives the program its title, the name a person knows it by: message boxes and
/// dialogs take it for their captions (QGuiApplication::applicationDisplayName answers
/// it) and a window without a caption of its own shows it. It becomes the
/// application's name rather than its display name, as Qt appends a display name to
/// every window title and a box captioned "<title> - Bilgi" would show it twice.
void SetProgramTitle(const QString &title);

/// The translator StartProgram made from the language file, or null.
TFileSearch *ProgramTranslator();

/// The family's icon, in the sizes a window system asks for.
QIcon FamilyIcon();

/// Loads Qt's own texts for language (such as "tr") into the application; false when
/// they are not installed (package qt6-translations-l10n) or there is no application.
bool LoadQtTexts(const QString &language);
