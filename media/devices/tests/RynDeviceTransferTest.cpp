// Frames through the card device module on the simulated board, frame by
// frame on its stepped clock: capture of the live input (RP-188 time code,
// audio with the 1601/1602 cadence, CEA-708 captions), the answer to an
// input-format change, and playout read back from the board's output
// history and, for captions, through a loopback capture of our own.
#include "media/devices/tests/DeviceTestSupport.h"

#include "captions/CVRDCaptionDecoder708.h"
#include "captions/ZAVAncillaryData_Cea608_Line21.h"
#include "captions/ZAVAncillaryList.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataStamp.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "sdk/include/VRDRingflowTransferMsg.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDVidProc.h"
#include "simboard/ZAVSimCaptionPacket.h"
#include "simboard/ZAVSimTimecode.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kZoRa = 0x5A6F5261;
constexpr int k1080i2997 = 17;  // framework index; card format 2
constexpr int k525i2997 = 2;    // card format 34

class Transfer : public devtest::Boards {
protected:
    std::unique_ptr<RynDevice2Vrd> Make(int mode, int format, uint32_t signature = kZoRa) {
        std::unique_ptr<RynDevice2Vrd> d(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, signature);
        record.SetType64(RynDataDevice::kDirection, mode);
        record.SetType64(RynDataDevice::kTransfer, 13);
        record.SetType64(RynDataDevice::kVideoFormat, format);
        d->Set(&record);
        EXPECT_EQ(d->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        EXPECT_EQ(d->Write(&configure), 0);
        return d;
    }
    static RynDataFrame* NewFrame(bool withAncillary = true) {
        auto* f = new RynDataFrame();
        f->AddItem(new RynDataVideoImage(), 0);
        f->AddItem(new RynDataBlip(), 0);
        if (withAncillary) f->AddItem(new RynDataAncillary(), 0);
        return f;
    }
};

uint8_t Strip(uint8_t b) { return uint8_t(b & 0x7F); }

TEST_F(Transfer, CaptureDeliversTimeCodeAudioAndCaptionsFrameByFrame)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(2, k1080i2997);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    d->Write(&start);  // waits one (timed-out) vertical interval on the stopped clock
    std::unique_ptr<RynDataFrame> frame(NewFrame());
    // One frame in the ring is not enough.
    ASSERT_TRUE(board->AdvanceFrames(0, 2));
    int first = d->Read(frame.get());
    EXPECT_TRUE(first == 13 || first == 0);
    int64_t lastTc = -1;
    int64_t lastTime = -1;
    std::vector<int64_t> samples;
    const char* text = ZAVSimCaptionPacket::Text();
    const size_t textLength = std::strlen(text);
    int captured = 0;
    int lastTextAt = -1;
    for (int step = 0; step < 40; ++step) {
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
        frame->GetItem(1)->SetType64(RynDataBlip::kFrameNumber, captured);
        const int r = d->Read(frame.get());
        if (r == 13) continue;
        ASSERT_EQ(r, 0) << "step " << step;
        ++captured;
        RynData* image = frame->GetItem(0);
        const int64_t tc = image->Get64(RynDataVideoImage::kTimeCode);
        if (lastTc >= 0) {
            EXPECT_EQ(tc, lastTc + 1) << "consecutive RP-188 time code";
        }
        lastTc = tc;
        // Frame times in microseconds: one 29.97 frame apart on the stepped clock.
        if (lastTime >= 0) {
            EXPECT_NEAR(double(image->Get64(RynDataVideoImage::kCaptureTime) - lastTime), 1001000.0 / 30.0, 1.0);
        }
        lastTime = image->Get64(RynDataVideoImage::kCaptureTime);
        EXPECT_EQ(image->Get64(RynDataVideoImage::kWidth), 1920);
        EXPECT_EQ(image->Get64(RynDataVideoImage::kHeight), 1080);
        EXPECT_EQ(image->Get64(RynDataVideoImage::kFieldMode) != 0, true);
        EXPECT_EQ(image->Get64(RynDataVideoImage::kPixelBytes), image->Get64(RynDataVideoImage::kRowBytes) * 1080);
        RynData* blip = frame->GetItem(1);
        ZAVAudioBase audio;
        ASSERT_EQ(blip->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &audio), 0);
        const int64_t perSample = int64_t(audio.GetChannels()) * 4;
        ASSERT_GT(perSample, 0);
        EXPECT_EQ(blip->Get64(RynDataBlip::kSampleBytes) % perSample, 0);
        samples.push_back(blip->Get64(RynDataBlip::kSampleBytes) / perSample);
        auto* anc = static_cast<RynDataAncillary*>(frame->GetItem(2));
        EXPECT_EQ(anc->Get64(RynDataAncillary::kHasData), 1) << "captions found";
        EXPECT_EQ(anc->Get64(RynDataAncillary::kTimeCode), tc);
        int64_t size = 0, address = 0;
        anc->QueryType64(RynDataAncillary::kPacketBytes, &size);
        anc->QueryType64(RynDataAncillary::kPacketAddress, &address);
        ASSERT_GT(size, 3);
        const uint8_t* cdp = reinterpret_cast<const uint8_t*>(address);
        EXPECT_EQ(cdp[0], 0x96);
        EXPECT_EQ(cdp[1], 0x69);
        CaptionData cc;
        anc->GetCaptionData(&cc);
        ASSERT_TRUE(cc.f1_got608CaptionData);
        // The generator's text, two characters a frame.
        int at = -1;
        for (size_t i = 0; i < textLength; ++i)
            if (text[i] == Strip(cc.f1_char1) && text[(i + 1) % textLength] == Strip(cc.f1_char2) &&
                (lastTextAt < 0 || int(i) == int((lastTextAt + 2) % textLength))) {
                at = int(i);
                break;
            }
        EXPECT_GE(at, 0) << Strip(cc.f1_char1) << Strip(cc.f1_char2);
        lastTextAt = at;
    }
    EXPECT_GE(captured, 30);
    // 29.97: 1601 and 1602 samples, 8008 in every five frames.
    for (size_t i = 0; i + 5 <= samples.size(); ++i) {
        int64_t sum = 0;
        for (size_t k = i; k < i + 5; ++k) {
            EXPECT_TRUE(samples[k] == 1601 || samples[k] == 1602) << samples[k];
            sum += samples[k];
        }
        EXPECT_EQ(sum, 8008);
    }
    RynDataDevice record;
    ASSERT_EQ(d->Query(&record), 0);
    EXPECT_GT(record.Get64(RynDataDevice::kFramesProcessed), 30);  // frames processed
}

