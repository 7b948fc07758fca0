// Test rig of the playback engine: a device module that records what it is
// given and shows at once the last frame it took, a clip of numbered 'BGRA'
// frames (with chosen unreadable ones, optional captions), an engine with a
// slow-down hook, and small command helpers.
#pragma once

#include "ingestdesk/engines/EnginePlayback.h"

#include "base/common/ZAVTime.h"
#include "captions/CaptionData.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace playtest {

// What the device was given for one frame.
struct Shot {
    int64_t index = -1;
    int64_t sequence = -1;
    uint32_t fourcc = 0;
    int64_t width = 0, height = 0, rowBytes = 0, bytes = 0, timeCode = 0;
    int64_t soundBytes = 0;
    ZAVAudioBase audio;
    std::vector<uint8_t> head;   // the first bytes of the picture
    int64_t marked = 0;          // rows unlike the first (the clip's are uniform)
};

// Keeps the commands and the clip indices of the frames written to it.
class RecordingDevice : public RynDevice {
public:
    int Write(RynData* data) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (data && data->IsName("RynDataControl")) {
            commands.push_back(data->Get64(RynDataControl::kCommand));
            return 0;
        }
        if (data && data->IsName("RynDataFrame")) {
            if (inWrite.exchange(true))
                overlap = true;
            if (writeDelayMs > 0)
                ZAVTime::Sleep(writeDelayMs);
            auto* frame = static_cast<RynDataFrame*>(data);
            shown = frame->GetValue64();
            auto* image = frame->FindItem("RynDataVideoImage", 0);
            frames.push_back(image ? image->Get64(RynDataVideoImage::kFrameNumber) : -100);
            Shot shot;
            shot.sequence = frame->GetValue64();
            if (image) {
                shot.index = image->Get64(RynDataVideoImage::kFrameNumber);
                shot.fourcc = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat));
                shot.width = image->Get64(RynDataVideoImage::kWidth);
                shot.height = image->Get64(RynDataVideoImage::kHeight);
                shot.rowBytes = image->Get64(RynDataVideoImage::kRowBytes);
                shot.bytes = image->Get64(RynDataVideoImage::kPixelBytes);
                shot.timeCode = image->Get64(RynDataVideoImage::kTimeCode);
                int64_t address = 0;
                image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
                const auto* px = reinterpret_cast<const uint8_t*>(address);
                if (px && shot.rowBytes > 0 && shot.bytes >= shot.rowBytes * shot.height)
                    for (int64_t y = 1; y < shot.height; ++y)
                        shot.marked += std::memcmp(px, px + y * shot.rowBytes, size_t(shot.rowBytes)) != 0;
                if (address)
                    shot.head.assign(reinterpret_cast<const uint8_t*>(address),
                                     reinterpret_cast<const uint8_t*>(address) + std::min<int64_t>(shot.bytes, 16));
            }
            if (RynData* blip = frame->FindItem("RynDataBlip", 0)) {
                shot.soundBytes = blip->Get64(RynDataBlip::kSampleBytes);
                blip->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &shot.audio);
            }
            shots.push_back(shot);
            // A black pattern carries its absolute frame in key 12 and
            // zero colour bytes in the device's four-byte format.
            if (image && image->Get64(RynDataVideoImage::kTimeCode) == image->Get64(RynDataVideoImage::kFrameNumber) &&
                image->Get64(RynDataVideoImage::kPixelBytes) >= 4) {
                int64_t address = 0;
                image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
                const auto* p = reinterpret_cast<const uint8_t*>(address);
                bool black = p != nullptr;
                for (int64_t i = 0; black && i + 3 < image->Get64(RynDataVideoImage::kPixelBytes); i += 4)
                    black = p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0;
                if (black)
                    ++blackFrames;
            }
            inWrite = false;
            return 0;
        }
        return 3;
    }
    int Query(RynData* data) override
    {
        if (data && data->IsName("RynDataDevice")) {
            data->SetType64(RynDataDevice::kFramesDropped, dropped.load());
            data->SetType64(RynDataDevice::kFramesWaiting, 0);
            data->SetType64(RynDataDevice::kRingFrames, 8);
            return 0;
        }
        if (data && data->IsName("RynDataStamp")) {
            // Shows at once what it was given last (or, held back as a
            // card's ring holds frames, nothing given after showsUpTo).
            data->SetType64(RynDataStamp::kStamp, std::min(shown.load(), showsUpTo.load()));
            return 0;
        }
        return RynDevice::Query(data);
    }
    std::vector<int64_t> Frames()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return frames;
    }
    std::vector<Shot> Shots()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return shots;
    }
    std::vector<int64_t> Commands()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return commands;
    }
    std::mutex mutex;
    std::vector<int64_t> commands;
    std::vector<int64_t> frames;
    std::vector<Shot> shots;
    std::atomic<int64_t> dropped{0};
    std::atomic<int64_t> shown{0};
    std::atomic<int64_t> showsUpTo{INT64_MAX};   // the last sequence it may show
    std::atomic<bool> inWrite{false};
    std::atomic<bool> overlap{false};
    std::atomic<int> blackFrames{0};
    // Time each frame takes, as a card's output paces its ring (0: none).
    std::atomic<int> writeDelayMs{0};
};

