// The MCC caption side file: one line per frame that carries a CEA-708
// caption distribution packet, each a time code and the SMPTE 291 packet
// (DID 61, SDID 01) in the format's compressed hexadecimal text. The whole
// file is parsed at open; playout answers packets from memory.
#pragma once
#include "media/core/file/RynFile.h"
#include <cstdint>
#include <string>
#include <vector>

class RynFileMcc : public RynFile {
public:
    // Larger files are refused (4).
    static constexpr int64_t kMaxFileBytes = 256 << 20;

    RynFileMcc();
    ~RynFileMcc() override;

    int Open() override;
    int Close() override;
    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Parses MCC text into the store; 0 or 21. Without a "Time Code Rate"
    // line the fallback time base applies (drop frame where ';' is used).
    int ParseText(const uint8_t* data, size_t size, const ZAVTimeBase& fallback);

    // The packet line text after the TAB ("T", count, codes, checksum);
    // empty for a packet that cannot be written.
    static std::string EncodePacket(const uint8_t* bytes, size_t length);

    // The rate line's time base and drop rule; false for an unknown text.
    static bool RateFromText(const std::string& text, ZAVTimeBase* tb, bool* drop);

    struct Entry {
        int64_t time;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<uint8_t> m_text;
    std::vector<Entry> m_entries;
};
