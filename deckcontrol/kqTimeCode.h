// Time-code conversion of the deck library: frame counts to and from BCD,
// binary, packed and text time code under a 32-bit type word (type code in
// the low byte, form and option bits above; see kqTimeCode.cpp).
#pragma once

#include <cstdint>

// Form bits (bits 8-11) and options of the type word.
enum : uint32_t {
    KQ_TC_TYPE_MASK = 0xFF,
    KQ_TC_FORM_MASK = 0xF00,
    KQ_TC_FORM_TEXT = 0x100,
    KQ_TC_FORM_BCD = 0x200,
    KQ_TC_FORM_BINARY = 0x400,
    KQ_TC_FORM_PACKED = 0x800,
    KQ_TC_FRAMES_FIRST = 0x1000,
    KQ_TC_ALLOW_99_HOURS = 0x2000,
    KQ_TC_TEXT_SEPARATORS = 0x10000,
    KQ_TC_TEXT_TWO_DIGITS = 0x20000,
    KQ_TC_TEXT_LETTER = 0x40000,
    KQ_TC_TEXT_COLON_FRAMES = 0x80000,
    KQ_TC_BCD_DROP_BIT = 0x100000,
    KQ_TC_BCD_BIT7 = 0x200000,
    KQ_TC_FRAME_PAIRS = 0x400000,
    KQ_TC_SUBKIND_MASK = 0x0F000000,
    KQ_TC_FIELDS = 0x10000000,
    KQ_TC_PACKED_SECOND = 0x40000000,
};

// Answers the frame count (also in *frames), 0 for a null time code, -1 for a
// type that cannot be counted. In BCD form the flag bits of the caller's
// bytes are cleared in place.
int32_t kqTCToFrames(void* timeCode, uint32_t type, int32_t* frames);
// Writes four bytes, a 32-bit word or a zero-terminated text (at least 16
// bytes of room) by the form of the type word; answers 0.
int32_t kqFramesToTC(int32_t frames, uint32_t type, void* output);
// The last frame number of one day for the type word.
int32_t kqTCMaxFrames(uint32_t type);
