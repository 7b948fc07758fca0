// Registers the media framework's file formats once; see ShellMediaFormats.h.
#include "ingestdesk/shell/ShellMediaFormats.h"

#include "media/formats/audio/AudioFileFactories.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/formats/captions/CaptionFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/rawvideo/RawVideoFileFactories.h"
#include "media/formats/stills/StillFileFactories.h"

#include <mutex>

// Runs the six installers in the order listed on the first call; the flag is a function-local
// static shared by all callers, so a concurrent caller waits until they have returned and a later
// call does nothing.
void installMediaFileFormats()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InstallMovieFileFactories();
        InstallAviFileFactories();
        InstallRawVideoFileFactories();
        InstallAudioFileFactories();
        InstallStillFileFactories();
        InstallCaptionFileFactories();
    });
}
