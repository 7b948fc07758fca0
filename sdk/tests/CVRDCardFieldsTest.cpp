// The generated field accessors against the register maps typed in
// data/card_fields.tsv: every accessor exists, moves exactly its field of
// the register of each channel, follows the multi-format rule, refuses bad
// indices and models without the field, on every board model.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CardTestSupport.h"
#include "TestData.h"
#include "sdk/src/VRDCardFieldTable.h"

namespace {

// Turns the rows of card_fields.tsv into register, mask and shift for eight channels, then drives
// the generated accessors through them and compares the result with plain bit arithmetic. LoadRows
// builds the rows, ModelHas decides whether a board model should have the field, and CheckAccessor
// plants a register value and calls the accessor. Bit 16 of register 267 is shared state: it
// decides which register a multi-format accessor uses, so the checks preserve it and the main loop
// switches it off again after use.
struct FieldRow {
    std::string name;
    uint32_t regs[8];
    uint32_t mask[8];
    uint32_t shift[8];
    bool perChannel;  // more than one register or field
    bool checks, multiFormat, inverted, volatileBits;
    std::string models;
};

// Base 0 lets the table mix decimal and 0x numbers. An empty text or a trailing comma yields a 0
// entry, so the result has at least one element and callers may use the first.
std::vector<uint32_t> Numbers(const std::string& text) {
    std::vector<uint32_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        out.push_back(static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 0)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::vector<FieldRow> LoadRows() {
    std::vector<FieldRow> rows;
    for (const testdata::Row& r : testdata::ReadTable("card_fields.tsv")) {
        if (r.size() < 5) continue;
        FieldRow f{};
        f.name = r[0];
        std::vector<uint32_t> regs = Numbers(r[1]);
        // Anything but a list of eight is taken as one register shared by all channels, and only
        // the first number counts.
        for (int i = 0; i < 8; ++i) f.regs[i] = regs.size() == 8 ? regs[i] : regs[0];
        f.perChannel = regs.size() == 8;
        if (r[2].compare(0, 5, "bits=") == 0) {
            // Here the channels differ by bit, perhaps within a single register, so the row counts
            // as per-channel. The list must name eight bits, because the loop reads indices 0 to
            // 7.
            std::vector<uint32_t> bits = Numbers(r[2].substr(5));
            for (int i = 0; i < 8; ++i) {
                f.mask[i] = 1u << bits[i];
                f.shift[i] = bits[i];
            }
            f.perChannel = true;
        } else {
            size_t colon = r[2].find(':');
            // The mask is written in place, not shifted down: bits 7-9 are 0x380 with shift 7.
            uint32_t mask = static_cast<uint32_t>(std::strtoul(r[2].substr(0, colon).c_str(), nullptr, 0));
            uint32_t shift = static_cast<uint32_t>(std::strtoul(r[2].substr(colon + 1).c_str(), nullptr, 0));
            for (int i = 0; i < 8; ++i) {
                f.mask[i] = mask;
                f.shift[i] = shift;
            }
        }
        f.checks = r[3].find('C') != std::string::npos;
        f.multiFormat = r[3].find('M') != std::string::npos;
        f.inverted = r[3].find('I') != std::string::npos;
        f.volatileBits = r[3].find('V') != std::string::npos;
        f.models = r[4];
        rows.push_back(f);
    }
    return rows;
}

bool ModelHas(const std::string& models, VRDDeviceID id) {
    if (models == "all") return true;
    if (models == "MultiFormat") return DeviceCanDoMultiFormat(id);
    if (models == "FeatureFlag400") return DeviceHasFeatureFlag400(id);
    // A misspelt model word in the table fails the test here; a bare false would look like a field
    // the model lacks.
    ADD_FAILURE() << "unknown model test " << models;
    return false;
}

// Bits of registers 21 and 265 that the board drives itself (field IDs).
uint32_t VolatileMask(uint32_t reg) {
    if (reg == 21) return (1u << 23) | (1u << 5) | (1u << 3) | (1u << 1) | (1u << 21) | (1u << 19);
    if (reg == 265) return 0x2AA2A8;  // bits 3, 5, 7, 9, 11, 13, 15, 17, 19, 21
    // All ones means that no bit of the register can be predicted, and CheckAccessor then skips
    // the comparison.
    return 0xFFFFFFFF;
}

const uint32_t kMultiFormatBit = 1u << 16;

// Checks one accessor on one channel; `registerIndex` picks the register the
// accessor must use.
void CheckAccessor(cardtest::RecordingCard& card, const FieldRow& f, const VRDCardFieldAccessor& a, uint32_t channel,
                   uint32_t registerIndex, bool has) {
    const uint32_t reg = f.regs[registerIndex], mask = f.mask[registerIndex], shift = f.shift[registerIndex];
    // The largest value the field holds: 0x380 >> 7 is 7. A result of 1 marks a one-bit flag.
    const uint32_t fieldMax = mask >> shift;
    SCOPED_TRACE(f.name + " channel " + std::to_string(channel) + " register " + std::to_string(reg));
    if (a.isSetter) {
        const bool flag = fieldMax == 1;
        // The largest value, a mixed one and zero: a three-bit field gets 7, 2 and 0.
        for (uint32_t value : {fieldMax, 0x5A5A5A5Au & fieldMax, 0u}) {
            if (flag && value > 1) continue;
            // The start value mixes ones and zeros, so a setter that sets or clears a neighbouring
            // bit is caught.
            const uint32_t before = 0xFFFFFFFF ^ (0x13579BDF & ~kMultiFormatBit);
            // In register 267 the current multi-format bit is kept, since changing it would send
            // the accessor to another register than the one checked.
            card.SetRaw(reg, reg == 267 ? (before & ~kMultiFormatBit) | (card.Raw(267) & kMultiFormatBit) : before);
            // The value is read back instead of assumed, because the board may not hold just what
            // was planted.
            const uint32_t start = card.Raw(reg);
            bool ok = a.set(card, channel, value);
            if (!has) {
                EXPECT_FALSE(ok);
                // A model without the field must refuse and also leave the register as it was.
                EXPECT_EQ(card.Raw(reg), start);
                return;
            }
            ASSERT_TRUE(ok);
            uint32_t field = f.inverted ? (value ? 0 : 1) : value;
            uint32_t expected = (start & ~mask) | ((field << shift) & mask);
            EXPECT_EQ(card.Raw(reg), expected) << "value " << value;
        }
    } else {
        // The first two patterns are complements, so between them each bit is read once as 0 and
        // once as 1.
        for (uint32_t pattern : {0xA5C396E1u, 0x5A3C691Eu, 0xFFFFFFFFu, 0u}) {
            uint32_t keep = reg == 267 ? (card.Raw(267) & kMultiFormatBit) : 0;
            uint32_t writeMask = reg == 267 ? ~kMultiFormatBit : 0xFFFFFFFF;
            card.SetRaw(reg, (pattern & writeMask) | keep);
            const uint32_t stored = card.Raw(reg);
            // A filler value, so that a getter that answers true without storing anything is
            // noticed.
            uint32_t got = 0xDEADBEEF;
            bool ok = a.get(card, channel, got);
            if (!has) {
                EXPECT_FALSE(ok);
                return;
            }
            ASSERT_TRUE(ok);
            if (f.volatileBits) {
                if (VolatileMask(reg) == 0xFFFFFFFF) continue;
                // These values are compared in place, without a shift, and with the board-driven
                // bits removed from both sides.
                EXPECT_EQ(got & ~VolatileMask(reg), stored & mask & ~VolatileMask(reg));
                continue;
            }
            uint32_t field = (stored & mask) >> shift;
            if (fieldMax == 1 && f.inverted) field = field ? 0 : 1;
            EXPECT_EQ(got, field) << "register holds " << stored;
        }
    }
}

}  // namespace

// Every generated accessor has a row, and every row names an accessor.
TEST(CVRDCardFields, TableAndAccessorsAgree) {
    std::vector<FieldRow> rows = LoadRows();
    // A missing or nearly empty table would let the loops below pass without checking anything.
    ASSERT_GT(rows.size(), 100u);
    std::set<std::string> names;
    for (const FieldRow& f : rows) {
        EXPECT_TRUE(VRDFindCardFieldAccessor(f.name)) << f.name << " is not an accessor";
        names.insert(f.name);
    }
    for (const VRDCardFieldAccessor& a : VRDCardFieldAccessors())
        EXPECT_TRUE(names.count(a.name)) << a.name << " has no row in card_fields.tsv";
}

TEST(CVRDCardFields, EveryAccessorOnEveryModel) {
    std::vector<FieldRow> rows = LoadRows();
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        cardtest::SimBoard board(model);
        cardtest::RecordingCard card(0);
        ASSERT_TRUE(card.IsOpen());
        ASSERT_EQ(card.GetDeviceID(), model);
        const bool multi = DeviceCanDoMultiFormat(model);
        for (const FieldRow& f : rows) {
            const VRDCardFieldAccessor* a = VRDFindCardFieldAccessor(f.name);
            // TableAndAccessorsAgree already reports an unknown name, so it is only skipped here.
            if (!a) continue;
            const bool has = ModelHas(f.models, model);
            // Multi-format mode off: rows under the rule use channel 1's register.
            uint32_t v = card.Raw(267);
            card.SetRaw(267, v & ~kMultiFormatBit);
            // A shared register needs one pass, as the other channels would repeat it.
            const uint32_t channels = f.perChannel ? 8 : 1;
            for (uint32_t ch = 0; ch < channels; ++ch)
                CheckAccessor(card, f, *a, ch, f.multiFormat ? 0 : ch, has);
            if (f.perChannel || f.checks) {
                uint32_t dummy = 0;
                // Index 8 is the first one past the eight channels.
                EXPECT_FALSE(a->isSetter ? a->set(card, 8, 1) : a->get(card, 8, dummy)) << f.name << " index 8";
            }
            // Multi-format mode on: each channel its own register.
            if (f.multiFormat && multi) {
                card.SetRaw(267, card.Raw(267) | kMultiFormatBit);
                ASSERT_TRUE(card.IsMultiFormatActive());
                for (uint32_t ch = 0; ch < 8; ++ch) CheckAccessor(card, f, *a, ch, ch, has);
                // The next row starts from the mode being off, so the bit must not stay set.
                card.SetRaw(267, card.Raw(267) & ~kMultiFormatBit);
            }
        }
    }
}

