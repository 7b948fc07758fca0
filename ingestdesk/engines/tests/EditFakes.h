// Stand-ins for the edit engine's tests: a deck-protocol module whose tape
// runs on the wall clock (cue lands at once, play moves at the rate, a
// chosen speed factor shortens the waits) and a media engine that records
// the commands it gets, writes a picture to its clip when a capture starts
// (a 64 x 32 '2vuy' one, as the tests' clips take) and reports itself
// running until stopped.
#pragma once

#include "base/system/ZAVDebug.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynLib.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataVideoImage.h"

#include <cstring>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace edittest {

struct Sent {
    int64_t command;
    int64_t key2, key3, key4, key8;
};

class FakeDeck : public RynLib {
public:
    explicit FakeDeck(double fps = 25.0, double speed = 1.0) : m_fps(fps), m_speed(speed) { SetName("FakeDeck"); }

    int Write(RynData* data) override {
        if (!data || !data->IsName("RynDataControl"))
            return 3;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_silent)
            return 7;
        const int64_t c = data->Get64(RynDataControl::kCommand);
        m_sent.push_back({c, data->Get64(RynDataControl::kArgument), data->Get64(RynDataControl::kArgument2),
                          data->Get64(RynDataControl::kSpeed), data->Get64(RynDataControl::kArgument8)});
        Advance();
        if (c == RynDataControl::kSeekFromStart && !m_frozen) {
            m_position = double(uint32_t(data->Get64(RynDataControl::kArgument)));
            m_playing = false;
        } else if (c == RynDataControl::kPlay) {
            m_playing = true;
        } else if (c == RynDataControl::kStop) {
            m_playing = false;
        }
        return 0;
    }
    int Read(RynData* data) override {
        if (!data || !data->IsName("RynDataControl"))
            return 3;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_silent)
            return 7;
        Advance();
        const int64_t c = data->Get64(RynDataControl::kCommand);
        if (c == RynDataControl::kTell) {
            if (m_staleAnswers > 0) {
                // The exchange failed: what the protocol last knew, after
                // the time it waited for the deck.
                --m_staleAnswers;
                data->SetType64(RynDataControl::kArgument, int64_t(m_answeredPosition));
                data->SetType64(RynDataControl::kArgument8, m_answeredUs);
                ++m_positionReads;
                std::this_thread::sleep_for(std::chrono::milliseconds(m_staleAnswerMs));
                return 0;
            }
            m_answeredPosition = uint32_t(m_position);
            m_answeredUs = int64_t(ZAVDebug::GetMicrosecondTimestamp());
            data->SetType64(RynDataControl::kArgument, int64_t(m_answeredPosition));
            data->SetType64(RynDataControl::kArgument8, m_answeredUs);
            ++m_positionReads;
            return 0;
        }
        if (c == RynDataControl::kStatus) {
            data->SetType64(RynDataControl::kMode, m_status);
            const RynPath text(m_status ? "Device is local" : "Ok");
            data->SetTypePath(RynDataControl::kPath, &text);
            return 0;
        }
        return 3;
    }
    int Set(RynData* data) override {
        if (!data || !data->IsName("RynDataEdit"))
            return 3;
        std::lock_guard<std::mutex> hold(m_lock);
        m_edits.emplace_back();
        return m_edits.back().Set(data);
    }

    static constexpr int64_t kFrameworkSet = -22;
    std::vector<Sent> sent() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sent;
    }
    std::vector<int64_t> commands() {
        std::vector<int64_t> out;
        for (const Sent& s : sent())
            out.push_back(s.command);
        return out;
    }
    int64_t editKey(size_t index, int key) {
        std::lock_guard<std::mutex> hold(m_lock);
        return index < m_edits.size() ? m_edits[index].Get64(key) : -999;
    }
    size_t edits() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_edits.size();
    }
    void setSilent(bool on) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_silent = on;
    }
    void setStatus(int code) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_status = code;
    }
    int positionReads() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_positionReads;
    }
    // The next `count` position reads find the deck silent for `ms` each
    // and answer the last reading again, its position and its stamp, as a
    // deck-control library does when an exchange fails; the tape plays on.
    void setStaleAnswers(int count, int ms) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_staleAnswers = count;
        m_staleAnswerMs = ms;
    }
    // Stops the tape where it is, cues included (a deck that never reaches
    // a cue point).
    void setFrozen(bool on) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_frozen = on;
    }

