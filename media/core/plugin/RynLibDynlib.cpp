// The plug-in library bridge module.
#include "media/core/plugin/RynLibDynlib.h"

#include "media/core/plugin/DynlibPlugin.h"
#include "media/core/plugin/DynlibPluginApi.h"
#include "media/core/plugin/RynDataDynlibGlue.h"

#include <cstring>

RynLibDynlib::RynLibDynlib() : m_plugin(nullptr), m_module(0), m_loaded(false), m_opened(false)
{
    SetName("RynLibDynlib");
}

RynLibDynlib::~RynLibDynlib()
{
    // Named with its class because a destructor does not reach an override in a derived class.
    // After an earlier Close this second pass finds no plug-in and calls nothing in one.
    RynLibDynlib::Close();
}

// Open, Set and each exchange come through here, and the m_loaded test makes repeated calls cheap.
// It also means that a path set while a library is loaded is used only after Close, at the next
// load.
int RynLibDynlib::LoadPlugin()
{
    if (m_loaded)
        return 0;
    char path[DynlibPlugin::kPathSize] = {};
    RynPath p;
    if (m_path.QueryTypePath(RynDataDynlib::kPath, &p) == 0)
        p.GetNarrow(path, sizeof path);
    // Kept when a later step fails, so another attempt reuses the same loader; Close deletes it.
    if (!m_plugin)
        m_plugin = new DynlibPlugin;
    m_plugin->SetPath(path);
    if (!m_plugin->Load())
        return 3;

    auto getId = m_plugin->Get<ZAVLibGetIdFn>(DynlibPlugin::kLibGetId);
    if (!getId)
        return 3;
    char id[kZavPluginIdSize] = {};
    int status = getId(id, sizeof id);
    id[sizeof id - 1] = '\0';
    // A refused id keeps the former name and does not stop the load: status is overwritten by the
    // initialize call, which decides the outcome.
    if (status == 0)
        SetName(id);
    auto init = m_plugin->Get<ZAVLibInitializeFn>(DynlibPlugin::kLibInitialize);
    if (!init)
        return 3;
    int module = 0;
    status = init(&module);
    // m_loaded is set only once the plug-in has handed out a module, so after a failure the next
    // call tries the whole load again.
    if (status == 0) {
        m_module = module;
        m_loaded = true;
    }
    return status;
}

// Only destroys the module inside the plug-in; m_module, m_loaded and the loader are left for
// Close to reset. A module handle of 0 counts as no module and answers 3.
int RynLibDynlib::UnloadPlugin()
{
    if (!m_loaded || !m_plugin || m_module == 0)
        return 3;
    auto finalize = m_plugin->Get<ZAVLibFinalizeFn>(DynlibPlugin::kLibFinalize);
    if (!finalize)
        return 3;
    finalize(m_module);
    return 0;
}

int RynLibDynlib::Open()
{
    Message("Open: %s\n", m_typeName);
    int status = LoadPlugin();
    if (status != 0)
        return status;
    auto open = m_plugin->Get<ZAVLibOpenFn>(DynlibPlugin::kLibOpen);
    if (!open)
        return kRynNotSupported;
    status = open(m_module);
    // Remembered only on success, so that Close does not send a close to a module that refused to
    // open.
    if (status == 0)
        m_opened = true;
    return status;
}

int RynLibDynlib::Close()
{
    // The plug-in's module is closed before it is destroyed, so a writer
    // inside it can finish its file.
    if (m_loaded && m_opened && m_plugin) {
        auto close = m_plugin->Get<ZAVLibCloseFn>(DynlibPlugin::kLibClose);
        if (close)
            close(m_module);
    }
    m_opened = false;
    // The finalize entry is looked up through m_plugin and guarded by m_loaded and m_module, so
    // this call must come before the delete and the resets. Clearing everything afterwards lets a
    // later Open load afresh.
    UnloadPlugin();
    delete m_plugin;
    m_plugin = nullptr;
    m_module = 0;
    m_loaded = false;
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynLibDynlib::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    // The path object is answered from m_path, so it neither reaches the plug-in nor triggers a
    // load.
    if (data->IsName("RynDataDynlib"))
        return m_path.Query(data);
    return RunExchange(data, Exchange::kQuery);
}

int RynLibDynlib::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataDynlib")) {
        int status = m_path.Set(data);
        return status != 0 ? status : LoadPlugin();
    }
    return RunExchange(data, Exchange::kSet);
}

int RynLibDynlib::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    return RunExchange(data, Exchange::kRead);
}

int RynLibDynlib::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    return RunExchange(data, Exchange::kWrite);
}

int RynLibDynlib::Do(RynData*, RynData*)
{
    return kRynNotSupported;
}

int RynLibDynlib::RunExchange(RynData* data, Exchange kind)
{
    int status = LoadPlugin();
    if (status != 0)
        return status;

    char type[256] = {};
    data->GetName(type, sizeof type);
    auto dataInit = m_plugin->Get<ZAVDataInitializeFn>(DynlibPlugin::kDataInitialize);
    if (!dataInit)
        return 3;
    int handle = 0;
    status = dataInit(type, &handle);
    if (status != 0)
        return status;
    if (handle == 0)
        return 0;   // the plug-in keeps no object of this type

    RynDataDynlibGlue glue(m_plugin, handle, type);
    // Set and Write send the object in through CopyKeys. Query and Read send only what CopyMainKey
    // copies, and get the rest through CopyKeys after the call.
    const bool whole = kind == Exchange::kSet || kind == Exchange::kWrite;
    if (whole)
        data->CopyKeys(data, &glue);
    else
        data->CopyMainKey(data, &glue);

    int entryIndex = DynlibPlugin::kLibQuery;
    switch (kind) {
    case Exchange::kQuery: entryIndex = DynlibPlugin::kLibQuery; break;
    case Exchange::kSet: entryIndex = DynlibPlugin::kLibSet; break;
    case Exchange::kRead: entryIndex = DynlibPlugin::kLibRead; break;
    case Exchange::kWrite: entryIndex = DynlibPlugin::kLibWrite; break;
    }
    // The four entries share one signature, so a single call serves them all. A missing one
    // becomes status 3 instead of an early return, because the data object must still be finalized
    // below.
    auto entry = m_plugin->Get<ZAVLibDataFn>(entryIndex);
    const int entryStatus = entry ? entry(m_module, handle) : 3;

    // Query copies back only on success, Read whatever the status: a Read answered with 5 still
    // hands over the keys and then returns 5.
    if ((kind == Exchange::kQuery && entryStatus == 0) || kind == Exchange::kRead)
        data->CopyKeys(&glue, data);

    // Comes after the copy back, as the glue reads through this handle. Past the handle test above
    // there is no early return, so each object created is finalized once.
    const int finalizeStatus = m_plugin->DataFinalize(handle);
    // A refused transfer is the caller's answer: a failing write must not
    // read as success.
    return entryStatus != 0 ? entryStatus : finalizeStatus;
}
