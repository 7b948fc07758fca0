// The capture engine's preview of the simulated board's live input, as a
// canvas receives it: the picture must be the board's generated picture (its
// bar-code counter readable at full size, its colour bars in place when
// scaled down), a later input frame must show a later counter, a preview
// switched off must show black rather than the last preview, and a device
// asked for "no particular format" must keep the input's raster. The board
// runs on its stepped clock, so the run is exact under any load.
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/PreviewCanvas.h"

#include "ingestdesk/engines/tests/BoardPictureProbe.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynBuffer.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynIo.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWindow.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/tests/DeviceTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;
constexpr int k1080i2997 = 17;
constexpr uint32_t kBgra = RynFourcc::Code("BGRA");

// What a canvas was last given: the picture's keys and a copy of its pixels.
struct Shown {
    int64_t width = 0, height = 0, rowBytes = 0, size = 0, frame = -1;
    uint32_t fourcc = 0;
    bool pixels = false;
    std::vector<uint8_t> bytes;
};

// A canvas node of a fixed size that keeps the last picture written to it.
class RecordingCanvas : public RynIo {
public:
    RecordingCanvas(int64_t width, int64_t height) : m_width(width), m_height(height) {}

    int Query(RynData* data) override
    {
        if (!data || !data->IsName("RynDataWindow"))
            return 3;
        data->SetType64(RynDataWindow::kWidth, m_width);
        data->SetType64(RynDataWindow::kHeight, m_height);
        data->SetType64(RynDataWindow::kValue6, kBgra);
        return 0;
    }

    int Write(RynData* data) override
    {
        if (!data || !data->IsName("RynDataFrame"))
            return 3;
        RynData* picture = static_cast<RynDataFrame*>(data)->FindItem("RynDataVideoImage", 0);
        if (!picture)
            return 3;
        Shown s;
        s.width = picture->Get64(RynDataVideoImage::kWidth);
        s.height = picture->Get64(RynDataVideoImage::kHeight);
        s.rowBytes = picture->Get64(RynDataVideoImage::kRowBytes);
        s.size = picture->Get64(RynDataVideoImage::kPixelBytes);
        s.fourcc = picture->GetUInt(RynDataVideoImage::kPixelFormat);
        s.frame = picture->Get64(RynDataVideoImage::kTimeCode);
        const auto* from =
            reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(picture->Get64(RynDataVideoImage::kPixelAddress)));
        s.pixels = from != nullptr;
        if (from && s.size > 0 && s.rowBytes * s.height <= s.size)
            s.bytes.assign(from, from + s.rowBytes * s.height);
        std::lock_guard<std::mutex> hold(m_mutex);
        m_last = std::move(s);
        ++m_writes;
        return 0;
    }

    int writes()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_writes;
    }

    Shown last()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_last;
    }

private:
    int64_t m_width, m_height;
    std::mutex m_mutex;
    Shown m_last;
    int m_writes = 0;
};

// A canvas that keeps the opaque pictures handed to it, as the viewer's
// screen does: it records each as Write does, then exchanges the picture's
// memory with its own.
class KeepingCanvas : public RecordingCanvas, public PreviewCanvas {
public:
    using RecordingCanvas::RecordingCanvas;

    int WriteKeeping(RynDataFrame* frame) override
    {
        auto* picture = static_cast<RynDataVideoImage*>(frame->FindItem("RynDataVideoImage", 0));
        if (!picture)
            return 3;
        const auto* p =
            reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(picture->Get64(RynDataVideoImage::kPixelAddress)));
        const int64_t w = picture->Get64(RynDataVideoImage::kWidth), h = picture->Get64(RynDataVideoImage::kHeight),
                      line = picture->Get64(RynDataVideoImage::kRowBytes);
        bool opaque = p != nullptr && picture->Get64(RynDataVideoImage::kPixelBytes) >= line * h;
        for (int64_t y = 0; opaque && y < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                opaque = opaque && p[y * line + 4 * x + 3] == 0xFF;
        if (!opaque)
            seeThrough = true;
        ++keeps;
        const int result = Write(frame);
        picture->SwapPixels(m_kept);
        return result;
    }