TEST_F(Transfer, InputFormatChangeIsAnsweredAndFollowed)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(2, k1080i2997);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    d->Write(&start);
    std::unique_ptr<RynDataFrame> frame(NewFrame(false));
    ASSERT_TRUE(board->AdvanceFrames(0, 3));
    ASSERT_EQ(d->Read(frame.get()), 0);
    // The driver follows a new input: the card now runs 1080i25.
    CVRDCard other(0, false, 256);
    ASSERT_TRUE(other.SetVideoFormat(VRDVideoFormat(1), false, false, 0));
    ASSERT_TRUE(board->AdvanceFrames(0, 3));
    EXPECT_EQ(d->Read(frame.get()), 22);
    // The engine's answer: take the card's format and configure again.
    EXPECT_EQ(d->GetVideoFormat(), 16);
    d->SetVideoFormat(d->GetVideoFormat());
    ASSERT_EQ(d->ConfigureChannel(0), 0);
    d->Write(&start);
    int r = 13;
    for (int i = 0; i < 5 && r == 13; ++i) {
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
        r = d->Read(frame.get());
    }
    EXPECT_EQ(r, 0);
}

TEST_F(Transfer, EdgeAnswers)
{
    auto d = Make(2, k1080i2997);
    std::unique_ptr<RynDataFrame> empty(new RynDataFrame());
    EXPECT_EQ(d->PrepareFrame(empty.get()), 0);  // gets its image
    RynDataFrame noImage;
    noImage.AddItem(new RynDataBlip(), 0);
    noImage.AddItem(new RynDataAncillary(), 0);
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    d->Write(&start);
    ASSERT_TRUE(board->AdvanceFrames(0, 4));
    EXPECT_EQ(d->TransferFrame(&noImage, false), 11);
    RynDevice2Vrd closed;
    RynDataFrame f;
    EXPECT_EQ(closed.TransferFrame(&f, false), 3);
    EXPECT_EQ(closed.PrepareFrame(&f), 3);
    RynDataVideoImage image;
    EXPECT_EQ(d->Read(&image), 0);
    EXPECT_EQ(image.Get64(RynDataVideoImage::kWidth), 1920);
    // Audio of frame 0 at 29.97 with 16 channels: room for two frames.
    RynDataBlip blip;
    RynDataFrame one;
    one.AddItem(&blip, 1);
    one.AddItem(new RynDataVideoImage(), 0);
    ASSERT_EQ(d->PrepareFrame(&one), 0);
    ZAVAudioBase audio;
    blip.QueryTypeAudioBase(RynDataBlip::kAudioFormat, &audio);
    EXPECT_EQ(blip.Get64(RynDataBlip::kSampleBytes), 2 * int64_t(audio.GetChannels()) * 4 * 1601);
    if (audio.GetChannels() == 16) {
        EXPECT_EQ(blip.Get64(RynDataBlip::kSampleBytes), 204928);
    }
}

