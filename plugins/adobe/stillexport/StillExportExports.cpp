// The shared object's exports: the two entry points named by the property
// lists (one per menu entry), the dispatcher, and the resource table a host
// reads to list the module's menu entries before calling it.
#include "plugins/adobe/stillexport/StillExport.h"

#define STILL_EXPORT extern "C" __attribute__((visibility("default")))

// The dispatcher with the show-dialog flag; defined here so that it is
// exported (the static core's symbols are all hidden).
STILL_EXPORT void PluginMainDo(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result,
                               bool showDialog)
{
    StillExportDispatch(selector, parameterBlock, data, result, showDialog);
}

STILL_EXPORT void PluginMain(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result)
{
    PluginMainDo(selector, parameterBlock, data, result, true);
}

STILL_EXPORT void PluginMain2(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result)
{
    PluginMainDo(selector, parameterBlock, data, result, false);
}

extern "C" {
__attribute__((visibility("default"))) int StillExportResourceCount = 0;
__attribute__((visibility("default"))) const PIResourceBlob* StillExportResources =
    StillExportResourceTable(&StillExportResourceCount);
}
