// Adding a folder of DPX frames and movies made by ffmpeg to the clip bin:
// the time until every row's probe result was applied (rows appear at once,
// the probes run on Qt's thread pool, at most four at a time), beside what a
// user would run instead, a shell loop of ffprobe over the same files.
// BIN_BENCH_FRAMES and BIN_BENCH_MOVIES size the folder (10,000 and 200).
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "media/formats/audio/AudioFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/stills/StillFileFactories.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

int envInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

QString sh(const QString &command)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The folder, made once: frames/ holds the DPX frames, the movies lie beside it.
const QString &mediaFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir.reset(new QTemporaryDir);
        path = dir->path() + QStringLiteral("/media");
        QDir().mkpath(path + QStringLiteral("/frames"));
        sh(QStringLiteral("cd '%1/frames' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x36:rate=25 "
                          "-frames:v %2 -pix_fmt gbrp10le A001_%06d.dpx")
               .arg(path)
               .arg(envInt("BIN_BENCH_FRAMES", 10000)));
        // One movie, copied: every probe still opens and reads its own file.
        sh(QStringLiteral("cd '%1' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x180:rate=25:duration=2 "
                          "-f lavfi -t 2 -i sine=sample_rate=48000 -c:v v210 -c:a pcm_s24le -ac 2 -timecode 01:00:00:00 "
                          "m0000.mov && for i in $(seq 1 %2); do cp m0000.mov m$(printf %04d $i).mov; done")
               .arg(path)
               .arg(envInt("BIN_BENCH_MOVIES", 200) - 1));
    }
    return path;
}

QApplication *app()
{
    static int argc = 1;
    static char name[] = "bench_bin";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        InstallMovieFileFactories();
        InstallStillFileFactories();
        InstallAudioFileFactories();
        return a;
    }();
    return instance;
}

void BM_BinAddFolderUntilAllProbesApplied(benchmark::State &state)
{
    app();
    const QString folder = mediaFolder();
    for (auto _ : state) {
        UvoBrowser bin;
        QElapsedTimer timer;
        timer.start();
        const QStringList paths{folder};
        bin.addItemsWithPaths(&paths);
        const double rowsMs = timer.nsecsElapsed() / 1e6;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QList<UvoBrowserItem *> items;
        bin.view()->leafItems(nullptr, items);
        int ok = 0;
        for (UvoBrowserItem *item : items)
            ok += item->text(24) == QLatin1String("Ok");
        state.counters["rows"] = items.size();
        state.counters["probed_ok"] = ok;
        state.counters["rows_shown_ms"] = rowsMs;
    }
}
BENCHMARK(BM_BinAddFolderUntilAllProbesApplied)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_FfprobeShellLoop(benchmark::State &state)
{
    const QString folder = mediaFolder();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sh(QStringLiteral("for f in '%1'/*.mov '%1'/frames/*.dpx; do ffprobe -v error -show_entries "
                          "stream=codec_tag_string,width,height,r_frame_rate,nb_frames:stream_tags=timecode "
                          "-of csv \"$f\"; done > /dev/null")
               .arg(folder));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_FfprobeShellLoop)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
