// Moves caption data between ancillary data objects and the pixels of
// uncompressed 4:2:2 video images ('2vuy', 'YUY2', 'v210'). Playout adds
// VANC lines above the picture and writes a CEA-708 caption distribution
// packet into them, or draws the line-21 waveform into 525-line video;
// capture reads either back and strips the VANC lines again. Lines of
// 'YUY2' and 'v210' images travel through the image conversion module.
#pragma once

#include "captions/CVRDCaptionEncoder708.h"
#include "captions/CVRDLine21Captioner.h"
#include "captions/VRDSharedRef.h"
#include "media/processing/image/RynImage.h"

#include <cstdint>

class RynImageConv;

class RynImageAncillary : public RynImage {
public:
    RynImageAncillary();
    ~RynImageAncillary() override;

    int Open() override;
    int Close() override;
    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    virtual int AddVancLines(RynData* source, RynData* destination);
    virtual int StripVancLines(RynData* source, RynData* destination);
    virtual int DrawLine21(RynData* ancillary, RynData* image);
    virtual int InsertCea708(RynData* ancillary, RynData* image);
    virtual int ReadLine21(RynData* image, RynData* ancillary);
    virtual int ReadCea708(RynData* image, RynData* ancillary);
    virtual bool GetLine21LineIndex(RynData* image, int field, int* index);

    // VANC lines that playout puts above a picture of this height.
    static int VancLinesForHeight(int64_t height);
    // Frame line of the CEA-708 packet in an image of this height with
    // VANC lines, -1 when such an image carries none.
    static int Cea708Line(RynData* image);

private:
    // One line of `width` pixels between '2vuy' and the image's own
    // layout, through the converter: false when it cannot convert.
    bool LineFrom2vuy(const uint8_t* line, int64_t width, uint32_t fourcc, uint8_t* target, int64_t rowBytes);
    bool LineTo2vuy(const uint8_t* line, int64_t width, uint32_t fourcc, int64_t rowBytes, uint8_t* target);

    CVRDLine21Captioner* m_captioner = nullptr;
    // Opened with the module (image primitives when it finds them).
    RynImageConv* m_converter = nullptr;
    // Kept from frame to frame: the CDP sequence counters run on.
    VRDSharedRef<CVRDCaptionEncoder708> m_encoder;
    bool m_open = false;
};
