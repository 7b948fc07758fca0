// Bridges to the data singleton and the viewer state.
#include "ingestdesk/bin/capture/CaptureSetupServices.h"

#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"

namespace CaptureSetupServices {

// Forwards codec queries and the capturing flag to the data singleton and device lookups to the
// viewer state, turning a pack call's 0 into true and answering a null viewer state with a null
// device.
bool queryCodecCollection(RynData *data)
{
    return UvoDataSingleton::instance()->queryPack(data) == 0;
}

bool writeCodecCollection(RynData *data)
{
    return UvoDataSingleton::instance()->writePack(data) == 0;
}

bool isCapturing()
{
    return UvoDataSingleton::isCapturing();
}

RynDevice *viewerStateDevice(UvoViewerState *state, bool readyOnly)
{
    if (!state)
        return nullptr;
    return readyOnly ? state->deviceIfReady() : state->device();
}

}  // namespace CaptureSetupServices
