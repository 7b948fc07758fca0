// The batch module over the four edit-list readers.
#include "media/formats/edl/RynBatch.h"
#include "base/system/ZAVAutoLock.h"
#include "media/core/RynDataEdl.h"
#include "media/core/file/RynIoFile.h"
#include "media/formats/edl/RynEdlAle.h"
#include "media/formats/edl/RynEdlFcp.h"
#include "media/formats/edl/RynEdlFlex.h"
#include "media/formats/edl/RynEdlGvg.h"

#include <memory>

// Runs one edit-list reader per file, chosen by extension. Open builds each of the four readers
// once, collects their format rows and stamps every row with its reader's index; ReadEdlFile later
// matches the file's path against those rows, builds that reader anew and drives it over a file
// module. The rows and a file description set for reading must therefore be in place before Read,
// which otherwise answers 3. Both are shared state guarded by m_lock, while the slow file work
// runs on copies outside the lock.
RynBatch::RynBatch() { SetName("RynBatch"); }

RynBatch::~RynBatch() = default;

// The caller owns the new reader. Open stores this same index in its rows, so a new case here also
// needs the loop bound in Open raised.
RynEdl* RynBatch::CreateEdlModule(int index)
{
    switch (index) {
    case 0: return new RynEdlAle();
    case 1: return new RynEdlGvg();
    case 2: return new RynEdlFlex();
    case 3: return new RynEdlFcp();
    default: return nullptr;
    }
}

int RynBatch::Open()
{
    Message("Open: %s\n", m_typeName);
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<RynEdl> module(CreateEdlModule(i));
        if (!module)
            continue;
        module->Open();  // without a file this answers 5: only the rows matter here
        RynDataEdlFeatures rows;
        module->Query(&rows);
        int64_t count = 0;
        rows.QueryType64(RynDataEdlFeatures::kRows, &count);
        // Both rows of the "edl" reader, for example, get 1 here, which ReadEdlFile later hands
        // back to CreateEdlModule. This comes before Append, while r still counts this reader's
        // rows alone.
        for (int64_t r = 0; r < count; ++r)
            rows.SetType64N(RynDataEdlFeatures::kValue4, i, static_cast<unsigned>(r));
        {
            ZAVAutoLock hold(&m_lock);
            m_features.Append(rows);
        }
        module->Close();
    }
    return kRynOk;
}

int RynBatch::Close()
{
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynBatch::Set(RynData* data)
{
    if (data && data->IsName("RynDataEdlFeatures")) {
        ZAVAutoLock hold(&m_lock);
        return m_features.Set(data);
    }
    if (data && data->IsName("RynDataFile")) {
        ZAVAutoLock hold(&m_lock);
        return m_file.Set(data);
    }
    return RynLib::Set(data);
}

int RynBatch::Query(RynData* data)
{
    if (data && data->IsName("RynDataEdlFeatures")) {
        ZAVAutoLock hold(&m_lock);
        return m_features.Query(data);
    }
    if (data && data->IsName("RynDataFile")) {
        ZAVAutoLock hold(&m_lock);
        return m_file.Query(data);
    }
    return RynLib::Query(data);
}

int RynBatch::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataEdl"))
        return kRynNotSupported;
    // The list is parsed into a local object, so a failed read leaves the caller's data as it was.
    // ReadEdlFile takes m_lock itself and is called before the lock below.
    RynDataEdl fresh;
    const int result = ReadEdlFile(&fresh);
    if (result != 0)
        return result;
    ZAVAutoLock hold(&m_lock);
    return data->Set(&fresh);
}

int RynBatch::Write(RynData* data)
{
    if (data && data->IsName("RynDataEdl")) {
        RynDataEdl copy;
        copy.Set(data);
        return WriteEdlFile(&copy);
    }
    return RynLib::Write(data);
}

int RynBatch::WriteEdlFile(RynDataEdl*) { return 3; }

int RynBatch::ReadEdlFile(RynDataEdl* edl)
{
    RynDataFile file;
    RynPath path;
    int moduleIndex = -1;
    {
        ZAVAutoLock hold(&m_lock);
        // From this copy on, another thread may set a new file without disturbing the read in
        // progress.
        file.Set(&m_file);
        if (file.QueryTypePath(RynDataFile::kPath, &path) != 0 || path.IsEmpty() || !file.GetBool(RynDataFile::kRead))
            return 3;
        int64_t rows = 0;
        m_features.QueryType64(RynDataEdlFeatures::kRows, &rows);
        for (int64_t r = 0; r < rows; ++r) {
            RynPath ext;
            if (m_features.QueryTypePathN(RynDataEdlFeatures::kExtension, &ext, static_cast<unsigned>(r)) != 0 ||
                ext.IsEmpty())
                continue;
            // The first matching row decides; rows without an extension were passed over above.
            if (path.HasExtension(ext)) {
                int64_t m = -1;
                m_features.QueryType64N(RynDataEdlFeatures::kValue4, &m, static_cast<unsigned>(r));
                moduleIndex = static_cast<int>(m);
                break;
            }
        }
    }
    if (moduleIndex < 0)
        return 3;
    RynIoFile io;
    int result = io.Set(&file);
    if (result == 0)
        result = io.Open();
    if (result != 0)
        return result;
    std::unique_ptr<RynEdl> module(CreateEdlModule(moduleIndex));
    if (!module) {
        io.Close();
        return 3;
    }
    // The link and the file description must both be in place before Open, which fetches link 1
    // and checks the read flag.
    module->AttachLib(&io, 1);
    module->Set(&file);
    result = module->Open();
    if (result == 0)
        result = module->Read(edl);
    // Close runs even when Open failed, and it looks up link 1, so it has to precede DetachLib.
    // The file module is closed last because the reader works through it.
    module->Close();
    module->DetachLib(1);
    module.reset();
    io.Close();
    return result;
}
