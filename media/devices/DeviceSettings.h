// The per-device settings record of the ingest program: binds one opened
// card to the persistence store and, once after each start of the driver,
// brings the card into the state the user last chose. Every setting is a
// value under a fixed key (shared letter for letter with the configuration
// program) and, while a card is open, a card operation or a driver virtual
// register. The device module opens it with the board and applies it when
// the driver reports that nobody has since the driver started.
//
// The configuration program has a settings model of the same name; this one
// lives in an inline namespace so that a program linking both gets two
// distinct sets of symbols while sources still say DeviceSettings.
#pragma once

#include <cstdint>
#include <string>

class CVRDVidProc;
class CVRDColorCorrection;

inline namespace mediadevices {

class DeviceSettings {
public:
    DeviceSettings();
    ~DeviceSettings();
    DeviceSettings(const DeviceSettings&) = delete;
    DeviceSettings& operator=(const DeviceSettings&) = delete;

    // Takes ownership of `card` (may be null) and opens the board on it.
    void OpenDevice(CVRDVidProc* card, uint32_t deviceId, int boardIndex);
    void CloseDevice();
    void SetIdentity();
    // 1 applied since the driver started, 0 not, -1 no open card.
    int AreSettingsApplied();
    void LoadDefaults();
    void ApplyToDevice();

    int RestoreValue(const char* key, int defaultValue);
    void StoreValue(const char* key, int value);
    double RestoreDouble(const char* key, double defaultValue);
    void StoreDouble(const char* key, double value);
    void RestoreString(const char* key, char* buffer, int size);
    void StoreLutFilePath(const char* text);
    bool RestoreBlob(const char* key, void* buffer, int size);

    int GetVideoFormat();
    int GetValidVideoFormat();

    // Single settings: program the open card, then store.
    void SetRP188InputSource(int value);
    void SetAudioInput(int type);
    void SetAnalogAudioLevel(int value);
    void SetAnalogAudioMonitorOut(int value);
    void SetDefaultVideoOutputMode(int mode);
    void SetHdmiOutputSelect(int value);
    void SetAnalogOutput(int value);
    void SetDskMode(int mode);
    void SetTimecodeBurnInMode(int value);
    void SetUseQtTimecode(int value);
    void SetHdmiAudioChannelMap(int channels, int map);
    void SetHdmiOutputColorSpaceModeCtrl(int value);
    void SetHdmiOutputProtocol(int value);
    void SetHdmiInputChannelCount(int value);
    void SetHdmiOutStereoSelect(int value);
    void SetTimelapseEnable(int value);
    void SetTimelapseCaptureValue(int value);
    void SetTimelapseCaptureUnits(int value);
    void SetTimelapseIntervalValue(int value);
    void SetTimelapseIntervalUnits(int value);
    void SetPanMode(int value);
    void SetPanModeOffsetH(int value);
    void SetPanModeOffsetV(int value);
    void SetVideoProcessing();
    void LoadDskGraphic();
    void PlaceDskGraphic(const uint8_t* graphic, uint32_t bytes);
    void ApplyUserLut();

    CVRDVidProc* Card() const { return m_card; }
    const std::string& ApplicationId() const { return m_applicationId; }
    const std::string& DeviceTypeName() const { return m_deviceTypeName; }
    const std::string& SerialNumber() const { return m_serialNumber; }
    // The loaded default of a key of the table (0 for unknown keys).
    int LoadedDefault(const char* key) const;

private:
    bool IsCardOpen();
    void WriteVirtual(uint32_t reg, uint32_t value);
    void SetVirtualAndStore(const char* key, uint32_t reg, int value, bool flag);
    void ApplyRow(int row);
    void ApplyFrameBuffers();
    void CheckOutputSelects();

    CVRDVidProc* m_card = nullptr;
    CVRDColorCorrection* m_colorCorrection = nullptr;
    std::string m_applicationId;
    std::string m_deviceTypeName;
    std::string m_serialNumber;
    bool m_defaultsFlag = false;
    int32_t m_loaded[160] = {};
    double m_loadedGain = 1.0;
    uint32_t m_deviceId = 0;
    int m_boardIndex = -1;
};

}  // namespace mediadevices
