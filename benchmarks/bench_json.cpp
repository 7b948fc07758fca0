// Reading and writing bin-like JSON documents of 1,000 / 10,000 / 100,000 clip
// items with our reader and writer and with QJsonDocument on the same text.
#include "ingestdesk/json/Json.h"

#include <QJsonDocument>
#include <QVariantList>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {

// A clip item as a bin stores it: names, paths, time codes, numbers, flags.
QVariant makeBin(int items)
{
    QVariantList clips;
    clips.reserve(items);
    // Each value depends only on i, so every benchmark given the same count works on an identical
    // document.
    for (int i = 0; i < items; ++i) {
        QVariantMap clip;
        clip.insert(QStringLiteral("name"), QStringLiteral("Interview take %1 caf\u00e9").arg(i));
        clip.insert(QStringLiteral("path"), QStringLiteral("/media/capture/reel%1/clip%2.mov").arg(i / 100).arg(i));
        // Minutes and seconds come from i, zero-padded to two digits: i = 3725 gives 62 % 60 = 2
        // and 5, so "01:02:05:00". The values repeat after 3600 clips.
        clip.insert(QStringLiteral("in"), QStringLiteral("01:%1:%2:00").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        clip.insert(QStringLiteral("duration"), 250 + i % 1000);
        clip.insert(QStringLiteral("rate"), 29.97);
        // Three billion does not fit a signed 32-bit int, so the LL literal and qlonglong keep the
        // value in 64 bits.
        clip.insert(QStringLiteral("bytes"), qlonglong(3000000000LL + i));
        clip.insert(QStringLiteral("offline"), i % 7 == 0);
        clip.insert(QStringLiteral("tags"), QVariantList{QStringLiteral("A-cam"), QStringLiteral("day %1").arg(i % 5)});
        // An invalid QVariant, which QJsonDocument writes as null.
        clip.insert(QStringLiteral("comment"), QVariant());
        clips.append(clip);
    }
    return QVariantMap{{QStringLiteral("version"), 3}, {QStringLiteral("clips"), clips}};
}

void BM_ParseOurs(benchmark::State &state)
{
    // Built before the loop, so making the text is not timed.
    const QByteArray text = Json::serialize(makeBin(int(state.range(0))));
    for (auto _ : state) {
        // The variant is destroyed at the end of each pass, so freeing the tree is timed too.
        QVariant v = Json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_ParseQJsonDocument(benchmark::State &state)
{
    const QByteArray text = Json::serialize(makeBin(int(state.range(0))));
    for (auto _ : state) {
        // toVariant is timed as well, so that both parse rows end with a QVariant tree.
        QVariant v = QJsonDocument::fromJson(text).toVariant();
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_WriteOurs(benchmark::State &state)
{
    const QVariant bin = makeBin(int(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray out = Json::serialize(bin);
        // Summed from the real output, so each writer's rate counts the bytes it produced itself.
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

void BM_WriteQJsonDocument(benchmark::State &state)
{
    const QVariant bin = makeBin(int(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        // The conversion from QVariant is part of the timed work, and Compact leaves out
        // indentation and line breaks.
        QByteArray out = QJsonDocument::fromVariant(bin).toJson(QJsonDocument::Compact);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

} // namespace

// Each Arg reaches makeBin through state.range(0) as the clip count.
BENCHMARK(BM_ParseOurs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseQJsonDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOurs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteQJsonDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
