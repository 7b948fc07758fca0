// Base of the edit-list format modules: the whole list file is loaded
// through the I/O module at link 1 at Open and parsed into a RynDataEdl on
// each Read. Edit lists are read only: every write answers 3.
#pragma once
#include "base/common/ZAVTimeBase.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynLib.h"
#include "media/core/ZAVAudioBase.h"
#include "media/core/data/RynDataEdlFeatures.h"
#include "media/core/data/RynDataFile.h"
#include <cstdint>
#include <string>
#include <vector>

class RynEdl : public RynLib {
public:
    // Larger list files are refused (4); real lists are a few hundred KiB.
    static constexpr int64_t kMaxFileBytes = 64 << 20;

    RynEdl();
    ~RynEdl() override;

    int Open() override;
    int Close() override;
    int Set(RynData* data) override;
    int Query(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    virtual int AddExtension(const char* ext, const char* description, unsigned index);
    virtual void FillMissingNames(RynDataEdl* edl);
    virtual int AddHeaderField(const std::string& name, const std::string& value);
    virtual int AddHeaderFieldText(const char* name, const char* value);
    // The frame-rate identifier (1 to 19) of a rate text: an exact match
    // first, else the nearest rate within 0.1; 0 for none.
    virtual int RateIndexFromText(const char* text);
    virtual int ParseText(const char* text, size_t length) = 0;
    virtual int FormatText(void* ignored, char** data, size_t* length);

    // The parsed list (for tests and the batch module).
    RynDataEdl& Edl() { return m_edl; }

protected:
    // Whether Read empties the list before parsing and fills names only
    // after a successful parse (the batch-capture list does).
    virtual bool ResetBeforeParse() const { return false; }

    RynDataFile m_file;
    RynDataEdlFeatures m_features;
    std::vector<char> m_text;
    RynDataEdl m_edl;
    bool m_open;
    bool m_loaded;
};

// Event access helpers of the readers.
void EdlSetText(RynDataEdl& edl, int key, const std::string& text, unsigned index);
std::string EdlGetText(RynDataEdl& edl, int key, unsigned index);
int64_t EdlCount(RynDataEdl& edl, int key);

// The audio rate and time base texts of the list dialects that carry them.
void EdlAudioRateFromTextImpl(const char* text, ZAVAudioBase* audio);
void EdlTimeBaseFromTextImpl(const char* text, ZAVTimeBase* timeBase);
