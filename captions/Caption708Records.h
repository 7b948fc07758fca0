// The CEA-708 window and pen records: what DefineWindow, SetWindowAttributes,
// SetPenAttributes, SetPenColor and SetPenLocation carry.  The receiving
// window model keeps them as commands carry them; the translator and the
// encoder's command makers use real row and column counts (see
// WindowDefinition).
#pragma once

#include <cstdint>

struct CaptionColor
{
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t opacity;  // 0 solid, 1 flash, 2 translucent, 3 transparent
};

struct WindowDefinition
{
    int32_t priority;
    int32_t anchorPt;
    bool relativePos;
    int32_t anchorV;
    int32_t anchorH;
    // Received windows hold rows-1 and columns-1 as carried; the translator
    // and the encoder hold the real counts.
    int32_t rowCount;
    int32_t colCount;
    bool rowLock;
    bool colLock;
    bool visible;
    int32_t windowStyleID;
    int32_t penStyleID;
};

struct WindowAttributes
{
    int32_t justify;
    int32_t printDirection;
    int32_t scrollDirection;
    bool wordWrap;
    int32_t displayEffect;
    int32_t effectDirection;
    int32_t effectSpeed;
    CaptionColor fillColor;
    int32_t borderType;
    CaptionColor borderColor;
};

struct PenAttributes
{
    int32_t penSize;
    int32_t fontStyle;
    int32_t textTag;
    int32_t offset;
    bool italics;
    bool underline;
    int32_t edgeType;
};

struct PenColor
{
    CaptionColor foreground;
    CaptionColor background;
    CaptionColor edge;
};

struct PenLocation
{
    int32_t row;
    int32_t column;
};

// Character set of a character handed to a window: G0, G1, G2 (after EXT1)
// and G3 (after EXT1).
enum CharacterSet708 : int32_t
{
    kCharacterSet708G0 = 1,
    kCharacterSet708G1 = 3,
    kCharacterSet708G2 = 5,
    kCharacterSet708G3 = 7
};
