// Hands the audio file parsers to the parser registry, which knows their
// type names but not their classes (they live in this layer).
#pragma once

// Installs the factories of "RynFileWav" and "RynFileRawA"; call before the first clip opens.
// Safe to call more than once.
void InstallAudioFileFactories();
