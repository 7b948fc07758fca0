// DialogDevice: the deck plug-in's setup dialog. It edits a private copy of
// the 512-byte device-settings block (board, time base, time-code source,
// embedded SDI time code) and hands it back when the user presses OK.
#pragma once

#include "plugins/adobe/dialogs/DialogBase.h"

#include <cstdint>
#include <string>

class DialogDevice : public DialogBase {
public:
    DialogDevice();
    ~DialogDevice() override;

    void Cleanup() override;
    int GetControlState(int index) override;
    int GetControlValue(int id) override;
    int GetItemCount(int id) override;
    void GetItemText(int id, int item, std::string* text) override;
    void GetControlText(int id, std::string* text) override;
    int OnCommand(int id, int value) override;

    virtual bool Run(void* parentWindow);
    virtual bool LoadSettings(const void* block);
    virtual int StoreSettings(void* block);
    virtual uint32_t GetWord(int n);
    virtual uint32_t GetWordOrZero(int n);

private:
    uint8_t* m_block;  // 512 bytes
};
