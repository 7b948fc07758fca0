// Toy file parsers for the clip and registry tests, installed under the
// built-in type names before the first clip opens (the real format
// parsers live in the layer above). A toy file starts with a 64-byte
// header (magic, frame count, audio channels, sample count, width, height,
// captions flag) followed by one 8-byte value per frame; the still-image
// toy instead writes a 2,048-byte header from unaligned memory and a
// 64 KiB picture from aligned memory, so that frames of a still sequence
// go through both paths of the unbuffered module.
//
// Every call a toy receives is noted in ToyLog() as "<type>:<op>:<data>",
// which is how the tests see the clip's routing.
#pragma once

#include "media/core/file/RynFileSeq.h"
#include "media/core/clip/RynParserRegistry.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct ToyLogBook {
    std::mutex lock;
    std::vector<std::string> lines;
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> g(lock);
        lines.push_back(s);
    }
    bool Has(const std::string& s)
    {
        std::lock_guard<std::mutex> g(lock);
        for (const std::string& l : lines)
            if (l == s)
                return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(lock);
        lines.clear();
    }
};

inline ToyLogBook& ToyLog()
{
    static ToyLogBook book;
    return book;
}

struct ToyHeader {
    char magic[8];
    int64_t frames;
    int32_t channels;
    int32_t captions;
    int64_t samples;
    int32_t width;
    int32_t height;
    char pad[24];
};
static_assert(sizeof(ToyHeader) == 64, "toy header is 64 bytes");

// Writes a toy file directly (the fixture side).
void WriteToyFile(const std::string& path, int64_t frames, int channels, int64_t samples, int width, int height,
                  bool captions);
// Writes a still-image toy file holding the value.
void WriteToyStill(const std::string& path, int64_t value);

class ToyParser : public RynFileSeq {
public:
    static constexpr uint32_t kStillHeader = 2048;
    static constexpr uint32_t kStillPicture = 65536;

    ToyParser(const char* type, const char* ext, int flags, const char* ext2 = nullptr);

    int OpenRead() override;
    int OpenWrite() override;
    int CloseWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

private:
    bool Still() const { return m_still; }
    void Note(const char* op, RynData* data);

    bool m_still;
    int64_t m_written;
};

// Installs the toys under the built-in names; true once done.
void InstallToyParsers();
