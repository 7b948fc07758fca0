// The batch module: the one door to the edit-list readers. It keeps the
// merged list of their formats, picks the reader for a file by its
// extension, runs it on the file and hands back the RynDataEdl. Edit lists
// are never written.
#pragma once
#include "base/system/ZAVLock.h"
#include "media/core/RynLib.h"
#include "media/core/data/RynDataEdlFeatures.h"
#include "media/core/data/RynDataFile.h"

class RynEdl;
class RynDataEdl;

class RynBatch : public RynLib {
public:
    RynBatch();
    ~RynBatch() override;

    int Open() override;
    int Close() override;
    int Set(RynData* data) override;
    int Query(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // 0 ALE, 1 GVG/CMX3600, 2 FLEx, 3 batch-capture list; null otherwise.
    virtual RynEdl* CreateEdlModule(int index);
    virtual int ReadEdlFile(RynDataEdl* edl);
    virtual int WriteEdlFile(RynDataEdl* edl);

private:
    RynDataEdlFeatures m_features;
    RynDataFile m_file;
    ZAVLock m_lock;
};
