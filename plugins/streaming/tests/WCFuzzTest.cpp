// Outside input into the plug-ins under bounded random mutation, and what
// the plug-ins write into the shared debug ring. Outside input: settings
// written by the outside configuration program (any text or number under
// the plug-ins' keys) and host video/audio records with wrong sizes. Neither
// may crash or read outside what it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "base/system/ZAVDebug.h"
#include "base/system/ZAVMemory.h"

#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/wcoutput/VRDWirecastOutput.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDDeviceScanner.h"

using namespace wchost;

// Each round builds a fresh simulated board, stores 24 random settings for it, then loads both
// plug-ins and takes them through start-up, registration, menu and format calls, and shutdown. Few
// results are asserted, because with random settings the number of sources and outputs is not
// fixed. What the test demands is that both plug-ins start, that every call returns and that menu
// lengths stay in bounds.
TEST(WCFuzz, RandomStoredSettingsNeverCrashEitherPlugin) {
    // The fixed seed makes every run draw the same settings, and the traced round number then
    // tells which set failed. Adding or removing a draw anywhere in the loop changes all the
    // rounds after it.
    std::mt19937 rng(2024);
    const std::vector<std::string> texts = {"sdi1", "sdi9", "black", "output", "", "hdmi1", "anlg1", "fourk1",
                                            "channel_1", "channel_9", "sdi4_out", "x|y-z", "output "};
    const std::vector<const char*> textKeys = {"_channel_", "_output_name_", "_output_source_"};
    const std::vector<const char*> numberKeys = {"_channel_audio_", "_channel_output_format_", "_channel_fourk_",
                                                 "_channel_fourk_audio_", "_output_fourk_hdmi_"};
    // Besides small numbers the list has negative and very large ones, down to INT32_MIN, so a
    // stored number used as an index or enum without a range check would show up here.
    const std::vector<int32_t> numbers = {0, 1, 2, 3, 4, -1, 27, 100, 117, 9999, INT32_MIN};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Even rounds run on a Tolvan4 and odd rounds on a Velmar88, so each board type gets three
        // of the six rounds.
        Environment env(round % 2 ? "Velmar88" : "Tolvan4");
        ASSERT_TRUE(env.ok);
        CVRDDeviceScanner scanner(true, 256);
        VRDDeviceInfo info;
        ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
        const std::string name = DeviceNameFromIdentifier(info.name);
        {
            // The store lives only in this inner block, so it is destroyed before either plug-in
            // is constructed.
            auto store = OpenSettingsStore(name, "");
            for (int i = 0; i < 24; ++i) {
                // The key suffix runs from 1 to 9: a draw with remainder 0 gives 1, and remainder
                // 8 gives 9. Later draws may hit the same key again and replace its value.
                const uint32_t n = 1 + rng() % 9;
                if (rng() % 2) {
                    const std::string value = texts[rng() % texts.size()];
                    store->SetValue((name + textKeys[rng() % textKeys.size()] + std::to_string(n)).c_str(), &value,
                                    ZAVPersistence::kTypeString, 0);
                } else {
                    int32_t value = numbers[rng() % numbers.size()];
                    store->SetValue((name + numberKeys[rng() % numberKeys.size()] + std::to_string(n)).c_str(),
                                    &value, ZAVPersistence::kTypeInt32, 0);
                }
            }
        }
        SourcePlugin source(WC_SOURCE_PLUGIN);
        OutputPlugin output(WC_OUTPUT_PLUGIN);
        ASSERT_EQ(source.WCP_IntitializeLibrary(), 1);
        ASSERT_EQ(output.WCPO_InitializeLibrary(), 1);
        std::vector<std::string> outputs;
        // The callback has no captures so that it converts to a plain function pointer; the vector
        // reaches it through the context argument. Each name is copied into a std::string, so the
        // list does not depend on the plug-in's own strings.
        output.WCO_RegisterDynamicOutputs(
            nullptr,
            [](const char* n, const char*, const char*, const char*, void* ctx) -> int32_t {
                static_cast<std::vector<std::string>*>(ctx)->push_back(n);
                return 1;
            },
            nullptr, &outputs);
        const std::string device = source.DeviceId(0);
        source.WCP_GetSourceCount(device.c_str());
        for (const std::string& o : outputs) {
            char menu[300];
            uint32_t length = 0;
            output.WCO_GetUpdatedMenu(o.c_str(), nullptr, nullptr, menu, &length);
            // The reported length must stay below the 300 bytes of menu, whatever texts were
            // stored.
            EXPECT_LT(length, 300u);
            WCVideoFormatRecord record{};
            output.WCPO_RequestVideoFormatsForPreset(
                o.c_str(), nullptr, [](const WCVideoFormatRecord* r, void* u) { *static_cast<WCVideoFormatRecord*>(u) = *r; },
                &record);
        }
        output.WCPO_UninitializeLibrary();
        source.WCP_UninitializeLibrary();
    }
}

