// A canvas node that can keep a preview picture's memory instead of copying
// its pixels. The capture engine's preview thread makes each preview in a
// scratch picture of its own and hands it over: the canvas shows that memory
// and gives its previous memory back in the picture, so a preview is made
// once and never copied. Only for opaque 'BGRA' pictures (every alpha byte
// 0xFF), which the canvas would otherwise make opaque as it copies.
#pragma once

class RynDataFrame;

class PreviewCanvas {
public:
    virtual ~PreviewCanvas() = default;
    // As the canvas's Write of a frame, but the frame's picture, when the
    // canvas shows it, leaves with the canvas's previous pixel memory (its
    // pixels and used size then undefined: the caller sizes it again).
    virtual int WriteKeeping(RynDataFrame* frame) = 0;
};
