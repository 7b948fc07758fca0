// The disk tester's MB/s beside fio's on the same folder, frame size and file
// size: unbuffered writes of 10-bit YUV 1080 frames (338 x 16 KiB) ending in
// an fdatasync, then reads, one frame per system call (queue depth 1). fio
// runs as
//   fio --direct=1 --ioengine=psync --iodepth=1 --bs=<frame bytes>
//       --size=<the tester's bytes> --fallocate=none --end_fsync=1
// --fallocate=none because the tester grows its file as a capture does (the
// file is not pre-sized): a file fio laid out first would spare fio the
// allocation the tester pays. Each writes a file of its own; both read the
// tester's file (through a second link, since the tester deletes its file
// after reading), so the two reads cover the same blocks.
//
// A shared disk drifts by tens of per cent from one second to the next, so
// each iteration is one pair, tester and fio back to back, and who goes first
// alternates. The figures are each side's median over the pairs and the
// ratio of those medians. Beside them: the paired ratio (the geometric mean
// of the median ratio of each order, so that a disk favouring the first or
// the second of two runs favours each side equally) and that order effect.
// The files live in a folder of the benchmark's own inside $ZAV_BENCH_DIR
// (default: the working folder), which must be on the disk to measure (the
// tester refuses a file system kept in memory), and are gone at the end.
#include "benchtool/core/DiskTester.h"
#include "benchtool/core/TestConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr quint64 kFileBytes = 512ull << 20;
constexpr int kPairs = 16;

QString baseDir()
{
    const char *env = std::getenv("ZAV_BENCH_DIR");
    return QDir(QString::fromLocal8Bit(env && *env ? env : ".")).absolutePath();
}

void configure()
{
    TestConfig *c = TestConfig::instance();
    c->codec = QStringLiteral("yuv10b");
    c->driveResolution = QStringLiteral("hd1080i");
    c->unbuffered = true;
    c->filePerFrame = false;
}

// Writes back and commits what the file system still holds (a deleted
// file's blocks included), so no timed run pays for the one before it.
void settle(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        syncfs(fd);
        ::close(fd);
    }
}

// MB/s of one tester phase (tsDiskWrite or tsDiskRead) from its samples; 0
// when the phase failed.
double runTesterPhase(DiskTester &tester, eTestState phase)
{
    quint64 us = 0;
    int frames = 0;
    bool failed = false;
    auto count = [&](int, int t) {
        us += quint64(t);
        ++frames;
    };
    const QMetaObject::Connection c = phase == tsDiskWrite
                                          ? QObject::connect(&tester, &DiskTester::sig_diskWrite, count)
                                          : QObject::connect(&tester, &DiskTester::sig_diskRead, count);
    const QMetaObject::Connection end =
        QObject::connect(&tester, &DiskTester::sig_finishedTest, [&](eTestStatus s) { failed = s != stOk; });
    tester.test(phase);
    QObject::disconnect(c);
    QObject::disconnect(end);
    if (failed || frames != tester.count() || us == 0)
        return 0;
    return double(frames) * double(tester.frameBytes()) / 1048576.0 / (double(us) / 1e6);
}

