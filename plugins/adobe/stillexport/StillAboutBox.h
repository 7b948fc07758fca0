// StillAboutBox: the about box of the export module, with the maker's web
// address on a button that asks the host to open it in a browser.
#pragma once

#include "plugins/adobe/dialogs/DialogBase.h"
#include "plugins/adobe/host/PIExportHost.h"

class StillAboutBox : public DialogBase {
public:
    StillAboutBox(SPBasicSuite* basic, void* owner);

    void GetControlText(int id, std::string* text) override;
    int OnCommand(int id, int value) override;

private:
    SPBasicSuite* m_basic;
};
