// The export module's dispatcher: globals in the host's data handle, the
// Prepare, Start, Continue and Finish selectors, the pass-through of script
// parameters and the about box. All work happens inside Start, on the
// host's thread.
#include "plugins/adobe/stillexport/StillExport.h"

#include "media/core/RynFourcc.h"
#include "plugins/adobe/dialogs/DialogRunner.h"
#include "plugins/adobe/stillexport/RynPSDialogPreview.h"
#include "plugins/adobe/stillexport/StillAboutBox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// The current call's basic suite: the about box and the conversion reach
// host suites through it.
SPBasicSuite* g_basic = nullptr;

constexpr uint32_t kKeyIn = RynFourcc::Code("In  ");
constexpr int32_t kMaxDataLimit = 0x80000;

void ResetGlobals(StillExportGlobals* g)
{
    g->queryForParameters = 1;
    g->alias = nullptr;
}

void ZeroRequest(PIExportRecord* r)
{
    r->theRect = PIRect16{0, 0, 0, 0};
}

// Reads the script parameters; true when the dialog is to be shown.
bool ReadScriptParams(StillExportGlobals* g, int16_t* result)
{
    PIExportRecord* r = g->exportRecord;
    PIDescriptorParameters* p = r->descriptorParameters;
    if (!p || p->descriptorParametersVersion != 0 || !p->readDescriptorProcs)
        return true;
    PIReadDescriptorProcs* procs = p->readDescriptorProcs;
    if (procs->numProcs < 4 || !procs->openReadDescriptorProc || !procs->closeReadDescriptorProc ||
        !procs->getKeyProc || !procs->getAliasProc)
        return true;
    const uint32_t keys[2] = {kKeyIn, 0};
    if (PIReadDescriptor token = procs->openReadDescriptorProc(p->descriptor, keys)) {
        uint32_t key = 0, type = 0;
        int32_t flags = 0;
        while (procs->getKeyProc(token, &key, &type, &flags))
            if (key == kKeyIn)
                procs->getAliasProc(token, &g->alias);
        const PIOSErr err = procs->closeReadDescriptorProc(token);
        if (r->handleProcs && r->handleProcs->disposeProc && p->descriptor)
            r->handleProcs->disposeProc(p->descriptor);
        p->descriptor = nullptr;
        if (err != 0 && err != kPIErrMissingParameter)
            *result = err;
    }
    return p->playInfo == 1;
}

void WriteScriptParams(StillExportGlobals* g)
{
    PIExportRecord* r = g->exportRecord;
    PIDescriptorParameters* p = r->descriptorParameters;
    if (!p || !p->writeDescriptorProcs)
        return;
    PIWriteDescriptorProcs* procs = p->writeDescriptorProcs;
    if (procs->numProcs < 3 || !procs->openWriteDescriptorProc || !procs->closeWriteDescriptorProc ||
        !procs->putAliasProc)
        return;
    PIWriteDescriptor token = procs->openWriteDescriptorProc();
    if (!token)
        return;
    if (g->alias) {
        procs->putAliasProc(token, kKeyIn, g->alias);
        if (r->handleProcs && r->handleProcs->disposeProc)
            r->handleProcs->disposeProc(g->alias);
        g->alias = nullptr;
    }
    PIHandle made = nullptr;
    procs->closeWriteDescriptorProc(token, &made);
    if (p->descriptor && r->handleProcs && r->handleProcs->disposeProc)
        r->handleProcs->disposeProc(p->descriptor);
    p->descriptor = made;
    p->recordInfo = 0;
}

// A refusal the host shows: the reason in its error string (a length byte,
// then the text, cut to 255 characters) and the code that says so.
void Refuse(PIExportRecord* r, int16_t* result, const std::string& reason)
{
    if (r->errorString) {
        const size_t n = std::min<size_t>(reason.size(), 255);
        r->errorString[0] = uint8_t(n);
        std::memcpy(r->errorString + 1, reason.data(), n);
    }
    *result = kPIErrReportString;
}

void ShowMissingHostWarning()
{
    std::string text = StillExportString(16992);
    const size_t at = text.find("^1");
    if (at != std::string::npos)
        text.replace(at, 2, "3.0");
    if (DialogRunner* runner = DialogRunner::Current())
        runner->Message(nullptr, text);
}

