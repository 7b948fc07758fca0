// The process-wide media modules and the frame, fit, QImage and thumbnail
// services built on them. The modules are shared by threads (the bin's probe
// threads, the GUI thread); each guards itself, and the few standing requests
// we set on them (scaler request, pattern request) are set and used under our
// own lock so two callers never mix their requests.
#include "ingestdesk/engines/state/UvoDataSingleton.h"

#include "ingestdesk/capture/PreferredToolkits.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynPack.h"
#include "media/processing/image/RynDataPattern.h"
#include "media/processing/image/RynDataScale.h"
#include "media/processing/image/RynImageConv.h"
#include "media/processing/image/RynImagePattern.h"
#include "media/processing/image/RynImageScale.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Owns one set of converter, codec, scaler and pattern modules for the process and builds the
// frame, fit, QImage and thumbnail services on them. A frame is read from a clip, converted
// directly or by way of the codec module, and replaced by a generated picture when neither can
// handle it. Other calls scale it into a box, copy it into a QImage and cache that by path.
// Separate locks cover creation, the scaler request, the pattern request and the two caches, so a
// long scale does not hold up a thumbnail lookup. The capture flags are static atomics and need
// neither a lock nor the instance.
QMutex& instanceMutex()
{
    static QMutex mutex;
    return mutex;
}

// Read and written only under instanceMutex().
UvoDataSingleton* g_instance = nullptr;

constexpr uint32_t kBgra = RynFourcc::Code("BGRA");   // 0x42475241

}  // namespace

// A marker rather than a file: thumbnailForPath compares against it and answers with the black
// placeholder.
const char* const UvoDataSingleton::kEmptyThumbnailPath = "_empty_thumbnail_";
std::atomic<bool> UvoDataSingleton::s_capturing{false};
std::atomic<bool> UvoDataSingleton::s_deckCaptureActive{false};

UvoDataSingleton* UvoDataSingleton::instance()
{
    // The lock is held through construction, so a second thread waits until the modules are open.
    // The constructor must therefore not call instance(): this mutex is not recursive and would
    // deadlock.
    QMutexLocker lock(&instanceMutex());
    if (!g_instance)
        g_instance = new UvoDataSingleton;
    return g_instance;
}

UvoDataSingleton::UvoDataSingleton()
    : m_thumbnails(100), m_signatures(100)
{
    m_converter = new RynImageConv;
    m_pack = new RynPack;
    m_scaler = new RynImageScale;
    m_pattern = new RynImagePattern;
    m_scaleSettings = new RynDataScale;

    // Whatever is missing (a codec library, the image primitives) only
    // narrows what the modules can do; their results are not fatal here.
    m_pack->Open();
    m_converter->Open();
    m_scaler->Open();
    m_pattern->Open();

    // The current settings are queried first so that setting them back changes the single-field
    // value alone. No scale lock is needed, as no other thread can have the instance yet.
    m_scaler->Query(m_scaleSettings);
    m_scaleSettings->SetType64(RynDataScale::kSingleField, 1);
    m_scaler->Set(m_scaleSettings);

    // Replaces the limit of 100 given above. Thumbnail costs are counted in pixels, whereas each
    // signature costs 1, so that cache keeps its limit of 100 entries.
    m_thumbnails.setMaxCost(kThumbnailCostLimit);
    m_emptyThumbnail = QImage(kEmptyThumbnailWidth, kEmptyThumbnailHeight, QImage::Format_RGB32);
    m_emptyThumbnail.fill(0xff000000u);
}

UvoDataSingleton::~UvoDataSingleton()
{
    // The sinks attached by attachLibToConverters are detached before any module is closed or
    // deleted. The pattern module is never given one, so it has nothing to detach.
    m_scaler->DetachLib(0);
    m_converter->DetachLib(0);
    m_pack->DetachLib(0);
    m_pattern->Close();
    m_scaler->Close();
    m_converter->Close();
    m_pack->Close();
    delete m_pattern;
    delete m_scaler;
    delete m_converter;
    delete m_pack;
    delete m_scaleSettings;
    QMutexLocker lock(&m_cacheMutex);
    m_thumbnails.clear();
    m_signatures.clear();
}

