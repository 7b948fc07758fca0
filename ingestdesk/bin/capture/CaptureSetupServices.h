// What the capture setup and batch capture need of the engines' user-interface
// side: the process-wide codec collection, the capturing flag and the viewer
// state's device node. One place, so the panel's code reads the same
// whichever module answers.
#pragma once

class RynData;
class RynDevice;
class UvoViewerState;

namespace CaptureSetupServices {

// The codec collection's features (or a command for it); false when absent.
bool queryCodecCollection(RynData *data);
bool writeCodecCollection(RynData *data);
// A capture runs somewhere in the process.
bool isCapturing();
// The viewer state's device node; with readyOnly only a device that is ready.
RynDevice *viewerStateDevice(UvoViewerState *state, bool readyOnly);

}  // namespace CaptureSetupServices
