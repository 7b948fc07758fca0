// DeviceTester: measures how fast frames move between host memory and a
// device's frame store over DMA, for the frame size the device resolution and
// pixel format give. Lives on a worker thread of its own, driven by its test
// slot; reports every frame and every end by signal.
#pragma once

#include "benchtool/core/BenchTypes.h"
#include "benchtool/core/TestBuffer.h"
#include "benchtool/core/TesterControl.h"

#include <QObject>
#include <QString>
#include <cstdint>

class CVRDCard;

class DeviceTester : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kFillWordA = 0x00609020u;
    static constexpr quint32 kFillWordB = 0x008F8F8Fu;
    static constexpr uint32_t kDmaEngine = 7;

    DeviceTester();
    ~DeviceTester() override;

    // Programs the card for the device resolution and pixel format of the
    // settings and computes frameBytes(); on false *message says why. Must
    // not run while a test of this tester runs (see waitIdle()).
    bool setup(CVRDCard *card, QString *message);
    // Accepts tsStop and tsTerminate only.
    void setState(eTestState state);
    eTestState state() const { return eTestState(m_control.state()); }

    uint32_t frameBytes() const { return m_frameBytes; }
    int count() const { return m_count; }
    int dmaFrame() const { return m_dmaFrame; }
    CVRDCard *card() const { return m_card; }

    // The coordinator calls this before it emits a start request, so that
    // waitIdle() also waits for a test that has been asked for but not begun.
    void expectTest();
    // Waits until every expected test has ended (timeout in ms, -1 forever).
    bool waitIdle(int timeoutMs = -1);

public slots:
    void test(eTestState request);

signals:
    void sig_startedTest();
    void sig_finishedWrite();
    void sig_finishedRead();
    void sig_finishedTest(eTestStatus status);
    void sig_devRead(int frame, int microseconds);
    void sig_devWrite(int frame, int microseconds);

private:
    bool prepareBuffers();
    bool transferLoop(bool write);

    TesterControl m_control;
    int m_count = 1000;
    TestBuffer m_bufferA;
    TestBuffer m_bufferB;
    uint32_t m_frameBytes = 0;
    int m_dmaFrame = 0;
    int m_videoFormat = 0;
    CVRDCard *m_card = nullptr;
    int m_frameBufferFormat = 0;
};
