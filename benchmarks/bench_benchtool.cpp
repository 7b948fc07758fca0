// The disk tester's MB/s beside fio's on the same folder, frame size and file
// size: unbuffered writes of 10-bit YUV 1080 frames (338 x 16 KiB) ending in
// an fdatasync, then reads. The folder is $ZAV_BENCH_DIR (default: the
// working folder), which must be on the disk to measure; each run writes and
// deletes its own files there. fio runs as
//   fio --direct=1 --ioengine=psync --iodepth=1 --bs=<frame bytes> --end_fsync=1
// Each writes a file of its own; both read the tester's file (through a
// second link, since the tester deletes its file after reading), so the two
// reads cover the same blocks. Who goes first alternates from one iteration
// to the next, and the ratios are the geometric mean of the medians of the
// two orders: a disk (or the host of a virtual one) that favours the first
// or the second of two runs favours each side equally.
#include "benchtool/core/DiskTester.h"
#include "benchtool/core/TestConfig.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr quint64 kFileBytes = 512ull << 20;

QString benchDir()
{
    const char *env = std::getenv("ZAV_BENCH_DIR");
    return QDir(QString::fromLocal8Bit(env ? env : ".")).absolutePath();
}

void configure()
{
    TestConfig *c = TestConfig::instance();
    c->codec = QStringLiteral("yuv10b");
    c->driveResolution = QStringLiteral("hd1080i");
    c->unbuffered = true;
    c->filePerFrame = false;
}

// MB/s of one tester phase (tsDiskWrite or tsDiskRead) from its samples.
double runTesterPhase(DiskTester &tester, eTestState phase)
{
    quint64 us = 0;
    int frames = 0;
    auto count = [&](int, int t) {
        us += quint64(t);
        ++frames;
    };
    const QMetaObject::Connection c = phase == tsDiskWrite
                                          ? QObject::connect(&tester, &DiskTester::sig_diskWrite, count)
                                          : QObject::connect(&tester, &DiskTester::sig_diskRead, count);
    tester.test(phase);
    QObject::disconnect(c);
    return us ? double(frames) * double(tester.frameBytes()) / 1048576.0 / (double(us) / 1e6) : 0;
}

// fio's bandwidth in MB/s for "write" or "read" of the same shape on `file`.
double runFio(const char *rw, const QString &file, quint64 frameBytes, quint64 fileBytes)
{
    const std::string cmd = "fio --name=zav --filename='" + file.toStdString() + "' --rw=" + rw +
                            " --direct=1 --ioengine=psync --iodepth=1 --bs=" + std::to_string(frameBytes) +
                            " --size=" + std::to_string(fileBytes) + " --end_fsync=1 --output-format=json 2>/dev/null";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    const QJsonObject job = QJsonDocument::fromJson(QByteArray::fromStdString(out))
                                .object()
                                .value(QStringLiteral("jobs"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QString::fromLatin1(rw))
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

// The ratio with the first/second bias of a pair of runs cancelled: the
// geometric mean of the median ratio in each order.
double balancedRatio(const std::vector<double> &testerFirst, const std::vector<double> &fioFirst)
{
    const double a = median(testerFirst), b = median(fioFirst);
    return a > 0 && b > 0 ? std::sqrt(a * b) : std::max(a, b);
}

void BM_DiskTesterBesideFio(benchmark::State &state)
{
    std::vector<double> tw, tr, fw, fr, rw[2], rr[2];
    quint64 frameBytes = 0;
    int iteration = 0;
    const QString fioFile = benchDir() + QStringLiteral("/fio-bench-%1.dat").arg(getpid());
    const QString readLink = benchDir() + QStringLiteral("/fio-bench-%1-read.dat").arg(getpid());
    for (auto _ : state) {
        configure();
        DiskTester tester;
        tester.setup(0, benchDir(), kFileBytes);
        frameBytes = tester.frameBytes();
        const quint64 bytes = quint64(tester.count()) * frameBytes;
        const int order = iteration++ % 2;   // 0: the tester first
        double w, r, fioW, fioR;
        if (order == 0) {
            w = runTesterPhase(tester, tsDiskWrite);
            fioW = runFio("write", fioFile, frameBytes, bytes);
        } else {
            fioW = runFio("write", fioFile, frameBytes, bytes);
            w = runTesterPhase(tester, tsDiskWrite);
        }
        QFile::remove(fioFile);
        QFile::remove(readLink);
        if (::link(QFile::encodeName(tester.fileName()).constData(), QFile::encodeName(readLink).constData()) != 0) {
            state.SkipWithError("cannot link the tester's file for fio");
            break;
        }
        if (order == 0) {
            r = runTesterPhase(tester, tsDiskRead);
            fioR = runFio("read", readLink, frameBytes, bytes);
        } else {
            fioR = runFio("read", readLink, frameBytes, bytes);
            r = runTesterPhase(tester, tsDiskRead);
        }
        QFile::remove(readLink);
        tw.push_back(w);
        tr.push_back(r);
        fw.push_back(fioW);
        fr.push_back(fioR);
        rw[order].push_back(fioW > 0 ? w / fioW : 0);
        rr[order].push_back(fioR > 0 ? r / fioR : 0);
    }
    state.counters["tester_write_MBps"] = median(tw);
    state.counters["fio_write_MBps"] = median(fw);
    state.counters["tester_read_MBps"] = median(tr);
    state.counters["fio_read_MBps"] = median(fr);
    state.counters["write_ratio"] = balancedRatio(rw[0], rw[1]);
    state.counters["read_ratio"] = balancedRatio(rr[0], rr[1]);
    // The order effect itself (tester-first over fio-first ratio), for the record.
    state.counters["read_order_effect"] = median(rr[1]) > 0 ? median(rr[0]) / median(rr[1]) : 0;
    state.counters["frame_bytes"] = double(frameBytes);
}

} // namespace

BENCHMARK(BM_DiskTesterBesideFio)->Iterations(16)->Unit(benchmark::kSecond);