private:
    void Advance() {
        const uint64_t now = ZAVDebug::GetMicrosecondTimestamp();
        if (m_playing && !m_frozen && m_last)
            m_position += double(now - m_last) / 1e6 * m_fps * m_speed;
        m_last = now;
    }
    std::mutex m_lock;
    double m_fps, m_speed;
    double m_position = 0;
    bool m_playing = false;
    bool m_silent = false;
    bool m_frozen = false;
    int m_status = 0;
    int m_positionReads = 0;
    int m_staleAnswers = 0;
    int m_staleAnswerMs = 0;
    uint32_t m_answeredPosition = 0;
    int64_t m_answeredUs = 0;
    uint64_t m_last = 0;
    std::vector<Sent> m_sent;
    std::vector<RynDataEdit> m_edits;
};

class FakeEngine : public RynLib {
public:
    FakeEngine() { SetName("FakeEngine"); }
    int Write(RynData* data) override {
        if (!data || !data->IsName("RynDataControl"))
            return 3;
        std::lock_guard<std::mutex> hold(m_lock);
        const int64_t c = data->Get64(RynDataControl::kCommand);
        m_sent.push_back({c, data->Get64(RynDataControl::kArgument), data->Get64(RynDataControl::kArgument2),
                          data->Get64(RynDataControl::kSpeed), data->Get64(RynDataControl::kArgument8)});
        if (c == RynDataControl::kPlay || c == RynDataControl::kLoopPlay || c == RynDataControl::kStart)
            m_running = runningFor > 0 ? 2 : 0;
        if (c == RynDataControl::kStart)
            WritePictures();
        if (c == RynDataControl::kStop)
            m_running = 1;
        return 0;
    }
    // The request record: kept, and every Set noted as a pseudo-command
    // (-22 with key 22's value in key2, key 10's in key3) among the commands.
    int Set(RynData* data) override {
        if (!data || !data->IsName("RynDataFramework"))
            return 3;
        std::lock_guard<std::mutex> hold(m_lock);
        m_request.Set(data);
        m_sent.push_back(
            {kFrameworkSet, data->Get64(RynDataFramework::kFlag22), data->Get64(RynDataFramework::kPreviewRate), 0, 0});
        return 0;
    }
    int Query(RynData* data) override {
        if (data && data->IsName("RynDataFramework")) {
            std::lock_guard<std::mutex> hold(m_lock);
            return m_request.Query(data);
        }
        if (!data || !data->IsName("RynDataFrameworkStatus"))
            return 3;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_running == 2 && --runningFor <= 0)
            m_running = 1;
        data->SetType64(RynDataFrameworkStatus::kEngineState, m_running);
        data->SetType64(RynDataFrameworkStatus::kDroppedFrames, dropped.load());
        return 0;
    }
    static constexpr int64_t kFrameworkSet = -22;
    std::vector<Sent> sent() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sent;
    }
    const Sent* find(int64_t command) {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const Sent& s : m_sent)
            if (s.command == command) {
                m_found = s;
                return &m_found;
            }
        return nullptr;
    }
    // Status queries for which a started engine still reports running.
    int runningFor = 1000000;
    std::atomic<int64_t> dropped{0};
    // Pictures written to the clip at each capture start.
    int picturesPerStart = 1;

private:
    void WritePictures() {
        RynLib* clip = GetLib(2);
        for (int n = 0; clip && n < picturesPerStart; ++n) {
            RynDataVideoImage image;
            image.SetType64(RynDataVideoImage::kWidth, 64);
            image.SetType64(RynDataVideoImage::kHeight, 32);
            image.SetType64(RynDataVideoImage::kPixelFormat, int64_t(0x32767579));
            image.SetType64(RynDataVideoImage::kRowBytes, 128);
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            image.SetType64(RynDataVideoImage::kPixelBytes, 64 * 32 * 2);
            std::memset(reinterpret_cast<void*>(image.Get64(RynDataVideoImage::kPixelAddress)), 0x80, 64 * 32 * 2);
            clip->Write(&image);
        }
    }
    std::mutex m_lock;
    int64_t m_running = 1;
    RynDataFramework m_request;
    std::vector<Sent> m_sent;
    Sent m_found{};
};

}  // namespace edittest
