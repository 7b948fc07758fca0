// The keys of a preset file, in the order they are written and read, each
// with the device setting it holds and the kind of its value. Some keys keep
// the spelling of the files users already have ("Ranage", "Plass"); a key
// whose spelling was mended is still read under its old one.
#pragma once

#include <cstddef>

struct PresetKey
{
    enum Kind
    {
        kInt,
        kUint,
        kBool
    };
    const char* key;
    const char* setting; // the DeviceSettings catalogue key
    Kind kind;
    bool panModeOnly;
    // Read when `key` is absent (files written before the mend); never written.
    const char* oldKey = nullptr;
};

const PresetKey* PresetKeys(size_t& count);
