// A plug-in library for the bridge tests: it exports the 28 entry points for
// a toy data type "RynDataToy" and answers a "RynDataMediaFeatures" query
// with one extension, as a parser plug-in would. Built several times with a
// different id (TOY_ID), extension (TOY_EXT) and, with TOY_MINIMAL, without
// the module's data entries, so that missing entry points can be tested.
//
// Toy module behaviour (what the tests observe):
//   Set / Write of a toy object store its values in the module; Write
//   answers 5 while the module is not open, and 12 when key 1 is -1.
//   Query answers the stored values plus key 2 = opens, key 3 = closes,
//   key 4 = the module handle; it answers 7
//   when the asked key 1 is 99.
//   Read answers the stored values with key 2 = 2 x key 1 and returns 9 when
//   key 1 is -1 (the values are still there to copy back).
//   ZAVDataInitialize of "RynDataNone" answers handle 0.
//   ToyCounters (not a plug-in entry) tells how many modules were closed
//   and finalized, for tests that keep the library mapped.
#include "media/core/plugin/DynlibPluginApi.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#define TOY_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef TOY_ID
#define TOY_ID "RynFileToy"
#endif
#ifndef TOY_EXT
#define TOY_EXT "toy"
#endif

namespace {

struct Values {
    std::map<int, int64_t> v64;
    std::map<int, std::string> text;
    std::map<int, std::array<int, 4>> rect;
    std::map<int, std::array<int, 2>> timeBase;
    std::map<int, std::array<int, 6>> audio;
    std::map<int, std::array<double, 5>> color;
    std::map<int, std::array<std::string, 7>> meta;
};

struct Object {
    std::string type;
    Values values;
};

struct Module {
    bool open = false;
    int opens = 0;
    int closes = 0;
    Values stored;
};

std::map<int, Object> g_objects;
std::map<int, Module> g_modules;
int g_nextObject = 1;
int g_nextModule = 100;
int g_finalized = 0;
int g_closed = 0;

Object* Find(int handle)
{
    auto it = g_objects.find(handle);
    return it == g_objects.end() ? nullptr : &it->second;
}

Module* FindModule(int handle)
{
    auto it = g_modules.find(handle);
    return it == g_modules.end() ? nullptr : &it->second;
}

int CopyText(const std::string& s, char* buffer, int size)
{
    if (!buffer || size < 1)
        return 3;
    snprintf(buffer, static_cast<size_t>(size), "%s", s.c_str());
    return 0;
}

// A parser's capability list, as a plug-in parser would report it.
int FeaturesCount(int key)
{
    switch (key) {
    case 6: return 1;   // extensions
    case 9: return 1;   // toolkit texts
    case 14: return 1;  // video codes
    default: return 0;  // audio codes (19), texts (21)
    }
}

} // namespace

TOY_EXPORT int ZAVLibGetId(char* buffer, int size)
{
    return CopyText(TOY_ID, buffer, size);
}

TOY_EXPORT int ZAVLibInitialize(int* module)
{
    if (!module)
        return 3;
    *module = g_nextModule++;
    g_modules[*module] = Module();
    return 0;
}

TOY_EXPORT void ToyCounters(int* closed, int* finalized)
{
    *closed = g_closed;
    *finalized = g_finalized;
}

TOY_EXPORT int ZAVLibFinalize(int module)
{
    ++g_finalized;
    return g_modules.erase(module) ? 0 : 3;
}

TOY_EXPORT int ZAVLibOpen(int module)
{
    Module* m = FindModule(module);
    if (!m)
        return 7;
    m->open = true;
    ++m->opens;
    return 0;
}

TOY_EXPORT int ZAVLibClose(int module)
{
    Module* m = FindModule(module);
    if (!m)
        return 7;
    m->open = false;
    ++m->closes;
    ++g_closed;
    return 0;
}

#ifndef TOY_MINIMAL
TOY_EXPORT int ZAVLibSet(int module, int data)
{
    Module* m = FindModule(module);
    Object* o = Find(data);
    if (!m || !o)
        return 7;
    m->stored = o->values;
    return 0;
}

