// DialogPSPreview: the export settings dialog. It holds the still handed
// over by Start, lets the user choose how it is placed on the device output
// (the scan choice, remembered per user), and sends it to the device.
#pragma once

#include "plugins/adobe/dialogs/DialogBase.h"

#include <cstdint>
#include <string>

class RynDevice;

class DialogPSPreview : public DialogBase {
public:
    DialogPSPreview();
    ~DialogPSPreview() override;

    void Cleanup() override;
    int GetControlState(int index) override;
    int GetControlValue(int id) override;
    int GetItemCount(int id) override;
    void GetItemText(int id, int item, std::string* text) override;
    void GetControlText(int id, std::string* text) override;
    int OnCommand(int id, int value) override;

    virtual bool Run(const void* settings, int size, void* parent, const uint8_t* image, int width, int height,
                     int rowBytes, uint32_t code, bool showDialog);
    virtual void SetUserData(const void* data, int size);
    virtual int GetUserData(void* out);
    virtual int GetSetting(int index);
    virtual void SendToDevice();

    // What the last send did, in the words the dialog shows the user, and
    // whether it put the still on the output.
    const std::string& LastOutcome() const { return m_outcome; }
    bool LastSent() const { return m_sent; }

    static constexpr int kScanWord = 5;

private:
    struct Settings {
        int32_t user[256];
        RynDevice* device;
        const uint8_t* image;
        int32_t width, height, rowBytes;
        uint32_t code;
    };
    void Tell(const std::string& text);

    Settings* m_settings = nullptr;
    bool m_showDialog = false;
    bool m_sent = false;
    std::string m_outcome;
};