// These three go straight to the shared codec module without a lock of this class and rely on the
// module guarding itself.
int UvoDataSingleton::queryPack(RynData* data) { return m_pack->Query(data); }
int UvoDataSingleton::setPack(RynData* data) { return m_pack->Set(data); }
int UvoDataSingleton::writePack(RynData* data) { return m_pack->Write(data); }

void UvoDataSingleton::attachLibToConverters(RynLib* sink)
{
    m_scaler->AttachLib(sink, 0);
    m_converter->AttachLib(sink, 0);
    m_pack->AttachLib(sink, 0);
}

void UvoDataSingleton::setCapturing(bool flag) { s_capturing.store(flag); }
bool UvoDataSingleton::isCapturing() { return s_capturing.load(); }
void UvoDataSingleton::setDeckCaptureActive(bool flag) { s_deckCaptureActive.store(flag); }
bool UvoDataSingleton::isDeckCaptureActive() { return s_deckCaptureActive.load(); }

int UvoDataSingleton::getFrameFromMediaAtPath(RynPath path, RynDataVideoImage* target, int64_t* frameCount,
                                              uint64_t* clipFlags, int64_t frameIndex, RynDataMedia* media,
                                              RynDataFile* file, RynDataMediaFeatures* features)
{
    // The target is the only required output; the counts, flags and descriptions are each skipped
    // when null.
    if (!target)
        return kRynNotSupported;
    RynDataFile request;
    request.SetTypePath(RynDataFile::kPath, &path);
    request.SetType64(RynDataFile::kRead, 1);
    RynClip clip;
    clip.Set(&request);
    // The same preferred decoding toolkits and caption choice every clip of
    // the application gets.
    configureClipFromPreferences(&clip);
    // The path, read mode and preferences have to be set before this point, since opening acts on
    // them.
    int result = clip.Open();
    if (result == 0)
        result = readFrame(&clip, target, frameCount, clipFlags, frameIndex, media, file, features);
    // Runs after a failed open as well, and its own result is ignored so that the caller sees the
    // open or read error.
    clip.Close();
    return result;
}

int UvoDataSingleton::readFrame(RynClip* clip, RynDataVideoImage* target, int64_t* frameCount, uint64_t* clipFlags,
                                int64_t frameIndex, RynDataMedia* media, RynDataFile* file,
                                RynDataMediaFeatures* features)
{
    // Flags, descriptions and the frame count are filled in before any frame is read, so the
    // caller has them even when the read fails.
    if (clipFlags)
        *clipFlags = clip->GetFlags();
    RynDataMedia clipMedia;
    clip->Query(&clipMedia);
    if (media)
        media->Set(&clipMedia);
    if (file) {
        RynDataFile clipFile;
        clip->Query(&clipFile);
        file->Set(&clipFile);
    }
    if (features) {
        RynDataMediaFeatures clipFeatures;
        clip->Query(&clipFeatures);
        features->Set(&clipFeatures);
    }

    const int64_t count = clipMedia.Get64(RynDataMedia::kFrameCount);
    if (frameCount)
        *frameCount = count;
    int64_t index = frameIndex;
    // An index outside the clip is clamped rather than refused: with 100 frames, 250 becomes 99
    // and -5 becomes 0. An empty clip gives 0, and the read then decides the outcome.
    if (index >= count)
        index = count - 1 > 0 ? count - 1 : 0;
    if (index < 0)
        index = 0;

    RynDataVideoImage read;
    int result = read.SetType64(RynDataVideoImage::kFrameNumber, index);
    if (result != 0)
        return result;
    result = clip->Read(&read);
    if (result != 0) {
        qDebug() << "UvoDataSingleton::getFrameFromMediaAtPath - failed Read";
        return result;
    }
    // The cheap path comes first: when the converter takes the frame as read, no codec is
    // involved.
    if (m_converter->Do(&read, target) == 0)
        return 0;

    RynDataVideoImage fresh;
    // Otherwise the codec module decodes into an intermediate picture. If that fails too, a
    // generated one stands in, so a clip that reads but cannot be decoded still yields a picture.
    if (m_pack->Do(&read, &fresh) != 0) {
        qDebug() << "UvoDataSingleton::getFrameFromMediaAtPath - no codec found, using black";
        RynRect rect = read.GetRect(RynDataVideoImage::kImageRect);
        int64_t width = rect.GetWidth(), height = rect.GetHeight();
        // An empty image rectangle on either side falls back to the stored width and height.
        if (width == 0 || height == 0) {
            width = read.Get64(RynDataVideoImage::kWidth);
            height = read.Get64(RynDataVideoImage::kHeight);
        }
        fresh.SetTypeRect(RynDataVideoImage::kImageRect, rect);
        fresh.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
        // The generator draws at the raster of its media description.
        RynDataPattern pattern;
        pattern.SetType64(RynDataPattern::kPattern, 8);
        RynDataMedia raster;
        raster.SetType64(RynDataMedia::kWidth, width);
        raster.SetType64(RynDataMedia::kHeight, height);
        // The pattern module keeps its request between calls, so both settings and the read must
        // stay under one lock; otherwise another thread's raster could slip in between.
        QMutexLocker lock(&m_patternMutex);
        m_pattern->Set(&pattern);
        m_pattern->Set(&raster);
        m_pattern->Read(&fresh);
    }
    // Decoded and generated pictures both reach the target through this conversion. A result of 0
    // therefore does not tell the caller which of the two it received; only the log does.
    result = m_converter->Do(&fresh, target);
    if (result != 0)
        qDebug() << "UvoDataSingleton::getFrameFromMediaAtPath - failed to create black frame";
    return result;
}

