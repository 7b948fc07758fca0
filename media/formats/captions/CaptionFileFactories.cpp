// Factories of the caption side-file parsers for the parser registry.
#include "media/formats/captions/CaptionFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/captions/RynFileScc.h"

namespace {
RynFile* MakeScc() { return new RynFileScc(); }
} // namespace

void InstallCaptionFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileScc", &MakeScc);
}
