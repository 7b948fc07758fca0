// The test host's suites, handles and selector calls.
#include "plugins/adobe/tests/PSTestHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

// Plays the host's side of an export: it loads the module, fills a record with callbacks and image
// facts, and calls the module's entry points with it. The callbacks are plain functions without a
// context argument, so they find their host through the static current pointer, which means one
// host is active at a time. During Start the module can ask for pixels through AdvanceState, which
// copies the requested part of the image into a buffer the host owns. Counters kept along the way
// let tests check that handles, locks and suites balance.
struct PIHandleBlock {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

PSTestHost* PSTestHost::current = nullptr;

namespace {

// Converts in place, four bytes to a colour, and refuses every target but RGB.
PIOSErr Convert8(int16_t from, int16_t to, uint8_t (*c)[4], int16_t count)
{
    if (to != kPISpaceRGB)
        return -1;
    if (from == kPISpaceRGB)
        return 0;
    if (from == kPISpaceCMYK) {
        for (int i = 0; i < count; ++i) {
            const int k = c[i][3];
            // Ink values count upwards from 0 for none, and the division truncates: ink 55 with
            // black 155 gives 200 * 100 / 255 = 78.
            for (int j = 0; j < 3; ++j)
                c[i][j] = uint8_t((255 - c[i][j]) * (255 - k) / 255);
            c[i][3] = 255;
        }
        return 0;
    }
    return -1;
}

PIOSErr Convert16To8(const uint16_t* in, uint8_t* out, int16_t count)
{
    // Rows need not be aligned to their sample size: read each sample bytewise.
    for (int i = 0; i < uint16_t(count); ++i) {
        uint16_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(in) + 2 * i, 2);
        // Full scale is 32768, not 65535. Adding half the divisor rounds, so 16384 becomes 128,
        // and the clamp keeps larger samples from wrapping in the byte.
        out[i] = uint8_t((std::min<uint32_t>(v, 32768) * 255 + 16384) / 32768);
    }
    return 0;
}

PIOSErr Convert32To8(const float* in, uint8_t* out, int16_t count)
{
    for (int i = 0; i < uint16_t(count); ++i) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(in) + 4 * i, 4);
        // A NaN is unequal to itself and becomes 0; the clamp keeps the rounded result within 0 to
        // 255.
        out[i] = uint8_t(std::lround(std::clamp(v == v ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    }
    return 0;
}

PIOSErr Browse(const char* url)
{
    PSTestHost::current->browsed.push_back(url);
    return 0;
}

const PIColorSpaceSuite1 kColour{Convert8, Convert16To8, Convert32To8};
const PIGetFileListSuite4 kFileList{Browse};

}  // namespace

PSTestHost::PSTestHost(const char* path)
{
    current = this;
    // Resolving all symbols now makes a missing one fail the load rather than a later call.
    m_module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (m_module) {
        m_entry[0] = reinterpret_cast<PIEntryProc>(dlsym(m_module, "PluginMain"));
        m_entry[1] = reinterpret_cast<PIEntryProc>(dlsym(m_module, "PluginMain2"));
    }
    m_handleProcs = PIHandleProcs{1, 5, NewHandle, DisposeHandle, HandleSize, LockHandle, UnlockHandle};
    m_basic = SPBasicSuite{Acquire, Release};
}

PSTestHost::~PSTestHost()
{
    // Has to come first: disposing of the handle updates a counter through current, which is
    // cleared below.
    ForgetGlobals();
    if (m_module)
        dlclose(m_module);
    current = nullptr;
}

void PSTestHost::ForgetGlobals()
{
    // The module's data word is taken to be a handle from NewHandle; zeroing it makes the next
    // call start without globals.
    if (m_data)
        DisposeHandle(reinterpret_cast<PIHandle>(m_data));
    m_data = 0;
}

PIHandle PSTestHost::NewHandle(int32_t size)
{
    if (size < 0)
        return nullptr;
    // Size 0 still yields a valid handle, and the bytes start out zeroed.
    auto* h = new PIHandleBlock;
    h->bytes.resize(size_t(size));
    ++current->liveHandles, ++current->handlesMade;
    return h;
}

void PSTestHost::DisposeHandle(PIHandle h)
{
    if (!h)
        return;
    --current->liveHandles;
    delete h;
}

int32_t PSTestHost::HandleSize(PIHandle h)
{
    return h ? int32_t(h->bytes.size()) : 0;
}

void* PSTestHost::LockHandle(PIHandle h, uint8_t)
{
    if (!h)
        return nullptr;
    // Counts locked handles, not locks: only the first of nested locks and the last matching
    // unlock change the total.
    if (h->locks++ == 0)
        ++current->lockedHandles;
    return h->bytes.data();
}

void PSTestHost::UnlockHandle(PIHandle h)
{
    if (h && h->locks > 0 && --h->locks == 0)
        --current->lockedHandles;
}

PIOSErr PSTestHost::AdvanceState()
{
    PSTestHost& host = *current;
    ++host.advanceCalls;
    PIExportRecord& r = host.record;
    // Noted before any refusal, so tests also see requests that fail.
    host.lastRequest = r.theRect;
    if (host.failAdvance || !host.m_image)
        return -1;
    if (host.serveNullData) {
        r.data = nullptr;
        r.rowBytes = 0;
        return 0;
    }
    const Image& im = *host.m_image;
    const PIRect16 q = r.theRect;
    // Bottom and right are exclusive, while hiPlane is inclusive and must stay below the plane
    // count.
    if (q.top < 0 || q.left < 0 || q.bottom > im.rows || q.right > im.columns || q.top >= q.bottom ||
        q.left >= q.right || r.loPlane < 0 || r.hiPlane >= im.planes || r.loPlane > r.hiPlane)
        return -1;
    // Serve the requested area and planes, rows padded as a host may pad them.
    const int bps = im.depth / 8, planes = r.hiPlane - r.loPlane + 1, width = q.right - q.left;
    // Ten RGB pixels at 8 bits with 2 bytes of padding give 10 * 3 * 1 + 2 = 32.
    const int32_t rowBytes = width * planes * bps + im.extraRowBytes;
    r.rowBytes = rowBytes;
    if (rowBytes <= 0 || im.extraRowBytes < 0) {
        // A host that claims shorter rows than its image has: the buffer is
        // only as large as the claim, so reading past it is caught.
        host.m_served.assign(size_t(std::max(rowBytes, 0)) * size_t(q.bottom - q.top) + 1, 0xEE);
        // The one extra byte keeps this pointer non-null even when the claimed row size is zero or
        // negative.
        r.data = host.m_served.data();
        return 0;
    }
    // Padding keeps the 0xEE fill. The buffer is reused, so data from one request does not outlast
    // the next.
    host.m_served.assign(size_t(rowBytes) * size_t(q.bottom - q.top), 0xEE);
    for (int y = q.top; y < q.bottom; ++y)
        for (int x = q.left; x < q.right; ++x)
            std::memcpy(&host.m_served[size_t(y - q.top) * size_t(rowBytes) + size_t((x - q.left) * planes * bps)],
                        &im.samples[(size_t(y) * size_t(im.columns) + size_t(x)) * size_t(im.planes * bps) +
                                    size_t(r.loPlane * bps)],
                        size_t(planes * bps));
    r.data = host.m_served.data();
    r.rowBytes = rowBytes;
    return 0;
}

int32_t PSTestHost::Acquire(const char* name, int32_t version, const void** suite)
{
    if (!name || !suite)
        return -1;
    // Name and version must both match; a refusal leaves the caller's pointer untouched and is not
    // counted.
    if (!std::strcmp(name, kPIColorSpaceSuite) && version == kPIColorSpaceSuiteVersion &&
        current->provideColourSuite)
        *suite = &kColour;
    else if (!std::strcmp(name, kPIGetFileListSuite) && version == kPIGetFileListSuiteVersion)
        *suite = &kFileList;
    else
        return -1;
    ++current->suitesAcquired;
    return 0;
}

int32_t PSTestHost::Release(const char*, int32_t)
{
    ++current->suitesReleased;
    return 0;
}

int16_t PSTestHost::Call(int16_t selector, bool settingsEntry)
{
    current = this;
    // A value the module is not expected to return, so a result it never wrote stands out.
    int16_t result = 0x7777;
    m_entry[settingsEntry ? 0 : 1](selector, &record, &m_data, &result);
    return result;
}

int16_t PSTestHost::Export(const Image& image, bool settingsEntry)
{
    current = this;
    m_image = &image;
    // The record starts afresh for each export, but the module's data word carries over until
    // ForgetGlobals.
    record = PIExportRecord{};
    record.maxData = maxData;
    record.imageMode = image.mode;
    record.depth = image.depth;
    record.planes = image.planes;
    record.imageRows = image.rows;
    record.imageCols = image.columns;
    m_platform.hwnd = hostWindow;
    record.platformData = &m_platform;
    record.handleProcs = &m_handleProcs;
    record.advanceState = provideAdvance ? AdvanceState : nullptr;
    record.sSPBasic = &m_basic;
    record.descriptorParameters = descriptorParameters;
    std::memset(errorString, 0, sizeof errorString);
    record.errorString = offerErrorString ? errorString : nullptr;
    Call(kPIExportSelectorPrepare, settingsEntry);
    const int16_t result = Call(kPIExportSelectorStart, settingsEntry);
    // Finish is sent only after a successful Start; the result of Prepare is not looked at.
    if (result == 0)
        Call(kPIExportSelectorFinish, settingsEntry);
    // The image is only borrowed for this call, and with it gone AdvanceState refuses.
    m_image = nullptr;
    return result;
}

int16_t PSTestHost::About()
{
    current = this;
    m_platform.hwnd = hostWindow;
    // This selector takes its own smaller record in place of the export record, through the
    // settings entry.
    PIAboutRecord about{&m_platform, &m_basic};
    int16_t result = 0x7777;  // the module must write it
    m_entry[0](kPIExportSelectorAbout, &about, &m_data, &result);
    return result;
}
