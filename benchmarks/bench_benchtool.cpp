// The disk tester's MB/s beside fio's on the same folder, frame size and file
// size: unbuffered writes of 10-bit YUV 1080 frames (338 x 16 KiB) ending in
// an fdatasync, then reads. The folder is $ZAV_BENCH_DIR (default: the
// working folder), which must be on the disk to measure; each run writes and
// deletes its own files there. fio runs as
//   fio --direct=1 --ioengine=psync --iodepth=1 --bs=<frame bytes> --end_fsync=1
#include "benchtool/core/DiskTester.h"
#include "benchtool/core/TestConfig.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <algorithm>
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

// fio's bandwidth in MB/s for "write" or "read" of the same shape.
double runFio(const char *rw, quint64 frameBytes, quint64 fileBytes)
{
    const QString file = benchDir() + QStringLiteral("/fio-bench-%1.dat").arg(getpid());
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
    if (std::string(rw) == "read")
        QFile::remove(file);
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

// Medians over the iterations; the tester and fio alternate within each
// iteration so that both see the same load on a shared machine, and the
// ratios are taken pair by pair.
void BM_DiskTesterBesideFio(benchmark::State &state)
{
    std::vector<double> tw, tr, fw, fr, rw, rr;
    quint64 frameBytes = 0;
    int iteration = 0;
    for (auto _ : state) {
        configure();
        DiskTester tester;
        tester.setup(0, benchDir(), kFileBytes);
        frameBytes = tester.frameBytes();
        const quint64 bytes = quint64(tester.count()) * frameBytes;
        // Write phase, then read phase; who goes first alternates.
        const bool testerFirst = iteration++ % 2 == 0;
        double w, r, fioW, fioR;
        if (testerFirst) {
            w = runTesterPhase(tester, tsDiskWrite);
            fioW = runFio("write", frameBytes, bytes);
            r = runTesterPhase(tester, tsDiskRead);
            fioR = runFio("read", frameBytes, bytes);
        } else {
            fioW = runFio("write", frameBytes, bytes);
            w = runTesterPhase(tester, tsDiskWrite);
            fioR = runFio("read", frameBytes, bytes);
            r = runTesterPhase(tester, tsDiskRead);
        }
        tw.push_back(w);
        tr.push_back(r);
        fw.push_back(fioW);
        fr.push_back(fioR);
        rw.push_back(fioW > 0 ? w / fioW : 0);
        rr.push_back(fioR > 0 ? r / fioR : 0);
    }
    state.counters["tester_write_MBps"] = median(tw);
    state.counters["fio_write_MBps"] = median(fw);
    state.counters["tester_read_MBps"] = median(tr);
    state.counters["fio_read_MBps"] = median(fr);
    state.counters["write_ratio"] = median(rw);
    state.counters["read_ratio"] = median(rr);
    state.counters["frame_bytes"] = double(frameBytes);
}

} // namespace

BENCHMARK(BM_DiskTesterBesideFio)->Iterations(10)->Unit(benchmark::kSecond);
