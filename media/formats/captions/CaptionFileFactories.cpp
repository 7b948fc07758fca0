// Factories of the caption side-file parsers for the parser registry.
#include "media/formats/captions/CaptionFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/captions/RynFileMcc.h"
#include "media/formats/captions/RynFileScc.h"

namespace {
RynFile* MakeScc() { return new RynFileScc(); }
RynFile* MakeMcc() { return new RynFileMcc(); }
} // namespace

void InstallCaptionFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileScc", &MakeScc);
    RynParserRegistry::InstallFactory("RynFileMcc", &MakeMcc);
}
