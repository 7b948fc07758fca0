// Audio operations: round trips on every audio system of every model, the
// refusals of what a model lacks, and the register layouts of the composite
// operations.
#include <gtest/gtest.h>

#include "CardTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDAudioEnumTexts.h"

using cardtest::RecordingCard;
using cardtest::SimBoard;

namespace {
const uint32_t kAudioControl[8] = {24, 240, 278, 279, 440, 444, 448, 452};
const uint32_t kSourceSelect[8] = {25, 241, 280, 281, 441, 445, 449, 453};
}  // namespace

// Tries audio systems 0 to 7 on each model, also those the model lacks. Sources and SDI embedding
// are refused for a missing system, delays and PCM flags depend on the model's flag 400, and the
// other settings here work for all eight indices.
TEST(CVRDCardAudio, RoundTripsOnEveryModel) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        // Declared before the card, so it is destroyed after it.
        SimBoard board(model);
        RecordingCard card(0);
        const uint32_t systems = GetNumAudioSystems(model);
        const bool flag400 = DeviceHasFeatureFlag400(model);
        for (uint32_t as = 0; as < 8; ++as) {
            SCOPED_TRACE("audio system " + std::to_string(as));
            const bool has = as < systems;
            // The return to 6 after 16 shows that the 16-channel bit is cleared again; left set,
            // it would still read as 16.
            for (uint32_t count : {6u, 8u, 16u, 6u}) {
                ASSERT_TRUE(card.SetNumberAudioChannels(count, as));
                uint32_t back = 0;
                ASSERT_TRUE(card.GetNumberAudioChannels(back, as));
                EXPECT_EQ(back, count);
            }
            for (VRDAudioSource s : {VRD_AUDIO_AES, VRD_AUDIO_ANALOG, VRD_AUDIO_HDMI, VRD_AUDIO_EMBEDDED}) {
                EXPECT_EQ(card.SetAudioSource(as, s), has);
                // back starts as a real source, so the check after the call proves that a refused
                // read overwrites it with VRD_AUDIO_SOURCE_NONE.
                VRDAudioSource back = VRD_AUDIO_AES;
                EXPECT_EQ(card.GetAudioSource(as, back), has);
                EXPECT_EQ(back, has ? s : VRD_AUDIO_SOURCE_NONE);
            }
            const uint32_t inputs = GetNumVideoInputs(model) > 2 ? 4 : 2;
            for (uint32_t in = 0; in < inputs; ++in) {
                // On four-input models, audio systems 4 to 7 report their inputs as 4 to 7, so
                // input 1 on system 5 is written and read back as 5.
                uint32_t wanted = (as >= 4 && inputs == 4) ? in + 4 : in;
                ASSERT_TRUE(card.SetEmbeddedAudioInput(wanted, as));
                uint32_t back = 99;
                ASSERT_TRUE(card.GetEmbeddedAudioInput(back, as));
                EXPECT_EQ(back, wanted);
            }
            if (has) {
                uint32_t input = 99;
                VRDAudioSource src;
                ASSERT_TRUE(card.SetAudioSourceWithInput(as, VRD_AUDIO_EMBEDDED, 1));
                ASSERT_TRUE(card.GetAudioSourceWithInput(as, src, input));
                EXPECT_EQ(src, VRD_AUDIO_EMBEDDED);
                // Input 1 was written, but an upper audio system reads it back as 5: both numbers
                // have the same register bits, and the getter adds the 4.
                EXPECT_EQ(input, (as >= 4 && inputs == 4) ? 5u : 1u);
                VRDEmbeddedAudioClock clock;
                ASSERT_TRUE(card.GetEmbeddedAudioClock(clock, as));
                // Nothing here set the clock directly; choosing the embedded source together with
                // an input also switches it to the video input.
                EXPECT_EQ(clock, VRD_EMBEDDED_AUDIO_CLOCK_VIDEO_INPUT);
            }
            ASSERT_TRUE(card.SetAudioControlBit31(VRD_AUDIO_BUFFER_BIG, as));
            uint32_t bytes = 0, wrap = 0;
            ASSERT_TRUE(card.GetAudioBufferBytes(bytes, as));
            ASSERT_TRUE(card.GetAudioWrapAddress(wrap, as));
            EXPECT_EQ(bytes, 0x400000u);
            // The wrap address lies 0x4000 bytes below the end of the buffer: 0x400000 - 0x4000 =
            // 0x3FC000.
            EXPECT_EQ(wrap, 0x3FC000u);
            ASSERT_TRUE(card.SetAudioAnalogLevel(2, as));
            uint32_t level = 0;
            ASSERT_TRUE(card.GetAudioAnalogLevel(level, as));
            EXPECT_EQ(level, 2u);
            ASSERT_TRUE(card.SetAudioControlBit3(VRD_AUDIO_LOOPBACK_ON, as));
            VRDAudioLoopBack loop;
            ASSERT_TRUE(card.GetAudioControlBit3(loop, as));
            EXPECT_EQ(loop, VRD_AUDIO_LOOPBACK_ON);
            // Delays and non-PCM flags only on the models that have them.
            uint32_t delay = 0;
            // Both halves are written before either is read, so a high write that spilled into the
            // low half would show up.
            EXPECT_EQ(card.SetAudioDelayLow(as, 0x1ABC), flag400);
            EXPECT_EQ(card.SetAudioDelayHigh(as, 0x0123), flag400);
            EXPECT_EQ(card.GetAudioDelayLow(as, delay), flag400);
            if (flag400) {
                EXPECT_EQ(delay, 0x1ABCu);
            }
            EXPECT_EQ(card.GetAudioDelayHigh(as, delay), flag400);
            if (flag400) {
                EXPECT_EQ(delay, 0x0123u);
            }
            for (uint32_t pair = 0; pair < 8; ++pair) {
                EXPECT_EQ(card.SetAudioPCMControl(as, pair, pair % 2 == 1), flag400);
                bool nonPCM = false;
                EXPECT_EQ(card.GetAudioPCMControl(as, pair, nonPCM), flag400);
                if (flag400) {
                EXPECT_EQ(nonPCM, pair % 2 == 1);
            }
            }
            bool flag = true;
            ASSERT_TRUE(card.SetGlobalControl2AudioFlag(as, true));
            ASSERT_TRUE(card.GetGlobalControl2AudioFlag(as, flag));
            EXPECT_TRUE(flag);
            // SDI outputs embed only the audio systems the model has, on the
            // outputs it has.
            for (uint32_t ch = 0; ch < 8; ++ch) {
                // Output 4 can exist without a fifth frame store, on models that have widget 60.
                const bool output = ch < GetNumFrameStores(model) ||
                                    (ch == 4 && DeviceCanDoWidget(model, static_cast<VRDWidgetID>(60)));
                EXPECT_EQ(card.SetSDIOutputAudioSystem(ch, as), has && output);
                EXPECT_EQ(card.SetSDIOutputDS2AudioSystem(ch, as), has && output);
                uint32_t back = 0;
                // Reading needs only the output to exist, whereas setting also needs the audio
                // system. back is therefore compared only when the set was accepted.
                EXPECT_EQ(card.GetSDIOutputAudioSystem(ch, back), output);
                if (has && output) {
                EXPECT_EQ(back, as);
            }
                // The result comes first and the channel second here, the reverse of
                // GetSDIOutputAudioSystem. Both are uint32_t, so swapped arguments would still
                // compile.
                EXPECT_EQ(card.GetSDIOutDS2AudioSource(back, ch), output);
                if (has && output) {
                EXPECT_EQ(back, as);
            }
            }
        }
        // Indices past the tables are refused.
        uint32_t v = 0;
        EXPECT_FALSE(card.SetNumberAudioChannels(8, 8));
        EXPECT_FALSE(card.GetNumberAudioChannels(v, 8));
        EXPECT_FALSE(card.SetEmbeddedAudioInput(0, 8));
        EXPECT_FALSE(card.SetAudioControl(0, 8));
        VRDAudioSource s;
        EXPECT_FALSE(card.GetAudioSource(8, s));
    }
}

