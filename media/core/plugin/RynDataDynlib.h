// Names a plug-in library. Setting one on a RynLibDynlib loads that
// library.
#pragma once

#include "media/core/RynData.h"

class RynDataDynlib : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kPath = 1,   // the library's full path
    };

    RynDataDynlib();
    RynDataDynlib(const RynDataDynlib&) = delete;
    RynDataDynlib& operator=(const RynDataDynlib&) = delete;
    ~RynDataDynlib() override;

    int SetTypePath(int key, const RynPath* value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int Copy(RynData* source, RynData* target) override;

    virtual void Init();

private:
    RynPath m_path;
};
