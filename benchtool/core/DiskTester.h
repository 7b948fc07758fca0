// DiskTester: measures sustained disk throughput with video-frame-sized
// blocks: writes a run of frames into one test file (or one file per frame),
// timing each, and reads them back. Lives on a worker thread of its own,
// driven by its test slot; reports every frame and every end by signal.
#pragma once

#include "benchtool/core/BenchTypes.h"
#include "benchtool/core/DiskFile.h"
#include "benchtool/core/TestBuffer.h"
#include "benchtool/core/TesterControl.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>

class DiskTester : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxFrames = 10000;
    static constexpr quint32 kFillWords[3] = {0x00609020u, 0x008F8F8Fu, 0xFF00AA55u};

    DiskTester();
    ~DiskTester() override;

    // Sets the names and flags and computes frameBytes() and count() from the
    // settings (kind 2: the disk side of a combined test, which uses the
    // device resolution). A non-zero fileSizeOverride replaces the size of the
    // file-size setting. False (with lastError()) when the settings give a
    // frame size of zero. Must not run while a test of this tester runs.
    bool setup(int kind, const QString &folder, quint64 fileSizeOverride = 0);
    // Accepts tsStop and tsTerminate only.
    void setState(eTestState state);
    eTestState state() const { return eTestState(m_control.state()); }

    quint64 frameBytes() const { return m_frameBytes; }
    int count() const { return m_count; }
    quint64 fileSize() const { return m_fileSize; }
    bool unbuffered() const { return m_unbuffered; }
    bool filePerFrame() const { return m_filePerFrame; }
    // Buffered figures include the system cache's help and are labelled so.
    bool resultsIncludeCache() const { return !m_unbuffered; }
    QString fileName() const { return m_fileName; }
    // The per-frame file of frame index i (0-based).
    QString frameFileName(int index) const;
    // Files this tester created and has not deleted yet.
    QStringList ownFiles() const;
    QString lastError() const;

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
    void sig_diskRead(int frame, int microseconds);
    void sig_diskWrite(int frame, int microseconds);

private:
    bool running() const;
    // Moves exactly frameBytes() bytes with one system call on the open file.
    bool writeFrame(const TestBuffer &buffer);
    bool readFrame(const TestBuffer &buffer);
    bool prepareBuffers();
    void freeBuffers();
    bool writeSingle();
    bool readSingle();
    bool writeFiles();
    bool readFiles();
    bool syncFolder();
    void cleanUp();
    void fail(const QString &why);
    void noteCreated(const QString &path);

    QString m_dir;
    QString m_fileName;
    QString m_fileStem;
    quint64 m_fileSize = 0;
    quint64 m_frameBytes = 0;
    int m_count = 0;
    bool m_unbuffered = true;
    bool m_filePerFrame = false;
    bool m_useDeviceResolution = false;
    TesterControl m_control;
    TestBuffer m_buffers[3];
    DiskFile m_file;

    mutable std::mutex m_mutex; // guards the fields below
    QStringList m_ownFiles;
    QString m_lastError;
};
