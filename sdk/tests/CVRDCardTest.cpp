// The card object core: opening, frame-buffer refinement, identity texts.
#include <gtest/gtest.h>

#include "CardTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDVideoFormats.h"

#include <map>

using cardtest::RecordingCard;
using cardtest::SimBoard;

namespace {

// Answers reads of the listed registers with fixed values.
void FakeRegisters(RecordingCard& card, std::map<uint32_t, uint32_t> values) {
    // The lambda holds its own copy of the map, so the caller's temporary may go away. A register
    // missing from the map answers false and leaves v untouched; a listed one goes through the
    // caller's mask and shift. With mask 0xFF00 and shift 8, 0x1234AB56 comes out as 0xAB.
    card.fakeRead = [values](uint32_t reg, uint32_t& v, uint32_t mask, uint32_t shift) {
        auto it = values.find(reg);
        if (it == values.end()) return false;
        v = (it->second & mask) >> shift;
        return true;
    };
}

// Four bytes are read whatever they hold, so a NUL inside the literal is data and does not end it.
// The uint8_t casts stop a char above 0x7F from being sign-extended over its neighbours.
// Chars("0123") is 0x30313233.
uint32_t Chars(const char* four) {  // first character in the most significant byte
    return (uint32_t(uint8_t(four[0])) << 24) | (uint32_t(uint8_t(four[1])) << 16) |
           (uint32_t(uint8_t(four[2])) << 8) | uint32_t(uint8_t(four[3]));
}

}  // namespace

TEST(CVRDCard, ClosedCardIdentity) {
    RecordingCard card;
    EXPECT_FALSE(card.IsOpen());
    EXPECT_EQ(card.GetDeviceID(), DEVICE_ID_NOTFOUND);
    // The log is still empty here, so IsOpen and GetDeviceID answered without touching a register.
    EXPECT_TRUE(card.log.empty());
    EXPECT_EQ(card.GetBitfileInfoString(), "Unavailable");
    EXPECT_EQ(card.GetRegister48Version(), -1);
    EXPECT_EQ(card.GetRegister21Version(), -1);
    EXPECT_EQ(card.GetBoardType(), 256u);
    EXPECT_EQ(card.ReservedConstant(), 2u);
    std::string text = "x";
    EXPECT_FALSE(card.GetSerialNumberString(text));
    EXPECT_EQ(text, "INVALID?");
    card.ReservedClearText(text);
    EXPECT_TRUE(text.empty());
}

TEST(CVRDCard, OpensAndIdentifies) {
    // The simulated board has to exist before the card opens index 0, and being declared first it
    // is also destroyed last.
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    EXPECT_EQ(card.GetDeviceID(), DEVICE_ID_TOLVAN4);
    EXPECT_EQ(card.GetDeviceIDEntry(), DEVICE_ID_TOLVAN4);
    EXPECT_EQ(card.GetIndexNumber(), 0);
    EXPECT_EQ(card.GetModelName(), DeviceIDToString(DEVICE_ID_TOLVAN4, false));
    EXPECT_EQ(card.GetDisplayName(), DeviceIDToString(DEVICE_ID_TOLVAN4, false) + " - 0");
    EXPECT_EQ(card.GetDeviceIDHexString(), "10518400");
    std::string serial;
    EXPECT_TRUE(card.GetSerialNumberString(serial));
    EXPECT_EQ(serial.substr(0, 3), "SIM");
    uint32_t length = 0;
    std::string date, time;
    ASSERT_TRUE(card.GetInstalledBitfileInfo(length, date, time));
    EXPECT_GT(length, 0u);
    EXPECT_EQ(card.GetBitfileInfoString(), date + " at " + time);
    EXPECT_EQ(card.GetBitfileInfoString(true), "Unavailable");
    EXPECT_FALSE(card.GetInstalledBitfileInfo(length, date, time, true));
    // The short open form, on a board that does not exist.
    CVRDCard other;
    EXPECT_FALSE(other.Open(5));
    EXPECT_FALSE(other.IsOpen());
}

