/*
 * Counts the DOSYA rows whose BAGKODU matches the given key, opening the connection first if it is
 * closed.
 */
#include "OyDBDosya.h"

#include "SqlConnection.h"

int DosyaSayisiAl(platform::TADConnection *Connection, const QString &BagKodu)
{
    if (!Connection)
        throw platform::EDatabaseError(QStringLiteral("DosyaSayisiAl: no connection"));
    if (!Connection->Connected())
        Connection->Open();
    return Connection
        ->ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM DOSYA WHERE BAGKODU=:BAGKODU"), {BagKodu})
        .toInt();
}
