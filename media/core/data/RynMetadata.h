// The metadata texts of a piece of media: seven narrow texts, indexed 0 to
// 6, all empty when made. The recorder fills the last three from its naming
// texts and the bin shows the ones that are not empty.
#pragma once

#include <string>

class RynMetadata {
public:
    static constexpr int kFieldCount = 7;

    RynMetadata();
    RynMetadata(const RynMetadata& other);
    RynMetadata& operator=(const RynMetadata& other);
    virtual ~RynMetadata();

    // False for an index outside 0 to 6 (or a null text); nothing changes then.
    bool SetField(const char* text, int index);
    // Copies the text, cut to size - 1 bytes and always terminated, so a
    // caller can use the buffer as text whatever the length. False for an
    // index outside 0 to 6, a null buffer or a size below 1.
    bool GetField(char* buffer, int size, int index) const;
    bool HasField(int index) const;

private:
    std::string m_fields[kFieldCount];
};
