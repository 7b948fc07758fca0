// The setup dialog's control table, list contents and the edits of its
// settings copy. Every board the system finds can be chosen.
#include "plugins/adobe/deckserial/DialogDevice.h"

#include "media/devices/RynDeviceFactory.h"
#include "plugins/adobe/deckserial/DeckSerial.h"

#include <cstring>

namespace {

// Feeds the setup dialog from a private settings block. LoadSettings fills the block, Run shows
// the dialog, and StoreSettings copies the block out. While the dialog is shown, the base class
// asks for lists and values by control id, and OnCommand writes a choice into one 32-bit word,
// after which the base redraws from the block. OK and Cancel change nothing in the block, so the
// caller must go by the result of Run to decide whether to store it.
constexpr int kControlCount = 9;
// The last two numbers are the unused field and the state, so the 1 in most rows does not hide the
// control; the state is 0 in every row.
const DialogControl kControls[kControlCount] = {
    {"Board:", 5, 11, 65, 20, 9, 0x808080, 5000, 1, 0},
    {"Board", 70, 9, 95, 20, 3, 0x808080, 5001, 0, 0},
    {"Timebase:", 5, 31, 65, 20, 9, 0x808080, 5002, 1, 0},
    {"Timebase", 70, 29, 95, 20, 3, 0x808080, 5003, 1, 0},
    {"Timecode:", 5, 51, 65, 20, 9, 0x808080, 5004, 1, 0},
    {"Timecode", 70, 49, 95, 20, 3, 0x808080, 5005, 1, 0},
    {"Enable Embedded SDI TC", 5, 71, 100, 20, 5, 0x808080, 5006, 1, 0},
    {"OK", 60, 96, 60, 13, 1, 0x808080, 5007, 1, 0},
    {"Cancel", 125, 96, 60, 13, 1, 0x808080, 5008, 1, 0},
};
const char* const kTimecodes[3] = {"LTC", "VITC", "LTC + VITC"};

} // namespace

DialogDevice::DialogDevice() : m_block(new uint8_t[deckserial::kBlockBytes]())
{
    m_controlCount = kControlCount;
    std::memcpy(m_controls, kControls, sizeof kControls);
    std::strcpy(m_title, "ZAV Device Control");
    m_customColours = true;
    const uint8_t labelText[3] = {198, 198, 198}, labelBackground[3] = {64, 64, 64};
    const uint8_t editBackground[3] = {159, 159, 159}, editText[3] = {0, 0, 0};
    std::memcpy(m_labelText, labelText, 3);
    std::memcpy(m_labelBackground, labelBackground, 3);
    std::memcpy(m_editBackground, editBackground, 3);
    std::memcpy(m_editText, editText, 3);
}

DialogDevice::~DialogDevice()
{
    delete[] m_block;
    m_block = nullptr;
}

void DialogDevice::Cleanup() {}

int DialogDevice::GetControlState(int index)
{
    // An index outside the table reads as 1, hidden, where the base class would answer 0, shown.
    return index < 0 || index >= m_controlCount ? 1 : m_controls[index].state;
}

uint32_t DialogDevice::GetWord(int n)
{
    uint32_t w = 0;
    // Word n starts at byte 4n; memcpy reads it without needing the block aligned. An n out of
    // range gives 0.
    if (n >= 0 && n < deckserial::kBlockBytes / 4)
        std::memcpy(&w, m_block + 4 * n, 4);
    return w;
}

uint32_t DialogDevice::GetWordOrZero(int n)
{
    return m_block ? GetWord(n) : 0;
}

int DialogDevice::GetControlValue(int id)
{
    switch (id) {
    case 5001: return int(GetWord(deckserial::kWordBoard));
    case 5003: return int(GetWord(deckserial::kWordTimeBase));
    case 5005: return int(GetWord(deckserial::kWordTcSource));
    case 5006: return GetWord(deckserial::kWordEmbeddedTc) != 0 ? 1 : 0;
    default: return 0;
    }
}

int DialogDevice::GetItemCount(int id)
{
    switch (id) {
    case 5001: return int(RynDeviceFactory::GetDeviceCount());
    case 5003: return 6;
    case 5005: return 3;
    default: return 0;
    }
}

void DialogDevice::GetItemText(int id, int item, std::string* text)
{
    text->clear();
    if (id == 5001 && item >= 0) {
        char name[256] = {};
        RynDeviceFactory::GetDeviceName(name, sizeof name, unsigned(item));
        *text = name;
    } else if (id == 5003 && item >= 0 && item < 6) {
        *text = deckserial::kTimeBases[item].name;
    } else if (id == 5005 && item >= 0 && item < 3) {
        *text = kTimecodes[item];
    }
}

void DialogDevice::GetControlText(int id, std::string* text)
{
    // Ids run on from 5000 in table order, so 5003 is record 3, the time-base list.
    const int index = id - 5000;
    *text = index >= 0 && index < m_controlCount ? m_controls[index].text : "";
}

int DialogDevice::OnCommand(int id, int value)
{
    auto put = [this](int n, uint32_t v) { std::memcpy(m_block + 4 * n, &v, 4); };
    switch (id) {
    case 5001:
        // Any board the list offers, not only the first two.
        if (value >= 0)
            put(deckserial::kWordBoard, uint32_t(value));
        // 0 keeps the dialog open and makes the base refresh the controls from the block.
        return 0;
    case 5003: put(deckserial::kWordTimeBase, uint32_t(value)); return 0;
    case 5005: put(deckserial::kWordTcSource, uint32_t(value)); return 0;
    // The click carries no state, so the stored word is flipped: any nonzero value becomes 0, and
    // 0 becomes 1.
    case 5006: put(deckserial::kWordEmbeddedTc, GetWord(deckserial::kWordEmbeddedTc) ? 0 : 1); return 0;
    case 5007: return 1;
    case 5008: return 2;
    default: return 0;
    }
}

bool DialogDevice::Run(void* parentWindow)
{
    m_owner = parentWindow;
    return DoModal();
}

bool DialogDevice::LoadSettings(const void* block)
{
    if (!block)
        return false;
    std::memcpy(m_block, block, deckserial::kBlockBytes);
    // Checked after the copy: a block that fails has already replaced the private one.
    return GetWord(0) == 512 && GetWord(1) == 1;
}

int DialogDevice::StoreSettings(void* block)
{
    if (block)
        std::memcpy(block, m_block, deckserial::kBlockBytes);
    // The size is returned even for null, so a caller can ask for it before allocating.
    return 512;
}