// Round trips cannot notice a setter and getter that share the same wrong bit, so these checks
// compare raw register values with fixed positions.
TEST(CVRDCardAudio, RegisterLayouts) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // The steps below use audio systems up to index 5, which a smaller model would refuse.
    ASSERT_EQ(GetNumAudioSystems(DEVICE_ID_VELMAR88), 8u);
    // 16 channels sets bit 20 and leaves bit 16.
    card.SetRaw(24, 1u << 16);
    ASSERT_TRUE(card.SetNumberAudioChannels(16, 0));
    EXPECT_EQ(card.Raw(24), (1u << 16) | (1u << 20));
    card.SetRaw(24, 1u << 20);
    uint32_t count = 0;
    ASSERT_TRUE(card.GetNumberAudioChannels(count, 0));
    EXPECT_EQ(count, 16u);
    // Emptied so that the next check sees only this call: an unsupported count must be refused
    // before anything is written.
    card.log.clear();
    EXPECT_FALSE(card.SetNumberAudioChannels(12, 0));
    EXPECT_TRUE(card.Writes().empty());
    // Buffer size: only the big buffer can be set.
    card.SetRaw(24, 1u << 31);
    EXPECT_FALSE(card.SetAudioControlBit31(VRD_AUDIO_BUFFER_STANDARD, 0));
    EXPECT_EQ(card.Raw(24), 1u << 31);
    EXPECT_TRUE(card.SetAudioControlBit31Entry(VRD_AUDIO_BUFFER_BIG, 0));
    // Embedded input 5 on audio system 5: bits 16 and 23 of register 441.
    card.SetRaw(441, 0);
    // Index 4 is the fifth audio system. Input 5 is binary 101: its lowest bit goes to bit 16 and
    // the next to bit 23, which stays 0.
    ASSERT_TRUE(card.SetEmbeddedAudioInput(5, 4));
    EXPECT_EQ(card.Raw(441), 1u << 16);
    card.SetRaw(441, (1u << 16) | (1u << 23));
    uint32_t input = 0;
    ASSERT_TRUE(card.GetEmbeddedAudioInput(input, 4));
    // Both bits set make 3, and an upper audio system adds 4.
    EXPECT_EQ(input, 7u);
    // Monitor output: pair 3 of audio system 2 is 0x23; audio system 4 falls
    // outside the six-bit field.
    card.SetRaw(190, 0);
    // The pair takes the low four bits of the field and the audio system the two above: 3 + 2 * 16
    // = 0x23.
    ASSERT_TRUE(card.SetAudioMonitorOutput(VRD_AudioMonitor7_8, 2));
    EXPECT_EQ((card.Raw(190) >> 16) & 0x3F, 0x23u);
    VRDAudioMonitorSelect pair;
    uint32_t system = 0;
    ASSERT_TRUE(card.GetAudioMonitorOutput(pair, system));
    EXPECT_EQ(pair, VRD_AudioMonitor7_8);
    EXPECT_EQ(system, 2u);
    // The call still succeeds: 4 * 16 = 0x40 is masked away and only the pair remains, so the
    // register now names audio system 0.
    ASSERT_TRUE(card.SetAudioMonitorOutput(VRD_AudioMonitor7_8, 4));
    EXPECT_EQ((card.Raw(190) >> 16) & 0x3F, 0x03u);
    // HDMI output pair 1 of audio system 1 is 0x76.
    ASSERT_TRUE(card.SetHDMIOutAudioPair(1, 1));
    EXPECT_EQ(card.Raw(190) >> 24, 0x76u);
    uint32_t p = 0, a = 0, raw = 0;
    ASSERT_TRUE(card.GetHDMIOutAudioPair(p, a));
    EXPECT_EQ(p, 1u);
    EXPECT_EQ(a, 1u);
    ASSERT_TRUE(card.GetHDMIOutAudioPairRaw(p, raw));
    EXPECT_EQ(raw, 1u);
    ASSERT_TRUE(card.SetHDMIOutAudioPair(0, 2));
    EXPECT_EQ(card.Raw(190) >> 24, 0x98u);
    // A system has pairs 0 and 1 here; pair 2 would add 4 and land on the next system.
    EXPECT_FALSE(card.SetHDMIOutAudioPair(2, 0));
    // Uses the same top byte as the pair setter but with two independent nibbles, 5 low and 3
    // high, so it replaces the pair written before.
    ASSERT_TRUE(card.SetHDMIOutAudioSource(5, 3));
    EXPECT_EQ(card.Raw(190) >> 24, 0x35u);
    ASSERT_TRUE(card.GetHDMIOutAudioSource(p, a));
    EXPECT_EQ(p, 5u);
    EXPECT_EQ(a, 3u);
    uint32_t onlySource = 0;
    // Either result may be left out by passing null, as the second is here.
    EXPECT_TRUE(card.GetHDMIOutAudioSourceChecked(&onlySource, nullptr));
    EXPECT_EQ(onlySource, 5u);
    EXPECT_FALSE(card.SetHDMIOutAudioSource(8, 0));
    // SDI output 1 embeds audio system 6: bits 18, 28, 30 = 1, 0, 1.
    card.SetRaw(129, 0);
    ASSERT_TRUE(card.SetSDIOut1AudioSource(5));
    EXPECT_EQ(card.Raw(129), (1u << 18) | (1u << 30));
    // 3 has two one bits, which land on 29 and 31; the three bits of the first setting stay as
    // they were.
    ASSERT_TRUE(card.SetSDIOut1DS2AudioSource(3));
    EXPECT_EQ(card.Raw(129), (1u << 18) | (1u << 30) | (1u << 29) | (1u << 31));
    uint32_t back = 0;
    ASSERT_TRUE(card.GetSDIOut1AudioSource(back));
    EXPECT_EQ(back, 5u);
    ASSERT_TRUE(card.GetSDIOut8DS2AudioSource(back));
    card.failRead = 129;
    EXPECT_FALSE(card.GetSDIOutAudioSource(back, 0));
    // After a failed read the result is 8, one past the last audio system, so it cannot be
    // mistaken for a real one.
    EXPECT_EQ(back, 8u);
    // Lets reads of register 129 succeed again for the steps below.
    card.failRead = 0xFFFFFFFF;
    // Non-PCM flag of audio system 6, pair 4: bit 11 of register 497.
    card.SetRaw(497, 0);
    ASSERT_TRUE(card.SetAudioPCMControl(5, 3, true));
    // Pair 3 in the second byte of the register: 8 + 3 = 11.
    EXPECT_EQ(card.Raw(497), 1u << 11);
    EXPECT_FALSE(card.SetAudioPCMControl(0, 8, true));
    // Source codes; an unknown code is no source.
    card.SetRaw(25, 0x4321);
    VRDAudioSource src;
    EXPECT_FALSE(card.GetAudioSource(0, src));
    EXPECT_EQ(src, VRD_AUDIO_SOURCE_NONE);
    // Indexed by enum value, because the register codes differ from it: source 0 is stored as 1
    // and source 1 as 0. The mask below leaves out the upper half, which holds the input and clock
    // bits.
    const uint32_t codes[4] = {1, 0, 9, 10};
    for (int s = 0; s < 4; ++s) {
        ASSERT_TRUE(card.SetAudioSource(0, VRDAudioSource(s)));
        EXPECT_EQ(card.Raw(25) & 0xFFFF, codes[s]);
    }
    EXPECT_FALSE(card.SetAudioSource(0, VRD_AUDIO_SOURCE_NONE));
    ASSERT_TRUE(card.SetAudioSourceSelectBit17(0, true));
    EXPECT_EQ(card.Raw(25) & (1u << 17), 1u << 17);
    // Loopback on first sets the clock to the reference.
    card.SetRaw(25, 1u << 22);
    ASSERT_TRUE(card.SetAudioControlBit3(VRD_AUDIO_LOOPBACK_ON, 0));
    EXPECT_EQ(card.Raw(25) & (1u << 22), 0u);
    // Source from a video input.
    card.SetRaw(441, 0);
    ASSERT_TRUE(card.SetAudioSourceFromInput(4, VRD_INPUTSOURCE_SDI4));
    // SDI4 is the fourth input, index 3, so bits 16 and 23 are both set; source code 1 and the
    // video input clock in bit 22 complete the value.
    EXPECT_EQ(card.Raw(441), 1u | (1u << 16) | (1u << 23) | (1u << 22));
    ASSERT_TRUE(card.SetAudioSourceFromInput(4, VRD_INPUTSOURCE_HDMI));
    EXPECT_EQ(card.Raw(441) & 0xFFFF, 10u);
    // The HDMI input channel flag reads true when bit 4 is clear.
    card.SetRaw(127, 0);
    bool eight = false;
    ASSERT_TRUE(card.GetHDMIInputAudioChannels(eight));
    EXPECT_TRUE(eight);
    // The bit is inverted in the setter too: false sets it.
    ASSERT_TRUE(card.SetHDMIInputAudioChannels(false));
    EXPECT_EQ(card.Raw(127), 1u << 4);
    // Virtual register kVReg10374 takes the low byte.
    ASSERT_TRUE(card.WriteVirtualRegister10374(0x1201));
    EXPECT_EQ(card.Raw(kVReg10374), 1u);
    bool open = false;
    ASSERT_TRUE(card.ReadVirtualRegister10374(open));
    EXPECT_TRUE(open);
}

