#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QImage;
class QObject;
class QWidget;
class TOYRXDBGrid;

// What the demo programs share around their forms: the command line, the data folder
// and the pictures their "--screenshot" runs save.

namespace griddemo {

/// The value after name on the command line ("--data DIR"); empty when name is absent
/// or last.
QString ArgumentAfter(const QStringList &arguments, const QString &name);

/// The data folder the command line gives with "--data", else fallback; absolute, with
/// a trailing "/".
QString DataFolderArgument(const QStringList &arguments, const QString &fallback);

/// Whether the command line asks for help ("--help" or "-h"); then usage has been
/// printed on stdout.
bool PrintUsageWhenAsked(const QStringList &arguments, const char *usage);

/// Reports that the demo's start failed: on standard error as "program: text" and, when
/// showBox, in a box captioned with the program's title (SetProgramTitle) that says so in
/// Turkish (StartFailureText), text as its details. Answers code, or 0 when the program
/// has been told to end (SIGTERM, SIGINT): the step was given up for that, and no box
/// waits for a reader.
int FailedStart(const char *program, const QString &text, int code, bool showBox);
/// The failed-start box's Turkish text.
QString StartFailureText();

/// Calls then once, right after the first paint of view's rows: the first paint of its
/// viewport while its model holds a row. A paint of an empty view does not count.
void WhenFirstRowsPainted(QAbstractItemView *view, std::function<void()> then);

/// The option "--exit-after-first-rows": the program ends (status 0) as soon as view
/// has painted its first rows, so that its start can be timed from outside. Answers
/// whether arguments asked for it.
bool ExitAfterFirstRowsWhenAsked(const QStringList &arguments, QAbstractItemView *view);

/// The option "--say-first-rows": the program prints "first rows shown" on stdout as
/// soon as view has painted its first rows, and runs on, so that a program driving it
/// knows when its list is up. Answers whether arguments asked for it.
bool SayFirstRowsWhenAsked(const QStringList &arguments, QAbstractItemView *view);

/// The record count a list's status line shows for grid's dataset: "12.345 kayıt" in
/// the user's grouping once every row is fetched, "kayıtlar sayılıyor…" while the
/// footer's pass still fetches them, empty for a closed dataset. Reading it fetches
/// nothing: call onChange whenever the footer ends a pass to show the count.
QString RecordCountText(const TOYRXDBGrid *grid);

/// Calls onChange (in context) whenever grid's footer ends a pass.
void WhenRecordsCounted(TOYRXDBGrid *grid, QObject *context, std::function<void()> onChange);

/// The option "--exit-after-count": the program ends (status 0) once grid's footer has
/// counted every row of the list, so that the whole list can be timed and weighed from
/// outside. Answers whether arguments asked for it.
bool ExitAfterCountWhenAsked(const QStringList &arguments, TOYRXDBGrid *grid);

/// Lets pending paints and queued steps run (bounded, so a step that posts itself again
/// cannot hold it).
void Settle();

/// Saves image as folder/name.png and says so on stdout, or on stderr that it could
/// not. Answers whether it was saved; a null image is not.
bool SavePicture(const QImage &image, const QString &folder, const char *name);

} // namespace griddemo
