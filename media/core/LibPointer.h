// One entry of a module's link list. It only points: it never owns or
// deletes the module, and copying an entry copies the pointer.
#pragma once

class RynLib;

class LibPointer {
public:
    LibPointer() : lib(nullptr) {}
    explicit LibPointer(RynLib* module) : lib(module) {}
    LibPointer(const LibPointer&) = default;
    LibPointer& operator=(const LibPointer&) = default;
    virtual ~LibPointer() { lib = nullptr; }

    RynLib* lib;
};
