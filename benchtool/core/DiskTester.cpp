// DiskTester: the write and read loops, timed on the monotonic clock. The
// write figure includes the final fdatasync, buffered reads start from a
// dropped cache, and only the files this tester created are ever deleted.
#include "benchtool/core/DiskTester.h"

#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestTables.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

// Times how fast frame-sized blocks go to a folder and come back. setup() must run first: it fixes
// the file names, frame size and frame count that test() then uses for its write phase, its read
// phase or both. The loops ask m_control before each frame whether to go on, so a stop takes
// effect between frames. Paths are recorded in m_ownFiles before the files are made, and cleanUp()
// deletes exactly those. A write-only run keeps its files for a later read, until the next setup()
// or the destructor removes them.
constexpr quint32 DiskTester::kFillWords[3];

DiskTester::DiskTester()
{
    qDebug() << "Create disk tester";
}

DiskTester::~DiskTester()
{
    qDebug() << "Delete disk tester";
    freeBuffers();
    cleanUp();
}

// Because it deletes the files of the last run and picks new names, it must not be called between
// a write-only test and the read that is to use its files.
bool DiskTester::setup(int kind, const QString &folder, quint64 fileSizeOverride)
{
    // Files a previous write-only test left for a read that never came.
    cleanUp();
    const TestConfig *config = TestConfig::instance();
    m_useDeviceResolution = kind == 2;
    m_dir = folder;
    // Unique names: nothing of another run or program is overwritten or deleted.
    const QString unique = QStringLiteral("%1-%2")
                               .arg(qint64(getpid()))
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The stem ends in the process id and eight hex digits, as in zavdisktest-4321-0a1b2c3d; the
    // single file adds .dat, the per-frame files _1.dat, _2.dat and so on.
    m_fileStem = folder + QStringLiteral("/zavdisktest-") + unique;
    m_fileName = m_fileStem + QStringLiteral(".dat");
    m_unbuffered = config->unbuffered;
    m_fileSize = fileSizeOverride ? fileSizeOverride : config->testFileSize();
    const ResolutionRow &resolution = m_useDeviceResolution ? config->deviceResolutionRow() : config->driveResolutionRow();
    const CodecRow &codec = config->codecRow();
    const double pixels = double(uint32_t(resolution.width * resolution.height));
    m_filePerFrame = config->filePerFrame;
    // The 60 in the lookup and the 60 in the divisor must stay the same, so that the frame rate
    // cancels out and bytes per pixel remain.
    const double bpp = dataRate(resolution, *findFrameRate(60), codec) / (pixels * 60.0);
    qDebug() << codec.label << ":" << bpp << "bytes per pixel";
    m_frameBytes = quint64(std::ceil(bpp * pixels));
    if (m_frameBytes == 0) {
        // Only the "no video" codec row gives this; the frame count would divide by it.
        m_count = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = QStringLiteral("The codec \"%1\" gives a frame size of 0 bytes; choose another codec.")
                          .arg(QLatin1String(codec.label));
        return false;
    }
    // Direct I/O needs whole blocks, so the size goes up to the next multiple of 16384: 5,000,000
    // becomes 306 * 16384 = 5,013,504. A size that is already a multiple still grows by one block,
    // 16384 to 32768.
    if (m_unbuffered)
        m_frameBytes = (m_frameBytes & ~quint64(16383)) + 16384;
    qDebug() << "frame size=" << m_frameBytes;
    // Only whole frames count: 2 GiB in frames of 5,013,504 bytes gives 428, and the rest of the
    // size is not written. A file size below one frame gives 0, and the loops then move nothing.
    // The clamp comes before the cast so that a huge quotient cannot overflow int.
    m_count = int(std::min<quint64>(m_fileSize / m_frameBytes, quint64(INT32_MAX)));
    qDebug() << "num frames=" << m_count;
    // With the cap in force the test moves less data than fileSize() reports.
    if (m_count > kMaxFrames) {
        m_count = kMaxFrames;
        qDebug() << "LIMITED num frames=" << kMaxFrames;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    return true;
}

void DiskTester::setState(eTestState state)
{
    m_control.requestStop(state);
}

QString DiskTester::frameFileName(int index) const
{
    return QStringLiteral("%1_%2.dat").arg(m_fileStem).arg(index + 1);
}

// Returns a copy made under the lock, so a caller on another thread can walk it while the test
// adds files.
QStringList DiskTester::ownFiles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ownFiles;
}

QString DiskTester::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

void DiskTester::expectTest()
{
    m_control.expect();
}

bool DiskTester::waitIdle(int timeoutMs)
{
    return m_control.waitIdle(timeoutMs);
}

