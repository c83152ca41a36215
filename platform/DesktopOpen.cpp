/*
 * Turns a file into the command that the desktop's default program opens it with.
 * DesktopOpenCommand finds the file's MIME types and asks DefaultDesktopEntry for the first type
 * that has a default entry. It then locates that desktop file, reads its Exec value through
 * IniFile, and hands the value to ExecLineCommand. ExecLineCommand undoes the value escapes and
 * splits the line into words by its quoting and field-code rules. Every failure comes back as a
 * DesktopCommand that is not ok and carries a reason; a thrown IniFileError becomes that reason.
 */
#include "DesktopOpen.h"

#include "DefaultApplication.h"
#include "IniFile.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace platform {

namespace {

// The value escapes of the desktop-entry format, undone before the command is split.
QString UnescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that is the last character is kept as it stands.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        // The escapes are undone before splitting, so "a\sb" outside quotes becomes two words, a
        // and b.
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        default: out += u'\\'; out += next; break;  // left for the quoting rules
        }
    }
    return out;
}

} // namespace

DesktopCommand ExecLineCommand(const QString &execValue, const QString &fileName)
{
    DesktopCommand command;
    const QString line = UnescapeValue(execValue);
    QStringList words;
    QString word;
    bool inWord = false, quoted = false, fileUsed = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < line.size()
                       && QStringView(u"\"`$\\").contains(line[i + 1])) {
                word += line[++i];
            } else {
                word += c;
            }
            continue;
        }
        // Because inWord stays false, a run of blanks adds no empty words.
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        // A quote also starts a word, so "" on its own yields an empty word, which is removed
        // later.
        inWord = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%' && i + 1 < line.size()) {
            const QChar code = line[++i];
            if (code == u'%') {
                word += u'%';
            } else if (QStringView(u"fFuU").contains(code)) {
                word += fileName;
                fileUsed = true;
            }
            // Any other field code (icon, name, location, deprecated ones) is dropped.
        } else {
            word += c;
        }
    }
    if (quoted) {
        command.error = QStringLiteral("The Exec line has an unclosed quote: ") + execValue;
        return command;
    }
    if (inWord && !word.isEmpty())
        words << word;
    // A lone field code that expanded to nothing leaves an empty word behind.
    words.removeAll(QString());
    if (words.isEmpty()) {
        command.error = QStringLiteral("The Exec line is empty.");
        return command;
    }
    command.program = words.takeFirst();
    // For example, "viewer" gives arguments [fileName], and "viewer %F --x" gives [fileName, --x].
    if (!fileUsed)
        words << fileName;
    command.arguments = words;
    command.ok = true;
    return command;
}

DesktopCommand DesktopOpenCommand(const QString &fileName)
{
    DesktopCommand command;
    QMimeDatabase mimes;
    QList<QMimeType> types = mimes.mimeTypesForFileName(QFileInfo(fileName).fileName());
    // mimeTypeForFile always answers some type, falling back on content, so types.first() below
    // exists.
    if (types.isEmpty())
        types << mimes.mimeTypeForFile(fileName);
    QString entry;
    // The types are tried in the database's order, and the first that has a default entry is used.
    for (const QMimeType &type : types) {
        entry = DefaultDesktopEntry(type.name());
        if (!entry.isEmpty())
            break;
    }
    // An entry name holds no folder; anything else is not looked up.
    if (entry.isEmpty() || entry.contains(u'/')) {
        command.error = QStringLiteral("No default program opens files of the type ") + types.first().name() + u'.';
        return command;
    }
    const QString desktopFile =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry, QStandardPaths::LocateFile);
    if (desktopFile.isEmpty()) {
        command.error = QStringLiteral("The desktop entry ") + entry + QStringLiteral(" was not found.");
        return command;
    }
    QString exec;
    try {
        exec = IniFile(desktopFile).readString(u"Desktop Entry", u"Exec");
    } catch (const IniFileError &e) {
        command.error = e.message();
        return command;
    }
    command = ExecLineCommand(exec, fileName);
    // The entry name is put before the reason, for example "app.desktop: The Exec line is empty."
    if (!command.ok)
        command.error = entry + QStringLiteral(": ") + command.error;
    return command;
}

} // namespace platform