int UvoDataSingleton::scaleFrameToFit(RynDataVideoImage* source, RynDataVideoImage* target, int boxWidth,
                                      int boxHeight)
{
    if (!source || !target)
        return kRynNotSupported;
    // Held until the scale is done, because the target rectangle set on the shared scaler belongs
    // to this call alone.
    QMutexLocker lock(&m_scaleMutex);
    RynDataScale request;
    request.SetType64(RynDataScale::kKeepFieldMode, 0);
    request.SetType64(RynDataScale::kKeepBottomUp, 1);
    request.SetType64(RynDataScale::kUseSourceRect, 0);
    request.SetType64(RynDataScale::kUseTargetRect, 0);
    request.SetType64(RynDataScale::kSingleField, 1);
    request.SetType64(RynDataScale::kCarried, 0);

    int64_t w = source->Get64(RynDataVideoImage::kWidth);
    const int64_t h = source->Get64(RynDataVideoImage::kHeight);
    RynRect aspect;
    // The pixel aspect is stored as a rectangle, width over height. It turns the stored width into
    // display width: 720 at 10:11 becomes 654, the fraction being dropped. The height is not
    // touched.
    if (source->QueryTypeRect(RynDataVideoImage::kPixelAspect, &aspect) == 0) {
        const int32_t num = aspect.GetWidth(), den = aspect.GetHeight();
        if (num != 1 && den != 1 && den > 0)
            w = static_cast<int64_t>(static_cast<float>(w) * static_cast<float>(num) / static_cast<float>(den));
    }
    if (w <= 0 || h <= 0)
        return kRynNoImage;

    int64_t fitW = w, fitH = h;
    // Pictures are only ever shrunk; one that already fits keeps its size. A 1920x1080 picture in
    // a 400x200 box first gets 400x225, which is too tall, so the height becomes 200 and the width
    // 355.
    if (w > boxWidth || h > boxHeight) {
        fitW = boxWidth;
        fitH = static_cast<int64_t>(static_cast<float>(boxWidth) * static_cast<float>(h) / static_cast<float>(w));
        if (fitH > boxHeight) {
            fitH = boxHeight;
            fitW = static_cast<int64_t>(static_cast<float>(boxHeight) * static_cast<float>(w) /
                                        static_cast<float>(h));
        }
    }
    // Centres the picture: 355x200 in a 400x200 box starts at x 22, y 0, giving the target
    // rectangle 22, 0, 377, 200.
    const int64_t x = (boxWidth - fitW) / 2, y = (boxHeight - fitH) / 2;
    request.SetType64(RynDataScale::kUseTargetRect, 1);
    request.SetTypeRect(RynDataScale::kTargetRect,
                        RynRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + fitW),
                                static_cast<int32_t>(y + fitH)));
    m_scaler->Set(&request);
    // The target is sized to the whole box, not to the fitted picture, which fills only the
    // rectangle set above.
    target->SetType64(RynDataVideoImage::kWidth, boxWidth);
    target->SetType64(RynDataVideoImage::kHeight, boxHeight);
    return m_scaler->Do(source, target);
}

