// QuickTime codec module over a scripted QuickTime: absence, enumeration and
// the component table, pixel-format registration, sequences and their
// reuse, the Avid descriptions (with the frame-size check), compression and
// the settings dialog.
#include "CodecTestSupport.h"

#include "../../core/tests/TestSink.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynCodecQt.h"

#include <string>

using namespace codectest;

namespace {

// A scripted QuickTime: components are numbered from 1 in list order.
class FakeQt : public QtPlatform {
public:
    // The three codes are the keys FindNextComponent matches on. The remaining fields script what
    // the component reports about itself: name and minimum raster through GetCodecInfo, pixel
    // formats through the "cpix" resource, and whether it offers a settings request.
    struct Comp {
        QtOSType type, subType, manufacturer;
        std::string name;
        int16_t minWidth = 0, minHeight = 0;
        std::vector<uint32_t> cpix;   // empty: no pixel-format resource
        bool settingsDialog = false;
    };
    // Entry i is component i + 1, which keeps 0 free to mean "start of the search" on the way in
    // and "nothing found" on the way out.
    std::vector<Comp> comps;
    bool present = true;
    // Answers for successive ImageCodecRequestSettings calls, used up from the front. Once the
    // list is empty the answer is 0.
    std::vector<int32_t> requestAnswers;
    // One copy of the settings bytes per request. The count also feeds ImageCodecGetSettings, so a
    // test that clears this list changes the settings handed out next.
    std::vector<std::vector<uint8_t>> settingsSeen;
    std::vector<uint8_t> pixelFormatInfo;
    // Starts at a number that no scripted component has, so a later 0 proves that
    // CompressSequenceBegin ran and was given component 0.
    QtComponent compressorUsed = 99;
    int decompressBegins = 0, compressBegins = 0, sequenceEnds = 0, worlds = 0;
    std::vector<uint8_t> descriptionSeen;
    // Memory of the most recently created world, borrowed from the caller. The frame calls read
    // and write through it, so it must stay allocated until the last frame call on that world.
    uint8_t* base = nullptr;
    int32_t rowBytes = 0, height = 0;