// A clip of 100 frames of 64x4 'BGRA' (another count when asked); chosen
// indices cannot be read.
class CountingClip : public RynLib {
public:
    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataMedia"))
            return 3;
        data->SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
        data->SetType64(RynDataMedia::kVideoCode, fourcc);
        data->SetType64(RynDataMedia::kWidth, width);
        data->SetType64(RynDataMedia::kHeight, height);
        data->SetType64(RynDataMedia::kFrameCount, frames);
        return 0;
    }
    int Read(RynData* data) override
    {
        if (!data)
            return 3;
        if (data->IsName("RynDataVideoImage")) {
            ++pictureReads;
            const int64_t index = data->Get64(RynDataVideoImage::kFrameNumber);
            if (bad.count(index) || index < 0 || index >= frames)
                return 7;
            if (!RynFourcc(fourcc).IsVideo()) {
                // A compressed sample: a few bytes naming the frame, no rows.
                data->SetType64(RynDataVideoImage::kWidth, width);
                data->SetType64(RynDataVideoImage::kHeight, height);
                data->SetType64(RynDataVideoImage::kPixelFormat, fourcc);
                data->SetType64(RynDataVideoImage::kRowBytes, 0);
                data->SetType64(RynDataVideoImage::kPixelBytes, 16);
                int64_t address = 0;
                data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
                if (address)
                    *reinterpret_cast<uint8_t*>(address) = static_cast<uint8_t>(index);
                return 0;
            }
            data->SetType64(RynDataVideoImage::kWidth, width);
            data->SetType64(RynDataVideoImage::kHeight, height);
            data->SetType64(RynDataVideoImage::kPixelFormat, fourcc);
            data->SetType64(RynDataVideoImage::kRowBytes, width * 4);
            data->SetType64(RynDataVideoImage::kPixelBytes, width * 4 * height);
            int64_t address = 0;
            data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
            // Every pixel names the frame: blue = index, green = index / 256.
            auto* p = reinterpret_cast<uint8_t*>(address);
            for (int64_t i = 0; p && i < width * height; ++i) {
                p[4 * i] = static_cast<uint8_t>(index);
                p[4 * i + 1] = static_cast<uint8_t>(index >> 8);
                p[4 * i + 2] = 0x80;
                p[4 * i + 3] = 0xFF;
            }
            return 0;
        }
        if (data->IsName("RynDataAncillary")) {
            auto it = captions.find(data->Get64(RynDataAncillary::kValue2));
            if (it == captions.end())
                return 3;
            static_cast<RynDataAncillary*>(data)->SetCaptionData(it->second);
            data->SetType64(RynDataAncillary::kHasData, 1);
            return 0;
        }
        return 3;
    }
    std::set<int64_t> bad;
    std::map<int64_t, CaptionData> captions;
    std::atomic<int> pictureReads{0};   // asked for a picture, read or not
    int64_t frames = 100;           // frames it has (indices 0 .. frames - 1)
    uint32_t fourcc = 0x42475241;
    int64_t width = 64;
    int64_t height = 4;
};

class SlowEngine : public EnginePlayback {
public:
    // The stages call ModifyFrame: they must be joined before this class's
    // part of the object goes away.
    ~SlowEngine() override { Close(); }
    std::atomic<int> delayMs{0};

protected:
    int ModifyFrame(RynDataFrame* f, RynDataFrame* a, RynDataFrame* b) override
    {
        if (delayMs > 0)
            ZAVTime::Sleep(delayMs);
        return EnginePlayback::ModifyFrame(f, a, b);
    }
};

inline int Command(EnginePlayback& e, int64_t cmd, int64_t key2 = 0, int64_t speed = 100)
{
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, cmd);
    c.SetType64(RynDataControl::kArgument, key2);
    c.SetType64(RynDataControl::kSpeed, speed);
    return e.Write(&c);
}

inline void Request(EnginePlayback& e, int64_t in, int64_t out, int64_t mediaIn, int64_t mediaOut, bool loop)
{
    RynDataFramework r;
    r.SetType64(RynDataFramework::kLoop, loop ? 1 : 0);
    r.SetType64(RynDataFramework::kMarkIn, in);
    r.SetType64(RynDataFramework::kMarkOut, out);
    r.SetType64(RynDataFramework::kMediaIn, mediaIn);
    r.SetType64(RynDataFramework::kMediaOut, mediaOut);
    ASSERT_EQ(e.Set(&r), 0);
}

inline int64_t Status(EnginePlayback& e, int key)
{
    RynDataFrameworkStatus s;
    EXPECT_EQ(e.Query(&s), 0);
    return s.Get64(key);
}

// Waits (bounded) until pred holds; the machine is shared, so generously.
template <typename P>
bool WaitFor(P pred, int ms = 10000)
{
    for (int i = 0; i < ms / 2; ++i) {
        if (pred())
            return true;
        ZAVTime::Sleep(2);
    }
    return pred();
}

struct Rig {
    RecordingDevice device;
    CountingClip clip;
    SlowEngine engine;
    Rig()
    {
        engine.AttachLib(&device, 1);
        engine.AttachLib(&clip, 2);
    }
};

}  // namespace playtest