TOY_EXPORT int ZAVLibWrite(int module, int data)
{
    Module* m = FindModule(module);
    Object* o = Find(data);
    if (!m || !o)
        return 7;
    if (!m->open)
        return 5;
    if (o->values.v64.count(1) && o->values.v64[1] == -1)
        return 12;
    m->stored = o->values;
    return 0;
}

TOY_EXPORT int ZAVLibQuery(int module, int data)
{
    Module* m = FindModule(module);
    Object* o = Find(data);
    if (!m || !o)
        return 7;
    if (o->type == "RynDataMediaFeatures")
        return 0;   // the object answers its fixed list by itself
    if (o->values.v64.count(1) && o->values.v64[1] == 99)
        return 7;
    o->values = m->stored;
    o->values.v64[2] = m->opens;
    o->values.v64[3] = m->closes;
    o->values.v64[4] = module;
    return 0;
}

TOY_EXPORT int ZAVLibRead(int module, int data)
{
    Module* m = FindModule(module);
    Object* o = Find(data);
    if (!m || !o)
        return 7;
    const int64_t frame = o->values.v64.count(1) ? o->values.v64[1] : 0;
    o->values = m->stored;
    o->values.v64[1] = frame;
    o->values.v64[2] = frame * 2;
    return frame == -1 ? 9 : 0;
}

TOY_EXPORT int ZAVLibDo(int, int, int)
{
    return 3;
}
#endif

TOY_EXPORT int ZAVDataInitialize(const char* typeName, int* data)
{
    if (!typeName || !data)
        return 3;
    if (strcmp(typeName, "RynDataNone") == 0) {
        *data = 0;
        return 0;
    }
    *data = g_nextObject++;
    g_objects[*data].type = typeName;
    return 0;
}

TOY_EXPORT int ZAVDataFinalize(int data)
{
    return g_objects.erase(data) ? 0 : 3;
}

TOY_EXPORT int ZAVDataSetType64(int data, int key, uint32_t low, uint32_t high)
{
    Object* o = Find(data);
    if (!o)
        return 3;
    o->values.v64[key] = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    return 0;
}

TOY_EXPORT int ZAVDataSetTypeColor(int data, int key, double c0, double c1, double c2, double c3, int zero)
{
    Object* o = Find(data);
    if (!o)
        return 3;
    o->values.color[key] = {c0, c1, c2, c3, static_cast<double>(zero)};
    return 0;
}

TOY_EXPORT int ZAVDataSetTypePath(int data, int key, const char* text)
{
    Object* o = Find(data);
    if (!o || !text)
        return 3;
    o->values.text[key] = text;
    return 0;
}

TOY_EXPORT int ZAVDataSetTypeRect(int data, int key, int left, int top, int right, int bottom)
{
    Object* o = Find(data);
    if (!o)
        return 3;
    // Kept as given; a plug-in may hand them back in either order.
    o->values.rect[key] = {left, top, right, bottom};
    return 0;
}

TOY_EXPORT int ZAVDataSetTypeTimeBase(int data, int key, uint32_t scaleLow, uint32_t, uint32_t durationLow,
                                      uint32_t)
{
    Object* o = Find(data);
    if (!o)
        return 3;
    o->values.timeBase[key] = {static_cast<int>(scaleLow), static_cast<int>(durationLow)};
    return 0;
}

TOY_EXPORT int ZAVDataSetTypeAudioBase(int data, int key, int rate, int bytesPerSample, int channels,
                                       int bigEndian, int isFloat, int interleaved)
{
    Object* o = Find(data);
    if (!o)
        return 3;
    o->values.audio[key] = {rate, bytesPerSample, channels, bigEndian, isFloat, interleaved};
    return 0;
}

TOY_EXPORT int ZAVDataSetTypeMetadata(int data, int key, int index, const char* text)
{
    Object* o = Find(data);
    if (!o || !text || index < 0 || index > 6)
        return 3;
    o->values.meta[key][static_cast<size_t>(index)] = text;
    return 0;
}

TOY_EXPORT int ZAVDataQueryType64(int data, int key, int64_t* value)
{
    Object* o = Find(data);
    if (!o || !value)
        return 3;
    if (o->type == "RynDataMediaFeatures") {
        if (key == 0)
            return 3;
        *value = FeaturesCount(key);
        return 0;
    }
    auto it = o->values.v64.find(key);
    if (it == o->values.v64.end())
        return 3;
    *value = it->second;
    return 0;
}

