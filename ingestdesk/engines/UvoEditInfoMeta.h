// Makes the edit-info value known to Qt's meta-type system, so that Qt
// programs can pass it through queued signal connections. Included only by
// Qt code; the engines library itself does not use Qt.
#pragma once

#include "ingestdesk/engines/UvoEditInfo.h"

#include <QMetaType>

Q_DECLARE_METATYPE(UvoEditInfo)

// Call once before the first queued connection that carries the value.
inline int registerUvoEditInfo()
{
    return qRegisterMetaType<UvoEditInfo>("UvoEditInfo");
}