TEST(CVRDCard, DeviceIDMismatchIsReported) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // The fake goes in after the card has opened, so the card keeps the identity found at opening
    // while register 50 now reads differently. GetDeviceID returns the register's value and puts
    // the disagreement on stderr.
    FakeRegisters(card, {{50, static_cast<uint32_t>(DEVICE_ID_TOLVAN4)}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(card.GetDeviceID(), DEVICE_ID_TOLVAN4);
    std::string err = testing::internal::GetCapturedStderr();
    // Two partial searches are used so that the digits printed after 0x stay unchecked.
    EXPECT_NE(err.find("## WARNING:  GetDeviceID:  0x"), std::string::npos) << err;
    EXPECT_NE(err.find(":  VRDDeviceID " + DeviceIDToString(DEVICE_ID_TOLVAN4, false) + " read from register 50 "
                       "doesn't match _boardID " + DeviceIDToString(DEVICE_ID_VELMAR88, false) + "\n"),
              std::string::npos)
        << err;
}

TEST(CVRDCard, SerialNumberText) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // The text is read from the least significant byte up, register 54 before 55, and stops at the
    // first NUL. Chars("0123") therefore gives "3210", and "\0CBA" gives "ABC" with nothing taken
    // from register 55. An empty result, or a character such as '_' or 0x7F before the NUL, makes
    // the whole text invalid; space and hyphen pass.
    struct Case {
        uint32_t r54, r55;
        bool ok;
        std::string text;
    } cases[] = {
        {Chars("0123"), Chars("4567"), true, "32107654"},
        {Chars("ABC\0"), Chars("Zzzz"), false, "INVALID?"},       // first byte NUL
        {Chars("\x7F" "CBA"), 0, false, "INVALID?"},               // 0x7F before the first NUL
        {Chars("\0CBA"), Chars("WXYZ"), true, "ABC"},              // fourth byte NUL
        {Chars("-  a"), Chars("9-Z0"), true, "a  -0Z-9"},
        {Chars("ab_c"), 0, false, "INVALID?"},
    };
    for (const Case& c : cases) {
        FakeRegisters(card, {{54, c.r54}, {55, c.r55}});
        std::string text;
        EXPECT_EQ(card.GetSerialNumberString(text), c.ok) << c.text;
        EXPECT_EQ(text, c.text);
        // The raw number does not depend on the text being valid. Register 55 is the upper half,
        // and the cast must come before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        EXPECT_EQ(card.GetSerialNumber(), (uint64_t(c.r55) << 32) | c.r54);
    }
}

TEST(CVRDCard, DriverVersionText) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // Bits 4-7 hold the major number, 0-3 the minor, 8-11 the point and 16-31 the build; 0x2000
    // adds "64bit", 0x4000 "beta" and 0x8000 "debug". A zero build is left out of the text. In the
    // fifth row the text takes its beta number from the point field, 1, and drops the build, 4.
    struct Case {
        uint32_t value;
        std::string text;
    } cases[] = {
        {(6u << 4) | 4u | (2u << 8) | 0x2000u, "6.4.2 64bit"},
        {(7u << 4) | 0u | (1u << 8) | (15u << 16) | 0x4000u, "7.0.1 beta 15"},
        {(6u << 4) | 5u | (3u << 8), "6.5.3"},
        {(6u << 4) | 5u | (3u << 8) | (9u << 16), "6.5.3 build 9"},
        {(5u << 4) | 9u | (1u << 8) | (4u << 16) | 0x4000u | 0x8000u, "5.9 beta 1 debug"},
        {(7u << 4) | 1u | (100u << 16) | 0x2000u | 0x8000u, "7.1.0 build 100 64bit debug"},
    };
    for (const Case& c : cases) {
        FakeRegisters(card, {{kVRegDriverVersion, c.value}});
        EXPECT_EQ(card.GetDriverVersionString(), c.text);
        uint16_t major, minor, point, build;
        ASSERT_TRUE(card.GetDriverVersion(major, minor, point, build));
        EXPECT_EQ(major, (c.value >> 4) & 15);
        EXPECT_EQ(minor, c.value & 15);
        EXPECT_EQ(point, (c.value >> 8) & 15);
        EXPECT_EQ(build, c.value >> 16);
    }
}

TEST(CVRDCard, RegisterVersionsAndStatusTests) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // The values set bits around the tested fields, so a wrong mask shows: 0xAB sits in bits 8-15
    // of register 48, and register 21 must lose its high bits to give 7. 0x800 has bit 11 set and
    // bit 3 clear, which agrees with indices 1 and 0 of the indexed test; index 2 answers false.
    FakeRegisters(card, {{48, 0x1234AB56}, {21, 0xFFFFFFF7}, {22, 0x800}, {81, 3}, {126, 2}});
    EXPECT_EQ(card.GetRegister48Version(), 0xAB);
    EXPECT_EQ(card.GetRegister48VersionString(), "ab");
    EXPECT_EQ(card.GetRegister21Version(), 7);
    EXPECT_EQ(card.GetRegister21VersionEntry(), 7);
    EXPECT_TRUE(card.IsRegister81Bit0Set());
    EXPECT_FALSE(card.IsRegister126Bit0Set());
    EXPECT_TRUE(card.IsRegister22Bit3Clear());
    EXPECT_FALSE(card.IsRegister22Bit11Clear());
    EXPECT_TRUE(card.IsRegister22BitClear(0));
    EXPECT_FALSE(card.IsRegister22BitClear(1));
    EXPECT_FALSE(card.IsRegister22BitClear(2));
}