// The output object is driven directly, without the plug-in around it. Its answer is checked only
// when it accepts a video frame; refusing one is always allowed.
TEST(WCFuzz, MalformedHostFramesAreRefusedOrCopiedWithinTheirLength) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
    const std::string name = DeviceNameFromIdentifier(info.name);
    VRDWirecastOutput out(name, 0, 0, "fuzz", true, "output", false);
    out.Connect();  // the card stays closed: only the queues are exercised
    std::mt19937 rng(99);
    std::vector<uint8_t> pixels(64 * 1024, 0x10);
    std::vector<int16_t> samples(4096, 0);
    for (int i = 0; i < 2000; ++i) {
        // Mixes five kinds of number: zero, -999 to 0, 0 to 299, the top three int32 values, and 0
        // to 69999. The huge ones make products such as row bytes times height overflow 32 bits,
        // and the last range straddles the 65536 bytes of the pixel buffer.
        auto pick = [&]() -> int32_t {
            switch (rng() % 5) {
                case 0: return 0;
                case 1: return -static_cast<int32_t>(rng() % 1000);
                case 2: return static_cast<int32_t>(rng() % 300);
                case 3: return INT32_MAX - static_cast<int32_t>(rng() % 3);
                default: return static_cast<int32_t>(rng() % 70000);
            }
        };
        // Width, height and row bytes are drawn independently, so they rarely agree with each
        // other. About one frame in eight has a null pixel pointer.
        WCHostVideoFrame frame{kWCPixelCodeUYVY, pick(), pick(), pick(), static_cast<int64_t>(rng()), 0, 0,
                               rng() % 8 ? pixels.data() : nullptr, 0, 0};
        // The length is held between -5 and 65536, so it never claims more than the buffer holds:
        // a draw of INT32_MAX becomes 65536 and -700 becomes -5. Any read past the buffer is then
        // the output's doing and not a false claim by the test.
        frame.byteLength = std::min<int32_t>(static_cast<int32_t>(pixels.size()), std::max<int32_t>(pick(), -5));
        const bool taken = out.DeliverVideo(&frame);
        if (taken) {
            ASSERT_NE(frame.pixels, nullptr);
            // Multiplied in 64 bits, since INT32_MAX rows of 2 bytes would wrap to -2 in 32 bits
            // and let a far too short frame pass the check.
            ASSERT_GE(static_cast<int64_t>(frame.byteLength), static_cast<int64_t>(frame.rowBytes) * frame.height);
        }
        // The format fields stay valid and only length and pointer vary. The length is capped at
        // the 8192 bytes of the sample buffer but may be zero or negative.
        WCHostAudioBuffer audio{kWCSampleCodePCM, 48000, 2, 16, 0, 0,
                                std::min<int32_t>(static_cast<int32_t>(samples.size() * 2), pick()),
                                rng() % 8 ? samples.data() : nullptr};
        out.DeliverAudio(&audio);
    }
    // The limit must hold after 2000 deliveries, however many of them were accepted.
    EXPECT_LE(out.QueuedVideo(), 21u);
    EXPECT_LE(out.QueuedAudio(), 21u);
    out.Disconnect();
    out.Shutdown();
}

