// Bridges to the data singleton and the viewer state.
#include "ingestdesk/bin/capture/CaptureSetupServices.h"

namespace CaptureSetupServices {

bool queryCodecCollection(RynData *)
{
    return false;
}

bool writeCodecCollection(RynData *)
{
    return false;
}

bool isCapturing()
{
    return false;
}

RynDevice *viewerStateDevice(UvoViewerState *, bool)
{
    return nullptr;
}

}  // namespace CaptureSetupServices
