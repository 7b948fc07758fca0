// Lists the boards the driver presents: one device-info record per board,
// with its ID, index, serial number, name and the capabilities of its model.
// Each board is opened briefly with an object of its own and closed again.
#ifndef CVRDDEVICESCANNER_H
#define CVRDDEVICESCANNER_H

#include "sdk/include/VRDDeviceInfo.h"

class CVRDWinDriverInterface;

class CVRDDeviceScanner {
public:
    explicit CVRDDeviceScanner(bool scan = true, uint32_t boardTypeMask = 256);
    CVRDDeviceScanner(const CVRDDeviceScanner& other);
    virtual CVRDDeviceScanner& operator=(const CVRDDeviceScanner& other);
    virtual uint32_t GetNumDevices();
    virtual bool DeviceIDPresent(VRDDeviceID deviceID, bool rescan = false);
    virtual bool GetDeviceInfo(uint32_t index, VRDDeviceInfo& info, bool rescan = false);
    virtual VRDDeviceInfoList& GetDeviceList();
    virtual const VRDDeviceInfoList& GetDeviceList() const;
    virtual void SortDeviceInfoList();
    virtual uint32_t ScanHardware(uint32_t boardTypeMask = 256);
    virtual bool DeviceValuePresent(uint32_t value, bool rescan = false);
    virtual bool DeviceIDPresentEntry(VRDDeviceID deviceID, bool rescan = false);
    virtual bool GetDeviceInfoEntry(uint32_t index, VRDDeviceInfo& info, bool rescan = false);
    virtual void SortDeviceInfoListEntry();
    virtual uint32_t GetNumDevicesEntry();
    virtual VRDDeviceInfoList& GetDeviceListEntry();
    virtual VRDDeviceInfoList& GetDeviceListEntry2();
    virtual ~CVRDDeviceScanner();
    virtual void SetAudioFeatures(VRDDeviceInfo& info, CVRDWinDriverInterface& card);
    virtual void SetVideoFeatures(VRDDeviceInfo& info);
    virtual void SetDeviceList(const VRDDeviceInfoList& list);

    // A device's name as the programs show it: the identifier text with the
    // board index set off by " - " ("Tolvan3G - 0" for "Tolvan3G- 0"). The
    // identifier itself stays as it is: stored settings and host programs
    // know devices by it.
    static std::string DisplayName(const std::string& identifier);

private:
    VRDDeviceInfoList m_list;
};

#endif
