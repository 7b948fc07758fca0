// The flat C interface of a plug-in library: the 28 entry points, by index,
// that a library exports (default visibility, C linkage) so that the
// framework can drive a module and data objects living inside it. Handles
// are small integers the plug-in hands out; every entry answers 0 for
// success. Plug-ins include this header to get the signatures right.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kZavPluginIdSize = 256,     // ZAVLibGetId buffer
    kZavPluginTextSize = 4096,  // every text buffer of the queries
};

typedef int (*ZAVLibGetIdFn)(char* buffer, int size);
typedef int (*ZAVLibInitializeFn)(int* module);
typedef int (*ZAVLibFinalizeFn)(int module);
typedef int (*ZAVLibOpenFn)(int module);
typedef int (*ZAVLibCloseFn)(int module);
typedef int (*ZAVLibDataFn)(int module, int data);   // Set, Query, Read, Write
typedef int (*ZAVLibDoFn)(int module, int source, int target);
typedef int (*ZAVDataInitializeFn)(const char* typeName, int* data);
typedef int (*ZAVDataFinalizeFn)(int data);
typedef int (*ZAVDataSetType64Fn)(int data, int key, uint32_t low, uint32_t high);
typedef int (*ZAVDataSetTypeColorFn)(int data, int key, double c0, double c1, double c2, double c3, int zero);
typedef int (*ZAVDataSetTypePathFn)(int data, int key, const char* text);
typedef int (*ZAVDataSetTypeRectFn)(int data, int key, int left, int top, int right, int bottom);
typedef int (*ZAVDataSetTypeTimeBaseFn)(int data, int key, uint32_t scaleLow, uint32_t scaleHigh,
                                        uint32_t durationLow, uint32_t durationHigh);
typedef int (*ZAVDataSetTypeAudioBaseFn)(int data, int key, int rate, int bytesPerSample, int channels,
                                         int bigEndian, int isFloat, int interleaved);
typedef int (*ZAVDataSetTypeMetadataFn)(int data, int key, int index, const char* text);
typedef int (*ZAVDataQueryType64Fn)(int data, int key, int64_t* value);
typedef int (*ZAVDataQueryType64NFn)(int data, int key, int64_t* value, int index);
typedef int (*ZAVDataQueryTypePathNFn)(int data, int key, char* buffer, int size, int index);
typedef int (*ZAVDataQueryTypeColorFn)(int data, int key, double* c0, double* c1, double* c2, double* c3,
                                       int* space);
typedef int (*ZAVDataQueryTypePathFn)(int data, int key, char* buffer, int size);
typedef int (*ZAVDataQueryTypeRectFn)(int data, int key, int* left, int* top, int* right, int* bottom);
typedef int (*ZAVDataQueryTypeTimeBaseFn)(int data, int key, int* scale, int* duration);
typedef int (*ZAVDataQueryTypeAudioBaseFn)(int data, int key, int* rate, int* bytesPerSample, int* channels,
                                           int* bigEndian, int* isFloat, int* interleaved);
typedef int (*ZAVDataQueryTypeMetadataFn)(int data, int key, int index, char* buffer, int size);

#ifdef __cplusplus
}
#endif
