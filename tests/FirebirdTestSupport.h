#pragma once

// Firebird for tests, without the machine's Firebird set-up or service:
// - EmbeddedFirebirdRoot(): this process's own Firebird root (firebird.conf with
//   ServerMode = SuperClassic, so that isql-fb and the test open one file together;
//   plugins, plugins.conf, intl and firebird.msg linked from the installed engine),
//   with FIREBIRD and FIREBIRD_LOCK pointing at it. Call it before the first Firebird
//   call of the process (FirebirdTestDatabase and FirebirdTestServer do).
// - FirebirdTestDatabase: a database in a temporary folder made by isql-fb from
//   tests/platform/data/FirebirdFixture.sql (generators GEN_CARI and GEN_FIS, SP_GEN_ID,
//   FISNO_URET, ENDECRYPT, tables CARI, STOK and FISNO) and further scripts; Isql runs
//   SQL on it and answers what isql-fb printed.
// - FirebirdTestServer: /usr/sbin/firebird on 127.0.0.1 and a free port, with its own
//   root, lock folder and security database (SYSDBA with a password of its own); ready
//   when the port accepts; stopped, killed, frozen or thawed by its process id.
// FirebirdMissing() says why these cannot run here (GTEST_SKIP with it).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "LocaleTestSupport.h"
#include "PortTestSupport.h"

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <sys/wait.h>

namespace testsupport {

inline const QString &FirebirdEngineFolder()
{
    static const QString folder = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
    return folder;
}

inline QString IsqlProgram()
{
    return QStringLiteral("/usr/bin/isql-fb");
}

/// Why the Firebird tests cannot run; empty when they can.
inline QString FirebirdMissing()
{
    if (!QFileInfo::exists(IsqlProgram()))
        return QStringLiteral("isql-fb is not installed (firebird3.0-utils)");
    if (!QFileInfo::exists(FirebirdEngineFolder() + QStringLiteral("/plugins/libEngine12.so")))
        return QStringLiteral("the embedded Firebird engine is not installed (firebird3.0-server-core)");
    return QString();
}

/// Ends a test whose Firebird fixture could not be made: skipped when Firebird is not
/// installed here, failed when it is (a broken fixture must not pass as a skip).
#define FIREBIRD_FIXTURE_FAILED(error)                                                                       \
    do {                                                                                                     \
        const QString firebirdMissing = testsupport::FirebirdMissing();                                      \
        if (!firebirdMissing.isEmpty())                                                                      \
            GTEST_SKIP() << firebirdMissing.toStdString();                                                   \
        FAIL() << (error).toStdString();                                                                     \
    } while (false)

/// The folder of the fixture scripts.
inline QString FirebirdScriptFolder()
{
    return QStringLiteral(NUVATO_TESTS_DIR "/platform/data");
}

/// Makes a Firebird root in folder: the engine's files linked, firebird.conf with lines.
inline bool MakeFirebirdRoot(const QString &folder, const QStringList &confLines)
{
    QDir().mkpath(folder + QStringLiteral("/lock"));
    for (const char *name : {"plugins", "plugins.conf", "intl", "firebird.msg"}) {
        const QString link = folder + u'/' + QLatin1String(name);
        if (!QFileInfo::exists(link) && !QFile::link(FirebirdEngineFolder() + u'/' + QLatin1String(name), link))
            return false;
    }
    QFile conf(folder + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    conf.write((confLines.join(u'\n') + u'\n').toUtf8());
    return true;
}

/// This process's embedded Firebird root (see the header comment).
inline const QString &EmbeddedFirebirdRoot()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString path = dir.path() + QStringLiteral("/firebird");
        if (!dir.isValid() || !MakeFirebirdRoot(path, {QStringLiteral("ServerMode = SuperClassic")}))
            return QString();
        qputenv("FIREBIRD", path.toLocal8Bit());
        qputenv("FIREBIRD_LOCK", (path + QStringLiteral("/lock")).toLocal8Bit());
        return path;
    }();
    return root;
}

/// What isql-fb printed (output and errors) and how it ended.
struct IsqlResult
{
    int exitCode = -1;
    QString output;
};

/// Runs isql-fb with the arguments and input (a script), under environment with a
/// neutral C locale.
inline IsqlResult RunIsql(const QStringList &arguments, const QString &input,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess isql;
    isql.setProcessEnvironment(NeutralLocaleEnvironment(environment));
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(IsqlProgram(), arguments);
    IsqlResult result;
    if (!isql.waitForStarted(10000)) {
        result.output = isql.errorString();
        return result;
    }
    isql.write(input.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000)) {
        isql.kill();
        isql.waitForFinished();
        result.output = QStringLiteral("isql-fb did not finish");
        return result;
    }
    result.exitCode = isql.exitStatus() == QProcess::NormalExit ? isql.exitCode() : -1;
    result.output = QString::fromUtf8(isql.readAll());
    return result;
}

