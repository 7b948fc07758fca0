// Builds dialog templates byte by byte; every multi-byte value is written
// little-endian (the only byte order this runs on), texts as UTF-16 from
// Latin-1 bytes, items on 4-byte boundaries.
#include "plugins/adobe/dialogs/DialogTemplate.h"

#include <cstdlib>
#include <cstring>

namespace {
// Assembles a dialog template in one growing buffer. The constructor writes the header, title and
// font; each control added then appends one aligned item and raises the item count held in the
// header. The order of calls is the order of the items, and the layout must match what the Qt
// runner's Build reads back.
constexpr uint32_t kSetFont = 0x40;
}

DialogTemplate::DialogTemplate(const char* title, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                               const char* fontFace, uint16_t pointSize)
{
    // Four bytes of style, four of extended style, the item count at offset 8, then the geometry
    // at 10; the zeroed count grows as items are added.
    uint8_t header[18] = {};
    // The font bit tells a reader that size and face follow the title, so it is set when they are
    // written.
    const uint32_t s = fontFace ? style | kSetFont : style;
    std::memcpy(header, &s, 4);
    const int16_t geometry[4] = {x, y, cx, cy};
    std::memcpy(header + 10, geometry, 8);
    AppendBytes(header, sizeof header);
    Append16(0);  // menu
    Append16(0);  // class
    AppendWide(title ? title : "");
    if (fontFace) {
        Append16(pointSize);
        AppendWide(fontFace);
    }
}

DialogTemplate::~DialogTemplate()
{
    std::free(m_buffer);
}

void DialogTemplate::AppendBytes(const void* bytes, uint32_t length)
{
    if (m_used + length > m_allocated) {
        // Adding twice the length to the old capacity covers the request because m_used never
        // exceeds m_allocated; the 18-byte header makes the first buffer 36 bytes.
        const uint32_t grown = m_allocated + (length == 2 ? 4 : 2 * length);
        auto* block = static_cast<uint8_t*>(std::malloc(grown));
        if (!block)
            std::abort();  // a few hundred bytes; nothing sensible is left to do
        if (m_used)
            std::memcpy(block, m_buffer, m_used);
        std::free(m_buffer);
        m_buffer = block;
        m_allocated = grown;
    }
    std::memcpy(m_buffer + m_used, bytes, length);
    m_used += length;
}

void DialogTemplate::AppendWide(const char* text)
{
    for (const char* p = text; *p; ++p)
        Append16(uint8_t(*p));
    Append16(0);
}

void DialogTemplate::Align()
{
    static const uint8_t zeros[4] = {};
    // At 30 bytes used, two zeros bring the next item to 32; at a multiple of 4 nothing is added.
    if (m_used % 4)
        AppendBytes(zeros, 4 - m_used % 4);
}

void DialogTemplate::AddControl(uint16_t classOrdinal, const char* text, uint32_t style, uint32_t extendedStyle,
                                int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id)
{
    Align();
    uint8_t item[18] = {};
    std::memcpy(item, &style, 4);
    std::memcpy(item + 4, &extendedStyle, 4);
    const int16_t geometry[4] = {x, y, cx, cy};
    std::memcpy(item + 8, geometry, 8);
    std::memcpy(item + 16, &id, 2);
    AppendBytes(item, sizeof item);
    // 0xFFFF marks the class as a number rather than a name.
    Append16(0xFFFF);
    Append16(classOrdinal);
    AppendWide(text ? text : "");
    uint16_t count = 0;
    // The count is reached through m_buffer only now, since the appends above may have moved the
    // buffer.
    std::memcpy(&count, m_buffer + 8, 2);
    ++count;
    std::memcpy(m_buffer + 8, &count, 2);
}

void DialogTemplate::AddItem(uint16_t classOrdinal, const char* text, uint32_t style, int16_t x, int16_t y,
                             int16_t cx, int16_t cy, uint16_t id)
{
    AddControl(classOrdinal, text, style, 0, x, y, cx, cy, id);
    Append16(0);  // no creation data
}

void DialogTemplate::AddButton(const char* t, uint32_t s, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id)
{
    AddItem(0x80, t, s, x, y, cx, cy, id);
}
void DialogTemplate::AddEdit(const char* t, uint32_t s, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id)
{
    AddItem(0x81, t, s, x, y, cx, cy, id);
}
void DialogTemplate::AddStatic(const char* t, uint32_t s, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id)
{
    AddItem(0x82, t, s, x, y, cx, cy, id);
}
void DialogTemplate::AddListBox(const char* t, uint32_t s, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id)
{
    AddItem(0x83, t, s, x, y, cx, cy, id);
}
void DialogTemplate::AddComboBox(const char* t, uint32_t s, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                 uint16_t id)
{
    AddItem(0x85, t, s, x, y, cx, cy, id);
}
