// Names a plug-in library: key 1 is the library's full path. Setting one on
// a RynLibDynlib loads that library.
#pragma once

#include "media/core/RynData.h"

class RynDataDynlib : public RynData {
public:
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