TEST_F(Transfer, CaptionsOffLeaveTheRecordEmpty)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(2, k1080i2997);
    d->SetCaptionsEnabled(false);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    d->Write(&start);
    std::unique_ptr<RynDataFrame> frame(NewFrame());
    ASSERT_TRUE(board->AdvanceFrames(0, 4));
    ASSERT_EQ(d->Read(frame.get()), 0);
    EXPECT_EQ(frame->GetItem(2)->Get64(RynDataAncillary::kHasData), 0);
    EXPECT_EQ(frame->GetItem(2)->Get64(RynDataAncillary::kPacketBytes), 0);
}

// Playout through the module; the board's output history gives the frames
// back, and a capture ring of our own on the same channel's input, looped
// back from the output, gives the ancillary data the output carried.
struct LoopbackCapture {
    CVRDCard card;
    explicit LoopbackCapture(ZAVSimBoard& board) : card(0, false, 256) {
        board.SetInputSource(0, zavsim::ZAVSimInputSource{zavsim::kInputLoopback, 0});
        card.RingflowInitCode(2, 20, 27, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1);
        card.RingflowStartCode(2, 0);
    }
    // The next captured frame's field-1 ancillary bytes and RP-188 words.
    bool Next(ZAVSimBoard& board, std::vector<uint8_t>& anc, std::vector<uint8_t>& video, uint32_t words[3]) {
        VRDRingflowTransferMsg x;
        x.circulationCode = 2;
        anc.assign(4096, 0);
        x.SetVideoBuffer(video.data(), uint32_t(video.size()));
        x.SetAncBuffers(anc.data(), 2048, nullptr, 0);
        if (!board.RingflowTransfer(reinterpret_cast<uint8_t*>(static_cast<VRDTransferRecord*>(&x)), 600))
            return false;
        anc.resize(x.status.ancField1Size);
        words[0] = x.status.frameStamp.ringflowTimecode.dbb;
        words[1] = x.status.frameStamp.ringflowTimecode.low;
        words[2] = x.status.frameStamp.ringflowTimecode.high;
        return true;
    }
};

