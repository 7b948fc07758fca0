// The plug-in parser list.
#include "media/core/clip/MediaDllInfo.h"

#include <cstring>

MediaDllInfo::MediaDllInfo() = default;
MediaDllInfo::~MediaDllInfo() = default;

void MediaDllInfo::Append(const RynPath& path, const char* id)
{
    Record r;
    r.path = path;
    memset(r.id, 0, sizeof r.id);
    if (id)
        strncpy(r.id, id, kIdSize - 1);
    m_records.push_back(r);
}

MediaDllInfo& PluginParsers()
{
    static MediaDllInfo* list = new MediaDllInfo;   // lives as long as the process
    return *list;
}
