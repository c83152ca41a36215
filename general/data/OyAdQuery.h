#pragma once

#include "SqlConnection.h"

#include <QString>
#include <QStringList>

/// The SQL echo files beside the executable: while the switch file "sqldebug.txt"
/// exists, executed SQL is written to "sqlquery.txt" and the last script to
/// "sqlquery2.txt". Writing never fails outward.
namespace OySqlEcho {

/// The folder of the switch and echo files, with a trailing "/": the executable's
/// folder unless SetFolder chose another (tests, tools).
QString Folder();
void SetFolder(const QString &folder);
/// Whether "sqldebug.txt" exists.
bool SwitchOn();
/// The value of name in the name=value lines of "sqldebug.txt"; empty when none.
QString SwitchValue(const QString &name);
/// Writes bytes to the echo file fileName in Folder (appending or anew); errors are
/// ignored.
void Write(const QString &fileName, const QByteArray &bytes, bool append);
/// Text in the locale's character set.
QByteArray LocalBytes(const QString &text);

} // namespace OySqlEcho

/// Sql in the dialect of the connection's engine (its driver name; Firebird's forms
/// without a connection).
QString ConvertSQLDialect(const platform::TADConnection *Connection, const QString &Sql);

/// The family's query: before every open and every execution its SQL text is rewritten
/// for the connection's engine (OyAdQueryDialect) and echoed to the debug trace and,
/// while the switch file exists, to "sqlquery.txt". Parameter values are data and are
/// bound unchanged. Error events keep their message in GetLastError.
class TOyAdQuery : public platform::TADQuery
{
    Q_OBJECT
    Q_PROPERTY(QString GetLastError READ GetLastError)

public:
    explicit TOyAdQuery(QObject *owner = nullptr);
    ~TOyAdQuery() override;

    /// The message of the last execute, post, reconcile or update error.
    QString GetLastError() const { return FLastError; }

    /// The name of the first field whose provider flags hold pfInKey; empty when none.
    Q_INVOKABLE QString GetPrimaryKey() const;
    /// Adds the local index aIndexName on the fields aFieldName ("A;B"), active,
    /// descending when asked, and current when aSelected.
    Q_INVOKABLE void Oy_CreateNewIndex(const QString &aIndexName, const QString &aFieldName, bool aSelected,
                                       bool aDescending);

    /// One "old=new" line per alias pair of the last alias replacement on this query.
    QStringList AliasList;

protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoBeforeScroll() override;
    void DoAfterScroll() override;
    void DoBeforeRefresh() override;
    int DoApplyUpdates(int maxErrors) override;

private:
    void EchoSQL();
    // The text "sqlquery.txt" gets: the SQL with each ":NAME" replaced by its value.
    QString EchoText();

    QString FLastError;
};
