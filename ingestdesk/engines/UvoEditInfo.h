// One clip as the user interface sees it, with the change being reported
// about it (new clip, marks, current frame, rate). Passed by value between
// the bin, viewer, video screen, transport and dashboard; the change kind
// says which members carry meaning in a message. Plain C++ so the engines
// stay free of Qt; UvoEditInfoMeta.h registers it for queued signals.
#pragma once

#include "base/common/ZAVTimeBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UVO {
enum BrowserFileGenre : int32_t {
    Video = 0,
    AudioVideo = 1,
    Audio = 2,
    Edl = 3,
    StillImage = 4,
    Unknown = 5,
};
// The texts the bin shows for each genre.
const char* BrowserFileGenreText(BrowserFileGenre genre);
}  // namespace UVO

class UvoEditInfo {
public:
    UvoEditInfo();
    UvoEditInfo(const UvoEditInfo& other);
    UvoEditInfo& operator=(const UvoEditInfo& other);
    UvoEditInfo(int32_t source, int32_t changeKind, int32_t mode);
    UvoEditInfo(int32_t source, int32_t changeKind, int64_t value, int64_t secondValue);
    UvoEditInfo(int32_t source, int32_t changeKind, UVO::BrowserFileGenre genre, int32_t mode,
                const std::string& path, int64_t mediaIn, int64_t mediaOut, int64_t markIn,
                int64_t markOut, bool dropFrame, const ZAVTimeBase& timeBase);
    virtual ~UvoEditInfo();

    int32_t source() const { return m_source; }
    int32_t changeKind() const { return m_changeKind; }
    UVO::BrowserFileGenre genre() const { return m_genre; }
    int32_t mode() const { return m_mode; }
    uint32_t videoFourcc() const { return m_videoFourcc; }
    const std::string& path() const { return *m_path; }
    int64_t mediaIn() const { return m_mediaIn; }
    int64_t mediaOut() const { return m_mediaOut; }
    int64_t markIn() const { return m_markIn; }
    int64_t markOut() const { return m_markOut; }
    int64_t currentFrame() const { return m_currentFrame; }
    bool isTransient() const { return m_transient; }
    bool isDropFrame() const { return m_dropFrame; }
    ZAVTimeBase timeBase() const { return m_timeBase; }

    int64_t mediaDuration() const { return m_mediaOut - m_mediaIn + 1; }
    int64_t markDuration() const { return m_markOut - m_markIn + 1; }

    void setChangeKind(int32_t kind) { m_changeKind = kind; }
    void setMode(int32_t mode) { m_mode = mode; }
    void setPath(const std::string& path);
    void setVideoFourcc(uint32_t fourcc) { m_videoFourcc = fourcc; }
    void setMediaIn(int64_t frame) { m_mediaIn = frame; }
    void setMediaOut(int64_t frame) { m_mediaOut = frame; }
    void setMarkIn(int64_t frame) { m_markIn = frame; }
    void setMarkOut(int64_t frame) { m_markOut = frame; }
    void setCurrentFrame(int64_t frame) { m_currentFrame = frame; }
    void setTransient(bool on) { m_transient = on; }
    void setDropFrame(bool on) { m_dropFrame = on; }
    void setTimeBase(const ZAVTimeBase& timeBase) { m_timeBase = timeBase; }
    void setMarkDuration(int64_t duration) { m_markOut = m_markIn + duration - 1; }
    void reset();

private:
    int32_t m_source;
    int32_t m_changeKind;
    UVO::BrowserFileGenre m_genre;
    int32_t m_mode;
    // Shared between copies (the record travels by value through signals);
    // a setter replaces it rather than changing it in place.
    std::shared_ptr<const std::string> m_path;
    uint32_t m_videoFourcc;
    int64_t m_mediaIn;
    int64_t m_mediaOut;
    int64_t m_markIn;
    int64_t m_markOut;
    int64_t m_currentFrame;
    bool m_transient;
    bool m_dropFrame;
    ZAVTimeBase m_timeBase;
};