TOY_EXPORT int ZAVDataQueryType64N(int data, int key, int64_t* value, int index)
{
    Object* o = Find(data);
    if (!o || !value || o->type != "RynDataMediaFeatures" || index != 0)
        return 8;
    switch (key) {
    case 4: *value = 0x0F; return 0;                // writable, readable, frames, audio
    case 12: *value = 0x746F7931; return 0;         // 'toy1'
    default: return 3;
    }
}

TOY_EXPORT int ZAVDataQueryTypePathN(int data, int key, char* buffer, int size, int index)
{
    Object* o = Find(data);
    if (!o || o->type != "RynDataMediaFeatures" || index != 0)
        return 8;
    switch (key) {
    case 1: case 7: case 10: return CopyText(TOY_ID, buffer, size);
    case 2: case 11: return CopyText(TOY_EXT, buffer, size);
    case 3: return CopyText("Toy File", buffer, size);
    case 5: return CopyText("", buffer, size);
    case 8: return CopyText("Toy Plug-in Parser", buffer, size);
    case 13: return CopyText("toy1", buffer, size);
    default: return 3;
    }
}

TOY_EXPORT int ZAVDataQueryTypeColor(int data, int key, double* c0, double* c1, double* c2, double* c3,
                                     int* space)
{
    Object* o = Find(data);
    if (!o || !c0 || !c1 || !c2 || !c3 || !space)
        return 3;
    auto it = o->values.color.find(key);
    if (it == o->values.color.end())
        return 3;
    *c0 = it->second[0];
    *c1 = it->second[1];
    *c2 = it->second[2];
    *c3 = it->second[3];
    *space = static_cast<int>(it->second[4]);
    return 0;
}

TOY_EXPORT int ZAVDataQueryTypePath(int data, int key, char* buffer, int size)
{
    Object* o = Find(data);
    if (!o)
        return 3;
    auto it = o->values.text.find(key);
    if (it == o->values.text.end())
        return 3;
    return CopyText(it->second, buffer, size);
}

TOY_EXPORT int ZAVDataQueryTypeRect(int data, int key, int* left, int* top, int* right, int* bottom)
{
    Object* o = Find(data);
    if (!o || !left || !top || !right || !bottom)
        return 3;
    auto it = o->values.rect.find(key);
    if (it == o->values.rect.end())
        return 3;
    *left = it->second[0];
    *top = it->second[1];
    *right = it->second[2];
    *bottom = it->second[3];
    return 0;
}

TOY_EXPORT int ZAVDataQueryTypeTimeBase(int data, int key, int* scale, int* duration)
{
    Object* o = Find(data);
    if (!o || !scale || !duration)
        return 3;
    auto it = o->values.timeBase.find(key);
    if (it == o->values.timeBase.end())
        return 3;
    *scale = it->second[0];
    *duration = it->second[1];
    return 0;
}

TOY_EXPORT int ZAVDataQueryTypeAudioBase(int data, int key, int* rate, int* bytesPerSample, int* channels,
                                         int* bigEndian, int* isFloat, int* interleaved)
{
    Object* o = Find(data);
    if (!o || !rate || !bytesPerSample || !channels || !bigEndian || !isFloat || !interleaved)
        return 3;
    auto it = o->values.audio.find(key);
    if (it == o->values.audio.end())
        return 3;
    *rate = it->second[0];
    *bytesPerSample = it->second[1];
    *channels = it->second[2];
    *bigEndian = it->second[3];
    *isFloat = it->second[4];
    *interleaved = it->second[5];
    return 0;
}

TOY_EXPORT int ZAVDataQueryTypeMetadata(int data, int key, int index, char* buffer, int size)
{
    Object* o = Find(data);
    if (!o || index < 0 || index > 6)
        return 3;
    auto it = o->values.meta.find(key);
    if (it == o->values.meta.end())
        return 3;
    return CopyText(it->second[static_cast<size_t>(index)], buffer, size);
}
