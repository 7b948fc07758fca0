// DialogTemplate: a growable byte buffer that assembles an in-memory dialog
// template (header, menu, class, title, font, then 4-byte aligned items) in
// the little-endian UTF-16 layout the dialog runners read.
#pragma once

#include <cstdint>

// Owns a heap buffer that grows as dialog items are appended, and lends it to a runner through
// Bytes and Length. Copying is disabled because the destructor frees the buffer. The Add calls for
// buttons, edits and the rest choose a class number and go through AddItem and AddControl.
class DialogTemplate {
public:
    DialogTemplate(const char* title, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                   const char* fontFace, uint16_t pointSize);
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // Leaves out the creation-data word that AddItem appends, so a direct caller must write that
    // word itself.
    void AddControl(uint16_t classOrdinal, const char* text, uint32_t style, uint32_t extendedStyle, int16_t x,
                    int16_t y, int16_t cx, int16_t cy, uint16_t id);
    void AddButton(const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id);
    void AddEdit(const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id);
    void AddStatic(const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id);
    void AddListBox(const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id);
    void AddComboBox(const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id);

    void Align();
    void AppendBytes(const void* bytes, uint32_t length);
    void AppendWide(const char* text);

    // Valid until the next append, which may move the buffer, or until the template is destroyed.
    const uint8_t* Bytes() const { return m_buffer; }
    uint32_t Length() const { return m_used; }

private:
    void Append16(uint16_t v) { AppendBytes(&v, 2); }
    void Append32(uint32_t v) { AppendBytes(&v, 4); }
    void AddItem(uint16_t classOrdinal, const char* text, uint32_t style, int16_t x, int16_t y, int16_t cx,
                 int16_t cy, uint16_t id);

    uint8_t* m_buffer = nullptr;
    // Bytes written so far; stays at or below m_allocated.
    uint32_t m_used = 0;
    uint32_t m_allocated = 0;
};