void PlayoutAndCheck(Transfer* self, ZAVSimBoard& board, RynDevice2Vrd& d, int format, bool sd)
{
    (void)self;
    const char* text = "HELLO WORLD!";
    const int frames = 5;
    std::vector<std::unique_ptr<RynDataFrame>> sent;
    for (int n = 0; n < frames; ++n) {
        std::unique_ptr<RynDataFrame> f(new RynDataFrame());
        auto* image = new RynDataVideoImage();
        auto* blip = new RynDataBlip();
        auto* anc = new RynDataAncillary();
        f->AddItem(image, 0);
        f->AddItem(blip, 0);
        f->AddItem(anc, 0);
        blip->SetType64(RynDataBlip::kFrameNumber, n);
        ASSERT_EQ(d.PrepareFrame(f.get()), 0);
        const int64_t bytes = image->Get64(RynDataVideoImage::kPixelBytes);
        int64_t address = 0;
        image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
        ASSERT_NE(address, 0);
        std::memset(reinterpret_cast<void*>(address), 0x10 + n, size_t(bytes));
        // Exactly one frame of audio, a ramp that names the frame.
        ZAVAudioBase audio;
        blip->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &audio);
        const int64_t perFrame = blip->Get64(RynDataBlip::kSampleBytes) / 2;
        blip->SetType64(RynDataBlip::kSampleBytes, perFrame);
        int64_t audioAddress = 0;
        blip->QueryType64(RynDataBlip::kSampleAddress, &audioAddress);
        auto* samples = reinterpret_cast<int32_t*>(audioAddress);
        for (int64_t i = 0; i < perFrame / 4; ++i) samples[i] = int32_t(n * 100000 + i);
        image->SetType64(RynDataVideoImage::kTimeCode, 1000 + n);  // time code frame count
        anc->SetCaptionData(CaptionData(uint8_t(text[2 * n]), uint8_t(text[2 * n + 1])));
        static_cast<RynDataFrame*>(f.get())->SetValue1(0x5000 + n);  // the frame's tag, a value and no key
        sent.push_back(std::move(f));
    }
    LoopbackCapture loop(board);
    const uint64_t playedBefore = board.PlayedCount(0);
    // Started first: the ring takes frames from then on and plays them from
    // the next frame of the (stopped) clock.
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(d.Write(&start), 0);
    for (int n = 0; n < frames; ++n) ASSERT_EQ(d.Write(sent[size_t(n)].get()), 0) << n;
    std::vector<uint8_t> video(8 << 20), anc;
    std::vector<std::vector<uint8_t>> ancSeen;
    for (int step = 0; step < frames + 3; ++step) {
        ASSERT_TRUE(board.AdvanceFrames(0, 1));
        uint32_t words[3];
        while (loop.Next(board, anc, video, words)) ancSeen.push_back(anc);
    }
    // The output history: each frame once, in order, with its tag, time
    // code, picture and audio.
    int found = 0;
    const int64_t pictureBytes = sent[0]->GetItem(0)->Get64(RynDataVideoImage::kPixelBytes);
    std::vector<uint8_t> picture(static_cast<size_t>(pictureBytes));
    std::vector<int32_t> audio(60000);
    for (uint64_t i = playedBefore; i < board.PlayedCount(0); ++i) {
        zavsim::ZAVSimPlayedFrame info;
        uint32_t copied = 0;
        ASSERT_TRUE(board.ReadPlayedFrame(0, i, &info, picture.data(), picture.size(), audio.data(),
                                          uint32_t(audio.size() * 4), &copied));
        if (info.repeat || info.cookie < 0x5000) continue;
        const int n = int(info.cookie - 0x5000);
        ASSERT_EQ(n, found) << "frames in order";
        EXPECT_EQ(picture[0], 0x10 + n);
        EXPECT_EQ(picture[picture.size() / 2], 0x10 + n);
        VRDRP188Data expected;
        ZAVTimeBase tb;
        sent[size_t(n)]->GetItem(0)->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &tb);
        ASSERT_TRUE(CRP188(uint32_t(1000 + n), VRD_TCFORMAT_30FPS).GetRP188Reg(expected));
        EXPECT_EQ(info.rp188[1], expected.low) << n;
        EXPECT_EQ(info.rp188[2], expected.high) << n;
        EXPECT_EQ(copied, uint32_t(sent[size_t(n)]->GetItem(1)->Get64(RynDataBlip::kSampleBytes)));
        EXPECT_EQ(audio[0], n * 100000);
        EXPECT_EQ(audio[copied / 4 - 1], n * 100000 + int32_t(copied / 4) - 1);
        ++found;
    }
    EXPECT_EQ(found, frames);
    // The ancillary data the output carried, parsed by the caption library.
    int captions = 0;
    for (const auto& bytes : ancSeen) {
        if (bytes.empty()) continue;
        ZAVAncillaryList list;
        list.SetAnalogAncillaryDataTypeForLine(21, ZAVAncDataType::Cea608Line21);
        list.AddReceivedAncillaryData(bytes.data(), uint32_t(bytes.size()));
        uint8_t b1 = 0, b2 = 0;
        if (sd) {
            ZAVAncillaryData* p = list.GetAncillaryDataWithType(ZAVAncDataType::Cea608Line21, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetLocationLineNumber(), 21);
            bool ok = false;
            ASSERT_EQ(ZAVAncillaryData_Cea608_Line21::DecodeLine21(p->GetPayloadPointer(), p->GetPayloadByteCount(),
                                                                   b1, b2, ok),
                      2);  // the caption library's success
            ASSERT_TRUE(ok);
        } else {
            ZAVAncillaryData* p = list.GetAncillaryDataWithType(ZAVAncDataType::Cea708, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetDID(), 0x61);
            EXPECT_EQ(p->GetSID(), 0x01);
            VRDSharedRef<CVRDCaptionDecoder708> decoder;
            ASSERT_TRUE(CVRDCaptionDecoder708::Create(decoder));
            decoder->SetSMPTE334AncData(p->GetPayloadPointer(), p->GetPayloadByteCount());
            bool flag = false;
            decoder->ParseSMPTE334AncPacket(flag);
            const CaptionData cc = decoder->Get608CaptionData();
            b1 = cc.f1_char1;
            b2 = cc.f1_char2;
        }
        EXPECT_EQ(Strip(b1), text[2 * captions]) << captions;
        EXPECT_EQ(Strip(b2), text[2 * captions + 1]) << captions;
        if (++captions == frames) break;
    }
    EXPECT_EQ(captions, frames);
    (void)format;
}

