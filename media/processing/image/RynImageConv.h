// The image conversion module: converts one video frame into another pixel
// format. It copies the frame geometry to the target, sizes the target,
// picks a routine for the pair of formats (a copy for equal formats, the
// route table, a channel map between 8-bit RGB layouts) and runs it, most
// routines splitting the lines over OpenMP threads; a pair without a routine
// goes through an intermediate format. Opening it loads the image
// primitives when it can; the routines have their own code either way.
#pragma once

#include "media/core/RynFourcc.h"
#include "media/processing/image/ImageRoutines.h"
#include "media/processing/image/RynImage.h"

#include <cstdint>

// One row of the route table.
struct ConverterRoute {
    uint32_t target;  // canonical code
    ImageRoutine routine;
};

// What FindConverter chose: a routine, or the channel map with its map
// and mode (5: 32 to 32 bits, 3: 32 to 24, 2: 24 to 32, 4: 24 to 24).
struct ImageConverterChoice {
    ImageRoutine routine = nullptr;
    bool channelMap = false;
    int map[4] = {0, 1, 2, 3};
    int mode = 0;
    bool Found() const { return routine || channelMap; }
};

class RynImageConv : public RynImage {
public:
    RynImageConv();

    // RynImage::Open (0, or 12 without the library), then the process-wide
    // tables (once) and the process's OpenMP thread count (half the
    // processors, 1 to 8), both whatever Open answered.
    int Open() override;
    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    // 0 done; 3 not two video images or no way to convert; 4 a source
    // shorter than its rows, or a target that refuses its new size.
    int Do(RynData* source, RynData* target) override;

    // 0 done; 3 no routine, map or intermediate; 4 a null buffer.
    virtual int Convert(uint8_t* target, uint32_t targetLineBytes, RynFourcc targetFormat, const uint8_t* source,
                        uint32_t sourceLineBytes, RynFourcc sourceFormat, uint32_t width, uint32_t height);
    // Range tables from the lookup curves: black and white on the 10-bit
    // scale; compress maps full range into black..white, expand back. Any
    // of the four tables may be null.
    virtual void BuildRangeTables(bool compress, float black, float white, uint8_t* bytes, uint32_t* words,
                                  uint32_t* wordsQuarter, uint32_t* wordsHalfAdded);

    static ImageConverterChoice FindConverter(RynFourcc source, RynFourcc target);
    // The route-table row for a pair of canonical codes, or null.
    static const ConverterRoute* FindRoute(uint32_t sourceCanonical, uint32_t targetCanonical);
    // Runs a choice over a frame.
    static void Run(const ImageConverterChoice& choice, DynlibIpp* prims, uint8_t* target, int targetLineBytes,
                    const uint8_t* source, int sourceLineBytes, int width, int height);
    static void ChannelMapConverter(DynlibIpp* prims, uint8_t* target, int targetLineBytes, const uint8_t* source,
                                    int sourceLineBytes, int width, int height, uint8_t alpha, const int map[4],
                                    int mode);
    // Bytes a source frame of this format must hold.
    static uint64_t FrameBytes(const RynFourcc& format, uint32_t lineBytes, uint32_t width, uint32_t height);
};
