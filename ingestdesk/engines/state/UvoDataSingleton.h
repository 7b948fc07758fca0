// The one process-wide owner of the media-processing modules every window
// shares (pixel converter, codec collection, scaler, pattern generator), and
// the small services around them the user interface needs: one frame of a
// file in a chosen pixel format, fit-scaling into a box, the QImage wrap of a
// BGRA picture, the bin's thumbnail cache and the two capture flags.
// Created by the first instance() call and never destroyed during the run.
#pragma once

#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

class RynClip;
class RynData;
class RynDataFile;
class RynDataMedia;
class RynDataMediaFeatures;
class RynDataScale;
class RynDataVideoImage;
class RynImageConv;
class RynImagePattern;
class RynImageScale;
class RynLib;
class RynPack;
class RynPath;

class UvoDataSingleton {
public:
    // Thumbnail cache limit in pixels: seven 1920 x 1080 frames.
    static constexpr int kThumbnailCostLimit = 1920 * 1080 * 7;
    static constexpr int kEmptyThumbnailWidth = 113;
    static constexpr int kEmptyThumbnailHeight = 64;
    static const char* const kEmptyThumbnailPath;   // "_empty_thumbnail_"

    static UvoDataSingleton* instance();

    RynPack* pack() const { return m_pack; }
    int queryPack(RynData* data);
    int setPack(RynData* data);
    int writePack(RynData* data);
    // The module becomes link 0 (message sink) of the scaler, converter and
    // codec collection.
    void attachLibToConverters(RynLib* sink);

    // Process-wide flags, read and written from several threads.
    static void setCapturing(bool flag);
    static bool isCapturing();
    static void setDeckCaptureActive(bool flag);
    static bool isDeckCaptureActive();

    // One frame of the file at path in target's pixel format (key 4).
    // frameCount gets the clip's length, clipFlags its stream flags (low
    // word first); media, file and features, when given, are filled from
    // the clip. A frame no codec decodes becomes black. 0 or the first
    // failing module's result.
    int getFrameFromMediaAtPath(RynPath path, RynDataVideoImage* target, int64_t* frameCount, uint64_t* clipFlags,
                                int64_t frameIndex, RynDataMedia* media = nullptr, RynDataFile* file = nullptr,
                                RynDataMediaFeatures* features = nullptr);
    // Scales source into a boxWidth x boxHeight target, centred, keeping the
    // picture aspect and never enlarging; 11 when source has no size.
    int scaleFrameToFit(RynDataVideoImage* source, RynDataVideoImage* target, int boxWidth, int boxHeight);
    // 0 and an RGB32 QImage of an 8-bit BGRA picture; 1 when it cannot be wrapped.
    int convertVideoImageToQImage(RynDataVideoImage* image, QImage* qimage);

    bool cacheThumbnail(const QString& path, const QImage& image);
    bool thumbnailForPath(const QString& path, QImage* qimage);

    // Tests and diagnostics.
    int thumbnailCacheCost();
    QImage emptyThumbnail() const { return m_emptyThumbnail; }

private:
    UvoDataSingleton();
    ~UvoDataSingleton();
    UvoDataSingleton(const UvoDataSingleton&) = delete;
    UvoDataSingleton& operator=(const UvoDataSingleton&) = delete;

    int readFrame(RynClip* clip, RynDataVideoImage* target, int64_t* frameCount, uint64_t* clipFlags,
                  int64_t frameIndex, RynDataMedia* media, RynDataFile* file, RynDataMediaFeatures* features);
    static QDateTime modificationTime(const QString& path);

    QCache<QString, QImage> m_thumbnails;
    QCache<QString, QDateTime> m_signatures;
    QMutex m_cacheMutex;
    // One standing scaler request: a fit's request and its scaling go together.
    QMutex m_scaleMutex;
    // The pattern generator's request and raster, likewise.
    QMutex m_patternMutex;
    QImage m_emptyThumbnail;

    RynImageConv* m_converter = nullptr;
    RynPack* m_pack = nullptr;
    RynImageScale* m_scaler = nullptr;
    RynImagePattern* m_pattern = nullptr;
    RynDataScale* m_scaleSettings = nullptr;

    static std::atomic<bool> s_capturing;
    static std::atomic<bool> s_deckCaptureActive;
};
