// Start-up object whose constructor fills the font-code table
// gCCFontCharCodes (code point -> caption glyph font code).
#pragma once

class CCFontTableInitializer
{
public:
    CCFontTableInitializer();
    virtual ~CCFontTableInitializer() = default;
};
