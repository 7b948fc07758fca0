// Hands the AVI file parser to the parser registry, which knows its type
// name but not its class (it lives in this layer).
#pragma once

// Installs the factory of "RynFileAvi"; call before the first clip opens.
// Safe to call more than once.
void InstallAviFileFactories();