TEST(CVRDCardAudio, TwoInputModelsUseBit16Alone) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        // Looks for the first model with at most two inputs and some audio; four-input models use
        // bit 23 as well.
        if (GetNumVideoInputs(model) > 2 || GetNumAudioSystems(model) == 0) continue;
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        RecordingCard card(0);
        card.SetRaw(441, 0);
        ASSERT_TRUE(card.SetEmbeddedAudioInput(5, 4));  // input above 3: bit 23 too
        EXPECT_EQ(card.Raw(441), 1u << 16);
        card.log.clear();
        ASSERT_TRUE(card.SetEmbeddedAudioInput(1, 0));
        // A single write means that only bit 16 was touched; the log was cleared just before so
        // that the count covers this call alone.
        EXPECT_EQ(card.Writes().size(), 1u);
        // With both bits set a four-input model would read 3. Here bit 23 is ignored and the
        // answer is 1.
        card.SetRaw(25, (1u << 16) | (1u << 23));
        uint32_t input = 0;
        ASSERT_TRUE(card.GetEmbeddedAudioInput(input, 0));
        EXPECT_EQ(input, 1u);
        // One matching model is enough, so the line after the loop is reached only when none was
        // found; the test then shows as skipped instead of passed.
        return;
    }
    GTEST_SKIP() << "no two-input model with audio";
}

