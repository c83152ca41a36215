#pragma once

#include "FbClient.h"

#include <functional>

// Statement scripts for Firebird: split at the terminator outside literals, quoted
// names and comments, with SET TERM changing the terminator, and run one statement at
// a time in a transaction. COMMIT and ROLLBACK in a script end the transaction and
// start the next one; SET AUTODDL, SET NAMES, SET SQL DIALECT and the like are taken
// as read.

namespace platform {

/// One statement of a script: its text (terminator removed, trimmed) and the 1-based
/// line it starts on.
struct FbScriptStatement
{
    QString text;
    int line = 0;
};

/// The statements of a script, in order. SET TERM statements are applied, not listed.
std::vector<FbScriptStatement> SplitSqlScript(const QString &script, const QString &terminator = QStringLiteral(";"));

class TFbScript : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Script READ Script WRITE SetScript)
    Q_PROPERTY(QString Terminator READ Terminator WRITE SetTerminator)

public:
    /// A failing statement: the handler sets ignore to go on with the next one;
    /// otherwise the script stops there.
    using TErrorEvent = std::function<void(TFbScript *sender, const EDatabaseError &error,
                                           const FbScriptStatement &statement, bool &ignore)>;

    explicit TFbScript(QObject *parent = nullptr);

    TFbDatabase *Database() const { return m_database; }
    void SetDatabase(TFbDatabase *database) { m_database = database; }
    /// The transaction; the database's default one when unset.
    TFbTransaction *Transaction() const;
    void SetTransaction(TFbTransaction *transaction) { m_transaction = transaction; }
    QStringList Script() const { return m_script; }
    void SetScript(const QStringList &lines) { m_script = lines; }
    QString Terminator() const { return m_terminator; }
    void SetTerminator(const QString &t) { m_terminator = t; }
    TErrorEvent OnError() const { return m_onError; }
    void SetOnError(TErrorEvent handler) { m_onError = std::move(handler); }

    /// Runs the script, starting the transaction when it is not active. Answers true
    /// when every statement ran. A failing statement raises unless a handler is set;
    /// with a handler the script stops there (answering false) or, when the handler
    /// says so, goes on.
    bool ExecuteScript();
    /// The statement that failed last; empty text when none did.
    FbScriptStatement FailedStatement() const { return m_failed; }

private:
    QPointer<TFbDatabase> m_database;
    QPointer<TFbTransaction> m_transaction;
    QStringList m_script;
    QString m_terminator = QStringLiteral(";");
    TErrorEvent m_onError;
    FbScriptStatement m_failed;
};

} // namespace platform
