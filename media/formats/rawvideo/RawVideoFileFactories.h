// Hands the raw video file parser to the parser registry, which knows its
// type name but not its class (it lives in this layer).
#pragma once

// Installs the factory of "RynFileRawV"; call before the first clip opens.
// Safe to call more than once.
void InstallRawVideoFileFactories();
