// The export settings dialog: its four controls, the scan choice and its
// stored value, and the run with or without a window.
#include "plugins/adobe/stillexport/DialogPSPreview.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/devices/RynDevice.h"
#include "plugins/adobe/dialogs/DialogRunner.h"
#include "plugins/adobe/stillexport/RynSharedValue.h"

#include <algorithm>
#include <cstring>

namespace {

// Lets the user choose how a still is placed and sends it to the output device. Run copies the
// caller's settings into the 256-word block, lets a remembered scan choice override the one in
// that block, and then either opens the dialog or sends at once. Both ways end in SendToDevice,
// which reads the same Settings record and leaves its result in m_sent and m_outcome. The image
// pointer is only borrowed, so the caller's pixels must outlive every send.
const char* const kScanItems[4] = {"Progressive", "Lower", "Upper", "Fit To Screen"};
constexpr char kKey[] = "stillexport8be";
constexpr char kValue[] = "Interlace";

const DialogControl kControls[4] = {
    {"Source Frame:", 5, 9, 60, 15, 9, 0x808080, 5000, 0, 0},
    {"Source Frame ", 70, 7, 90, 15, 3, 0x808080, 5001, 0, 0},
    {"Export", 275, 40, 30, 15, 1, 0x808080, 5002, 0, 0},
    {"Done", 310, 40, 30, 15, 1, 0x808080, 5003, 0, 0},
};

}  // namespace

// The parentheses in new Settings() zero the record, so the device and image start null and every
// user word starts at 0.
DialogPSPreview::DialogPSPreview() : m_settings(new Settings())
{
    m_controlCount = 4;
    std::memcpy(m_controls, kControls, sizeof kControls);
    std::strcpy(m_title, "ZAV Export Settings");
}

DialogPSPreview::~DialogPSPreview()
{
    // A device left open by the last send is told to stop before it is deleted, whereas a repeated
    // send deletes it without a stop.
    if (m_settings && m_settings->device) {
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        m_settings->device->Write(&stop);
        delete m_settings->device;
        m_settings->device = nullptr;
    }
    delete m_settings;
    m_settings = nullptr;
    BaseCleanup();
}

void DialogPSPreview::Cleanup() {}

int DialogPSPreview::GetControlState(int)
{
    return 0;
}

// The value is an index into kScanItems, so the order of that array is also the meaning of the
// stored number: 3 is Fit To Screen.
int DialogPSPreview::GetControlValue(int id)
{
    return id == 5001 ? GetSetting(kScanWord) : 0;
}

int DialogPSPreview::GetItemCount(int id)
{
    return id == 5001 ? 4 : 0;
}

void DialogPSPreview::GetItemText(int id, int item, std::string* text)
{
    *text = id == 5001 && item >= 0 && item < 4 ? kScanItems[item] : "";
}

void DialogPSPreview::GetControlText(int id, std::string* text)
{
    *text = id == 5000 ? "Source Frame:" : "";
}

int DialogPSPreview::OnCommand(int id, int value)
{
    switch (id) {
    case 5001: {
        RynSharedValue stored;
        // The choice is saved as soon as it changes, not when a still is sent. A failed open or
        // write is ignored, and the choice still holds for this dialog.
        if (stored.Open(kKey, kValue))
            stored.Write(uint64_t(uint32_t(value)));
        stored.Close();
        if (m_settings)
            m_settings->user[kScanWord] = value;
        return 0;
    }
    case 5002: SendToDevice(); return 0;
    case 5003: return 1;
    default: return 0;
    }
}

void DialogPSPreview::SetUserData(const void* data, int size)
{
    if (!m_settings)
        return;
    // Clearing first means a short block leaves the remaining words at 0, and a longer one is cut
    // at 1024 bytes. With 8 bytes given, words 0 and 1 are set and the scan word, number 5,
    // becomes 0.
    std::memset(m_settings->user, 0, sizeof m_settings->user);
    if (data && size > 0)
        std::memcpy(m_settings->user, data, size_t(std::min(size, int(sizeof m_settings->user))));
}

// The buffer must have room for 1024 bytes, 256 words of 4. The size is returned even for a null
// buffer, so a caller can ask for it first.
int DialogPSPreview::GetUserData(void* out)
{
    if (out && m_settings)
        std::memcpy(out, m_settings->user, sizeof m_settings->user);
    return 1024;
}

int DialogPSPreview::GetSetting(int index)
{
    return m_settings && index >= 0 && index < 256 ? m_settings->user[index] : 0;
}

bool DialogPSPreview::Run(const void* settings, int size, void* parent, const uint8_t* image, int width,
                          int height, int rowBytes, uint32_t code, bool showDialog)
{
    if (!settings || !m_settings)
        return false;
    // Only zero sizes are refused here; negative ones pass and are turned away in SendToDevice.
    if (!RynFourcc(code).IsKnown() || width == 0 || height == 0 || rowBytes == 0)
        return false;
    SetUserData(settings, size);
    m_owner = parent;
    m_settings->image = image;
    m_settings->width = width;
    m_settings->height = height;
    m_settings->rowBytes = rowBytes;
    m_settings->code = code;
    RynSharedValue stored;
    uint64_t choice = 0;
    // This must follow SetUserData, which would overwrite the word. Values above 3 are ignored
    // because kScanItems has four entries, so a stored 7 leaves the caller's own choice in place.
    if (stored.Open(kKey, kValue) && stored.Read(&choice) && choice <= 3)
        m_settings->user[kScanWord] = int32_t(choice);
    stored.Close();
    m_showDialog = showDialog;
    if (showDialog)
        return DoModal();
    SendToDevice();
    return m_sent;
}

void DialogPSPreview::Tell(const std::string& text)
{
    m_outcome = text;
    // Without a window every outcome stays silent, as the host expects of a
    // menu command that shows nothing.
    if (m_showDialog)
        if (DialogRunner* runner = DialogRunner::Current())
            runner->Message(m_window ? m_window : m_owner, text);
}
