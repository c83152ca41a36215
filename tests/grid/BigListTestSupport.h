#pragma once

// A long list for the grid's tests and benchmarks, made by the Firebird engine itself in
// a test database (FirebirdTestSupport.h).

#include <QString>

namespace gridtest {

/// The script of a table BUYUK (ID INTEGER, TUTAR NUMERIC(15,2)) of rows records that the
/// engine makes itself: ID 1 to rows, amounts spread between -250 and 750; with
/// someAmountsNull every 97th amount is NULL.
inline QString BigListScript(int rows, bool someAmountsNull = false)
{
    const QString amount = QStringLiteral("MOD(:I * 7919, 100003) / 100.0 - 250");
    return QStringLiteral("CREATE TABLE BUYUK (ID INTEGER NOT NULL, TUTAR NUMERIC(15,2));\nCOMMIT;\nSET TERM ^ ;\n"
                          "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                          "INSERT INTO BUYUK VALUES (:I, %2); "
                          "I = I + 1; END END^\nSET TERM ; ^")
        .arg(rows)
        .arg(someAmountsNull ? QStringLiteral("IIF(MOD(:I, 97) = 0, NULL, %1)").arg(amount) : amount);
}

} // namespace gridtest