    bool Present() override { return present; }
    // The number of the previous hit is also the zero-based index of the entry after it, so the
    // search resumes without adjustment. With the standard components, a search for type imco from
    // 0 tests indices 0 to 3 and returns 4; a search from 4 ends at once and returns 0. A zero
    // subtype or manufacturer matches any value.
    QtComponent FindNextComponent(QtComponent after, const QtComponentDescription* l) override
    {
        for (size_t i = after; i < comps.size(); ++i)
            if (comps[i].type == l->type && (!l->subType || l->subType == comps[i].subType) &&
                (!l->manufacturer || l->manufacturer == comps[i].manufacturer))
                return i + 1;
        return 0;
    }
    int32_t GetComponentInfo(QtComponent c, QtComponentDescription* d, QtHandle, QtHandle, QtHandle) override
    {
        // Rejects 0 and numbers past the list before c - 1 is used as an index.
        if (c == 0 || c > comps.size())
            return -1;
        d->type = comps[c - 1].type;
        d->subType = comps[c - 1].subType;
        d->manufacturer = comps[c - 1].manufacturer;
        return 0;
    }
    int32_t GetCodecInfo(QtCodecInfo* info, QtOSType, QtComponent c) override
    {
        const Comp& k = comps[c - 1];
        // The name is a Pascal string: a length byte, then the characters with no terminator.
        // "Mystery" gives the byte 7 followed by 7 letters.
        info->typeName[0] = uint8_t(k.name.size());
        std::memcpy(info->typeName + 1, k.name.data(), k.name.size());
        info->minimumWidth = k.minWidth;
        info->minimumHeight = k.minHeight;
        return 0;
    }
    int32_t GetComponentPublicResource(QtComponent c, QtOSType type, int16_t id, QtHandle* h) override
    {
        const Comp& k = comps[c - 1];
        // An empty list stands for a component without the resource, so it takes the same error
        // path as a wrong type or id. The codec must then fall back to its default format.
        if (k.cpix.empty() || type != fcc("cpix") || id != 1)
            return -192;
        *h = NewHandle(int32_t(4 * k.cpix.size()));
        // The codes are copied as 32-bit integers in the processor's own byte order, so three
        // formats fill 12 bytes.
        std::memcpy(HandleBytes(*h), k.cpix.data(), 4 * k.cpix.size());
        return 0;
    }
    int32_t OpenComponent(QtComponent c, QtInstance* i) override
    {
        *i = c;
        // The instance is the component number itself, which lets ComponentFunctionImplemented
        // find its entry as i - 1. A number outside the list fails.
        return c && c <= comps.size() ? 0 : -1;
    }
    int32_t CloseComponent(QtInstance) override { return 0; }
    int32_t ComponentFunctionImplemented(QtInstance i, int16_t selector) override
    {
        return selector == kRequestSettingsSelector && comps[i - 1].settingsDialog;
    }
    int32_t ImageCodecRequestSettings(QtInstance, QtHandle s, const QtRect* r, void*) override
    {
        EXPECT_EQ(200, r->top);
        EXPECT_EQ(400, r->right);
        const uint8_t* b = HandleBytes(s);
        // The bytes are copied before the answer is chosen, so a request that is answered with an
        // error is recorded too.
        settingsSeen.emplace_back(b, b + GetHandleSize(s));
        const int32_t a = requestAnswers.empty() ? 0 : requestAnswers.front();
        if (!requestAnswers.empty())
            requestAnswers.erase(requestAnswers.begin());
        return a;
    }
    int32_t ImageCodecGetSettings(QtInstance, QtHandle s) override
    {
        SetHandleSize(s, 3);
        std::memcpy(HandleBytes(s), "S", 1);
        // The second byte is the number of requests so far as a digit. Settings fetched after the
        // first request begin with "S1", which shows a test which pass they came from.
        HandleBytes(s)[1] = uint8_t('0' + settingsSeen.size());
        return 0;
    }
    int32_t ICMSetPixelFormatInfo(QtOSType f, const uint8_t* info) override
    {
        EXPECT_EQ(fcc("v210"), f);
        pixelFormatInfo.assign(info, info + kPixelFormatInfoSize);
        return 0;
    }
    int32_t QTNewGWorldFromPtr(QtGWorld* w, QtOSType, const QtRect* r, uintptr_t, uintptr_t, uint32_t, void* b,
                               int32_t rb) override
    {
        *w = uintptr_t(++worlds);
        base = static_cast<uint8_t*>(b);
        rowBytes = rb;
        // The bottom edge serves as the height, which holds for rectangles whose top is 0.
        height = r->bottom;
        return 0;
    }
    QtPixMap GetGWorldPixMap(QtGWorld w) override { return w; }
    void DisposeGWorld(QtGWorld) override {}
    int32_t CompressSequenceBegin(QtSequence* s, QtPixMap, QtPixMap, const QtRect*, const QtRect*, int16_t,
                                  QtOSType, QtComponent codec, uint32_t spatial, uint32_t, int32_t, uintptr_t,
                                  uint16_t flags, QtHandle desc) override
    {
        EXPECT_EQ(1023u, spatial);
        EXPECT_EQ(512, flags);
        // Kept so that a test can tell a specific compressor from 0, which leaves the choice to
        // QuickTime.
        compressorUsed = codec;
        // A recognisable description: 90 bytes long with 90 in its first byte, so a test can check
        // both its size and its content in the target's attachment.
        SetHandleSize(desc, 90);
        HandleBytes(desc)[0] = 90;
        *s = 77;
        ++compressBegins;
        return 0;
    }
    // The bound is deliberately far above the 100 bytes that CompressSequenceFrame delivers, so a
    // codec that reported the bound as the frame size would be noticed.
    int32_t GetMaxCompressionSize(QtPixMap, const QtRect*, int16_t, uint32_t, QtOSType, QtComponent,
                                  int32_t* size) override
    {
        *size = 4096;
        return 0;
    }
    int32_t CompressSequenceFrame(QtSequence, QtPixMap, const QtRect*, uint16_t, uint8_t* data, int32_t* size,
                                  uint8_t*, void*) override
    {
        std::memcpy(data, base, 100);   // the frame's first bytes stand for the compressed data
        *size = 100;
        return 0;
    }
    int32_t DecompressSequenceBeginS(QtSequence* s, QtHandle desc, const uint8_t*, int32_t, QtGWorld, uintptr_t,
                                     const QtRect*, const void*, int16_t, uintptr_t, uint16_t, uint32_t accuracy,
                                     QtComponent) override
    {
        EXPECT_EQ(512u, accuracy);
        const uint8_t* b = HandleBytes(desc);
        // The description is copied because the handle belongs to the caller. It is recorded only
        // when a sequence begins, so a reused sequence leaves the previous bytes here.
        descriptionSeen.assign(b, b + GetHandleSize(desc));
        *s = 88;
        ++decompressBegins;
        return 0;
    }
    int32_t DecompressSequenceFrameS(QtSequence, const uint8_t* data, int32_t, uint16_t, uint16_t*, void*) override
    {
        // Fills the whole world with the first source byte. Finding that byte in the target image
        // shows that the source data arrived and that the world was laid over the target's memory.
        std::memset(base, data[0], size_t(rowBytes) * size_t(height));
        return 0;
    }
    int32_t CDSequenceEnd(QtSequence) override
    {
        ++sequenceEnds;
        return 0;
    }
    // Appends the extension as an atom, as QuickTime does.
    int32_t AddImageDescriptionExtension(QtHandle desc, QtHandle ext, QtOSType type) override
    {
        // Both sizes are read before the handle grows, because the old size is the offset at which
        // the new atom starts.
        const int32_t old = GetHandleSize(desc), n = GetHandleSize(ext);
        SetHandleSize(desc, old + 8 + n);
        // The pointer is fetched after the resize, since growing a handle may move its block.
        uint8_t* p = HandleBytes(desc) + old;
        const uint32_t size = uint32_t(8 + n);
        // Size and type are written with the most significant byte first. The size counts the
        // 8-byte header, so a 16-byte payload is stored as 24.
        for (int i = 0; i < 4; ++i) {
            p[i] = uint8_t(size >> (24 - 8 * i));
            p[4 + i] = uint8_t(type >> (24 - 8 * i));
        }
        std::memcpy(p + 8, HandleBytes(ext), size_t(n));
        return 0;
    }
};

const QtOSType imdc = fcc("imdc"), imco = fcc("imco"), appl = fcc("appl"), avid = fcc("AVID");

// The order matters: tests address the published rows by index, and components by their position
// in this list plus one.
void standardComponents(FakeQt& qt)
{
    uint32_t fmt2vuy = fcc("2vuy"), fmtV210 = fcc("v210"), fmtR10k = fcc("R10k");
    qt.comps = {
        {imdc, fcc("apcn"), appl, "apple prores 422", 0, 0, {fmt2vuy, fmtV210, fmtR10k}, false},
        {imdc, fcc("zzzz"), appl, "Mystery", 0, 0, {fmt2vuy}, false},
        {imdc, fcc("AVup"), avid, "Avid Packed Codec", 0, 0, {}, false},
        {imco, fcc("AVup"), avid, "Avid Packed Codec", 1920, 1080, {fmt2vuy}, true},
    };
}

// Reads one cell of the feature table. The result stays 0 if the query stores nothing, so an
// expected 0 does not prove that the cell exists.
int64_t row(RynDataCodecFeatures& f, int key, unsigned r)
{
    int64_t v = 0;
    f.QueryType64N(key, &v, r);
    return v;
}

} // namespace