void DoStart(StillExportGlobals* g, int16_t* result, bool showDialog)
{
    PIExportRecord* r = g->exportRecord;
    if (r->imageMode == kPIModeBitmap) {
        *result = kPIExportBadModeErr;
        return;
    }
    ResetGlobals(g);
    g->queryForParameters = ReadScriptParams(g, result) ? 1 : 0;
    const int32_t rows = r->imageRows, columns = r->imageCols;
    // Every refusal below happens before the device is touched, so the
    // output keeps what it showed, and each says why.
    std::string reason;
    if (!StillImageKindSupported(r->imageMode, r->planes, r->depth, &reason)) {
        ZeroRequest(r);
        Refuse(r, result, reason);
        return;
    }
    if (rows <= 0 || columns <= 0) {
        ZeroRequest(r);
        Refuse(r, result, "The image is empty; nothing was sent.");
        return;
    }
    // The host's request rectangle is 16-bit: a side it cannot carry would
    // be requested truncated and then read at its full size.
    if (rows > kStillMaxSide || columns > kStillMaxSide) {
        ZeroRequest(r);
        Refuse(r, result,
               "The image is " + std::to_string(columns) + " x " + std::to_string(rows) +
                   " pixels; images up to 32,767 pixels on a side can be sent.");
        return;
    }
    r->theRect = PIRect16{0, 0, int16_t(rows), int16_t(columns)};
    r->loPlane = 0;
    r->hiPlane = int16_t(r->planes - 1);
    // A host without the procedure that hands over the image cannot export
    // at all: the box says which host is needed, and the host hears the
    // export failed (and why) rather than that it went well.
    if (!r->advanceState) {
        ShowMissingHostWarning();
        ZeroRequest(r);
        Refuse(r, result, "The still was not sent: this host cannot hand over the image (it offers no "
                          "advance-state procedure).");
        return;
    }
    // The host's own failure (a cancel included) is the host's to show.
    if (const PIOSErr err = r->advanceState()) {
        ZeroRequest(r);
        *result = err;
        return;
    }
    const int64_t rowOut = int64_t(columns) * 4;
    const int64_t bytes = rowOut * rows;  // at most 32,767 x 32,767 x 4: fits 64 bits with room
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!buffer) {
        *result = kPIMemFullErr;
        ZeroRequest(r);
        return;
    }
    if (!StillConvertRows(g_basic, static_cast<const uint8_t*>(r->data), r->rowBytes, buffer.get(), rows, columns,
                          r->imageMode, r->planes, r->depth, &reason)) {
        ZeroRequest(r);
        Refuse(r, result, reason);
        return;
    }
    std::unique_ptr<int32_t[]> settings(new int32_t[256]());
    settings[0] = 1024;
    settings[1] = 1;
    settings[5] = 0;
    void* hostWindow = r->platformData ? static_cast<PIPlatformData*>(r->platformData)->hwnd : nullptr;
    {
        RynPSDialogPreview preview;
        const bool sent = preview.Run(settings.get(), 1024, hostWindow, buffer.get(), columns, rows, int(rowOut),
                                      RynFourcc::Code("BGRA"), showDialog);
        // With the dialog the user saw every outcome there; without it, a
        // still that did not reach the output is the host's to show.
        if (!showDialog && !sent) {
            const std::string why = preview.LastOutcome();
            Refuse(r, result, "The still was not sent: " + (why.empty() ? "the export could not start" : why) + ".");
        }
    }
    ZeroRequest(r);
}

void DoAbout(PIAboutRecord* about, int16_t* result)
{
    void* owner = about && about->platformData ? static_cast<PIPlatformData*>(about->platformData)->hwnd : nullptr;
    StillAboutBox box(g_basic, owner);
    box.DoModal();
    *result = kPINoErr;
}

}  // namespace

void StillExportDispatch(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result, bool showDialog)
{
    if (!result)
        return;
    if (selector == kPIExportSelectorAbout) {
        auto* about = static_cast<PIAboutRecord*>(parameterBlock);
        g_basic = about ? about->sSPBasic : nullptr;
        DoAbout(about, result);
        return;
    }
    auto* record = static_cast<PIExportRecord*>(parameterBlock);
    if (!record || !data) {
        *result = kPIMemFullErr;  // nothing to keep globals in
        return;
    }
    g_basic = record->sSPBasic;
    PIHandleProcs* procs = record->handleProcs;
    if (!procs || !procs->newProc || !procs->lockProc || !procs->unlockProc) {
        *result = kPIMemFullErr;
        return;
    }
    auto handle = reinterpret_cast<PIHandle>(*data);
    StillExportGlobals* g = nullptr;
    if (handle) {
        g = static_cast<StillExportGlobals*>(procs->lockProc(handle, 0));
    } else {
        handle = procs->newProc(32);
        if (handle) {
            g = static_cast<StillExportGlobals*>(procs->lockProc(handle, 0));
            if (g) {
                std::memset(static_cast<void*>(g), 0, sizeof *g);
                ResetGlobals(g);
            }
            *data = reinterpret_cast<intptr_t>(handle);
        }
    }
    if (!g) {
        *result = kPIMemFullErr;
        return;
    }
    g->result = result;
    g->exportRecord = record;
    *result = 0;
    switch (selector) {
    case kPIExportSelectorStart: DoStart(g, result, showDialog); break;
    case kPIExportSelectorContinue:
        ZeroRequest(record);
        *result = kPIUserCanceledErr;
        break;
    case kPIExportSelectorFinish: WriteScriptParams(g); break;
    case kPIExportSelectorPrepare:
        if (record->maxData > kMaxDataLimit)
            record->maxData = kMaxDataLimit;
        break;
    default: break;
    }
    procs->unlockProc(handle);
}