TEST(CVRDCardAudio, EnumerationTexts) {
    // The names do not follow the sizes in an obvious way: standard, medium, big and bigger are 1,
    // 2, 4 and 8 MB. The big buffer's 4MB agrees with the 0x400000 bytes read back in the round
    // trips.
    EXPECT_EQ(AudioBufferSizeToString(VRD_AUDIO_BUFFER_STANDARD), "1MB");
    EXPECT_EQ(AudioBufferSizeToString(VRD_AUDIO_BUFFER_BIG), "4MB");
    EXPECT_EQ(AudioBufferSizeToString(VRD_AUDIO_BUFFER_MEDIUM), "2MB");
    EXPECT_EQ(AudioBufferSizeToString(VRD_AUDIO_BUFFER_BIGGER), "8MB");
    // The count value at the end of the enum is no size; it gives an empty text, as the invalid
    // monitor pair does below.
    EXPECT_EQ(AudioBufferSizeToString(VRD_MAX_NUM_AudioBufferSizes), "");
    EXPECT_EQ(AudioLoopBackToString(VRD_AUDIO_LOOPBACK_ON), "On");
    EXPECT_EQ(EmbeddedAudioClockToString(VRD_EMBEDDED_AUDIO_CLOCK_VIDEO_INPUT), "from video input");
    EXPECT_EQ(AudioMonitorSelectToString(VRD_AudioMonitor1_2), "1-2");
    EXPECT_EQ(AudioMonitorSelectToString(VRD_AudioMonitor15_16), "15-16");
    EXPECT_EQ(AudioMonitorSelectToString(VRD_AUDIO_MONITOR_INVALID), "");
}