// No platform is passed here. Do must still give an orderly answer after the failed Open.
TEST(CodecQt, AbsentQuickTimeDoesNotOpen)
{
    RynCodecQt codec;
    EXPECT_EQ(3, codec.Open());
    RynDataVideoImage s, t;
    makeImage(s, fcc("AVup"), 64, 64);
    EXPECT_EQ(3, codec.Do(&s, &t));
}

TEST(CodecQt, EnumerationPublishesKnownComponents)
{
    FakeQt qt;
    standardComponents(qt);
    TestSink sink;
    RynCodecQt codec(&qt);
    codec.AttachLib(&sink, 0);
    ASSERT_EQ(0, codec.Open());
    RynDataCodecFeatures f;
    codec.Query(&f);
    // ProRes gives two rows because R10k is dropped, the unknown "Mystery" gives none, and the
    // Avid decompressor and compressor give one each: 2 + 0 + 1 + 1 = 4.
    ASSERT_EQ(4, get(f, RynDataCodecFeatures::kRows));
    // ProRes (case-insensitive name): 2vuy and v210, never R10k.
    EXPECT_EQ(fcc("apcn"), uint32_t(row(f, RynDataCodecFeatures::kInputCode, 0)));
    EXPECT_EQ(fcc("2vuy"), uint32_t(row(f, RynDataCodecFeatures::kOutputCode, 0)));
    EXPECT_EQ(fcc("v210"), uint32_t(row(f, RynDataCodecFeatures::kOutputCode, 1)));
    EXPECT_EQ(2, row(f, RynDataCodecFeatures::kDirection, 1));
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kValue12, 1));
    // No pixel-format resource: the single format 32.
    EXPECT_EQ(32, row(f, RynDataCodecFeatures::kOutputCode, 2));
    EXPECT_EQ(3, row(f, RynDataCodecFeatures::kValue12, 2));
    // The compressor is limited to its minimum raster and has a dialog.
    EXPECT_EQ(fcc("2vuy"), uint32_t(row(f, RynDataCodecFeatures::kInputCode, 3)));
    EXPECT_EQ(fcc("AVup"), uint32_t(row(f, RynDataCodecFeatures::kOutputCode, 3)));
    EXPECT_EQ(1920, row(f, RynDataCodecFeatures::kMaxWidth, 3));
    EXPECT_EQ(1080, row(f, RynDataCodecFeatures::kMaxHeight, 3));
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kConfigDialog, 3));
    EXPECT_EQ(1, row(f, RynDataCodecFeatures::kValue12, 3));
    RynPath family;
    f.QueryTypePathN(RynDataCodecFeatures::kFamily, &family, 3);
    EXPECT_TRUE(family.EqualsNarrow("quicktime"));
    // A component that is not known gets no row but does leave a line in the log, written as a
    // ready table entry.
    const std::string log = sink.All();
    EXPECT_NE(std::string::npos,
              log.find("{decompressorComponentType,\"Mystery\", ZAV_FOURCC('z','z','z','z'),   "
                       "ZAV_FOURCC('a','p','p','l')   },\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("{compressorComponentType,  \"Avid Packed Codec\""));
    ASSERT_EQ(100u, qt.pixelFormatInfo.size());
    EXPECT_EQ(100, qt.pixelFormatInfo[0]);
    EXPECT_EQ(32, qt.pixelFormatInfo[8]);
    // Bytes 36 and 39 are set and byte 40 is clear, which pins down where this field ends.
    EXPECT_EQ(0xFF, qt.pixelFormatInfo[36]);
    EXPECT_EQ(0xFF, qt.pixelFormatInfo[39]);
    EXPECT_EQ(0, qt.pixelFormatInfo[40]);
}

