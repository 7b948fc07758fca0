// What a card offers: its name, two lists of 32-bit values, feature bits
// and its audio format. Lists hold at most 1,024 values.
#pragma once

#include "media/core/RynData.h"

#include <vector>

class RynDataDeviceFeatures : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kName = 1,          // QueryTypePath; set through SetName
        kList3Count = 2,    // length of kList3
        kList3 = 3,         // values by index (SetType64N grows it)
        kList5Count = 4,    // length of kList5
        kList5 = 5,         // values by index
        kFeatures = 6,      // Feature bits
        kAudioFormat = 7,   // audio base
    };
    enum Feature : int64_t {
        kCanCapture = 0x01,
        kCanPlay = 0x02,
        kSerialPort = 0x40,   // an RS-422 port for deck control
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataDeviceFeatures();
    RynDataDeviceFeatures(const RynDataDeviceFeatures&) = delete;
    RynDataDeviceFeatures& operator=(const RynDataDeviceFeatures&) = delete;
    ~RynDataDeviceFeatures() override;

    using RynBase::SetName;

    int SetType64(int key, int64_t value) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int SetTypeAudioBase(int key, ZAVAudioBase value) override;
    int QueryType64(int key, int64_t* value) override;
    // An index beyond its list answers 8 and leaves the output as it was.
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryTypeAudioBase(int key, ZAVAudioBase* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Key 1 only, else 3.
    virtual int SetName(int key, RynPath name);
    // Type name, empty name and lists, no feature bits, default audio format.
    virtual void Init();

private:
    struct Payload {
        RynPath name;
        std::vector<int32_t> list3;
        std::vector<int32_t> list5;
        int64_t features = 0;
        ZAVAudioBase audio;
    };
    std::vector<int32_t>* List(int key);

    Payload* m_payload;
};
