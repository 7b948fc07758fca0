// Extended Data Services decoder: the ninth 608 channel, carried between
// caption bytes in field 2.  It follows the XDS packet structure (start,
// continue and end codes of seven classes), collects each packet kind's data
// and, when a packet ends, writes what it carried as diagnostic text under
// log-mask bit 1.  It keeps no decoded value for callers.
#pragma once

#include "captions/CVRDCaptionLogConfig.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>
#include <string>
#include <vector>

class CVRDXDSDecodeChannel608 : public CVRDCaptionLogConfig
{
public:
    typedef void (*XDSChangeCallback)(void* context, const void* change);

    static bool Create(VRDSharedRef<CVRDXDSDecodeChannel608>& outRef);

    CVRDXDSDecodeChannel608();
    ~CVRDXDSDecodeChannel608() override = default;

    virtual void Reset();
    virtual void ClearXDS();
    virtual bool DecodeXDSData(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool SubscribeChangeNotification(XDSChangeCallback callback, void* context);
    virtual bool UnsubscribeChangeNotification(XDSChangeCallback callback, void* context);
    virtual bool DecodeCurrentClass(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool DecodeFutureClass(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool DecodeChannelClass(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool DecodeMiscClass(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool DecodePublicServiceClass(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool DecodeReservedClass(uint8_t b1, uint8_t b2, uint32_t field);
    virtual bool DecodePrivateDataClass(uint8_t b1, uint8_t b2, uint32_t field);

    CVRDXDSDecodeChannel608(const CVRDXDSDecodeChannel608&) = delete;
    CVRDXDSDecodeChannel608& operator=(const CVRDXDSDecodeChannel608&) = delete;

    static const std::string& GetXDSClassName(int xdsClass);
    static const std::string& GetXDSTypeName(int kind);
    int GetCurrentClass() const { return mCurrentClass; }
    int GetCurrentKind() const { return mCurrentKind; }

    static const int kKindCount = 32;

private:
    // Start/continue, end and data handling shared by the class decoders;
    // a class without known kinds keeps no data.
    bool DecodeClass(int xdsClass, bool keepsData, uint8_t b1, uint8_t b2);
    void StoreData(uint8_t b1, uint8_t b2);
    void WritePacket(int kind);
    std::ostream& Line();

    int mCurrentClass = 0;
    int mCurrentKind = 0;
    std::vector<uint8_t> mBytes[kKindCount + 1];
    std::string mTexts[kKindCount + 1];
    XDSChangeCallback mCallback = nullptr;
    void* mCallbackContext = nullptr;
};
