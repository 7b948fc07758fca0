// Frames through the older device module on the simulated board: captions of
// the live HD input decoded into the ancillary record, and the row-by-row
// transfer of a wide bottom-up picture (played out, then captured back),
// whose rows must arrive in reversed order, byte for byte.
#include "media/devices/tests/DeviceTestSupport.h"

#include "captions/CaptionData.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/RynDeviceVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "simboard/ZAVSimCaptionPacket.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int k1080i2997 = 17;  // framework index; card format 2

class OlderTransfer : public devtest::Boards {
protected:
    // Streaming component (0x10) on board 0 in `mode` (1 play, 2 capture),
    // transfer flags 13: audio, time code.
    std::unique_ptr<RynDeviceVrd> Make(int mode, int format, int pixel = 0) {
        std::unique_ptr<RynDeviceVrd> d(static_cast<RynDeviceVrd*>(RynDeviceFactory::CreateDevice(0, 0)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kOpenMode, 0x10);
        record.SetType64(RynDataDevice::kDirection, mode);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kPixelFormat, pixel);
        record.SetType64(RynDataDevice::kVideoFormat, format);
        record.SetType64(RynDataDevice::kRingDepth, 8);
        d->Set(&record);
        EXPECT_EQ(d->Open(uint8_t(0)), 0);
        return d;
    }
};

uint8_t Strip(uint8_t b) { return uint8_t(b & 0x7F); }

TEST_F(OlderTransfer, CaptureDecodesTheHdInputsCaptions)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(2, k1080i2997);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(d->Write(&start), 0);
    std::unique_ptr<RynDataFrame> frame(new RynDataFrame());
    frame->AddItem(new RynDataVideoImage(), 0);
    frame->AddItem(new RynDataBlip(), 0);
    auto* anc = new RynDataAncillary();
    frame->AddItem(anc, 0);
    ASSERT_TRUE(board->AdvanceFrames(0, 2));
    const char* text = ZAVSimCaptionPacket::Text();
    const size_t length = std::strlen(text);
    int captured = 0, withText = 0;
    for (int step = 0; step < 20; ++step) {
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
        const int r = d->Read(frame.get());
        if (r == 13)
            continue;
        ASSERT_EQ(r, 0) << step;
        ++captured;
        EXPECT_EQ(frame->GetItem(0)->Get64(RynDataVideoImage::kWidth), 1920);
        ASSERT_EQ(anc->Get64(RynDataAncillary::kHasData), 1) << "captions found at step " << step;
        CaptionData cc;
        anc->GetCaptionData(&cc);
        ASSERT_TRUE(cc.f1_got608CaptionData);
        for (size_t i = 0; i < length; ++i)
            if (text[i] == Strip(cc.f1_char1) && text[(i + 1) % length] == Strip(cc.f1_char2)) {
                ++withText;
                break;
            }
    }
    EXPECT_GE(captured, 10);
    EXPECT_EQ(withText, captured) << "every frame carries two characters of the generator's text";
}

// A 4K picture is wider than 2048 pixels, so a bottom-up one goes row by row:
// the board's frame must hold the host's last row first.
TEST_F(OlderTransfer, WideBottomUpPictureTravelsRowByRow)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    const int uhd = ZAVVideoFormatVrd::FrameworkIndex(83);  // 4 x 1920 x 1080p 23.98
    ASSERT_GT(uhd, 0);
    auto d = Make(1, uhd);
    std::unique_ptr<RynDataFrame> f(new RynDataFrame());
    auto* image = new RynDataVideoImage();
    f->AddItem(image, 0);
    ASSERT_EQ(d->PrepareFrame(f.get()), 0);
    const int64_t width = image->Get64(RynDataVideoImage::kWidth), height = image->Get64(RynDataVideoImage::kHeight),
                  rowBytes = image->Get64(RynDataVideoImage::kRowBytes);
    ASSERT_GT(width, 2048);
    ASSERT_GT(height, 1);
    int64_t address = 0;
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    ASSERT_NE(address, 0);
    auto* host = reinterpret_cast<uint8_t*>(address);
    // Each row names itself in its first bytes and its last byte.
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = host + y * rowBytes;
        std::memset(row, int(y * 7 & 0xFF), size_t(rowBytes));
        std::memcpy(row, &y, sizeof y);
    }
    image->SetType64(RynDataVideoImage::kBottomUp, 1);  // bottom-up
    f->SetValue1(0x7000);  // the frame's tag, a value and no key
    const uint64_t before = board->PlayedCount(0);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(d->Write(&start), 0);
    ASSERT_EQ(d->Write(f.get()), 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
    std::vector<uint8_t> played(size_t(rowBytes * height) + (1 << 20));
    bool seen = false;
    for (uint64_t i = before; i < board->PlayedCount(0) && !seen; ++i) {
        zavsim::ZAVSimPlayedFrame info;
        uint32_t copied = 0;
        ASSERT_TRUE(board->ReadPlayedFrame(0, i, &info, played.data(), played.size(), nullptr, 0, &copied));
        if (info.repeat || info.cookie != 0x7000)
            continue;
        seen = true;
        int wrong = 0;
        for (int64_t y = 0; y < height && wrong < 5; ++y) {
            const uint8_t* want = host + (height - 1 - y) * rowBytes;
            if (std::memcmp(played.data() + y * rowBytes, want, size_t(rowBytes)) != 0) {
                ADD_FAILURE() << "row " << y << " is not host row " << height - 1 - y;
                ++wrong;
            }
        }
    }
    EXPECT_TRUE(seen) << "the frame was played";
}

}  // namespace