namespace {

// The shared debug ring as another reader maps it.
struct RingView {
    char* base = nullptr;
    RingView() {
        size_t size = ZAVDebug::kSectionSize;
        base = static_cast<char*>(ZAVMemory::AllocateShared(&size, "ZAVDebugShare"));
    }
    ~RingView() {
        if (base) ZAVMemory::FreeShared(base);
    }
    // Collects the texts of one logging call site, picked by its source path and line number. If
    // that call moves in zwccommon.cpp, the 471 here must follow, or the list comes back empty.
    // Texts come in slot order, which need not be the order of writing.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < ZAVDebug::kSlotCount; ++i) {
            const char* slot = base + ZAVDebug::kSlotOffset + ZAVDebug::kSlotSize * i;
            int32_t line = 0;
            std::memcpy(&line, slot + 24, sizeof line);
            // Bounded by the field size, so a path that fills its field without a terminator is
            // not read past its end.
            const std::string path(slot + 32, strnlen(slot + 32, ZAVDebug::kPathBytes));
            if (path == "zwccommon.cpp" && line == 471)
                texts.emplace_back(slot + 288, strnlen(slot + 288, ZAVDebug::kTextBytes));
        }
        return texts;
    }
};

}  // namespace

TEST(WCDebugMessages, OnlyWrittenTextsAndPointersAreLogged) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    ASSERT_EQ(ZAVDebug::Open(), 2);
    {
        RingView ring;
        ASSERT_NE(ring.base, nullptr);
        const uint32_t on = 1;
        // Sets the 32-bit entry 4242 of the group table, 16968 bytes from its start, before the
        // plug-in is loaded and makes the calls whose messages are checked.
        std::memcpy(ring.base + ZAVDebug::kGroupOffset + 4 * 4242, &on, sizeof on);
        SourcePlugin p(WC_SOURCE_PLUGIN);
        ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
        const std::string device = p.DeviceId(0);
        // The marker stands in the buffer before the name lookup. If the unknown source's message
        // logged the caller's buffer instead of a name that was written, the marker would appear
        // in the ring.
        char buffer[256] = "LEFTOVER-IN-THE-CALLERS-BUFFER";
        uint32_t length = 0;
        p.WCP_GetSourceDisplayName(device.c_str(), "no such source", nullptr, buffer, &length);
        p.WCP_GetSourceDisplayName(device.c_str(), "SDI In 1", nullptr, buffer, &length);
        CaptureSink sink;
        p.WCP_RegisterVideoDataArrivedCallback(device.c_str(), "SDI In 1", &CaptureSink::OnVideo, &sink);
        // The plug-in has been given the sink's address, and the sink is destroyed before p, so
        // the plug-in is shut down here first.
        p.WCP_UninitializeLibrary();
        bool sawUnknown = false, sawKnown = false, sawPointer = false;
        char expected[64];
        // The text form of %p differs between platforms, so the expected string is formatted at
        // run time from the same address.
        std::snprintf(expected, sizeof expected, "context = %p", static_cast<void*>(&sink));
        for (const std::string& t : ring.Texts()) {
            EXPECT_EQ(t.find("LEFTOVER"), std::string::npos) << t;
            // The line break right after the equals sign proves that the display name was logged
            // as empty for a source that does not exist.
            if (t.find("sourceId=no such source displayName=\n") != std::string::npos) sawUnknown = true;
            if (t.find("displayName=" + device + " - SDI In 1") != std::string::npos) sawKnown = true;
            if (t.find("WCP_RegisterVideoDataArrivedCallback") != std::string::npos && t.find(expected) != std::string::npos)
                sawPointer = true;
        }
        EXPECT_TRUE(sawUnknown);
        EXPECT_TRUE(sawKnown);
        EXPECT_TRUE(sawPointer);
    }
    ZAVDebug::Close();
}
