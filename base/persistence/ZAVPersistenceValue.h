// One value as the persistence store keeps it: its setting name, the device
// it belongs to (device type name and serial), its type code and its stored
// form, the text of types 0 to 3 or the bytes of a blob. The conversions are
// the ones ZAVPersistence::SetValue and GetValue make between a caller's
// typed variable and that stored form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZAVPersistenceValue
{
    std::string name;
    std::string deviceTypeName;
    std::string deviceSerial;
    int type = 0;
    std::string text;           // types 0 to 3
    std::vector<uint8_t> bytes; // type 4

    bool IsBlob() const { return type == kBlobType; }

    // From the caller's value, as SetValue takes it (the length counts for
    // blobs only); false for a null name or value, an unknown type code or a
    // negative blob length.
    static bool FromCaller(const char* name, const void* value, int type, int length,
                           ZAVPersistenceValue* out);
    // Stored text into the caller's variable of the given type, as GetValue
    // gives it; false for a type that is not 0 to 3.
    static bool TextToCaller(const std::string& text, void* value, int type);
    // Blob bytes into the caller's buffer: only 1 to capacity bytes are
    // copied, a longer or an empty blob reads as absent (false).
    static bool BytesToCaller(const void* bytes, int size, void* value, int capacity);
    // Decimal text to a 32-bit integer as C atoi reads it, clamped.
    static int32_t TextToInt(const char* text);

private:
    static constexpr int kBlobType = 4;
};