// Pointer forms answer false for a null pointer without touching the card,
// and forward otherwise.
TEST(CVRDCardFields, PointerFormsRefuseNull) {
    cardtest::SimBoard board(DEVICE_ID_TOLVAN4);
    cardtest::RecordingCard card(0);
    ASSERT_TRUE(card.IsOpen());
    card.log.clear();
    EXPECT_FALSE(card.GetStandardChecked(nullptr, 0));
    EXPECT_FALSE(card.GetMultiFormatModeChecked(nullptr));
    EXPECT_FALSE(card.GetAudioDelayLowChecked(0, nullptr));
    EXPECT_FALSE(card.GetSDIInput3GPresentChecked(nullptr, 1));
    EXPECT_FALSE(card.GetVideoFormatChecked(nullptr, 0));
    EXPECT_FALSE(card.GetFrameGeometryChecked(nullptr, 0));
    EXPECT_FALSE(card.GetFrameRateChecked(nullptr, 0));
    // An empty log shows that the null test comes before any register access.
    EXPECT_TRUE(card.log.empty());
    // The two registers hold different standards, 4 and 1, so the answer tells which one was read.
    card.SetRaw(380, 0x4 << 7);
    card.SetRaw(0, 0x1 << 7);
    VRDStandard standard = VRD_STANDARD_INVALID;
    // Multi-format mode off: channel 5 reads register 0, not 380.
    ASSERT_TRUE(card.GetStandardChecked(&standard, 4));
    EXPECT_EQ(standard, VRD_STANDARD_720);
}