// Polled by the loops before each frame. Any state other than the three test states ends them, but
// a frame already started is finished and reported.
bool DiskTester::running() const
{
    const int s = m_control.state();
    return s == tsAll || s == tsDiskRead || s == tsDiskWrite;
}

bool DiskTester::writeFrame(const TestBuffer &buffer)
{
    return m_file.writeFrame(buffer.data(), uint32_t(m_frameBytes));
}

bool DiskTester::readFrame(const TestBuffer &buffer)
{
    return m_file.readFrame(buffer.data(), uint32_t(m_frameBytes));
}

void DiskTester::fail(const QString &why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = why;
}

// Called before the file is created, so that a file left by a failed open or write is deleted too.
// The check for duplicates matters when the same names are written again without a new setup().
void DiskTester::noteCreated(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ownFiles.contains(path))
        m_ownFiles.append(path);
}

void DiskTester::test(eTestState request)
{
    // A stop that arrived before the test began is kept, not overwritten.
    m_control.begin(request, tsAll, tsDiskRead, tsDiskWrite);
    emit sig_startedTest();
    bool ok = prepareBuffers();
    // Read again rather than taken from the request, since a stop may have come in during the
    // allocation.
    int s = m_control.state();
    if (ok && (s == tsAll || s == tsDiskWrite)) {
        ok = m_filePerFrame ? writeFiles() : writeSingle();
        emit sig_finishedWrite();
    }
    // A stop during the write phase changes the state, and the read phase is then skipped.
    s = m_control.state();
    if (ok && (s == tsAll || s == tsDiskRead)) {
        ok = m_filePerFrame ? readFiles() : readSingle();
        emit sig_finishedRead();
    }
    s = m_control.state();
    // Failure is looked at before the state, so an error is reported as stFailed even if a stop
    // arrived as well.
    if (!ok) {
        emit sig_finishedTest(stFailed);
        cleanUp();
    } else if (s == tsIdle) {
        cleanUp();
    } else if (s == tsAll || s == tsDiskRead || s == tsStop) {
        emit sig_finishedTest(stOk);
        cleanUp();
    } else if (s == tsDiskWrite) {
        emit sig_finishedTest(stOk); // the files stay for a following read
    } else if (s == tsTerminate) {
        emit sig_finishedTest(stTerminated);
        cleanUp();
    }
    // The write-only branch has not called cleanUp(), so its buffers are released here; for the
    // others this does nothing more. finish() comes last so that whoever waits in waitIdle() goes
    // on only after the buffers are gone.
    freeBuffers();
    m_control.finish();
}

bool DiskTester::prepareBuffers()
{
    const uint32_t bytes = uint32_t(m_frameBytes);
    for (int k = 0; k < 3; ++k) {
        // The alignment must suit O_DIRECT and match what DiskFile assumes of the buffers. On a
        // failure the buffers already allocated are released at the end of test().
        if (!m_buffers[k].allocate(bytes, 4096)) {
            qDebug() << "Couldn't allocate host buffer" << k;
            fail(QStringLiteral("Couldn't allocate host buffer %1").arg(k));
            return false;
        }
        m_buffers[k].fill(kFillWords[k]);
    }
    return true;
}

void DiskTester::freeBuffers()
{
    for (TestBuffer &b : m_buffers)
        b.release();
}

bool DiskTester::writeSingle()
{
    qDebug() << "starting disk write test single-file, count=" << m_count;
    const uint32_t bytes = uint32_t(m_frameBytes);
    if (m_fileSize == 0) {
        qCritical() << "File size zero";
        fail(QStringLiteral("File size zero"));
        return false;
    }
    noteCreated(m_fileName);
    if (!m_file.create(m_fileName, m_unbuffered, bytes)) {
        qDebug() << "Couldn't Open for write:" << m_fileName;
        fail(m_file.errorText());
        return false;
    }
    for (int i = 0; i < m_count && running(); ++i) {
        // Three buffers take turns, so neighbouring frames differ in content: frames 0, 1, 2 and 3
        // use buffers 1, 2, 0 and 1.
        const TestBuffer &buffer = m_buffers[(i + 1) % 3];
        const uint64_t t0 = DiskFile::nowNs();
        // The sync below falls inside the timed span of the last frame, so that frame carries the
        // flush of whatever is still cached and can take far longer than the others.
        bool ok = writeFrame(buffer);
        // The write figure includes getting the data onto the disk.
        if (ok && i == m_count - 1)
            ok = m_file.syncData();
        const uint64_t t1 = DiskFile::nowNs();
        if (!ok) {
            qCritical() << "write - file";
            fail(m_file.errorText());
            m_file.close();
            return false;
        }
        emit sig_diskWrite(i, int(DiskFile::spanMicroseconds(t0, t1)));
    }
    m_file.syncData(); // after a stop, so a following read starts from the disk
    m_file.close();
    return true;
}

