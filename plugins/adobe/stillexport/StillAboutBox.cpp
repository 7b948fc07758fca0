// The about box: OK and Cancel exist only to take Enter and Escape, the text
// comes from string 16000, and button 4 opens the maker's address through
// the host's file-list suite.
#include "plugins/adobe/stillexport/StillAboutBox.h"

#include "plugins/adobe/stillexport/StillExport.h"

#include <cstdio>
#include <cstring>

namespace {

const DialogControl kAbout[4] = {
    {"OK", 171, 7, 11, 14, 1, 0, 1, 0, 1},
    {"Cancel", 172, 24, 10, 14, 1, 0, 2, 0, 1},
    {"", 16, 7, 148, 83, 4, 0, 3, 0, 0},
    {"www.zav.example", 13, 100, 67, 13, 1, 0, 4, 0, 0},
};

}  // namespace

StillAboutBox::StillAboutBox(SPBasicSuite* basic, void* owner) : m_basic(basic)
{
    m_controlCount = 4;
    std::memcpy(m_controls, kAbout, sizeof kAbout);
    m_owner = owner;
}

void StillAboutBox::GetControlText(int id, std::string* text)
{
    *text = id == 3 ? std::string(StillExportString(16000)).substr(0, 255) : "";
}

int StillAboutBox::OnCommand(int id, int)
{
    if (id == 1 || id == 2)
        return 2;
    if (id == 4 || id == 5) {
        const int index = FindControl(id);
        char url[128];
        std::snprintf(url, sizeof url, "http://%s", index >= 0 ? GetControlTitle(index) : "");
        const PIGetFileListSuite4* suite = nullptr;
        if (m_basic && m_basic->AcquireSuite &&
            m_basic->AcquireSuite(kPIGetFileListSuite, kPIGetFileListSuiteVersion,
                                  reinterpret_cast<const void**>(&suite)) == 0 &&
            suite) {
            if (suite->BrowseUrl)
                suite->BrowseUrl(url);
            m_basic->ReleaseSuite(kPIGetFileListSuite, kPIGetFileListSuiteVersion);
        }
        return 3;  // the box stays open
    }
    return 3;
}
