// Results of the media framework's module and data-object operations. The
// numbers are part of the module protocol (plug-in libraries answer them
// too); the module and data-object bases answer only kRynOk,
// kRynNotSupported and kRynOutOfRange, and each module class documents
// which of the others it answers and when.
#pragma once

enum RynResult : int {
    kRynOk = 0,
    kRynNotOpen = 1,          // a parser closed that is not open; a coding call failed
    kRynAlreadyOpen = 2,      // a parser opened twice; devices: board claimed by another application
    kRynNotSupported = 3,     // data type, key, typed operation, operation or entry point not handled
    kRynNoMemory = 4,         // out of memory, a buffer over its limit, a container full, no coded data
    kRynIoFailure = 5,        // input/output failure or a missing file path
    kRynNoCard = 6,           // devices: the card object could not be made
    kRynMissing = 7,          // a linked module, parser, device or library missing; a library, the platform
                              // or the card refused (open, create, a card operation, a ring not running)
    kRynOutOfRange = 8,       // an index or value out of range
    kRynNoDeviceNode = 10,    // viewer state: no device node, or no clip to match it to
    kRynNoImage = 11,         // devices: a frame without a video image
    kRynLibraryFailure = 12,  // a run-time library that cannot be loaded or whose call failed
    kRynNotReady = 13,        // devices: the frame ring is not ready; try again
    kRynUnchanged = 15,       // a status value that did not change; an item that was not found
    kRynStillFinishing = 16,  // viewer state: the last take is still being finished
    kRynWrongKind = 18,       // a text index beyond a status list; files: a file of another kind, a pixel
                              // code a writer cannot store; devices: a buffer without a data address
    kRynDeckFailure = 20,     // deck protocols: the deck command failed
    kRynBadCaptionFile = 21,  // a malformed caption file
    kRynInputChanged = 22,    // capture: the input format changed during the take
};