/// Runs SQL on a database file as SYSDBA with isql-fb; its output, or the error it printed.
inline IsqlResult IsqlOn(const QString &database, const QString &sql)
{
    return RunIsql({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"), database},
                   sql + QStringLiteral("\n"));
}

/// The values isql-fb prints for a select in list form, one per row and column, in
/// order, trimmed.
inline QStringList IsqlValuesOf(const QString &database, const QString &select)
{
    const IsqlResult r = IsqlOn(database, QStringLiteral("SET LIST ON;\n") + select);
    QStringList values;
    for (const QString &line : r.output.split(u'\n')) {
        const int space = line.indexOf(u' ');
        if (space > 0 && !line.trimmed().isEmpty())
            values << line.mid(space).trimmed();
    }
    return values;
}

inline QString SqlQuoted(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

/// A fixture database in a temporary folder of its own.
class FirebirdTestDatabase
{
public:
    /// Creates the database from the fixture script, then runs each further script
    /// (file names in tests/platform/data, or SQL texts when they contain a blank).
    explicit FirebirdTestDatabase(const QStringList &scripts = {})
    {
        m_error = FirebirdMissing();
        if (!m_error.isEmpty())
            return;
        if (EmbeddedFirebirdRoot().isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("cannot make the Firebird test root");
            return;
        }
        m_path = m_dir.path() + QStringLiteral("/test.fdb");
        QString script = QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE %1 USER 'SYSDBA' PAGE_SIZE 8192 "
                                        "DEFAULT CHARACTER SET UTF8;\n")
                             .arg(SqlQuoted(m_path));
        QStringList all{QStringLiteral("FirebirdFixture.sql")};
        all += scripts;
        for (const QString &s : all) {
            if (s.contains(u' ')) {
                script += s + u'\n';
                continue;
            }
            QFile file(FirebirdScriptFolder() + u'/' + s);
            if (!file.open(QIODevice::ReadOnly)) {
                m_error = QStringLiteral("missing script ") + file.fileName();
                return;
            }
            script += QString::fromUtf8(file.readAll()) + u'\n';
        }
        script += QStringLiteral("COMMIT;\n");
        const IsqlResult r = RunIsql({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                                      QStringLiteral("UTF8")},
                                     script);
        if (r.exitCode != 0 || !QFileInfo::exists(m_path))
            m_error = QStringLiteral("isql-fb could not make the database: ") + r.output;
    }

    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    QString Path() const { return m_path; }
    QString Folder() const { return m_dir.path(); }
    /// Parameter lines of our Firebird database class.
    QStringList Params() const
    {
        return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=UTF8")};
    }
    /// Parameter lines of a data-layer connection with driver "IB".
    QStringList EngineParams() const
    {
        return {QStringLiteral("DriverId=IB"), QStringLiteral("Database=") + m_path,
                QStringLiteral("User_Name=SYSDBA"), QStringLiteral("CharacterSet=UTF8")};
    }
    /// Runs SQL on the database with isql-fb; its output, or the error it printed.
    IsqlResult Isql(const QString &sql) const { return IsqlOn(m_path, sql); }
    /// The values isql-fb prints for a select, one per row and column, trimmed.
    QStringList IsqlValues(const QString &select) const { return IsqlValuesOf(m_path, select); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
};

/// A Firebird server on 127.0.0.1 for one test (see the header comment).
class FirebirdTestServer
{
public:
    /// On port, or on a free one when port is 0 (a test that starts the server late
    /// reserves the port first, see ReservedPort). A free port stays reserved for the
    /// server's lifetime, so that a restarted server finds it still free.
    /// extraConf: further firebird.conf lines ("WireCrypt = Disabled" lets a proxy read
    /// the requests it forwards).
    explicit FirebirdTestServer(int port = 0, const QStringList &extraConf = {})
    {
        m_error = FirebirdMissing();
        if (m_error.isEmpty() && !QFileInfo::exists(ServerProgram()))
            m_error = QStringLiteral("the Firebird server is not installed (firebird3.0-server)");
        if (!m_error.isEmpty())
            return;
        if (EmbeddedFirebirdRoot().isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("cannot make the Firebird server root");
            return;
        }
        m_root = m_dir.path() + QStringLiteral("/server");
        m_password = QStringLiteral("t%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
        if (port <= 0) {
            m_reserved = std::make_unique<ReservedPort>();
            port = m_reserved->Port();
        }
        m_port = port;
        const QString security = m_root + QStringLiteral("/security3.fdb");
        if (m_port == 0
            || !MakeFirebirdRoot(m_root, QStringList{QStringLiteral("RemoteBindAddress = 127.0.0.1"),
                                                     QStringLiteral("RemoteServicePort = %1").arg(m_port),
                                                     QStringLiteral("SecurityDatabase = ") + security,
                                                     QStringLiteral("ServerMode = Super")}
                                             + extraConf)) {
            m_error = QStringLiteral("cannot set up the server root");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_root);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_root + QStringLiteral("/lock"));
        QFile securityScript(QStringLiteral("/usr/share/firebird/3.0/security.sql"));
        if (!securityScript.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("missing /usr/share/firebird/3.0/security.sql");
            return;
        }
        const IsqlResult made = RunIsql({QStringLiteral("-q"), QStringLiteral("-b")},
                                        QStringLiteral("CREATE DATABASE %1 USER 'SYSDBA';\n").arg(SqlQuoted(security))
                                            + QString::fromUtf8(securityScript.readAll())
                                            + QStringLiteral("\nCOMMIT;\nCREATE USER SYSDBA PASSWORD %1 USING PLUGIN Srp;\nCOMMIT;\n")
                                                  .arg(SqlQuoted(m_password)),
                                        env);
        if (made.exitCode != 0) {
            m_error = QStringLiteral("cannot make the security database: ") + made.output;
            return;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(NeutralLocaleEnvironment(env));
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_root + QStringLiteral("/server.log"));
        m_process->start(ServerProgram(), {});
        if (!m_process->waitForStarted(10000)) {
            m_error = QStringLiteral("the server did not start: ") + m_process->errorString();
            return;
        }
        m_pid = m_process->processId();
        if (!WaitForPort(30000))
            m_error = QStringLiteral("the server did not listen on port %1").arg(m_port);
    }

    // Killed, not stopped: after a refused login the server delays its shutdown, and
    // its folder goes with the test anyway.
    ~FirebirdTestServer() { Kill(); }

    FirebirdTestServer(const FirebirdTestServer &) = delete;
    FirebirdTestServer &operator=(const FirebirdTestServer &) = delete;

    static QString ServerProgram() { return QStringLiteral("/usr/sbin/firebird"); }

    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    int Port() const { return m_port; }
    QString Password() const { return m_password; }
    QString Root() const { return m_root; }
    qint64 Pid() const { return m_pid; }
    /// "127.0.0.1/port", the server part of a connection string.
    QString ServerName() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }
    /// A file of the server's folder (or a full path), as a connection string.
    QString DatabaseName(const QString &file) const { return DatabaseNameVia(m_port, file); }
    /// The same through another port of 127.0.0.1 (a proxy in front of the server).
    QString DatabaseNameVia(int port, const QString &file) const
    {
        return QStringLiteral("127.0.0.1/%1:").arg(port) + (file.startsWith(u'/') ? file : m_root + u'/' + file);
    }
    QStringList Params() const
    {
        return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + m_password,
                QStringLiteral("lc_ctype=UTF8")};
    }
    /// Creates a database on the server with isql-fb from the fixture script.
    bool CreateFixtureDatabase(const QString &file, QString *output = nullptr)
    {
        QFile fixture(FirebirdScriptFolder() + QStringLiteral("/FirebirdFixture.sql"));
        if (!fixture.open(QIODevice::ReadOnly))
            return false;
        const IsqlResult r = RunIsql({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8")},
                                     QStringLiteral("CREATE DATABASE %1 USER 'SYSDBA' PASSWORD %2 DEFAULT CHARACTER SET UTF8;\n")
                                             .arg(SqlQuoted(DatabaseName(file)), SqlQuoted(m_password))
                                         + QString::fromUtf8(fixture.readAll()));
        if (output)
            *output = r.output;
        return r.exitCode == 0;
    }

    /// Runs SQL (or a script of tests/platform/data, named without blanks) on a
    /// database of the server with isql-fb as SYSDBA; what isql-fb printed.
    IsqlResult Isql(const QString &file, const QString &sqlOrScript) const
    {
        QString sql = sqlOrScript;
        if (!sqlOrScript.contains(u' ')) {
            QFile script(FirebirdScriptFolder() + u'/' + sqlOrScript);
            if (!script.open(QIODevice::ReadOnly))
                return {-1, QStringLiteral("missing script ") + script.fileName()};
            sql = QString::fromUtf8(script.readAll());
        }
        return RunIsql({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"), m_password,
                        DatabaseName(file)},
                       sql + u'\n');
    }

    /// Ends the server at once (SIGKILL), as a crash or a pulled cable would.
    void Kill() { Signal(SIGKILL); }
    /// Stops the server (SIGTERM, then SIGKILL after a deadline).
    void Stop() { Signal(SIGTERM); }
    /// Freezes the server (SIGSTOP): its port still accepts, nothing answers.
    void Freeze() { Pause(SIGSTOP); }
    /// Lets a frozen server go on (SIGCONT).
    void Thaw() { Pause(SIGCONT); }

private:
    bool WaitForPort(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(500))
                return true;
            // Refused: the server has not bound yet. Until the next try the wait is for
            // the server's end (which state() alone would not see without an event loop).
            if (m_process->waitForFinished(20))
                return false;
        }
        return false;
    }

    void Pause(int signal)
    {
        if (m_process && m_process->state() != QProcess::NotRunning)
            ::kill(pid_t(m_pid), signal);
    }

    void Signal(int signal)
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_pid), signal);
        if (!m_process->waitForFinished(signal == SIGKILL ? 30000 : 10000)) {
            ::kill(pid_t(m_pid), SIGKILL);
            m_process->waitForFinished(30000);
        }
    }

    std::unique_ptr<ReservedPort> m_reserved;
    QTemporaryDir m_dir;
    QString m_root, m_password, m_error;
    int m_port = 0;
    qint64 m_pid = 0;
    std::unique_ptr<QProcess> m_process;
};

} // namespace testsupport