// Without the frame-size override the card takes its frame size and count
// from channel 1's geometry and frame-buffer format.
TEST(CVRDCard, ConstructorRefinesFrameBuffersFromChannel1) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        {
            // The registers outlive this card, so the next one finds them already set when its
            // constructor runs.
            CVRDCard setup(0);
            ASSERT_TRUE(setup.IsOpen());
            // 0x5E covers bits 1-4 and bit 6: the format's low four bits and its fifth bit. Bit 5
            // lies between them and is not part of the field.
            setup.WriteRegister(1, (3u << 1) | (1u << 6), 0x5E, 0);  // format 16 + 3 = 19
            setup.WriteRegister(0, 1, 0x78, 3);                      // geometry 1
        }
        CVRDCard card(0);
        VRDFrameGeometry g;
        VRDFrameBufferFormat f;
        ASSERT_TRUE(card.GetFrameGeometry(g, 0));
        ASSERT_TRUE(card.GetFrameBufferFormat(0, f));
        EXPECT_EQ(f, 19);
        EXPECT_EQ(card.GetFrameBufferBytes(), GetFrameBufferSize(model, g, f));
        EXPECT_EQ(card.GetFrameBufferCount(), GetNumFrameBuffers(model, g, f));
    }
}

// With the override on, the constructor keeps the code and computes the
// frame size from it; it writes register 1 only when the override bits would
// change, and then only those bits.
TEST(CVRDCard, ConstructorFrameSizeOverrideWritesOnlyItsBits) {
    SimBoard board(DEVICE_ID_VELMAR88);
    {
        CVRDCard setup(0);
        // Bit 29 switches the override on, bits 20-21 carry code 3, and bit 7 is an unrelated bit
        // that must survive the later write.
        setup.WriteRegister(1, (1u << 29) | (3u << 20) | (1u << 7), 0xFFFFFFFF, 0);
    }
    RecordingCard card(0);
    ASSERT_TRUE(card.IsFrameSizeOverrideOn());
    EXPECT_FALSE(card.Wrote(1));  // nothing to change
    EXPECT_EQ(card.GetFrameBufferBytes(), 16u * 1048576u);
    // The count keeps the total at 8 MiB per unit: 16 MiB frames take two units, and the 4 MiB
    // frames of code 1 below fit two to a unit.
    EXPECT_EQ(card.GetFrameBufferCount(), GetNumFrameBufferUnits(DEVICE_ID_VELMAR88) / 2);

    card.log.clear();
    ASSERT_TRUE(card.SetFrameSizeOverride(1));
    std::vector<RecordingCard::Access> writes = card.Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].reg, 1u);
    EXPECT_EQ(writes[0].mask, (3u << 20) | (1u << 29));
    EXPECT_EQ(card.Raw(1), (1u << 29) | (1u << 20) | (1u << 7));
    EXPECT_EQ(card.GetFrameBufferBytes(), 4u * 1048576u);
    EXPECT_EQ(card.GetFrameBufferCount(), 2 * GetNumFrameBufferUnits(DEVICE_ID_VELMAR88));
}

TEST(CVRDCard, FrameSizeOverrideOnlyWhereTheModelHasIt) {
    SimBoard board(DEVICE_ID_VELMAR1);
    CVRDCard old(0);
    // This model lacks the override, so the request is refused, and the size computation that
    // depends on it fails too.
    EXPECT_FALSE(old.SetFrameSizeOverride(1));
    EXPECT_FALSE(old.IsFrameSizeOverrideOn());
    uint32_t size = 0, count = 0;
    EXPECT_FALSE(old.ComputeFrameSizeAndCount(size, count));
}

TEST(CVRDCard, StreamingApplicationWritesBothRegistersInOrder) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_TRUE(card.IsOpen());
    // Nonzero starting values make the clearing by SetStreamingApplication(0, 0) visible.
    card.SetRaw(kVRegStreamingApplication, 0x5A6F5261);
    card.SetRaw(kVRegStreamingProcess, 1234);
    card.log.clear();
    EXPECT_TRUE(card.SetStreamingApplication(0, 0));
    ASSERT_EQ(card.Writes().size(), 2u);
    EXPECT_EQ(card.Writes()[0].reg, 10188u);
    EXPECT_EQ(card.Writes()[1].reg, 10187u);
    EXPECT_EQ(card.Raw(kVRegStreamingApplication), 0u);
    EXPECT_EQ(card.Raw(kVRegStreamingProcess), 0u);
    // A failed first write leaves the process register alone.
    card.SetRaw(kVRegStreamingProcess, 77);
    card.failWrite = kVRegStreamingApplication;
    EXPECT_FALSE(card.SetStreamingApplication(1, 2));
    EXPECT_EQ(card.Raw(kVRegStreamingProcess), 77u);
}
