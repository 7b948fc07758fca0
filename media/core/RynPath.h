// The framework's text value: file and folder names, extensions, clip and
// reel names. Text is kept as 16-bit characters; narrow text is UTF-8.
// Either slash separates folders when a path is read, so paths stored by
// other systems with '\' still split correctly.
#pragma once

#include <string>

class RynPath {
public:
    static constexpr unsigned kWorkSize = 4096;   // longest handled extension + 1

    RynPath();
    RynPath(const char* narrow);
    RynPath(const RynPath& other);
    RynPath& operator=(const RynPath& other);
    virtual ~RynPath();

    bool SetWide(const wchar_t* text);
    bool SetUtf16(const char16_t* text);
    bool SetNarrow(const char* text);
    void Clear();

    bool IsEmpty() const;
    bool IsNotEmpty() const;
    unsigned GetLength() const;
    bool GetNarrow(char* buffer, int size) const;
    bool GetNarrowBackslash(char* buffer, int size) const;
    bool GetExtension(char16_t* buffer) const;   // buffer holds kWorkSize characters
    bool GetExtensionNarrow(char* buffer, int size) const;
    void GetExtensionPath(RynPath* out) const;
    bool IsSameExtension(const RynPath& other) const;
    bool HasExtension(const RynPath& other) const;
    bool ContainsChar(char16_t c) const;
    bool Contains(const char16_t* text) const;
    bool ContainsNarrow(const char* text) const;
    bool operator==(const RynPath& other) const;
    bool operator!=(const RynPath& other) const;
    bool EqualsNarrow(const char* text) const;
    bool GetSequenceNumber(int* number, int* digits) const;
    void Print(bool newline) const;

    void Append(const RynPath& other);
    void Prepend(const char16_t* text);
    void PrependNarrow(const char* text);
    void PrependDirectory(const RynPath& folder);
    void PrependDirectoryNarrow(const char* folder);
    void SetExtension(const char16_t* ext);
    void SetExtensionNarrow(const char* ext);
    bool SetSequenceNumber(int number, int digits, bool replace);
    void RemoveSequenceNumber();
    void ReplaceSpaces();
    void Split(RynPath* folder, RynPath* name, RynPath* ext) const;

    // The stored text (16-bit, terminated) and its UTF-8 form.
    const char16_t* GetUtf16() const { return m_text->c_str(); }
    std::string GetUtf8() const;

private:
    std::u16string Extension() const;
    void SplitParts(std::u16string* folder, std::u16string* name, std::u16string* ext,
                    char16_t* separator) const;

    std::u16string* m_text;   // owned
};

// Position of the last '.' of a text; false for an empty text (index
// untouched) and when there is no dot (index 0).
bool FindLastDot(const char16_t* text, unsigned* index);
