// The store's self-test: typed values for three devices written and read back
// through the public interface, so a damaged or foreign store file shows up as
// one false answer instead of settings that silently never return.
#include "base/persistence/ZAVPersistence.h"

#include <cstring>
#include <string>

namespace {

// Writes one device's eight values, then reads them back through the same store object. The
// setting names are the same for each device, while the contents depend on n, so a value read from
// another device's row would not match. The values stay in the store afterwards.
bool CheckDevice(const char* applicationId, bool shared, const char* device, int n)
{
    ZAVPersistence store(applicationId, device, "0", shared);
    const bool yes = true, no = false;
    const int32_t number = 1000 + n;
    // Halves are exact in binary and survive a text with six decimals: n = 1 gives 1.5, stored as
    // "1.500000", so the == below is sound.
    const double real = 0.5 + n;
    const std::string text = std::string("value of ") + device;
    const std::string longText(4000, char('a' + n));
    unsigned char blob[300];
    // 7 has no common factor with 256, so the first 256 bytes take every byte value once, zero
    // included; a blob cut at a zero byte would fail the comparison.
    for (size_t i = 0; i < sizeof blob; ++i)
        blob[i] = static_cast<unsigned char>(i * 7 + n);
    const int32_t hierarchy = -n;
    if (!store.SetValue("UnitTestBoolTrue", &yes, ZAVPersistence::kTypeBool, 0) ||
        !store.SetValue("UnitTestBoolFalse", &no, ZAVPersistence::kTypeBool, 0) ||
        !store.SetValue("UnitTestInt", &number, ZAVPersistence::kTypeInt32, 0) ||
        !store.SetValue("UnitTestDouble", &real, ZAVPersistence::kTypeDouble, 0) ||
        !store.SetValue("UnitTestString", &text, ZAVPersistence::kTypeString, 0) ||
        !store.SetValue("UnitTestString (long)", &longText, ZAVPersistence::kTypeString, 0) ||
        !store.SetValue("UnitTestBlob", blob, ZAVPersistence::kTypeBlob, int(sizeof blob)) ||
        !store.SetValue("UnitTestHierarchyInt", &hierarchy, ZAVPersistence::kTypeInt32, 0))
        return false;

    // Each variable starts with a value different from the expected one, so a GetValue that
    // answers true without writing anything is still noticed.
    bool t = false, f = true;
    int32_t gotNumber = 0, gotHierarchy = 0;
    double gotReal = 0;
    std::string gotText, gotLong;
    unsigned char gotBlob[sizeof blob] = {};
    return store.GetValue("UnitTestBoolTrue", &t, ZAVPersistence::kTypeBool, 0) && t &&
           store.GetValue("UnitTestBoolFalse", &f, ZAVPersistence::kTypeBool, 0) && !f &&
           store.GetValue("UnitTestInt", &gotNumber, ZAVPersistence::kTypeInt32, 0) && gotNumber == number &&
           store.GetValue("UnitTestDouble", &gotReal, ZAVPersistence::kTypeDouble, 0) && gotReal == real &&
           store.GetValue("UnitTestString", &gotText, ZAVPersistence::kTypeString, 0) && gotText == text &&
           store.GetValue("UnitTestString (long)", &gotLong, ZAVPersistence::kTypeString, 0) &&
           gotLong == longText &&
           store.GetValue("UnitTestBlob", gotBlob, ZAVPersistence::kTypeBlob, int(sizeof gotBlob)) &&
           std::memcmp(gotBlob, blob, sizeof blob) == 0 &&
           store.GetValue("UnitTestHierarchyInt", &gotHierarchy, ZAVPersistence::kTypeInt32, 0) &&
           gotHierarchy == hierarchy;
}

} // namespace

bool ZAVPersistence::SelfTest(const char* applicationId, bool shared)
{
    const char* devices[3] = {"device 1", "device 2", "device 3"};
    // n + 1 runs from 1 to 3; with 0 the hierarchy value would be 0, the same as the start value
    // of gotHierarchy.
    for (int n = 0; n < 3; ++n)
        if (!CheckDevice(applicationId, shared, devices[n], n + 1))
            return false;
    return true;
}
