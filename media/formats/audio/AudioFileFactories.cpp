// Factories of the audio file parsers for the parser registry.
#include "media/formats/audio/AudioFileFactories.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/formats/audio/RynFileRawA.h"
#include "media/formats/audio/RynFileWav.h"

namespace {
RynFile* MakeWav() { return new RynFileWav(); }
RynFile* MakeRawA() { return new RynFileRawA(); }
} // namespace

void InstallAudioFileFactories()
{
    RynParserRegistry::InstallFactory("RynFileWav", &MakeWav);
    RynParserRegistry::InstallFactory("RynFileRawA", &MakeRawA);
}
