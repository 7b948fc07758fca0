// RynSharedValue: one 64-bit number kept under the per-user "Software\ZAV\<key>"
// store. On Linux the key is the file "$XDG_CONFIG_HOME/Zav/<key>" (or
// ~/.config/Zav/<key>) of "name=value" lines, the value in decimal.
#pragma once

#include <cstdint>
#include <string>

class RynSharedValue {
public:
    RynSharedValue() = default;
    ~RynSharedValue();

    bool Open(const char* keyName, const char* valueName);
    bool Read(uint64_t* out);
    bool Write(uint64_t value);
    void Close();

private:
    std::string m_path;   // the open key; empty when closed
    std::string m_value;
};
