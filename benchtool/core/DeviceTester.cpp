// DeviceTester: device programming and the timed DMA loop.
#include "benchtool/core/DeviceTester.h"

#include "benchtool/core/DiskFile.h"
#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestTables.h"

#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDVideoFormats.h"

#include <QDebug>

#include <cmath>

// Before C++17 a static constexpr member also needs this definition outside the class once it is
// odr-used, for example bound to a reference.
constexpr quint32 DeviceTester::kFillWordA;
constexpr quint32 DeviceTester::kFillWordB;

DeviceTester::DeviceTester()
{
    qDebug() << "Creating device tester";
}

DeviceTester::~DeviceTester()
{
    qDebug() << "Deleting device tester";
    m_bufferA.release();
    m_bufferB.release();
}

// Checks come before programming: the video format must be supported and accepted, then the pixel
// format supported, before the remaining registers are written. The frame size is computed last,
// so a false return leaves m_frameBytes at its earlier value although m_card and m_videoFormat
// have already changed.
bool DeviceTester::setup(CVRDCard *card, QString *message)
{
    const TestConfig *config = TestConfig::instance();
    m_card = card;
    // A null card gets the ID -1 only so that the variable has a value; the test for a null card
    // below short-circuits before the ID is used.
    const VRDDeviceID deviceID = card ? card->GetDeviceID() : VRDDeviceID(-1);
    const ResolutionRow &resolution = config->deviceResolutionRow();
    m_videoFormat = resolution.videoFormat;
    const VRDVideoFormat format = VRDVideoFormat(m_videoFormat);
    // No format (a resolution the device cannot output) has no name.
    const QString formatName =
        m_videoFormat > 0 ? QString::fromStdString(GetVideoFormatShortName(format)) : QString();
    if (!card || !DeviceCanDoVideoFormat(deviceID, format)) {
        if (message)
            *message = QStringLiteral("NOTE:  This device does not support ") + formatName;
        return false;
    }
    if (!card->SetVideoFormat(format, false, false, 0)) {
        if (message)
            *message = QStringLiteral("ERROR: Could not set device video format to") + formatName;
        return false;
    }
    // Index 3 and any index outside the list both select 10-bit RGB.
    switch (config->pixelFmt) {
    case 0: m_frameBufferFormat = VRD_FBF_8BIT_YCBCR; break;
    case 1: m_frameBufferFormat = VRD_FBF_10BIT_YCBCR; break;
    case 2: m_frameBufferFormat = VRD_FBF_RGBA; break;
    default: m_frameBufferFormat = VRD_FBF_10BIT_RGB; break;
    }
    const VRDFrameBufferFormat fbf = VRDFrameBufferFormat(m_frameBufferFormat);
    if (!DeviceCanDoFrameBufferFormat(deviceID, fbf)) {
        if (message)
            *message = QStringLiteral("NOTE:  Device does not support") +
                       QString::fromStdString(FrameBufferFormatToString(fbf, false));
        return false;
    }
    card->SetVideoFormat(format, false, false, 0);
    card->SetFrameBufferFormat(0, fbf, false);
    card->SetReference(VRD_REFERENCE_FREERUN);
    card->WriteRegister(RegCh1Control, 1, 0x80, 7); // channel 0 control bit 7
    // An index outside the table falls back to 4 bytes per pixel instead of reading past its end.
    const float bpp = (config->pixelFmt >= 0 && config->pixelFmt < kPixelFormatCount)
                          ? pixelFormatTable[config->pixelFmt].bytesPerPixel
                          : 4.0f;
    // Rounded up so that a fractional byte count still covers the whole frame; 1920 x 1080 at 4
    // bytes per pixel gives 8,294,400 bytes.
    m_frameBytes = uint32_t(std::ceil(float(resolution.width * resolution.height) * bpp));
    return true;
}

void DeviceTester::setState(eTestState state)
{
    // Takes effect between frames: transferLoop() reads the state before each transfer, so a DMA
    // already under way completes first.
    m_control.requestStop(state);
}

void DeviceTester::expectTest()
{
    m_control.expect();
}

bool DeviceTester::waitIdle(int timeoutMs)
{
    return m_control.waitIdle(timeoutMs);
}

