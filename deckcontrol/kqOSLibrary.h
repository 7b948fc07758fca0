// Shared libraries of the deck-control library. Libraries are loaded only by
// absolute path: a bare name ("hbw.dll", "hbw.so") is looked for in the
// program's own folder and in the installation's library folders, never on
// the system's search path or in the working folder.
#pragma once

void* kqOSLoadLibrary(const char* name);
void* kqOSGetProcAddress(void* module, const char* name);
int kqOSFreeLibrary(void* module);