int UvoDataSingleton::convertVideoImageToQImage(RynDataVideoImage* image, QImage* qimage)
{
    // Here 1 means refused and 0 accepted; a refused picture leaves the QImage as it was.
    if (!image || !qimage)
        return 1;
    const uint32_t format = image->GetUInt(RynDataVideoImage::kPixelFormat);
    const int64_t rowBytes = image->Get64(RynDataVideoImage::kRowBytes);
    const int64_t width = image->Get64(RynDataVideoImage::kWidth);
    const int64_t height = image->Get64(RynDataVideoImage::kHeight);
    const bool bottomUp = image->Get64(RynDataVideoImage::kBottomUp) == 1;
    const int64_t address = image->Get64(RynDataVideoImage::kPixelAddress);
    if (width <= 0 || height <= 0 || rowBytes <= 0 || format != kBgra)
        return 1;
    // The wrap must stay inside the picture's memory: a row narrower than
    // its pixels or a buffer shorter than its rows is refused.
    if (address == 0 || rowBytes < width * 4 || width > INT32_MAX || height > INT32_MAX || rowBytes > INT32_MAX ||
        image->Get64(RynDataVideoImage::kPixelBytes) < rowBytes * height)
        return 1;
    // This wrap borrows the frame's pixels without copying, so it must not outlive the frame or
    // leave this method.
    const QImage wrapped(reinterpret_cast<const uchar*>(static_cast<uintptr_t>(address)), static_cast<int>(width),
                         static_cast<int>(height), static_cast<int>(rowBytes), QImage::Format_ARGB32);
    if (!QCoreApplication::instance())
        return 0;
    // Converting to another format gives the result pixels of its own, so it stays valid after the
    // frame is released. Bottom-up pictures are then flipped vertically, as a QImage starts at the
    // top row.
    QImage converted = wrapped.convertToFormat(QImage::Format_RGB32);
    *qimage = bottomUp ? converted.mirrored(false, true) : converted;
    return 0;
}

QDateTime UvoDataSingleton::modificationTime(const QString& path)
{
    return QFileInfo(path).lastModified();
}

bool UvoDataSingleton::cacheThumbnail(const QString& path, const QImage& image)
{
    QMutexLocker lock(&m_cacheMutex);
    if (!QCoreApplication::instance())
        return false;
    // The cache takes ownership of the new image. The cost is its pixel count, 57600 for 320x180;
    // an image costing more than the whole limit is deleted at once and the insert returns false.
    const bool stored = m_thumbnails.insert(path, new QImage(image), image.width() * image.height());
    // The file's modification time is kept beside the picture so that a later lookup can notice a
    // changed file.
    m_signatures.insert(path, new QDateTime(modificationTime(path)), 1);
    return stored;
}

bool UvoDataSingleton::thumbnailForPath(const QString& path, QImage* qimage)
{
    QMutexLocker lock(&m_cacheMutex);
    // Tested before the application check, so the placeholder is available even without a Qt
    // application object.
    if (path == QLatin1String(kEmptyThumbnailPath)) {
        *qimage = m_emptyThumbnail;
        return true;
    }
    if (!QCoreApplication::instance())
        return false;
    // The pointer belongs to the cache and a later insert may delete it, so the image is copied
    // out while the lock is held.
    if (QImage* cached = m_thumbnails.object(path)) {
        const QDateTime* signature = m_signatures.object(path);
        // A changed modification time turns a hit into a miss; a picture with no recorded time is
        // accepted as it is.
        if (!signature || *signature == modificationTime(path)) {
            *qimage = *cached;
            return true;
        }
    }
    *qimage = m_emptyThumbnail;
    // The caller still gets the black placeholder to show, and false tells it that no current
    // thumbnail is cached.
    return false;
}

int UvoDataSingleton::thumbnailCacheCost()
{
    QMutexLocker lock(&m_cacheMutex);
    // The sum is in pixels, the unit cacheThumbnail charges, not in bytes or entries.
    return m_thumbnails.totalCost();
}
