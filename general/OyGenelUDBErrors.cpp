// Database error explanations of the general-services component: the Turkish text the
// user sees instead of an engine's raw error message.

#include "OyGenelU.h"

#include "DataSet.h"
#include "MainForm.h"
#include "OyDebugViewerLib.h"
#include "SqlConnection.h"

#include <QWidget>

namespace {

// Turns a database engine's raw error message into a Turkish explanation for the user.
// ExplainDatabaseError tests the upper-cased message against known phrases in a fixed order, and
// the first match decides the text. For lost servers and unreadable files it also closes the
// connection, and for lost servers the main form too. Messages it does not recognise go to
// UNIQUEMesajBul, which looks up the violated key in the database catalogue and returns empty for
// any other message. The HataMesajBul overloads then put a generic line in front of the raw text
// when no explanation came back.
const QString kCrLf = QStringLiteral("\r\n");
const QString kCrLf2 = QStringLiteral("\r\n\r\n");

// The text between the double quotes that follow the first occurrence of after in
// message (after looked up in the upper-cased message); empty when there is none.
QString QuotedAfter(const QString &message, const QString &upper, const QString &after, QChar quote = u'"')
{
    // Positions found in upper are used to index message, so this relies on upper keeping the same
    // character offsets as message.
    const qsizetype at = upper.indexOf(after);
    if (at < 0)
        return QString();
    // The search starts just past the phrase, so quotes before it are ignored. Example: for
    // `violation of PRIMARY or UNIQUE KEY constraint "INTEG_5" on table "T"` and after "KEY
    // CONSTRAINT", open lands on the quote before INTEG_5 and the result is INTEG_5.
    const qsizetype open = message.indexOf(quote, at + after.size());
    if (open < 0)
        return QString();
    const qsizetype close = message.indexOf(quote, open + 1);
    // An opening quote with no closing quote also gives an empty string.
    return close < 0 ? QString() : message.mid(open + 1, close - open - 1);
}

// The match is case-sensitive; callers pass the upper-cased message, so every part must be written
// in upper case.
bool ContainsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

// The engine's message when the server went away mid-session: Windows and Linux
// client texts alike.
bool ServerGone(const QString &upper)
{
    return ContainsAny(upper, {"CONNECTION LOST TO DATABASE", "ERROR READING DATA FROM THE CONNECTION",
                               "ERROR WRITING DATA TO THE CONNECTION", "READ FROM THE SERVER FAILED",
                               "WRITE TO THE SERVER FAILED"});
}

// Closing is what the explanation promises; a failure to close is traced, never lets
// the explanation itself fail.
void CloseConnection(const TOyGenelCmp &genel, platform::TADConnection *connection)
{
    // A null connection is skipped, so the explanation is still built when the caller has no
    // connection.
    if (!connection)
        return;
    // Only std::exception is caught and logged here; any other exception thrown by Close still
    // propagates to the caller.
    try {
        connection->Close();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        genel.AddError(QStringLiteral("HataMesajBul: ") + text);
        DebugTrace(text, QStringLiteral("HataMesajBul"));
    }
}

void CloseMainForm()
{
    // When there is no main form, nothing is closed.
    if (QWidget *form = platform::MainForm())
        form->close();
}

} // namespace

// Every error is traced and recorded with AddError first. Database errors are answered by their
// own UserMessage, with _ as the translator. Any other error returns its what() text unchanged.
QString TOyGenelCmp::UserErrorText(const std::exception &Error) const
{
    const QString own = QString::fromUtf8(Error.what());
    DebugTrace(own, QStringLiteral("UserErrorText"));
    AddError(own);
    if (const auto *database = dynamic_cast<const platform::EDatabaseError *>(&Error))
        return database->UserMessage([this](const QString &text) { return _(text); });
    return own;
}

QString UserErrorText(const std::exception &Error)
{
    // Without the global component, the error is traced but not recorded through AddError, and
    // UserMessage gets no translator.
    if (const TOyGenelCmp *genel = GlobalOyGenel())
        return genel->UserErrorText(Error);
    const QString own = QString::fromUtf8(Error.what());
    DebugTrace(own, QStringLiteral("UserErrorText"));
    if (const auto *database = dynamic_cast<const platform::EDatabaseError *>(&Error))
        return database->UserMessage();
    return own;
}