// fio's bandwidth in MB/s for "write" or "read" of the same shape on `file`;
// 0 when fio did not run or gave no figure.
double runFio(const QString &rw, const QString &file, quint64 frameBytes, quint64 fileBytes)
{
    QProcess fio;
    fio.setProcessChannelMode(QProcess::SeparateChannels);
    fio.setStandardErrorFile(QProcess::nullDevice());
    fio.start(QStringLiteral("fio"),
              {QStringLiteral("--name=zav"), QStringLiteral("--filename=") + file, QStringLiteral("--rw=") + rw,
               QStringLiteral("--direct=1"), QStringLiteral("--ioengine=psync"), QStringLiteral("--iodepth=1"),
               QStringLiteral("--bs=%1").arg(frameBytes), QStringLiteral("--size=%1").arg(fileBytes),
               QStringLiteral("--fallocate=none"), QStringLiteral("--end_fsync=1"),
               QStringLiteral("--output-format=json")});
    if (!fio.waitForFinished(-1) || fio.exitStatus() != QProcess::NormalExit || fio.exitCode() != 0)
        return 0;
    const QJsonObject job = QJsonDocument::fromJson(fio.readAllStandardOutput())
                                .object()
                                .value(QStringLiteral("jobs"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(rw)
                                .toObject();
    return job.value(QStringLiteral("bw_bytes")).toDouble() / 1048576.0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

// One direction's figures over all pairs.
struct Direction {
    std::vector<double> tester, fio;
    std::vector<double> pairRatio[2]; // by order: 0 the tester first, 1 fio first

    void add(int order, double t, double f)
    {
        tester.push_back(t);
        fio.push_back(f);
        pairRatio[order].push_back(ratio(t, f));
    }

    void report(benchmark::State &state, const std::string &name) const
    {
        state.counters["tester_" + name + "_MBps"] = median(tester);
        state.counters["fio_" + name + "_MBps"] = median(fio);
        state.counters[name + "_ratio"] = ratio(median(tester), median(fio));
        state.counters[name + "_pair_ratio"] = std::sqrt(median(pairRatio[0]) * median(pairRatio[1]));
        // Whoever goes first, favoured by this much (1: no order effect).
        state.counters[name + "_order_effect"] = ratio(median(pairRatio[0]), median(pairRatio[1]));
    }
};

// One direction of a pair: the tester's phase and fio's job on its file.
struct Side {
    eTestState phase;
    QString rw;
    QString fioFile;
};

// The tester and fio one after the other, in the pair's order, each after a
// settle; false (the benchmark told why) when either gave no figure.
bool runPair(benchmark::State &state, Direction &figures, const Side &side, int order, DiskTester &tester,
             const QString &dir)
{
    double t = 0, f = 0;
    for (int k = 0; k < 2; ++k) {
        settle(dir);
        if ((k == 0) == (order == 0))
            t = runTesterPhase(tester, side.phase);
        else
            f = runFio(side.rw, side.fioFile, tester.frameBytes(), quint64(tester.count()) * tester.frameBytes());
    }
    if (t <= 0 || f <= 0) {
        const std::string who = t <= 0 ? "the tester's " + side.rw.toStdString() + " failed: " +
                                             tester.lastError().toStdString()
                                       : "fio's " + side.rw.toStdString() + " gave no figure (is fio installed?)";
        state.SkipWithError(who.c_str());
        return false;
    }
    figures.add(order, t, f);
    return true;
}

void BM_DiskTesterBesideFio(benchmark::State &state)
{
    QTemporaryDir folder(baseDir() + QStringLiteral("/zav-bench-benchtool-XXXXXX"));
    if (!folder.isValid()) {
        state.SkipWithError("cannot make a folder in ZAV_BENCH_DIR");
        return;
    }
    const QString dir = folder.path();
    const QString fioFile = dir + QStringLiteral("/fio-write.dat");
    const QString readLink = dir + QStringLiteral("/fio-read.dat");
    Direction writes, reads;
    quint64 frameBytes = 0;
    int pair = 0;
    for (auto _ : state) {
        configure();
        DiskTester tester;
        if (!tester.setup(0, dir, kFileBytes)) {
            state.SkipWithError(tester.lastError().toStdString().c_str());
            break;
        }
        frameBytes = tester.frameBytes();
        const int order = pair++ % 2;
        const Side write{tsDiskWrite, QStringLiteral("write"), fioFile};
        const bool wrote = runPair(state, writes, write, order, tester, dir);
        QFile::remove(fioFile);
        if (!wrote)
            break;
        if (::link(QFile::encodeName(tester.fileName()).constData(), QFile::encodeName(readLink).constData()) != 0) {
            state.SkipWithError("cannot link the tester's file for fio");
            break;
        }
        const Side read{tsDiskRead, QStringLiteral("read"), readLink};
        const bool readBack = runPair(state, reads, read, order, tester, dir);
        QFile::remove(readLink);
        if (!readBack)
            break;
    }
    writes.report(state, "write");
    reads.report(state, "read");
    state.counters["frame_bytes"] = double(frameBytes);
    state.counters["pairs"] = double(pair);
}

} // namespace

BENCHMARK(BM_DiskTesterBesideFio)->Iterations(kPairs)->Unit(benchmark::kSecond);