TEST(CodecQt, ReportLineForUnprintableCodes)
{
    FakeQt qt;
    TestSink sink;
    RynCodecQt codec(&qt);
    codec.AttachLib(&sink, 0);
    codec.ReportComponent("DV/DVCPRO - NTSC", imco, fcc("dvc "), 7, true);
    // The code with a trailing space and the manufacturer 7 both come out as decimal numbers
    // instead of character form; "dvc " is 0x64766320, or 1685480224.
    EXPECT_EQ("{compressorComponentType,  \"DV/DVCPRO - NTSC\", 1685480224, 7  },\n", sink.All());
    EXPECT_TRUE(RynCodecQt::IsKnownComponent(imdc, "APPLE PRORES 422", fcc("apcn"), appl));
    // Same name and codes as the line above, but as a compressor: the component type is part of
    // the match.
    EXPECT_FALSE(RynCodecQt::IsKnownComponent(imco, "Apple ProRes 422", fcc("apcn"), appl));
    EXPECT_TRUE(RynCodecQt::IsKnownComponent(imdc, "None", fcc("raw "), appl));
    for (uint32_t code : {fcc("yuvx"), fcc("myuv"), fcc("syv9"), fcc("R10k")})
        EXPECT_TRUE(codec.IsExcludedFourcc(code));
    EXPECT_FALSE(codec.IsExcludedFourcc(fcc("v210")));
}