TEST_F(Transfer, PlayoutHdShowsFramesTimeCodeAudioAndCea708Captions)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(1, k1080i2997);
    PlayoutAndCheck(this, *board, *d, k1080i2997, false);
}

TEST_F(Transfer, PlayoutSdCarriesLine21Captions)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(1, k525i2997);
    PlayoutAndCheck(this, *board, *d, k525i2997, true);
}

TEST_F(Transfer, PlayoutRingFullAnswers13)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(1, k1080i2997);
    std::unique_ptr<RynDataFrame> f(NewFrame(false));
    ASSERT_EQ(d->PrepareFrame(f.get()), 0);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(d->Write(&start), 0);
    int r = 0, written = 0;
    for (; written < 10 && (r = d->Write(f.get())) == 0; ++written) {}
    EXPECT_EQ(r, 13);
    EXPECT_EQ(written, 6);  // ring 0-6: end - start frames
}

// A card whose output moves on while the device module asks it for the
// stamp of the frame shown: between the module's reading of the ring's state
// and its asking for that frame's stamp, `between` runs once.
class MovingCard : public CVRDVidProc {
public:
    MovingCard() : CVRDVidProc(0, false, 256) {}
    std::function<void()> between;
    bool RingflowGetFrameStampCode(uint32_t code, uint32_t frame, void* stamp) override {
        if (std::function<void()> f = std::exchange(between, nullptr)) f();
        return CVRDVidProc::RingflowGetFrameStampCode(code, frame, stamp);
    }
};

// The device module on a card of the test's own (not claimed: a claim needs
// the settings store the module makes with its own card).
class CardDevice : public RynDevice2Vrd {
public:
    explicit CardDevice(CVRDVidProc* card) { m_card = card; }
};

// The stamp the playback engine takes for the frame on the output: the ring
// moves on between the two questions and the transfer refills the frame
// that was shown with a later one. The stamp is still the shown frame's; the
// later frame's would have the engine count frames as shown before their
// turn (and end play early).
TEST_F(Transfer, PlayoutStampIsTheFrameShownWhenTheOutputMovesOnMeanwhile)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    MovingCard card;
    CardDevice d(&card);
    RynDataDevice record;
    record.SetType64(RynDataDevice::kBoardIndex, 0);
    record.SetType64(RynDataDevice::kDirection, 1);
    record.SetType64(RynDataDevice::kTransfer, 13);
    record.SetType64(RynDataDevice::kVideoFormat, k1080i2997);
    d.Set(&record);
    ASSERT_EQ(d.Open(uint8_t(0)), 0);
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    ASSERT_EQ(d.Write(&configure), 0);
    std::unique_ptr<RynDataFrame> f(NewFrame(false));
    ASSERT_EQ(d.PrepareFrame(f.get()), 0);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(d.Write(&start), 0);
    int64_t cookie = 0;
    auto send = [&] {
        f->SetValue1(++cookie);
        return d.Write(f.get());
    };
    auto shown = [&] {
        const uint64_t n = board->PlayedCount(0);
        zavsim::ZAVSimPlayedFrame info;
        uint32_t copied = 0;
        return n > 0 && board->ReadPlayedFrame(0, n - 1, &info, nullptr, 0, nullptr, 0, &copied) ? info.cookie
                                                                                                 : uint64_t(0);
    };
    // The ring (frames 0-6) as the engine keeps it: a frame on the output
    // and six behind it, every frame the ring has room for.
    for (int n = 0; n < 6; ++n)
        ASSERT_EQ(send(), 0) << n;
    ASSERT_TRUE(board->AdvanceFrames(0, 1));
    ASSERT_EQ(send(), 0);
    RynDataStamp stamp;
    ASSERT_EQ(d.Query(&stamp), 0);
    ASSERT_EQ(shown(), 1u);
    EXPECT_EQ(stamp.Get64(RynDataStamp::kStamp), 1);
    // The next frame goes out, and the frame just shown is refilled with
    // frame 8, while the module asks.
    card.between = [&] {
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
        ASSERT_EQ(send(), 0);
    };
    ASSERT_EQ(d.Query(&stamp), 0);
    EXPECT_EQ(card.between, nullptr);
    EXPECT_EQ(cookie, 8);
    ASSERT_EQ(shown(), 2u);
    EXPECT_EQ(stamp.Get64(RynDataStamp::kStamp), 2) << "the stamp of a frame not yet shown";
    d.Close();
}

