// A framework module implemented by a plug-in library. Setting a
// RynDataDynlib loads the library, whose id becomes this module's type name;
// Open, Query, Set, Read and Write are carried out by creating a data object
// inside the plug-in, copying keys across through a RynDataDynlibGlue,
// calling the plug-in's module entry and copying keys back.
#pragma once

#include "media/core/plugin/RynDataDynlib.h"
#include "media/core/RynLib.h"

class DynlibPlugin;

class RynLibDynlib : public RynLib {
public:
    RynLibDynlib();
    ~RynLibDynlib() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    virtual int LoadPlugin();
    virtual int UnloadPlugin();

    bool IsLoaded() const { return m_loaded; }

private:
    enum class Exchange { kQuery, kSet, kRead, kWrite };
    int RunExchange(RynData* data, Exchange kind);

    RynDataDynlib m_path;
    DynlibPlugin* m_plugin;   // owned, created on first load
    int m_module;
    bool m_loaded;
    bool m_opened;            // the plug-in's module answered its open
};
