#include "sdk/src/VRDSimBoardModels.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDSimRaster.h"
#include "sdk/src/VRDVideoInputs.h"
#include "simboard/ZAVSimBoardConfig.h"
#include "simboard/ZAVSimBoardPort.h"

namespace {

const VRDDeviceID kModels[] = {
    BOARD_ID_TOLVAN3,       DEVICE_ID_VELMAR1,    DEVICE_ID_RVI,        BOARD_ID_RVI_DVI,   BOARD_ID_RVI_T,
    DEVICE_ID_ONDRAEXPRESS, DEVICE_ID_VELMAR22,   DEVICE_ID_TOLVAN3G,   DEVICE_ID_VELMAR3G, DEVICE_ID_TOLVAN3GQUAD,
    DEVICE_ID_RVE_PLUS,     DEVICE_ID_ONDRAXT,    DEVICE_ID_VELMAR24,   DEVICE_ID_PLINQ,    DEVICE_ID_ONDRA4K,
    DEVICE_ID_ONDRA4KUFC,   DEVICE_ID_TOLVAN4,    DEVICE_ID_TOLVAN4UFC, DEVICE_ID_VELMAR88, DEVICE_ID_VELMAR44,
};

// Per-channel registers set at power-on.
const uint32_t kGlobalControl[8] = {0, 377, 378, 379, 380, 381, 382, 383};

std::string Fold(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

}  // namespace

bool VRDSimBoardModelForID(VRDDeviceID id, ZAVSimBoardModel* m) {
    if (std::find(std::begin(kModels), std::end(kModels), id) == std::end(kModels)) return false;
    *m = ZAVSimBoardModel{};
    m->deviceID = static_cast<uint32_t>(id);
    uint32_t stores = GetNumFrameStores(id);
    m->numChannels = std::min<uint32_t>(std::max<uint32_t>(stores, 1), ZAVSimBoardModel::kMaxChannels);
    uint64_t frames = static_cast<uint64_t>(GetNumFrameBufferUnits(id)) * GetFrameBufferUnitSize(id);
    // Audio lives in the 8 MiB blocks below the model's audio base.
    m->frameMemoryBytes = std::max<uint64_t>(frames, GetAudioMemoryOffset(id));
    if (m->frameMemoryBytes == 0) m->frameMemoryBytes = 32ull * 0x800000;
    // Flash: 64, 32 or 16 erase blocks of 256 KiB.
    uint32_t blocks = DeviceHasFeatureFlag400(id) ? 64 : DeviceHasFeatureK(id) ? 32 : 16;
    m->flashBytes = blocks * 0x40000u;
    if (DeviceCanDoMultiFormat(id)) m->flags |= ZAVSimBoardModel::kMultiFormat;
    m->SetName(DeviceIDToString(id, false));
    // Power-on state: every channel at 1080i 59.94 (standard 0, geometry 0,
    // frame rate 29.97), 8-bit YCbCr frame buffers; register 17 bit 9 says
    // the active video size is known; register 24 bit 21 offers AES audio
    // input where the model has audio. The board puts the display reference
    // (free run) onto register 0 itself.
    for (uint32_t c = 0; c < 8; ++c) m->AddInitRegister(kGlobalControl[c], VRD_FRAMERATE_2997);
    m->AddInitRegister(17, 1u << 9);
    if (GetNumAudioSystems(id) > 0) m->AddInitRegister(24, 1u << 21);
    // The reference source of each video input, for the driver's display
    // reference "video input".
    uint32_t references = 0;
    for (uint32_t i = 0; i < kVRDVideoInputIndexes; ++i)
        references |= (static_cast<uint32_t>(VideoInputReferenceSource(id, i)) & 0xFu) << (4 * i);
    m->AddInitRegister(ZAVSimBoardModel::kInputReferenceRegister, references);
    return true;
}

bool VRDSimBoardModelFor(const std::string& word, ZAVSimBoardModel* model, std::string* error) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        char* end = nullptr;
        unsigned long v = std::strtoul(word.c_str() + 2, &end, 16);
        if (*end == 0 && VRDSimBoardModelForID(static_cast<VRDDeviceID>(static_cast<int32_t>(v)), model)) return true;
    } else {
        std::string folded = Fold(word);
        for (VRDDeviceID id : kModels)
            if (Fold(DeviceIDToString(id, false)) == folded || Fold(DeviceIDToString(id, true)) == folded)
                return VRDSimBoardModelForID(id, model);
    }
    if (error) *error = "unknown board model '" + ZAVSimBoardConfig::Printable(word) + "'";
    return false;
}

void VRDInstallSimBoardModels() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!ZAVSimBoardConfig::HasResolver())
            ZAVSimBoardConfig::SetResolver(VRDSimBoardModelFor, DeviceIDToString(kVRDDefaultSimBoardModel, false));
        ZAVSimBoardPort::SetFrameSizeHook([](uint32_t id, uint32_t geometry, uint32_t format) {
            return GetFrameBufferSize(static_cast<VRDDeviceID>(static_cast<int32_t>(id)),
                                      static_cast<VRDFrameGeometry>(geometry), static_cast<VRDFrameBufferFormat>(format));
        });
        ZAVSimBoardPort::SetRasterHook(VRDSimChannelRaster);
    });
}
