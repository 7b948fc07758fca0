// Helpers of the card tests: a simulated board of any model under a
// shared-memory prefix of its own, and a card subclass that records the
// register traffic it makes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/support/ProcessTag.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace cardtest {

// The twenty board models.
inline const std::vector<VRDDeviceID>& AllModels() {
    static const std::vector<VRDDeviceID> kModels = {
        BOARD_ID_TOLVAN3,       DEVICE_ID_VELMAR1,    DEVICE_ID_RVI,        BOARD_ID_RVI_DVI,
        BOARD_ID_RVI_T,         DEVICE_ID_ONDRAEXPRESS, DEVICE_ID_VELMAR22, DEVICE_ID_TOLVAN3G,
        DEVICE_ID_VELMAR3G,     DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_RVE_PLUS, DEVICE_ID_ONDRAXT,
        DEVICE_ID_VELMAR24,     DEVICE_ID_PLINQ,      DEVICE_ID_ONDRA4K,    DEVICE_ID_ONDRA4KUFC,
        DEVICE_ID_TOLVAN4,      DEVICE_ID_TOLVAN4UFC, DEVICE_ID_VELMAR88,   DEVICE_ID_VELMAR44};
    return kModels;
}

inline std::string ModelName(VRDDeviceID id) { return DeviceIDToString(id, false); }

// One simulated board of a model (board 0) for the life of the object.
class SimBoard {
public:
    explicit SimBoard(VRDDeviceID model) {
        const std::string tag = zavtest::NextTestTag();
        setenv("ZAV_SIMBOARD_PREFIX", ("zavcardtest." + tag + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", ("zavcardtest" + tag).c_str(), 1);
        char config[32];
        std::snprintf(config, sizeof config, "0x%08x", static_cast<uint32_t>(model));
        setenv("ZAV_SIMBOARD_CONFIG", config, 1);
        VRDInstallSimBoardModels();
    }
    ~SimBoard() {
        ZAVSimBoardRegistry::DestroyAll();
        unsetenv("ZAV_SIMBOARD_CONFIG");
    }
};

// A card that logs every register write and read it makes (register,
// value, mask, shift), and can be told to fail chosen accesses or to answer
// chosen reads itself.
class RecordingCard : public CVRDCard {
public:
    struct Access {
        bool write;
        uint32_t reg, value, mask, shift;
    };
    using CVRDCard::CVRDCard;
    using CVRDCard::ReadRegister;

    bool WriteRegister(uint32_t reg, uint32_t value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) override {
        log.push_back({true, reg, value, mask, shift});
        if (reg == failWrite) return false;
        return CVRDCard::WriteRegister(reg, value, mask, shift);
    }
    bool ReadRegister(uint32_t reg, uint32_t& value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) override {
        if (reg == failRead) {
            log.push_back({false, reg, 0, mask, shift});
            return false;
        }
        bool ok = true;
        if (fakeRead && fakeRead(reg, value, mask, shift))
            ok = true;
        else
            ok = CVRDCard::ReadRegister(reg, value, mask, shift);
        log.push_back({false, reg, value, mask, shift});
        return ok;
    }
    std::vector<Access> Writes() const {
        std::vector<Access> w;
        for (const Access& a : log)
            if (a.write) w.push_back(a);
        return w;
    }
    bool Wrote(uint32_t reg) const {
        for (const Access& a : log)
            if (a.write && a.reg == reg) return true;
        return false;
    }
    // Raw whole-register access that bypasses the log.
    uint32_t Raw(uint32_t reg) {
        uint32_t v = 0;
        CVRDCard::ReadRegister(reg, v, 0xFFFFFFFF, 0);
        return v;
    }
    void SetRaw(uint32_t reg, uint32_t value) { CVRDCard::WriteRegister(reg, value, 0xFFFFFFFF, 0); }

    std::vector<Access> log;
    uint32_t failWrite = 0xFFFFFFFF;
    uint32_t failRead = 0xFFFFFFFF;
    std::function<bool(uint32_t, uint32_t&, uint32_t, uint32_t)> fakeRead;
};

}  // namespace cardtest
