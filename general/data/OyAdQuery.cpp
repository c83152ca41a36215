/*
 * A query that rewrites its SQL for the connection's engine before each open or execute and
 * reports what it runs. DoBeforeOpen runs the base handler, rewrites the text through
 * OyAdQueryDialect and calls EchoSQL. EchoSQL writes the text to the debug trace and, while the
 * switch file exists in Folder, writes it with parameter values to sqlquery.txt. The OySqlEcho
 * functions share one folder setting guarded by a mutex. Error handlers keep the last message in
 * FLastError, and DoApplyUpdates clears it first.
 */
#include "OyAdQuery.h"

#include "OyAdQueryDialect.h"
#include "OyDebugViewerLib.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QStringEncoder>

using namespace platform;

namespace {

QMutex g_echoMutex;
QString g_echoFolder;

// Size in bytes up to which sqlquery.txt is still appended to; once the file is larger, the next
// echo truncates it.
constexpr qint64 kEchoFileLimit = 20000000;

} // namespace

namespace OySqlEcho {

QString Folder()
{
    QMutexLocker lock(&g_echoMutex);
    // The folder setting is read under the lock; an empty setting means the executable's folder,
    // and the trailing slash lets file names be appended directly.
    QString folder = g_echoFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_echoFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void SetFolder(const QString &folder)
{
    QMutexLocker lock(&g_echoMutex);
    g_echoFolder = folder;
}

bool SwitchOn()
{
    return QFileInfo::exists(Folder() + QStringLiteral("sqldebug.txt"));
}

QString SwitchValue(const QString &name)
{
    QFile file(Folder() + QStringLiteral("sqldebug.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromLocal8Bit(file.readAll());
    // Lines are split on LF, and trimming also drops a CR. The key before the first "=" must be
    // non-empty and is matched case-insensitively, and the first match wins, so "allsql=1" yields
    // "1" for "ALLSQL". An unreadable file gives an empty result.
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        const int eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void Write(const QString &fileName, const QByteArray &bytes, bool append)
{
    QFile file(Folder() + fileName);
    // A file that cannot be opened is skipped without any report, so echoing never stops the
    // caller.
    if (!file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate)))
        return;
    file.write(bytes);
}

QByteArray LocalBytes(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}

} // namespace OySqlEcho

QString ConvertSQLDialect(const TADConnection *Connection, const QString &Sql)
{
    // Without a connection, the "IB" driver name picks the non-SQL Server rules.
    return OyAdQueryDialect::ConvertSQLDialect(Connection ? Connection->DriverName() : QStringLiteral("IB"), Sql);
}

TOyAdQuery::TOyAdQuery(QObject *owner) : TADQuery(owner)
{
    // "!" and "&" are the family's own SQL constructs, never macros.
    SetMacroExpand(false);
    // Executing a statement gets the same rewriting and echo as opening one.
    SetBeforeExecute([this](TDataSet *) { DoBeforeOpen(); });
    SetAfterExecute([this](TDataSet *) { DebugTrace(QStringLiteral("AfterExecute"), objectName()); });
    SetOnExecuteError([this](TADQuery *, EDatabaseError &E) { FLastError = E.message(); });
    SetOnPostError([this](TDataSet *, EDatabaseError &E, TDataAction &) { FLastError = E.message(); });
    SetOnUpdateError([this](TDataSet *, EDatabaseError &E, TUpdateKind, TDataAction &) { FLastError = E.message(); });
    // Besides keeping the message, this handler sets the action to daAbort, which ends the
    // reconcile at the first failing record.
    SetOnReconcileError([this](TDataSet *, EDatabaseError &E, TUpdateKind, TDataAction &Action) {
        FLastError = E.message();
        Action = daAbort;
    });
}

TOyAdQuery::~TOyAdQuery() = default;

QString TOyAdQuery::GetPrimaryKey() const
{
    // Fields are checked in their dataset order, so with a compound key only the first key field
    // is returned.
    for (TField *field : Fields())
        if (field->ProviderFlags() & pfInKey)
            return field->FieldName();
    return QString();
}

void TOyAdQuery::Oy_CreateNewIndex(const QString &aIndexName, const QString &aFieldName, bool aSelected,
                                   bool aDescending)
{
    // Options are either soDescending or none; IndexesChanged runs after activation so the new
    // index takes effect before it is selected.
    TADIndex &index = AddIndex(aIndexName, aFieldName, aDescending ? soDescending : 0);
    index.Active = true;
    IndexesChanged();
    if (aSelected)
        SetIndexName(aIndexName);
}

void TOyAdQuery::DoBeforeOpen()
{
    DebugTrace(QStringLiteral("-----------------"));
    DebugTrace(QStringLiteral("BeforeOpen-Before"), objectName());
    // The BeforeOpen handler may still change the text.
    TADQuery::DoBeforeOpen();
    // The text is reset only when the rewrite changed it, and not at all without a connection.
    if (Connection()) {
        const QString text = SQLText();
        const QString rewritten = OyAdQueryDialect::QueryOpenSQL(Connection()->DriverName(), text);
        if (rewritten != text)
            SetSQLText(rewritten);
    }
    EchoSQL();
}

void TOyAdQuery::EchoSQL()
{
    try {
        DebugTrace(SQLText());
        if (!OySqlEcho::SwitchOn())
            return;
        const QString fileName = QStringLiteral("sqlquery.txt");
        const QFileInfo echo(OySqlEcho::Folder() + fileName);
        // The file is appended to only when ALLSQL is "1", the file exists and it is within the
        // size limit; otherwise it is rewritten holding just this statement.
        const bool append = OySqlEcho::SwitchValue(QStringLiteral("ALLSQL")) == QLatin1String("1") && echo.exists()
                            && echo.size() <= kEchoFileLimit;
        const QDateTime now = QDateTime::currentDateTime();
        const QString stamp = QLocale().toString(now.date(), QLocale::ShortFormat) + u' '
                              + now.time().toString(QStringLiteral("HH:mm:ss"));
        const QString text = stamp + QStringLiteral(" : ") + QString(107, u'-') + u'\n' + EchoText() + QStringLiteral("\n\n");
        OySqlEcho::Write(fileName, OySqlEcho::LocalBytes(text), append);
    } catch (...) {
        // The echo is a diagnostic: the statement runs whatever happens to it.
    }
}

QString TOyAdQuery::EchoText()
{
    QString text = SQLText();
    TParams &params = Params();
    // String and memo values are quoted with their apostrophes doubled, so O'Brien becomes
    // 'O''Brien'; other types are inserted as their string form, and every ":NAME" occurrence is
    // replaced.
    for (int i = params.Count() - 1; i >= 0; --i) {
        const TParam &p = params[i];
        QString value = p.AsString();
        const TFieldType t = p.DataType();
        if (t == ftString || t == ftWideString || t == ftFixedChar || t == ftFixedWideChar || t == ftMemo
            || t == ftWideMemo)
            value = u'\'' + value.replace(u'\'', QStringLiteral("''")) + u'\'';
        text.replace(u':' + p.Name(), value);
    }
    return text;
}

void TOyAdQuery::DoAfterOpen()
{
    TADQuery::DoAfterOpen();
    DebugTrace(QStringLiteral("AfterOpen-After"), objectName());
}

void TOyAdQuery::DoBeforePost()
{
    DebugTrace(QStringLiteral("BeforePost-Before"), objectName());
    TADQuery::DoBeforePost();
}

void TOyAdQuery::DoAfterPost()
{
    TADQuery::DoAfterPost();
    DebugTrace(QStringLiteral("AfterPost-After"), objectName());
}

void TOyAdQuery::DoBeforeScroll()
{
    DebugTrace(QStringLiteral("BeforeScroll-Before"), objectName());
    TADQuery::DoBeforeScroll();
}

void TOyAdQuery::DoAfterScroll()
{
    TADQuery::DoAfterScroll();
    DebugTrace(QStringLiteral("AfterScroll-After"), objectName());
}

void TOyAdQuery::DoBeforeRefresh()
{
    // A refresh finds its record again through the key parameter: a key grown past a
    // small integer's range needs the parameter typed anew, and the query reopened.
    const QString key = GetPrimaryKey();
    if (!key.trimmed().isEmpty()) {
        const qint64 keyValue = FieldByName(key)->AsLargeInt();
        QString sql = SQLText();
        // Line breaks become spaces so that a parameter name at a line's end ends at a space or at
        // the text's end.
        sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        sql.replace(u'\n', u' ');
        const int at = sql.indexOf(key);
        if (at >= 0) {
            // The parameter name is expected two characters after the key, as in "KEY=:NAME". For
            // "SELECT * FROM T WHERE ID=:P1" and key "ID", start skips "ID=:", no space follows,
            // and the name is "P1".
            const int start = at + int(key.size()) + 2;
            int end = sql.indexOf(u' ', start);
            if (end < 0)
                end = int(sql.size());
            const QString name = start < sql.size() ? sql.mid(start, end - start) : QString();
            TParam *param = name.trimmed().isEmpty() ? nullptr : FindParam(name);
            if (param) {
                bool reopen = false;
                // If the key value is 256 or more while the bound value is 255 or less, for
                // example 300 against 200, the type is cleared so that the new value sets it, and
                // the query is reopened.
                if (keyValue >= 256 && param->Value().toLongLong() <= 255) {
                    param->SetDataType(ftUnknown);
                    reopen = true;
                }
                param->SetValue(keyValue);
                if (reopen) {
                    Close();
                    Open();
                }
            }
        }
    }
    TADQuery::DoBeforeRefresh();
}

int TOyAdQuery::DoApplyUpdates(int maxErrors)
{
    // Cleared here so that GetLastError reports only errors raised by this apply.
    FLastError.clear();
    return TADQuery::DoApplyUpdates(maxErrors);
}