    std::atomic<int> keeps{0};
    std::atomic<bool> seeThrough{false};

private:
    RynBuffer m_kept;
};

boardprobe::Bgra View(const Shown& s)
{
    return {s.bytes.data(), s.width, s.height, s.rowBytes};
}

class CaptureCanvas : public devtest::Boards {
protected:
    std::string Config() const override { return "Tolvan4 serial=ZT4-0001"; }

    void SetUp() override
    {
        devtest::Boards::SetUp();
        board = Board(0);
        ASSERT_TRUE(board && board->SetClockControlled(true));
        device.reset(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, kZoRa);
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kInput);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kPixelFormat, 2);   // '2vuy'
        record.SetType64(RynDataDevice::kVideoFormat, k1080i2997);
        device->Set(&record);
        ASSERT_EQ(device->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        ASSERT_EQ(device->Write(&configure), 0);
    }

    void TearDown() override
    {
        if (device)
            device->Close();
        device.reset();
        board.reset();
        devtest::Boards::TearDown();
    }

    // Opens the engine over the device and the canvas with the preview on or off.
    void Start(EngineCapture& engine, RecordingCanvas& canvas, bool previewOn)
    {
        engine.AttachLib(device.get(), 1);
        engine.AttachLib(&canvas, 6);
        RynDataFramework request;
        request.SetType64(RynDataFramework::kDesktopDisplay, previewOn ? 1 : 0);
        ASSERT_EQ(engine.Set(&request), 0);
        ASSERT_EQ(engine.Open(), 0);
    }

    // Steps the input until the canvas has been given a new picture. A
    // preview waits for the next vertical interval, so it may take a step
    // more than the frame it shows.
    bool Step(RecordingCanvas& canvas)
    {
        const int before = canvas.writes();
        for (int step = 0; step < 10; ++step) {
            board->AdvanceFrames(0, 1);
            for (int w = 0; w < 500; ++w) {
                if (canvas.writes() > before)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return false;
    }

    // Steps the input `steps` times and answers the canvas's last picture,
    // which must be a whole BGRA picture of the given size.
    Shown Settled(RecordingCanvas& canvas, int steps, int64_t width, int64_t height)
    {
        for (int i = 0; i < steps; ++i)
            EXPECT_TRUE(Step(canvas)) << "no preview reached the canvas";
        Shown s = canvas.last();
        EXPECT_EQ(s.fourcc, kBgra);
        EXPECT_EQ(s.width, width);
        EXPECT_EQ(s.height, height);
        EXPECT_TRUE(s.pixels);
        EXPECT_EQ(int64_t(s.bytes.size()), s.rowBytes * s.height);
        return s;
    }

    std::unique_ptr<ZAVSimBoard> board;
    std::unique_ptr<RynDevice2Vrd> device;
};

TEST_F(CaptureCanvas, FullSizePreviewCarriesTheInputAndItsCounter)
{
    RecordingCanvas canvas(1920, 1080);
    EngineCapture engine;
    Start(engine, canvas, true);
    uint32_t counters[2] = {0, 0};
    for (uint32_t& counter : counters) {
        const Shown s = Settled(canvas, 1, 1920, 1080);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(boardprobe::ReadCounter(View(s), &counter)) << "no bar code in the preview";
    }
    EXPECT_GT(counters[1], counters[0]);
    engine.Close();
}

TEST_F(CaptureCanvas, ScaledPreviewShowsTheColourBarsLetterboxFree)
{
    // A 16:9 canvas a third of the input's size: the whole canvas is picture.
    RecordingCanvas canvas(640, 360);
    EngineCapture engine;
    Start(engine, canvas, true);
    const Shown s = Settled(canvas, 2, 640, 360);
    ASSERT_FALSE(HasFailure());
    // The generated picture of that frame, compared cell by cell: the colour
    // bars must be where the board drew them.
    const boardprobe::Likeness l =
        boardprobe::Compare(View(s), static_cast<uint32_t>(std::max<int64_t>(s.frame, 0)));
    EXPECT_GT(l.spread, 100) << "the preview is flat";
    EXPECT_GE(l.close, l.cells * 7 / 10);
    engine.Close();
}

TEST_F(CaptureCanvas, PreviewSwitchedOffShowsBlackNotTheLastPreview)
{
    RecordingCanvas canvas(640, 360);
    EngineCapture engine;
    Start(engine, canvas, true);
    ASSERT_TRUE(Step(canvas));
    RynDataFramework request;
    request.SetType64(RynDataFramework::kDesktopDisplay, 0);
    ASSERT_EQ(engine.Set(&request), 0);
    // The picture in flight may still be a real preview: step until one
    // made with the preview off has arrived.
    const Shown s = Settled(canvas, 2, 640, 360);
    ASSERT_FALSE(HasFailure());
    size_t lit = 0;
    for (int64_t y = 0; y < s.height; ++y)
        for (int64_t x = 0; x < s.width; ++x)
            for (int c = 0; c < 3; ++c)
                lit += s.bytes[static_cast<size_t>(y * s.rowBytes + x * 4 + c)] != 0;
    EXPECT_EQ(lit, 0u);
    engine.Close();
}

// The one-pass preview is handed to a canvas that can keep it instead of
// being copied: opaque, the colour bars in place, made into the memory the
// canvas gave back each time. A preview switched off (only black pixels of
// no alpha) is written to be copied as before.
TEST_F(CaptureCanvas, OnePassPreviewIsKeptByTheCanvasNotCopied)
{
    // The viewer's size in the program (where captions, if any, fit too).
    KeepingCanvas canvas(960, 540);
    EngineCapture engine;
    Start(engine, canvas, true);
    const Shown s = Settled(canvas, 3, 960, 540);
    ASSERT_FALSE(HasFailure());
    const int written = canvas.writes();
    EXPECT_GE(canvas.keeps.load(), written) << "previews copied instead of kept";
    EXPECT_FALSE(canvas.seeThrough.load()) << "a kept preview was not opaque";
    const boardprobe::Likeness l =
        boardprobe::Compare(View(s), static_cast<uint32_t>(std::max<int64_t>(s.frame, 0)));
    EXPECT_GE(l.close, l.cells * 7 / 10);

    RynDataFramework request;
    request.SetType64(RynDataFramework::kDesktopDisplay, 0);
    ASSERT_EQ(engine.Set(&request), 0);
    ASSERT_TRUE(Step(canvas));
    ASSERT_TRUE(Step(canvas));
    const int kept = canvas.keeps.load(), before = canvas.writes();
    ASSERT_TRUE(Step(canvas));
    EXPECT_EQ(canvas.keeps.load(), kept);
    EXPECT_GT(canvas.writes(), before);
    engine.Close();
}

TEST_F(CaptureCanvas, FormatIndexZeroKeepsTheInputsRaster)
{
    // Codecs without a raster of their own ask the device for format 0:
    // the channel must keep the input's 1080-line raster, not go to 1 x 1.
    device->SetVideoFormat(0);
    device->ConfigureChannel(0);
    EXPECT_EQ(device->GetVideoFormat(), k1080i2997);
    // ... and the format the frames are checked against is the one kept,
    // or a capture would stop at its first frame as a change of format.
    EXPECT_EQ(device->RynDevice::GetVideoFormat(), k1080i2997);
    RecordingCanvas canvas(1920, 1080);
    EngineCapture engine;
    Start(engine, canvas, true);
    const Shown s = Settled(canvas, 2, 1920, 1080);
    uint32_t counter = 0;
    EXPECT_TRUE(boardprobe::ReadCounter(View(s), &counter));
    engine.Close();
}

}  // namespace
