// Sending the still: pick the board, probe its output format and still
// pixel format, open it as an output stream under this process's claim,
// place (centre or fit) and convert the still, then queue it on the ring
// and let it show.
#include "plugins/adobe/stillexport/DialogPSPreview.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/processing/image/ImageFrame.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImageConv2.h"
#include "media/processing/image/RynImageScale.h"

#include <cstring>
#include <memory>

namespace {

// Puts one still on the board's output in a single pass, from finding the board to queuing the
// frame. A short-lived probe device first reports the output's video and pixel formats, and a
// second device is then opened with them and kept in Settings. The still goes through up to three
// images, source, scaled and converted, and the last one made is written to the device. Failures
// leave through Tell with m_sent still false.
constexpr uint8_t kVrdModule = 0;  // the factory's variant for RynDeviceVrd
// The claim's signature. Any signature but "auto" is claimed together with
// the process id, so the board is freed again when this process dies.
constexpr uint32_t kSignature = RynFourcc::Code("stex");

// Maps the probed still code to the pixel index used by RynFourcc and the open request. Any other
// code, including 0, falls back to 'v210'.
int PixelIndexOf(int64_t stillCode)
{
    switch (stillCode) {
    case 1: return 2;  // '2vuy'
    case 2: return 3;  // 'BGRA'
    case 3: return 8;  // 'R10k'
    default: return 1; // 'v210'
    }
}

}  // namespace