// A setter of bits 8-10 given 9 writes 1 there; a one-bit setter given 2 writes 0.
TEST(CVRDCardFields, ValuesAreCutToTheField) {
    cardtest::SimBoard board(DEVICE_ID_VELMAR88);
    cardtest::RecordingCard card(0);
    card.SetRaw(0, 0xFFFFFFFF);
    ASSERT_TRUE(card.SetStandard(static_cast<VRDStandard>(9), 0));
    // The field is bits 7-9. 9 << 7 is 0x480, and the mask 0x380 leaves 0x80, which is bit 7
    // alone; bit 10 belongs to a neighbour and must not be touched by the excess.
    EXPECT_EQ(card.Raw(0), (0xFFFFFFFFu & ~0x380u) | (1u << 7));
    card.SetRaw(1, 0xFFFFFFFF);
    ASSERT_TRUE(card.SetChannelControlBit10(0, 2));
    EXPECT_EQ(card.Raw(1), 0xFFFFFFFFu & ~(1u << 10));
}

TEST(CVRDCardFields, ClosedCardAnswersFalse) {
    // A default-constructed card has no board open, so getters and setters must answer false.
    CVRDCard card;
    uint32_t v = 0;
    VRDStandard s;
    EXPECT_FALSE(card.GetStatus(v));
    EXPECT_FALSE(card.SetStandard(VRD_STANDARD_720, 0));
    EXPECT_FALSE(card.GetStandard(s, 0));
    EXPECT_FALSE(card.SetAudioControl(1, 0));
}
