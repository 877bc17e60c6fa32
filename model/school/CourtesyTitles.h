#pragma once

#include "core/ConstantLists.h"

#include <QString>

// The short courtesy title of a title code; the empty text for 0 and for
// codes outside the list.
inline QString TitreCourt(int code)
{
    return code >= 0 && code < TitresCourts.size() ? TitresCourts[code] : QString();
}

// Title codes beyond the list are stored as "no title".
inline int ValidTitleCode(int code)
{
    return code >= 0 && code < 4 ? code : 0;
}
