// Start-up object whose constructor fills gCCFontUtf8Texts (code point ->
// UTF-8 text of the character).
#pragma once

class Utf8TableInitializer
{
public:
    Utf8TableInitializer();
    virtual ~Utf8TableInitializer() = default;
};