QString TOyGenelCmp::HataMesajBul(platform::TADConnection *MasterDB, const std::exception &Error)
{
    // The table reads the engine's own text; the generic explanation shows the failure
    // as a person reads it.
    const QString explained = ExplainDatabaseError(MasterDB, QString::fromUtf8(Error.what()));
    // A whitespace-only explanation counts as none. This includes the empty string that
    // UNIQUEMesajBul returns for unrecognised messages.
    if (explained.trimmed().isEmpty())
        return _(QStringLiteral("Programda bir hatayla karşılaşıldı!..")) + kCrLf + UserErrorText(Error);
    return explained;
}

QString TOyGenelCmp::HataMesajBul(platform::TADConnection *MasterDB, const QString &Mesaj)
{
    // Same as the overload above, except that the caller's message text is shown verbatim after
    // the generic line.
    const QString explained = ExplainDatabaseError(MasterDB, Mesaj);
    if (explained.trimmed().isEmpty())
        return _(QStringLiteral("Programda bir hatayla karşılaşıldı!..")) + kCrLf + Mesaj;
    return explained;
}

QString TOyGenelCmp::ExplainDatabaseError(platform::TADConnection *MasterDB, const QString &Mesaj)
{
    // Computed once; every test below except the login-failed check runs on this upper-cased copy.
    const QString upper = Mesaj.toUpper();
    QString result;
    // FreeTDS words a SQL Server that refuses or cannot be reached this way; the
    // firewall note then names SQL Server's port instead of Firebird's.
    const bool sqlServerUnreachable = upper.contains(QLatin1String("UNABLE TO CONNECT: ADAPTOR SERVER IS UNAVAILABLE"));
    // Branch order matters: a message holding both this phrase and "DEADLOCK" gets the
    // unreachable-server text.
    if (upper.contains(QLatin1String("UNABLE TO COMPLETE NETWORK REQUEST TO HOST")) || sqlServerUnreachable) {
        QString note = _(QStringLiteral("NOT : Eğer herhangi bir firewall programı kullanıyorsanız,^M3050 nolu portu "
                                        "açmanız gerekir."));
        // Only the digits in the note change, so the rest of the translated note is kept.
        if (sqlServerUnreachable)
            note.replace(QLatin1String("3050"), QLatin1String("1433"));
        result = _(QStringLiteral("Problem  :^M   Server bilgisayar ile bağlantı kurulamadı...")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   Ağ komşularından Server bilgisayarın göründüğünden^Memin olduktan sonra "
                               "yeniden deneyiniz."))
            + kCrLf2 + note;
        // The connection and the main form are closed after the text is built, and the text is
        // still returned to the caller.
        CloseConnection(*this, MasterDB);
        CloseMainForm();
    } else if (ServerGone(upper)) {
        result = _(QStringLiteral("Veritabanı ile bağlantı kurulamadı..."));
        CloseConnection(*this, MasterDB);
        CloseMainForm();
    } else if (upper.contains(QLatin1String("DEADLOCK"))) {
        result = _(QStringLiteral("Problem  :^M   İşlem yapmaya çalıştığınız kayıt baska bir^Mkullanıcı tarafından "
                                  "kullanılmaktadır."))
            + kCrLf2 + _(QStringLiteral("Çözüm  :^M   Diğer kullanıcı işlemini bitirdikten sonra yeniden deneyiniz..."))
            + kCrLf2
            + _(QStringLiteral("NOT : Düzenleme işlemine başlamadan önce mutlaka,^M\"Kaydı Yenile (Refresh)\" butonuna "
                               "basınız..."));
    } else if (upper.contains(QLatin1String("YOUR USER NAME AND PASSWORD"))
               || Mesaj.toLower().contains(QLatin1String("login failed for user"))) {
        // The "login failed for user" test lower-cases the original message; it matches the same
        // texts an upper-case test would.
        result = _(QStringLiteral("Problem  :^M   Geçersiz kullanıcı adı veya parolası...")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   Kullanıcı adını ve parolasını yeniden giriniz..")) + kCrLf2
            + _(QStringLiteral("NOT : Programı Client olarak kullanıyorsanız, Server bilgisayara ^Mkullanıcı hesabınızın "
                               "kaydedildiğinden emin olunuz..."));
    } else if (upper.contains(QLatin1String("I/O ERROR FOR FILE"))
               || (upper.contains(QLatin1String("I/O ERROR DURING")) && upper.contains(QLatin1String("FOR FILE")))) {
        // Firebird names the file in double quotes after "for file" (older servers:
        // "I/O error for file", newer: "I/O error during "open" operation for file").
        const QString file = QuotedAfter(Mesaj, upper, QStringLiteral("FOR FILE"));
        // If the message has no quoted name after "for file", the user sees an empty pair of
        // quotes.
        result = _(QStringLiteral("Problem  :^M   Veritabanı dosyasına bağlanılamadı.")) + kCrLf + QStringLiteral("   \"")
            + file + u'"' + kCrLf2 + _(QStringLiteral("Çözüm  :^M   Yolun doğruluğunu kontrol edip yeniden deneyiniz.."));
        // Only the connection is closed here; the main form stays open.
        CloseConnection(*this, MasterDB);
    } else if (ContainsAny(upper, {"CANVAS DOES NOT ALLOW DRAWING", "PARAMETRE HATALI", "OUT OF SYSTEM RESOURCE"})) {
        result = _(QStringLiteral("Problem  :^M   Yetersiz sistem kaynakları...")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   1- Programı kapatıp yeniden açınız.^M   2- Bilgisayarı yeniden başlatınız."));
    } else if (upper.startsWith(QLatin1String("CONNECTION FAILED")) || upper.startsWith(QLatin1String("CONNECT TIME OUT"))) {
        // startsWith is used, so these phrases match only at the very beginning of the message.
        result = _(QStringLiteral("Problem  :^M   Aktif bir internet bağlantısı bulunamadı...")) + kCrLf2
            + _(QStringLiteral("Çözüm :^M   İşletim sistemi internete bağlanma yönlendirmelerini inceleyiniz."));
    } else if (upper.contains(QLatin1String("CANNOT INSERT INTO DATASET"))) {
        result = _(QStringLiteral("Problem  :^M   Kayıt eklemek için yetkiniz yok.")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   Program yöneticinize başvurunuz."));
    } else if (upper.contains(QLatin1String("CANNOT UPDATE")) || upper.contains(QLatin1String("MODIFY A READ-ONLY DATASET"))) {
        // "CANNOT UPDATE" is broad, but it is tested after the insert check, so insert failures
        // keep their own text.
        result = _(QStringLiteral("Problem  :^M   Kayıt düzenlemek için yetkiniz yok.")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   Program yöneticinize başvurunuz."));
    } else if (upper.contains(QLatin1String("CANNOT DELETE FROM DATASET"))) {
        result = _(QStringLiteral("Problem  :^M   Kayıt silmek için yetkiniz yok.")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   Program yöneticinize başvurunuz."));
    } else if (upper.contains(QLatin1String("NEW SIZE SPECIFIED FOR COLUMN"))) {
        result = _(QStringLiteral("Problem  :^M   Girilen alan boyutu önceki alan boyutundan küçük olamaz.")) + kCrLf2
            + _(QStringLiteral("Çözüm  :^M   Girilen yeni alan boyutunu eski alan boyutundan daha uzun giriniz."));
    } else if (upper.contains(QLatin1String("SQLITE"))
               && ContainsAny(upper, {"DATABASE IS LOCKED", "TABLE IS LOCKED"})) {
        // Both conditions must hold, so a lock message without "SQLITE" in it goes on to
        // UNIQUEMesajBul instead.
        result = _(QStringLiteral("Yerel veritabanı üzerinde şuan devam eden bir işlem var ve veritabanı kilitli!")) + kCrLf
            + _(QStringLiteral("Lütfen daha sonra tekrar deneyiniz."));
    } else {
        // Returns empty for anything that is not a unique-key violation, which tells HataMesajBul
        // to fall back.
        result = UNIQUEMesajBul(MasterDB, Mesaj);
    }
    return result;
}

QString TOyGenelCmp::UNIQUEMesajBul(platform::TADConnection *MasterDB, const QString &Mesaj)
{
    const QString upper = Mesaj.toUpper();
    // Both the SQL Server and the Firebird wording are accepted; any other message returns an
    // empty string.
    if (!upper.contains(QLatin1String("VIOLATION OF UNIQUE KEY CONSTRAINT"))
        && !upper.contains(QLatin1String("PRIMARY OR UNIQUE KEY")))
        return QString();

    QString table;
    QString field;
    // Without a connection, the catalogue is not asked, and the message is built with an empty
    // table and field.
    if (MasterDB) {
        platform::TADQuery query;
        query.SetConnection(MasterDB);
        // The catalogue is asked with the name bound, never pasted into the text.
        auto firstRow = [&query](const QString &sql, const QString &name) {
            query.Close();
            query.SetSQLText(sql);
            query.ParamByName(QStringLiteral("NAME")).SetAsString(name);
            query.Open();
            return !query.Eof();
        };
        // Every database type other than SQL Server is looked up in the RDB$ system tables.
        if (FDatabaseType == dbtSQLServer) {
            // Violation of UNIQUE KEY constraint 'NAME'. Cannot insert duplicate key ...
            const QString constraint = QuotedAfter(Mesaj, upper, QStringLiteral("UNIQUE KEY CONSTRAINT"), u'\'');
            if (firstRow(QStringLiteral(
                             "SELECT c.name column_name, object_name(i.object_id) table_name FROM SYS.indexes AS i "
                             "INNER JOIN sys.index_columns AS ic ON (i.object_id = ic.object_id AND i.index_id = "
                             "ic.index_id) INNER JOIN sys.columns AS c ON (ic.object_id = c.object_id AND c.column_id "
                             "= ic.column_id) JOIN sys.tables AS T ON (T.OBJECT_ID=i.object_id) WHERE i.name = :NAME"),
                         constraint)) {
                // Only the first row is read, so a key over several columns names just one of
                // them.
                field = query.Fields()[0]->AsString().trimmed();
                table = query.Fields()[1]->AsString().trimmed();
            }
        } else {
            // violation of PRIMARY or UNIQUE KEY constraint "NAME" on table "TABLE": the
            // name between the quotes, whether the engine made it (INTEG_n) or the
            // database's author named it.
            const QString constraint = QuotedAfter(Mesaj, upper, QStringLiteral("KEY CONSTRAINT"));
            if (firstRow(QStringLiteral("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS "
                                        "WHERE RDB$CONSTRAINT_NAME=:NAME"),
                         constraint)) {
                // Catalogue name columns can come back blank-padded, hence the trimming before the
                // name is reused as a parameter.
                const QString index = query.Fields()[0]->AsString().trimmed();
                table = query.Fields()[1]->AsString().trimmed();
                // A second lookup maps the constraint's index to its column; again only the first
                // segment row is used.
                if (firstRow(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME=:NAME"),
                             index))
                    field = query.Fields()[0]->AsString().trimmed();
            }
        }
        // Closed here on the normal path; if Open throws, the local query is destroyed as the
        // exception unwinds.
        query.Close();
    }

    QString shownField = field;
    // Two known column names get readable labels; every other column name is shown as it is
    // stored.
    if (field == u"GRUP_ADI")
        shownField = QStringLiteral("GRUP ADI");
    else if (field == u"USERNAME")
        shownField = QStringLiteral("KULLANICI ADI");
    // Tabs line the two labels up: one tab after "Veri Tablosu" and two after the shorter "Veri
    // Alanı".
    return _(QStringLiteral("Problem  :^M   Bu veri değeri daha önce kaydedilmiş.")) + kCrLf + _(QStringLiteral("Veri Tablosu"))
        + QStringLiteral("\t: ") + table + kCrLf + _(QStringLiteral("Veri Alanı")) + QStringLiteral("\t\t: ") + shownField
        + kCrLf2 + _(QStringLiteral("Çözüm  :^M   Veri değerini değiştirerek yeniden kaydediniz..."));
}
