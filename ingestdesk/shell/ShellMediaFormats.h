// The file formats the program reads and writes (movies, AVI, raw video,
// audio, stills, caption side files), registered with the media framework
// once per process before any clip is opened.
#pragma once

void installMediaFileFormats();