// Needs m_settings to be present, since it is dereferenced without a test. It can run repeatedly
// in one dialog, each time replacing the device of the previous send.
void DialogPSPreview::SendToDevice()
{
    Settings& s = *m_settings;
    // Cleared before the first exit, so a failed send does not keep the success of an earlier one.
    m_sent = false;
    int board = RynDeviceFactory::FindDefaultDevice(kVrdModule);
    if (board < 0)
        board = 0;
    // A negative default was turned into board 0 above, so with no boards installed the test is 0
    // >= 0 and the send ends here.
    if (unsigned(board) >= RynDeviceFactory::GetDeviceCount()) {
        Tell("no device");
        return;
    }
    delete s.device;  // its destruction closes it; no stop command
    s.device = nullptr;

    RynDataDevice probe;
    // The probe device lives only inside this if, so it is closed and destroyed before the output
    // device is created for the same board.
    if (std::unique_ptr<RynDevice> d{RynDeviceFactory::CreateDevice(unsigned(board), kVrdModule)}) {
        probe.SetType64(RynDataDevice::kBoardIndex, board);
        probe.SetType64(RynDataDevice::kOpenMode, 8);
        d->Set(&probe);
        d->Open(uint8_t(1));
        d->Query(&probe);
        d->Close();
    }
    const int pixelIndex = PixelIndexOf(probe.Get64(RynDataDevice::kTestPattern));
    // Format 17 is the starting value handed to the query; the result fixes both the output size
    // and the field mode used for placing.
    int64_t videoFormat = 17;
    probe.QueryType64(RynDataDevice::kVideoFormat, &videoFormat);
    const ZAVVideoFormat output{int(videoFormat)};
    const int32_t outWidth = output.GetWidth(), outHeight = output.GetHeight();
    const int fieldMode = output.GetFieldMode();

    s.device = RynDeviceFactory::CreateDevice(unsigned(board), kVrdModule);
    if (!s.device) {
        Tell("no device");
        return;
    }
    RynDataDevice open;
    open.SetType64(RynDataDevice::kBoardIndex, board);
    open.SetType64(RynDataDevice::kOpenMode, 30);
    open.SetType64(RynDataDevice::kDirection, RynDataDevice::kOutput);
    open.SetType64(RynDataDevice::kTransfer, 1);
    open.SetType64(RynDataDevice::kPixelFormat, pixelIndex);
    open.SetType64(RynDataDevice::kVideoFormat, videoFormat);
    open.SetType64(RynDataDevice::kSignature, kSignature);
    s.device->Set(&open);
    const int opened = s.device->Open(uint8_t(1));
    if (opened == 2) {
        // Another program holds the board: nothing would reach the output.
        delete s.device;
        s.device = nullptr;
        Tell("device in use");
        return;
    }

    const int scan = GetSetting(kScanWord);
    // 64-bit size: the caller's rows x row bytes never wraps.
    const int64_t bytes = int64_t(s.rowBytes) * int64_t(s.height);
    auto source = std::make_unique<RynDataVideoImage>();
    source->SetType64(RynDataVideoImage::kPixelFormat, s.code);
    source->SetType64(RynDataVideoImage::kWidth, s.width);
    source->SetType64(RynDataVideoImage::kHeight, s.height);
    source->SetType64(RynDataVideoImage::kRowBytes, s.rowBytes);
    // Lower gives field mode 1 and Upper gives 2. Progressive and Fit To Screen both give 0.
    source->SetType64(RynDataVideoImage::kFieldMode, scan == 1 ? 1 : scan == 2 ? 2 : 0);
    // The order matters: SizeBuffer runs only once the image and its dimensions have passed, so
    // the copy below has a positive length and a buffer sized for it.
    if (!s.image || s.width <= 0 || s.height <= 0 || s.rowBytes <= 0 || !imageframe::SizeBuffer(source.get(), bytes)) {
        Tell("no image");
        return;
    }
    // Copies whole rows, padding included, into an image owned here, so scaling and conversion do
    // not work on the caller's pixels.
    std::memcpy(imageframe::Address(source.get()), s.image, size_t(bytes));

    std::unique_ptr<RynDataVideoImage> scaled;
    // The still must be redrawn if its size differs from the output or its field order is the
    // opposite one. On an output with field mode 1, a still of equal size goes straight through as
    // Lower or Progressive but is redrawn as Upper.
    const bool replace = outWidth != s.width || outHeight != s.height || (fieldMode == 1 && scan == 2) ||
                         (fieldMode == 2 && scan == 1);
    // Fit To Screen goes through the scaler even when the sizes already match.
    if (scan == 3 || replace) {
        RynImageScale scaler;
        RynDataScale request;
        if (scan == 3) {
            request.SetType64(RynDataScale::kKeepFieldMode, 0);
            request.SetType64(RynDataScale::kUseSourceRect, 0);
            request.SetType64(RynDataScale::kUseTargetRect, 0);
        } else {
            // Centres the still at its own size. A 1280x720 still on a 1920x1080 output gives x0 =
            // 320 and y0 = 180, so the target is (320, 180, 1600, 900). A still wider than the
            // output gets a negative start: 2000 on 1920 gives -40.
            const int32_t x0 = (outWidth - s.width) / 2, y0 = (outHeight - s.height) / 2;
            request.SetType64(RynDataScale::kKeepFieldMode, 1);
            request.SetType64(RynDataScale::kUseSourceRect, 0);
            request.SetType64(RynDataScale::kUseTargetRect, 1);
            request.SetTypeRect(RynDataScale::kTargetRect, RynRect(x0, y0, x0 + s.width, y0 + s.height));
        }
        scaler.Set(&request);
        scaled = std::make_unique<RynDataVideoImage>();
        scaled->SetType64(RynDataVideoImage::kWidth, outWidth);
        scaled->SetType64(RynDataVideoImage::kHeight, outHeight);
        scaler.Do(source.get(), scaled.get());
    }
    // placed and frame below only point at images owned by the unique_ptrs, which must stay alive
    // until the last write.
    RynDataVideoImage* placed = scaled ? scaled.get() : source.get();

    const RynFourcc target{RynFourcc::PixelCode{pixelIndex}};
    std::unique_ptr<RynDataVideoImage> converted;
    // Conversion is skipped when the still already has the board's pixel code, for example a
    // 'BGRA' still with pixel index 3.
    if (target.GetCode() != s.code) {
        RynImageConv2 conv;
        conv.Open();
        converted = std::make_unique<RynDataVideoImage>();
        converted->SetType64(RynDataVideoImage::kWidth, outWidth);
        converted->SetType64(RynDataVideoImage::kHeight, outHeight);
        // The row length comes from the target format and the output width, because the still's
        // own row bytes describe a different packing.
        converted->SetType64(RynDataVideoImage::kRowBytes, target.GetLineBytes(unsigned(outWidth)));
        converted->SetType64(RynDataVideoImage::kPixelFormat, target.GetCode());
        conv.Do(placed, converted.get());
    }
    RynDataVideoImage* frame = converted ? converted.get() : placed;

    RynDataControl flush(RynDataControl::kCommand, RynDataControl::kRingCommand6),
        start(RynDataControl::kCommand, RynDataControl::kPlay),
        wait(RynDataControl::kCommand, RynDataControl::kWaitVertical);
    // The ring command goes first, then three copies of the frame are queued before play starts,
    // so there is something to show from the beginning. Three vertical waits, three more copies
    // and three more waits follow, giving the still time to appear before this method returns.
    s.device->Write(&flush);
    int taken = 0;
    // Write returns 0 for an accepted frame. Only these first three writes are counted, and one
    // accepted copy is enough to report success.
    for (int i = 0; i < 3; ++i)
        taken += s.device->Write(frame) == 0;
    s.device->Write(&start);
    for (int i = 0; i < 3; ++i)
        s.device->Write(&wait);
    for (int i = 0; i < 3; ++i)
        s.device->Write(frame);
    for (int i = 0; i < 3; ++i)
        s.device->Write(&wait);

    if (taken == 0) {
        Tell("the device did not take the still");
        return;
    }
    char name[256] = {};
    RynDeviceFactory::GetDeviceName(name, sizeof name, unsigned(board));
    char code[16] = {};
    RynFourcc::ToText(target.GetCode(), code, sizeof code);
    // Reached only after a frame was accepted. The device stays open in s.device, and the dialog's
    // destructor stops it later.
    m_sent = true;
    Tell(std::string("sent to ") + name + " as " + code);
}