TEST(CodecQt, AvidDescriptionAndSequenceReuse)
{
    FakeQt qt;
    standardComponents(qt);
    RynCodecQt codec(&qt);
    ASSERT_EQ(0, codec.Open());
    // The sizes lie on either side of 44, the end of the four bytes at offsets 40 to 43 that hold
    // the compression id.
    for (int64_t size : {int64_t(200), int64_t(20)}) {
        SCOPED_TRACE(size);
        RynDataVideoImage s, t;
        makeImage(s, fcc("AVup"), 64, 32, 0);
        // The zero pitch made the byte count 0, so the size of the compressed frame is set by
        // hand, and this must come before the pixel pointer is fetched.
        s.SetType64(RynDataVideoImage::kPixelBytes, size);
        uint8_t* p = pixels(s);
        std::memset(p, 0x5A, size_t(size));
        if (size >= 44)
            p[40] = 0, p[41] = 0, p[42] = 0x04, p[43] = 0xD6;   // 1238
        // A 20-byte frame is read no further than its end (ASan would see it).
        t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
        ASSERT_EQ(0, codec.Do(&s, &t));
        EXPECT_EQ(0x5A, pixels(t)[0]);
        EXPECT_EQ(128, get(t, RynDataVideoImage::kRowBytes));
        EXPECT_EQ(128 * 32, get(t, RynDataVideoImage::kPixelBytes));
        const std::vector<uint8_t>& d = qt.descriptionSeen;
        // An 86-byte description is followed by three atoms, each with an 8-byte header and
        // payloads of 16, 16 and 112 bytes, 254 bytes in total.
        ASSERT_EQ(86u + 16 + 8 + 16 + 8 + 112 + 8, d.size());
        EXPECT_EQ(0, std::memcmp(&d[20], "DIVA", 4));   // vendor in the processor's order
        EXPECT_EQ(32, d[82]);
        EXPECT_EQ(0, std::memcmp(&d[90], "ACLRACLR0001", 12));
        EXPECT_EQ(0, std::memcmp(&d[114], "APRGAPRG0001", 12));
        // The third atom starts after the base and two 24-byte atoms, at offset 134. Its size
        // comes first and its type four bytes later.
        const uint8_t* ares = &d[86 + 24 + 24];
        EXPECT_EQ(0, std::memcmp(ares + 4, "ARESARES0001", 12));
        // The compression id comes from the frame only when the frame holds it.
        const uint32_t cid = uint32_t(ares[16]) << 24 | uint32_t(ares[17]) << 16 | uint32_t(ares[18]) << 8 | ares[19];
        EXPECT_EQ(size >= 44 ? 1238u : 0u, cid);
        EXPECT_EQ(16, ares[27]);   // half the height
        // Both passes use the same raster, so without Close the second would reuse the sequence
        // and descriptionSeen would still show the first frame's description. Do is expected to
        // work again without another Open.
        codec.Close();
    }
    // Frames of one raster share one sequence; another raster makes a new one.
    RynDataVideoImage s, t;
    makeImage(s, fcc("AVup"), 64, 32, 0);
    s.SetType64(RynDataVideoImage::kPixelBytes, 100);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
    // The passes above already began sequences, so the checks below count from here.
    const int before = qt.decompressBegins;
    ASSERT_EQ(0, codec.Do(&s, &t));
    ASSERT_EQ(0, codec.Do(&s, &t));
    EXPECT_EQ(before + 1, qt.decompressBegins);
    makeImage(s, fcc("AVup"), 128, 32, 0);
    s.SetType64(RynDataVideoImage::kPixelBytes, 100);
    ASSERT_EQ(0, codec.Do(&s, &t));
    EXPECT_EQ(before + 2, qt.decompressBegins);
    // A stored description in the source replaces the built one.
    s.SetType64(RynDataVideoImage::kAttachmentBytes, 10);
    std::memset(attachment(s), 7, 10);
    ASSERT_EQ(0, codec.Do(&s, &t));
    // The raster has not changed since the previous frame, so seeing the new bytes means that a
    // changed description also starts a new sequence.
    EXPECT_EQ(std::vector<uint8_t>(10, 7), qt.descriptionSeen);
    EXPECT_EQ(std::vector<uint8_t>(10, 7), codec.DescriptionCopy());
    // No data: 4; a codec no row decodes: 3.
    s.SetType64(RynDataVideoImage::kPixelBytes, 0);
    EXPECT_EQ(4, codec.Do(&s, &t));
    makeImage(s, fcc("mjpa"), 64, 32);
    EXPECT_EQ(3, codec.Do(&s, &t));
}

