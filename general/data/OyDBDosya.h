#pragma once

#include <QString>

namespace platform {
class TADConnection;
}

/// The number of files stored for the record BagKodu (rows of DOSYA whose BAGKODU is
/// BagKodu, bound as a parameter), connecting first when needed. Raises
/// platform::EDatabaseError when the query fails.
int DosyaSayisiAl(platform::TADConnection *Connection, const QString &BagKodu);