// A viewer changes its request during play: the playback engine sets the
// device's captions from the caller's thread while its transfer thread plays
// frames through the device, which reads that setting for every frame (a
// data race on the device's settings, seen by ThreadSanitizer).
TEST_F(Transfer, CaptionsMayBeSwitchedFromAnotherThreadWhileFramesArePlayed)
{
    constexpr int kFrames = 30;
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    auto d = Make(1, k525i2997);
    std::unique_ptr<RynDataFrame> f(NewFrame());
    ASSERT_EQ(d->PrepareFrame(f.get()), 0);
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(d->Write(&start), 0);
    std::atomic<bool> switching{true};
    std::atomic<int64_t> switches{0};
    std::thread switcher([&] {
        bool on = false;
        while (switching) {
            d->SetCaptionsEnabled(on = !on);
            ++switches;
        }
        d->SetCaptionsEnabled(true);
    });
    int played = 0, full = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((played < kFrames || switches < kFrames) && std::chrono::steady_clock::now() < until) {
        const int r = d->Write(f.get());
        if (r == 0) {
            ++played;
            continue;
        }
        ASSERT_EQ(r, 13);   // the ring is full: the output takes the next
        ++full;
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
    }
    switching = false;
    switcher.join();
    EXPECT_GE(played, kFrames);
    EXPECT_GE(switches.load(), kFrames) << "the captions were switched while frames were played";
    EXPECT_GT(full, 0);
    EXPECT_TRUE(d->GetCaptionsEnabled());
    d->Close();
}

// SD capture of line-21 captions: another card plays the line-21 waveform
// on the output that the module's input loops back.
TEST_F(Transfer, CaptureSdDecodesLine21)
{
    auto board = Board(0);
    ASSERT_TRUE(board->SetClockControlled(true));
    ASSERT_TRUE(board->SetInputSource(0, zavsim::ZAVSimInputSource{zavsim::kInputLoopback, 0}));
    auto d = Make(2, k525i2997);
    CVRDCard player(0, false, 256);
    ASSERT_TRUE(player.RingflowInitCode(0, 20, 27, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0));
    std::vector<uint8_t> video(1 << 20, 0x40);
    for (int n = 0; n < 6; ++n) {
        ZAVAncillaryData_Cea608_Line21 line;
        line.SetDataLocation(0, 1, 0, 21);
        line.SetCEA608Characters(uint8_t('A' + 2 * n), uint8_t('B' + 2 * n));
        line.GeneratePayloadData();
        std::vector<uint8_t> anc(2048);
        uint32_t written = 0;
        ASSERT_EQ(line.GenerateTransmitData(anc.data(), uint32_t(anc.size()), written), 2);
        VRDRingflowTransferMsg x;
        x.circulationCode = 0;
        x.SetVideoBuffer(video.data(), 720 * 486 * 2);
        x.SetAncBuffers(anc.data(), written, nullptr, 0);
        ASSERT_TRUE(board->RingflowTransfer(reinterpret_cast<uint8_t*>(static_cast<VRDTransferRecord*>(&x)), 600));
    }
    ASSERT_TRUE(player.RingflowStartCode(0, 0));
    RynDataControl start(RynDataControl::kCommand, RynDataControl::kPlay);
    d->Write(&start);
    std::unique_ptr<RynDataFrame> frame(NewFrame());
    std::vector<char> seen;
    for (int step = 0; step < 8; ++step) {
        ASSERT_TRUE(board->AdvanceFrames(0, 1));
        while (d->Read(frame.get()) == 0) {
            auto* anc = static_cast<RynDataAncillary*>(frame->GetItem(2));
            if (anc->Get64(RynDataAncillary::kHasData) != 1) continue;
            CaptionData cc;
            anc->GetCaptionData(&cc);
            const char c = char(Strip(cc.f1_char1));
            if (seen.empty() || seen.back() != c) seen.push_back(c);  // a starved output repeats
            int64_t size = 0, address = 0;
            anc->QueryType64(RynDataAncillary::kPacketBytes, &size);
            anc->QueryType64(RynDataAncillary::kPacketAddress, &address);
            ASSERT_GT(size, 2);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(address)[0], 0x96);
        }
    }
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 2);
}

}  // namespace
