// The codec collection: owns every codec module, keeps those that opened,
// merges what they can do into one list of feature rows and, for each image
// pair, runs the codec whose row fits (honouring a per-fourcc preference).
// It also answers which row makes a given image, and forwards configure and
// about requests to the codec a row belongs to.
#pragma once

#include "media/core/RynLib.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataPack.h"

#include <vector>

class RynCodec;

class RynPack : public RynLib {
public:
    // Codec numbers, in creation order.
    enum CodecNumber { kMainConcept = 0, kCineform = 1, kQuickTime = 2, kVideoForWindows = 3, kAvidDnx = 4,
                       kCodecCount = 5 };

    RynPack();
    ~RynPack() override;

    int Open() override;
    int Close() override;
    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    // Creates codec module number (nothing for any other number).
    virtual RynCodec* CreateCodec(int number);

    // The kept codecs, in codec-index order.
    unsigned KeptCount() const { return unsigned(m_kept.size()); }
    RynCodec* Kept(unsigned index) const { return index < m_kept.size() ? m_kept[index] : nullptr; }

private:
    int DoImage(RynData* source, RynData* target);
    int Report(RynData* source, RynData* target);
    unsigned RowCount();
    int64_t RowValue(unsigned row, int key, bool* ok = nullptr);

    RynDataCodecFeatures m_merged;
    std::vector<RynCodec*> m_kept;
    RynDataPack m_preferences;
};