TEST(CodecQt, Compression)
{
    FakeQt qt;
    standardComponents(qt);
    RynCodecQt codec(&qt);
    ASSERT_EQ(0, codec.Open());
    RynDataVideoImage s, t;
    // Exactly the raster that the scripted AVup compressor is limited to.
    makeImage(s, fcc("2vuy"), 1920, 1080);
    std::memset(pixels(s), 0x33, 200);
    s.SetType64(RynDataVideoImage::kFrameNumber, 12);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("AVup"));
    ASSERT_EQ(0, codec.Do(&s, &t));
    // The scripted compressor's manufacturer is AVID, so a search restricted to "appl" finds
    // nothing and 0 is passed instead of component 4.
    EXPECT_EQ(0u, qt.compressorUsed);   // no "appl" compressor for AVup: any will do
    EXPECT_EQ(100, get(t, RynDataVideoImage::kPixelBytes));
    EXPECT_EQ(0x33, pixels(t)[99]);
    EXPECT_EQ(12, get(t, RynDataVideoImage::kFrameNumber));
    EXPECT_EQ(0, get(t, RynDataVideoImage::kRowBytes));
    EXPECT_EQ(90, get(t, RynDataVideoImage::kAttachmentBytes));
    EXPECT_EQ(90, attachment(t)[0]);
    ASSERT_EQ(0, codec.Do(&s, &t));
    // Two frames of the same raster and format share one compression sequence.
    EXPECT_EQ(1, qt.compressBegins);
}

TEST(CodecQt, SettingsDialog)
{
    FakeQt qt;
    standardComponents(qt);
    RynCodecQt codec(&qt);
    ASSERT_EQ(0, codec.Open());
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, RynDataControl::kCueOutput);
    c.SetType64(RynDataControl::kArgument2, 0);
    EXPECT_EQ(3, codec.Write(&c));   // ordinals start at 1
    c.SetType64(RynDataControl::kArgument2, 2);
    EXPECT_EQ(3, codec.Write(&c));   // only one compressor
    // The first request fails, so the codec is expected to fetch the component's settings and ask
    // a second time with them.
    qt.requestAnswers = {-50, 0};
    c.SetType64(RynDataControl::kArgument2, 1);
    EXPECT_EQ(0, codec.Write(&c));
    ASSERT_EQ(2u, qt.settingsSeen.size());
    EXPECT_TRUE(qt.settingsSeen[0].empty());
    EXPECT_EQ((std::vector<uint8_t>{'S', '1', 0}), qt.settingsSeen[1]);   // the first pass's settings
    qt.requestAnswers = {0};
    EXPECT_EQ(0, codec.Write(&c));
    // The list still holds the two earlier requests, so a total of three means that a request
    // answered with 0 is not repeated.
    EXPECT_EQ(3u, qt.settingsSeen.size());   // one pass
    c.SetType64(RynDataControl::kCommand, 27);
    EXPECT_EQ(3, codec.Write(&c));   // no about box
}