// Reads the file of the write phase, or of an earlier write-only test, with the same frame size
// and count.
bool DiskTester::readSingle()
{
    qDebug() << "starting disk read test single-file, count=" << m_count;
    const uint32_t bytes = uint32_t(m_frameBytes);
    if (!m_file.openForRead(m_fileName, m_unbuffered, bytes)) {
        qDebug() << "Couldn't Open for read:" << m_fileName;
        fail(m_file.errorText());
        return false;
    }
    // Without this a buffered read would return the pages just written from memory. Unbuffered
    // files had their cached pages dropped when opened.
    if (!m_unbuffered)
        m_file.dropCache();
    for (int i = 0; i < m_count && running(); ++i) {
        const TestBuffer &buffer = m_buffers[(i + 1) % 3];
        const uint64_t t0 = DiskFile::nowNs();
        // The buffer is only a destination; the bytes read are not compared with what was written.
        const bool ok = readFrame(buffer);
        const uint64_t t1 = DiskFile::nowNs();
        if (!ok) {
            qCritical() << "Read file error";
            fail(m_file.errorText());
            m_file.close();
            return false;
        }
        emit sig_diskRead(i, int(DiskFile::spanMicroseconds(t0, t1)));
    }
    m_file.close();
    return true;
}

bool DiskTester::syncFolder()
{
    const QByteArray dir = QFile::encodeName(m_dir);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // syncfs flushes the whole file system that holds the folder, which covers the per-frame files
    // although their descriptors are closed by now.
    const bool ok = syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool DiskTester::writeFiles()
{
    qDebug() << "starting disk write test multo-files, count=" << m_count;
    const uint32_t bytes = uint32_t(m_frameBytes);
    for (int i = 0; i < m_count && running(); ++i) {
        const TestBuffer &buffer = m_buffers[(i + 1) % 3];
        // The clock starts before the name is built and the file created, so each figure includes
        // creating, writing and closing one file.
        const uint64_t t0 = DiskFile::nowNs();
        const QString name = frameFileName(i);
        noteCreated(name);
        if (!m_file.create(name, m_unbuffered, bytes)) {
            qDebug() << "Couldn't Open for write:" << name;
            fail(m_file.errorText());
            return false;
        }
        bool ok = writeFrame(buffer);
        m_file.close();
        if (ok && i == m_count - 1)
            ok = syncFolder();
        const uint64_t t1 = DiskFile::nowNs();
        if (!ok) {
            qCritical() << "write - file";
            fail(m_file.errorText());
            return false;
        }
        emit sig_diskWrite(i, int(DiskFile::spanMicroseconds(t0, t1)));
    }
    // After a stop the sync in the loop was never reached. After a full run this repeats it
    // outside the timed span, and its result does not count.
    syncFolder();
    return true;
}

bool DiskTester::readFiles()
{
    qDebug() << "starting disk read test multi-files, count=" << m_count;
    const uint32_t bytes = uint32_t(m_frameBytes);
    // Done for all files before the first timed read, so that dropping the cache is not part of
    // any figure. A file that cannot be opened is passed over here and reported by the loop below.
    if (!m_unbuffered) {
        for (int i = 0; i < m_count; ++i) {
            if (m_file.openForRead(frameFileName(i), false, bytes))
                m_file.dropCache();
            m_file.close();
        }
    }
    for (int i = 0; i < m_count && running(); ++i) {
        const TestBuffer &buffer = m_buffers[(i + 1) % 3];
        const uint64_t t0 = DiskFile::nowNs();
        const QString name = frameFileName(i);
        if (!m_file.openForRead(name, m_unbuffered, bytes)) {
            qDebug() << "Couldn't Open for read:" << name;
            fail(m_file.errorText());
            return false;
        }
        const bool ok = readFrame(buffer);
        // Closing belongs to the cost of a file, so it comes before the second clock reading, as
        // in writeFiles().
        m_file.close();
        const uint64_t t1 = DiskFile::nowNs();
        if (!ok) {
            qCritical() << "Read file error";
            fail(m_file.errorText());
            return false;
        }
        emit sig_diskRead(i, int(DiskFile::spanMicroseconds(t0, t1)));
    }
    return true;
}

void DiskTester::cleanUp()
{
    freeBuffers();
    m_file.close();
    QStringList files;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap empties the list under the lock and the slow deletions run outside it, so
        // ownFiles() is not held up. A second call finds no names and deletes nothing.
        files.swap(m_ownFiles);
    }
    for (const QString &f : files) {
        if (QFile::exists(f))
            QFile::remove(f);
    }
}
