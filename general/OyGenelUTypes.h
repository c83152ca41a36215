#pragma once

#include "DataSet.h"

#include <QString>

#include <array>

/// The comparisons SQLFiltreKodOlustur writes after a field name.
enum TSQLFilterTypeA {
    sftEsitA,
    sftKucukA,
    sftBuyukA,
    sftEsitDegilA,
    sftKucukEsitA,
    sftBuyukEsitA,
    sftLike1A,
    sftNotLike1A,
    sftLike2A,
    sftNotLike2A,
    sftIsNullA,
    sftIsNotNullA
};

/// The hundred-slot string array: an empty string marks a free slot.
using TStringArrayYuz = std::array<QString, 100>;

/// How SayiYuvarla rounds: half-up with a tolerance, down, or up.
enum TSayiYuvarlaDrmA { sydOtomatik = 0, sydAsagi = 1, sydYukari = 2 };

/// What the first bytes of a file say about its text encoding.
enum TOyFileHeader { fhUnknown, fhUTF8, fhUTF8_BI, fhUTF8_LI, fhAscii };

/// The HTTP method of an exchange with the ERP server.
enum TMessageType { HTTP_POST = 0, HTTP_GET = 1 };