bool DeviceTester::prepareBuffers()
{
    // If the second allocation fails the first buffer stays allocated; test() releases both
    // whatever the result.
    if (!m_bufferA.allocate(m_frameBytes, 4096) || !m_bufferB.allocate(m_frameBytes, 4096)) {
        qDebug() << "Couldn't allocate host buffer";
        return false;
    }
    m_bufferA.fill(kFillWordA);
    m_bufferB.fill(kFillWordB);
    return true;
}

// Runs on the worker thread: allocate, read, write, release, report. tsAll does both directions,
// tsDevRead and tsDevWrite one each. The state is fetched again before each phase and before the
// report, so a stop during the reads also skips the writes.
void DeviceTester::test(eTestState request)
{
    // A stop that arrived before the test began is kept, not overwritten.
    m_control.begin(request, tsAll, tsDevRead, tsDevWrite);
    emit sig_startedTest();
    bool ok = prepareBuffers();
    int s = m_control.state();
    // The finished signal of a phase is sent even when its transfers failed; success or failure is
    // told only by sig_finishedTest.
    if (ok && (s == tsAll || s == tsDevRead)) {
        ok = transferLoop(false);
        emit sig_finishedRead();
    }
    s = m_control.state();
    if (ok && (s == tsAll || s == tsDevWrite)) {
        // The reads overwrote both buffers with the device's frame; the writes
        // carry the two fill words again, so consecutive frames differ.
        m_bufferA.fill(kFillWordA);
        m_bufferB.fill(kFillWordB);
        ok = transferLoop(true);
        emit sig_finishedWrite();
    }
    m_bufferA.release();
    m_bufferB.release();
    s = m_control.state();
    // A failure outranks a termination requested meanwhile. A test ended by tsStop counts as stOk,
    // and tsIdle sends no final signal.
    if (!ok) {
        emit sig_finishedTest(stFailed);
    } else if (s == tsIdle) {
        qDebug() << "*** is idle";
    } else if (s == tsAll || s == tsDevRead || s == tsDevWrite || s == tsStop) {
        emit sig_finishedTest(stOk);
    } else if (s == tsTerminate) {
        emit sig_finishedTest(stTerminated);
    }
    // Comes last, after the buffers are released and the result is signalled. Every path must
    // reach it, since waitIdle() waits for the test to end; keep early returns out of this method.
    m_control.finish();
}

// Under tsAll the loop ends by itself after m_count frames: with 1000, k runs from 0 to 999 and
// the next pass breaks. A single-direction test has no limit and runs until setState() changes the
// state.
bool DeviceTester::transferLoop(bool write)
{
    if (write)
        qDebug() << "starting device test - write, count=" << m_count;
    else
        qDebug() << "starting device test - read,  count=" << m_count;
    if (m_frameBytes == 0) {
        qDebug() << "deviceTest: fame size zero error";
        return false;
    }
    int n = 0;
    int k = 0;
    for (;;) {
        const int s = m_control.state();
        if (s == tsAll) {
            if (k >= m_count)
                break;
            ++k;
        } else if (s != tsDevRead && s != tsDevWrite) {
            break;
        }
        // Frame 0 uses buffer B, frame 1 buffer A, and so on, so a write test sends kFillWordB
        // first.
        TestBuffer &buffer = (n & 1) ? m_bufferA : m_bufferB;
        const uint64_t t0 = DiskFile::nowNs();
        // A missing or closed card, or a buffer smaller than the frame, is treated like a failed
        // transfer and ends the loop with false.
        bool ok = m_card && m_card->IsOpen() && buffer.size() >= m_frameBytes;
        if (ok) {
            ok = write ? m_card->DMAWriteFrame(kDmaEngine, uint32_t(m_dmaFrame), buffer.data(), m_frameBytes, true)
                       : m_card->DMAReadFrame(kDmaEngine, uint32_t(m_dmaFrame), buffer.data(), m_frameBytes, true);
        }
        // Taken before the signal is emitted, so the reported time leaves out the cost of
        // delivering it.
        const uint64_t t1 = DiskFile::nowNs();
        if (!ok) {
            qDebug() << "Do DMA failure - frames xferred=" << k;
            return false;
        }
        if (write)
            emit sig_devWrite(n, int(DiskFile::spanMicroseconds(t0, t1)));
        else
            emit sig_devRead(n, int(DiskFile::spanMicroseconds(t0, t1)));
        ++n;
    }
    qDebug() << "Finished Device Test";
    return true;
}
