// The list of plug-in parser libraries found in the plug-in folder: full
// path and id of each, in scan order. One process-wide list, refilled by
// ScanPluginParsers and only read once the parser registry is built.
#pragma once

#include "media/core/RynPath.h"

#include <vector>

class MediaDllInfo {
public:
    static constexpr int kIdSize = 256;   // ids are cut to 255 characters

    struct Record {
        RynPath path;
        char id[kIdSize];
    };

    MediaDllInfo();
    virtual ~MediaDllInfo();

    void Clear() { m_records.clear(); }
    void Append(const RynPath& path, const char* id);
    size_t Count() const { return m_records.size(); }
    const Record& At(size_t i) const { return m_records[i]; }

private:
    std::vector<Record> m_records;
};

// The process-wide plug-in parser list.
MediaDllInfo& PluginParsers();
