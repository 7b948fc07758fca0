// Stand-in for a data object that lives inside a plug-in library. It takes
// that object's type name, so the framework's own data objects accept it in
// their key-by-key copies, and turns every typed property access into the
// matching exported call of the plug-in. It stores nothing itself.
#pragma once

#include "media/core/RynData.h"

class DynlibPlugin;

class RynDataDynlibGlue : public RynData {
public:
    RynDataDynlibGlue(DynlibPlugin* plugin, int handle, const char* typeName);
    RynDataDynlibGlue(const RynDataDynlibGlue&) = delete;
    RynDataDynlibGlue& operator=(const RynDataDynlibGlue&) = delete;
    ~RynDataDynlibGlue() override;

    int SetTypeMetadata(int key, const RynMetadata* value) override;
    int SetTypeRect(int key, RynRect value) override;
    int SetTypePath(int key, const RynPath* value) override;
    int SetTypeAudioBase(int key, ZAVAudioBase value) override;
    int SetTypeTimeBase(int key, ZAVTimeBase value) override;
    int SetTypeColor(int key, RynColor value) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int SetTypeFloatN(int key, float value, unsigned index) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int SetType64(int key, int64_t value) override;
    int SetTypeFloat(int key, float value) override;
    int QueryTypeMetadata(int key, RynMetadata* value) override;
    int QueryTypeAudioBase(int key, ZAVAudioBase* value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryTypeRect(int key, RynRect* value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryTypeColor(int key, RynColor* value) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryTypeFloatN(int key, float* value, unsigned index) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int QueryTypeDouble(int key, double* value) override;

    int GetHandle() const { return m_handle; }

private:
    DynlibPlugin* m_plugin;
    int m_handle;
};
