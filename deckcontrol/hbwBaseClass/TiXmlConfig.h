// The settings store object: a detached copy of the file's MorvaneConfig
// element, its state flags, the file path and the store lock. Besides the
// flags it remembers which keys and values this process changed since its
// last flush, so that a flush merges them into the file as it stands on disk
// instead of discarding what another program wrote meanwhile.
#pragma once

#include "deckcontrol/kqOSLock.h"
#include "deckcontrol/kqTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

class TiXmlConfig {
public:
    TiXmlConfig();
    virtual ~TiXmlConfig();
    TiXmlConfig(const TiXmlConfig&) = delete;
    TiXmlConfig& operator=(const TiXmlConfig&) = delete;

    // Records a change and marks the store pending. An empty name records a
    // key made without a value.
    void noteChange(const char* keyPath, const char* name);

    TiXmlElement* root = nullptr;
    uint8_t loaded = 0;
    uint8_t pending = 0;
    char path[KQ_MAX_PATH] = {0};
    kqCriticalSection lock;
    std::vector<std::pair<std::string, std::string>> changes;
};
