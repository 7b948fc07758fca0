// The video screen: canvas node of the engines and picture widget of the
// viewer (see the header for the lock order).
#include "ingestdesk/viewer/UvoVideoScreen.h"

#include "base/system/ZAVAutoLock.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataAnalyze.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/RynAudioAnalyze.h"
#include "widgets/ZavMenu.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QSettings>
#include <QTimer>

#include <cstring>

namespace {

// The one pixel format writeImage accepts; Open also puts it in the window record. As a 32-bit
// word it is laid out like the canvas's ARGB32 pixels, so a picture can be used or copied without
// rearranging its bytes.
constexpr uint32_t kBgra = RynFourcc::Code("BGRA");
// Larger pictures are refused outright: no card produces them and a bogus
// size must not make the screen allocate gigabytes of black.
constexpr int64_t kMaxSide = 16384;

// Both headings of the menu share this id. They are disabled, and handleCanvasMenuChoice has no
// branch for it.
constexpr int kItemTitle = 100;
constexpr int kItemViewer = 1000;
constexpr int kItemCaptions = 1001;
// The four rate items take the ids 2000 to 2003, and the id less 2000 is the value stored as the
// preference.
constexpr int kItemFullRate = 2000;
constexpr int kItemNoRate = 2003;

void storeSetting(const char *key, const QVariant &value)
{
    // The caches are dropped after the write; dropped before it, one could be filled again with
    // the old value in between.
    QSettings().setValue(appString(QString::fromLatin1(key)), value);
    UvoPreferences::dropCaches();
}

} // namespace

UvoVideoScreen::UvoVideoScreen(QWidget *parent)
    : QWidget(parent)
    , m_canvas(640, 360, QImage::Format_ARGB32_Premultiplied)
{
    SetName("UvoVideoScreen");
    m_canvas.fill(Qt::black);
    m_window.SetType64(RynDataWindow::kValue4, 0);
    m_window.SetType64(RynDataWindow::kValue5, 0);
    // Qt does not erase an opaque widget before painting it, so paintEvent has to fill the bars
    // beside the picture itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bars around the picture are drawn in the window brush: black, as
    // on a monitor, not the application's light window colour.
    QPalette bars = palette();
    bars.setColor(QPalette::Window, Qt::black);
    setPalette(bars);
}

UvoVideoScreen::~UvoVideoScreen()
{
    Close();
}

// The base's result is returned as it is, but the drawing switch and the pixel format are set
// whatever that result was. The preference is read before the lock is taken, so the lock covers
// just the assignments.
int UvoVideoScreen::Open()
{
    const int result = RynIo::Open();
    const bool draw = UvoPreferences::viewerDrawDesktop();
    {
        ZAVAutoLock hold(&m_windowLock);
        m_window.SetType64(RynDataWindow::kValue6, kBgra);
        // m_draw is what writeImage goes by and kFlag7 is its copy in the window record; the two
        // are changed together under the window lock.
        m_draw = draw;
        m_window.SetType64(RynDataWindow::kFlag7, draw ? 1 : 0);
    }
    scheduleRepaint();
    return result;
}

int UvoVideoScreen::Close()
{
    RynIo::Close();
    return kRynOk;
}

// A window record is answered here, with the widget's address and size refreshed at the moment of
// asking; other kinds of data, and null, go to the base. Copy is given the source first and the
// target second, so Set makes the same call with the arguments swapped.
int UvoVideoScreen::Query(RynData *data)
{
    if (data && data->IsName("RynDataWindow")) {
        ZAVAutoLock hold(&m_windowLock);
        m_window.SetType64(RynDataWindow::kWindow, static_cast<int64_t>(reinterpret_cast<intptr_t>(this)));
        m_window.SetType64(RynDataWindow::kWidth, width());
        m_window.SetType64(RynDataWindow::kHeight, height());
        m_window.SetType64(RynDataWindow::kValue4, 0);
        m_window.SetType64(RynDataWindow::kValue5, 0);
        m_window.Copy(&m_window, data);
        return kRynOk;
    }
    return RynIo::Query(data);
}

int UvoVideoScreen::Set(RynData *data)
{
    if (data && data->IsName("RynDataWindow")) {
        ZAVAutoLock hold(&m_windowLock);
        m_window.Copy(data, &m_window);
        return kRynOk;
    }
    return RynIo::Set(data);
}

int UvoVideoScreen::Read(RynData *data)
{
    return RynIo::Read(data);
}

// Sorts the data by its type name, which is what makes each static_cast below valid. Null and
// unknown kinds are left to the base.
int UvoVideoScreen::Write(RynData *data)
{
    if (!data)
        return RynIo::Write(data);
    if (data->IsName("RynDataBlip"))
        return writeBlip(static_cast<RynDataBlip *>(data));
    if (data->IsName("RynDataVideoImage"))
        return writeImage(static_cast<RynDataVideoImage *>(data));
    if (data->IsName("RynDataFrame")) {
        // The engines hand over a whole frame: its sound first, then its
        // picture, whose answer is the frame's.
        auto *frame = static_cast<RynDataFrame *>(data);
        // The answer for the sound is dropped. A frame without a picture still counts as written
        // and returns kRynOk.
        if (RynData *sound = frame->FindItem("RynDataBlip", 0))
            writeBlip(static_cast<RynDataBlip *>(sound));
        if (RynData *picture = frame->FindItem("RynDataVideoImage", 0))
            return writeImage(static_cast<RynDataVideoImage *>(picture));
        return kRynOk;
    }
    return RynIo::Write(data);
}

// Does what Write does with a frame, except that the picture is passed with keep set. Afterwards
// the frame's picture may hold the memory of an earlier canvas, so the caller must not expect its
// own pixels to be there still.
int UvoVideoScreen::WriteKeeping(RynDataFrame *frame)
{
    if (!frame)
        return RynIo::Write(frame);
    if (RynData *sound = frame->FindItem("RynDataBlip", 0))
        writeBlip(static_cast<RynDataBlip *>(sound));
    if (RynData *picture = frame->FindItem("RynDataVideoImage", 0))
        return writeImage(static_cast<RynDataVideoImage *>(picture), true);
    return kRynOk;
}

int UvoVideoScreen::writeBlip(RynDataBlip *blip)
{
    RynDataAnalyze result;
    RynAudioAnalyze::Analyze(blip, &result);
    int64_t count = result.Get64(RynDataAnalyze::kChannels);
    if (count < 0)
        count = 0;
    // The count is held between 0 and kMaxChannels because it bounds the writes into the fixed
    // levels array below.
    if (count > AudioMeterData::kMaxChannels)
        count = AudioMeterData::kMaxChannels;
    m_meters.channelCount = static_cast<int32_t>(count);
    for (int i = 0; i < count; ++i) {
        // Starts at zero, so a channel for which the query delivers nothing is not given a
        // neighbour's level.
        float level = 0.0f;
        result.QueryTypeFloatN(RynDataAnalyze::kLevel, &level, static_cast<unsigned>(i));
        m_meters.levels[i] = level;
    }
    // A block without channels sends no signal, so the listeners are not told of an empty set of
    // levels.
    if (m_meters.channelCount != 0) {
        emit updateVuMeters(m_meters);
        m_meters.channelCount = 0;
    }
    return 0;
}

// Takes one picture to the canvas in one of three ways: by swapping memory, by copying it, or as
// plain black when drawing is off. An accepted picture reports its frame number and returns 0. A
// refused one blackens the canvas, reports no number and returns 18.
int UvoVideoScreen::writeImage(RynDataVideoImage *image, bool keep)
{
    const auto *pixels = reinterpret_cast<const uint8_t *>(image->Get64(RynDataVideoImage::kPixelAddress));
    const int64_t w = image->Get64(RynDataVideoImage::kWidth);
    const int64_t h = image->Get64(RynDataVideoImage::kHeight);
    const int64_t rowBytes = image->Get64(RynDataVideoImage::kRowBytes);
    // What lies from the pixel address on (a picture may start at an
    // offset into its memory).
    const int64_t size = RynDataVideoImage::BytesFromAddress(image);
    const uint32_t fourcc = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat));
    bool draw;
    {
        ZAVAutoLock hold(&m_windowLock);
        // The switch is read once, so the whole picture is handled by one value, and the window
        // lock is released before the canvas lock is taken and before any signal goes out.
        draw = m_draw;
    }
    // The pixels are read through both the row bytes and the data size:
    // refuse a frame whose size cannot hold its rows, whose rows cannot hold
    // its width, or whose rows are not whole 32-bit pixels.
    const bool sane = w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && rowBytes > 0 &&
                      rowBytes % 4 == 0 && rowBytes >= w * 4 && size >= h * rowBytes;
    // For example, a 1920 x 1080 picture needs rows of at least 7680 bytes and, at that row
    // length, at least 8,294,400 bytes from its pixel address on. Longer, padded rows pass too if
    // the size covers them.
    if (pixels && size != 0 && fourcc == kBgra && sane) {
        {
            ZAVAutoLock hold(&m_canvasLock);
            // The swap exchanges whole buffers and the canvas then starts at the first byte, so a
            // picture that begins at an offset has to take the copying path.
            if (draw && keep && image->Get64(RynDataVideoImage::kBufferOffset) == 0) {
                // The picture's own memory becomes the canvas's (no copy);
                // the writer gets the previous one back in its picture.
                image->SwapPixels(m_pixels);
                // This QImage refers to m_pixels without copying or owning it. The canvas must
                // therefore be set anew, under the same hold of the canvas lock, whenever that
                // memory is swapped or resized. The alpha bytes are not touched on this path,
                // which is why the picture must already be opaque.
                m_canvas = QImage(m_pixels.data, static_cast<int>(w), static_cast<int>(h), static_cast<int>(rowBytes),
                                  QImage::Format_ARGB32_Premultiplied);
            } else if (draw) {
                // The copy keeps the source's row length, so the buffer is sized from the data and
                // not from the width. If no memory is obtained, the canvas turns black and the
                // picture still counts as accepted.
                m_pixels.Resize(static_cast<uint32_t>(size));
                if (!m_pixels.data) {
                    blackenCanvas(w, h);
                } else {
                    // Whole 32-bit pixels with their alpha byte set, in one
                    // pass the compiler vectorises.
                    for (int64_t y = 0; y < h; ++y) {
                        const uint8_t *from = pixels + y * rowBytes;
                        uint8_t *to = m_pixels.data + y * rowBytes;
                        for (int64_t x = 0; x < w; ++x) {
                            uint32_t px;
                            // Copying through a local word needs no 4-byte alignment of the pixel
                            // address, which the checks above do not ask for.
                            std::memcpy(&px, from + 4 * x, 4);
                            // Sets the top byte and leaves the colour alone: 0x00102030 becomes
                            // 0xFF102030. Without it a source with zero alpha would be drawn as
                            // transparent.
                            px |= 0xFF000000u;
                            std::memcpy(to + 4 * x, &px, 4);
                        }
                    }
                    m_canvas = QImage(m_pixels.data, static_cast<int>(w), static_cast<int>(h),
                                      static_cast<int>(rowBytes), QImage::Format_ARGB32_Premultiplied);
                }
            } else {
                // With drawing off the canvas still takes the size of the incoming picture, so
                // pictureRect follows its shape.
                blackenCanvas(w, h);
            }
        }
        UvoEditInfo info(4, 7, 0);
        // The frame number is reported even when drawing is off, and after the canvas lock is
        // released. The signal is emitted on the writer's thread; the viewer receives it through a
        // queued connection.
        info.setCurrentFrame(image->Get64(RynDataVideoImage::kTimeCode));
        info.setTimeBase(image->GetTimeBase(RynDataVideoImage::kFrameRate));
        info.setDropFrame(image->Get64(RynDataVideoImage::kDropFrame) != 0);
        emit setEditInfo(info);
        if (draw)
            scheduleRepaint();
        return 0;
    }
    {
        ZAVAutoLock hold(&m_canvasLock);
        // The width and height may be the very values that were refused; blackenCanvas then keeps
        // the current size. A 0 x 1080 picture arriving on a 1920 x 1080 canvas leaves 1920 x 1080
        // of black.
        blackenCanvas(w, h);
    }
    if (draw)
        scheduleRepaint();
    return 18;
}

void UvoVideoScreen::blackenCanvas(int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        w = m_canvas.width();
        h = m_canvas.height();
    }
    // The new image owns its pixels, so from here on the canvas no longer refers to m_pixels.
    QImage black(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    m_canvas = black;
}

// With this widget as the timer's context, the slot runs in the widget's thread whichever thread
// asked, and is not called once the widget is gone.
void UvoVideoScreen::scheduleRepaint()
{
    // Writers are engine threads: the repaint has to run on the GUI thread.
    QTimer::singleShot(0, this, &UvoVideoScreen::handleUpdateCanvas);
}

// Neither stores the preference nor emits canvasDisplayChanged. The viewer calls this in answer to
// that signal, so a signal from here would go round in a circle.
void UvoVideoScreen::setDrawToDesktop(bool enable)
{
    {
        ZAVAutoLock hold(&m_windowLock);
        m_draw = enable;
        m_window.SetType64(RynDataWindow::kFlag7, enable ? 1 : 0);
    }
    update();
}

void UvoVideoScreen::clearCanvas()
{
    {
        ZAVAutoLock hold(&m_canvasLock);
        // Filled in place: the canvas keeps its size, so the picture's place in the widget does
        // not move.
        m_canvas.fill(Qt::black);
    }
    update();
}

// Fits the canvas into the widget and centres it. A 1920 x 1080 canvas in a 720 x 500 widget is
// the wider shape: its height becomes 720 * 1080 / 1920 = 405 and its top (500 - 405) / 2 = 47. A
// 640 x 480 canvas in 720 x 405 is the narrower: its width becomes 540 and its left edge 90. It
// takes the canvas lock itself, so paintEvent calls it before taking that lock.
QRect UvoVideoScreen::pictureRect() const
{
    int cw, ch;
    {
        ZAVAutoLock hold(&m_canvasLock);
        cw = m_canvas.width();
        ch = m_canvas.height();
    }
    const int W = width();
    const int H = height();
    // With an empty canvas or widget there is no ratio to compute, and the divisions below would
    // be by zero; the whole widget is the answer.
    if (cw <= 0 || ch <= 0 || W <= 0 || H <= 0)
        return QRect(0, 0, W, H);
    if (static_cast<double>(cw) / ch > static_cast<double>(W) / H) {
        const int h = static_cast<int>(static_cast<int64_t>(W) * ch / cw);
        return QRect(0, (H - h) / 2, W, h);
    }
    const int w = static_cast<int>(static_cast<int64_t>(H) * cw / ch);
    return QRect((W - w) / 2, 0, w, H);
}

void UvoVideoScreen::handleUpdateCanvas()
{
    const QRect r = pictureRect();
    // While the picture stays in place, repainting it alone is enough. Once its rectangle has
    // changed, by a new picture shape or a resize, the old picture may lie where bars now belong,
    // so the whole widget is repainted.
    if (r == m_lastRect)
        update(r);
    else
        update();
    m_lastRect = r;
}

void UvoVideoScreen::updateEditInfo(UvoEditInfo)
{
    qDebug() << "UvoVideoScreen::updateEditInfo";
}

QImage UvoVideoScreen::canvasImage() const
{
    ZAVAutoLock hold(&m_canvasLock);
    // A deep copy is needed: the canvas may refer to m_pixels, which the next picture overwrites
    // or swaps away after the lock is released.
    return m_canvas.copy();
}

bool UvoVideoScreen::drawToDesktop() const
{
    ZAVAutoLock hold(&m_windowLock);
    return m_draw;
}

void UvoVideoScreen::paintEvent(QPaintEvent *event)
{
    const QRect r = pictureRect();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QBrush bars = palette().brush(QPalette::Window);
    if (r.left() > 0) {
        painter.fillRect(QRect(0, 0, r.left(), height()), bars);
        // QRect::right() is the last column inside the rectangle, hence the added one. With the
        // picture at 90 and 540 wide in a 720 widget, right() is 629 and the second bar covers 630
        // to 719.
        painter.fillRect(QRect(r.right() + 1, 0, width() - r.right() - 1, height()), bars);
    } else if (r.top() > 0) {
        painter.fillRect(QRect(0, 0, width(), r.top()), bars);
        painter.fillRect(QRect(0, r.bottom() + 1, width(), height() - r.bottom() - 1), bars);
    }
    {
        // Held until the drawing is done, because an engine thread could otherwise replace the
        // canvas or its memory halfway through.
        ZAVAutoLock hold(&m_canvasLock);
        if (m_canvas.width() != width() && m_canvas.height() != height())
            painter.drawImage(r.topLeft(),
                              m_canvas.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            painter.drawImage(r.topLeft(), m_canvas);
    }
    // The red outline marks a running capture. It is drawn on the widget and not into the canvas,
    // so canvasImage does not contain it.
    if (UvoDataSingleton::isCapturing()) {
        painter.setPen(Qt::red);
        painter.setBrush(Qt::NoBrush);
        // An outline covers one pixel more than the width and height it is given, so the reduced
        // size keeps its right and bottom lines inside the picture.
        painter.drawRect(r.left(), r.top(), r.width() - 2, r.height() - 2);
    }
}

ZavMenu *UvoVideoScreen::createCanvasMenu(QWidget *parent)
{
    const bool ccEnabled = UvoPreferences::enableClosedCaptioning();
    const bool cc = UvoPreferences::viewerDrawDesktopCC();
    const int rate = UvoPreferences::viewerCanvasRate();
    auto *menu = new ZavMenu(parent);
    QAction *a = menu->addItem(QStringLiteral("- Canvas Options -"), kItemTitle);
    a->setEnabled(false);
    a->setChecked(false);
    a = menu->addItem(QStringLiteral("Enable Viewer"), kItemViewer);
    a->setChecked(drawToDesktop());
    a = menu->addItem(ccEnabled ? QStringLiteral("Show Closed Captions")
                                : QStringLiteral("Show Closed Captions (Disabled)"),
                      kItemCaptions);
    a->setChecked(cc);
    // The item is greyed when captioning is off, but its check mark still shows the stored choice.
    a->setEnabled(ccEnabled);
    a = menu->addItem(QStringLiteral("- Capture Update Rate -"), kItemTitle);
    a->setEnabled(false);
    a->setChecked(false);
    static const char *const kRates[] = {"Full frame rate", "2 frames per sec", "1 frame per sec",
                                         "0 frames per sec"};
    for (int i = 0; i < 4; ++i) {
        // The position in kRates is the stored rate, so the order of the texts must not change on
        // its own. Stored rate 2 checks "1 frame per sec", whose id is 2002.
        a = menu->addItem(QString::fromLatin1(kRates[i]), kItemFullRate + i);
        a->setChecked(rate == i);
    }
    return menu;
}

void UvoVideoScreen::handleCanvasMenuChoice(int data)
{
    // The choice is carried out under the window lock; its signal goes out
    // after the lock is released.
    enum { None, Display, Captions, Rate } signal = None;
    bool value = false;
    {
        ZAVAutoLock hold(&m_windowLock);
        if (data == kItemViewer) {
            m_draw = !m_draw;
            value = m_draw;
            m_window.SetType64(RynDataWindow::kFlag7, value ? 1 : 0);
            storeSetting("prefs_viewer_draw_desktop", value);
            signal = Display;
            if (!value) {
                // Switching off blackens the picture at once instead of leaving the last frame up.
                // Taking the canvas lock inside the window lock follows the order set in the
                // header.
                ZAVAutoLock canvas(&m_canvasLock);
                m_canvas.fill(Qt::black);
            }
        } else if (data == kItemCaptions) {
            value = !UvoPreferences::viewerDrawDesktopCC();
            m_window.SetType64(RynDataWindow::kFlag8, value ? 1 : 0);
            storeSetting("prefs_viewer_draw_desktop_cc", value);
            signal = Captions;
        } else if (data >= kItemFullRate && data <= kItemNoRate) {
            storeSetting("prefs_viewer_canvas_rate", data - kItemFullRate);
            // The signal carries just whether the rate is below full; the rate itself is in the
            // preference. Id 2002 stores 2 and sends true, id 2000 stores 0 and sends false.
            value = data != kItemFullRate;
            signal = Rate;
        }
    }
    // The preferences dialog, when it exists, moves its control to the
    // stored value; outside the window lock, since its announcement can come
    // back to this screen.
    switch (signal) {
    case Display:
        UvoPreferences::updateGuiFromPreference(1);
        // The viewer answers this by calling setDrawToDesktop, which takes the window lock again.
        emit canvasDisplayChanged(value);
        break;
    case Captions:
        UvoPreferences::updateGuiFromPreference(2);
        emit canvasDisplayCCChanged(value);
        break;
    case Rate:
        UvoPreferences::updateGuiFromPreference(3);
        emit canvasRateChanged(value);
        break;
    case None:
        // An id that matched no branch has changed nothing, so there is no signal and no repaint.
        return;
    }
    update();
}

void UvoVideoScreen::contextMenuEvent(QContextMenuEvent *event)
{
    ZavMenu *menu = createCanvasMenu(this);
    QAction *chosen = menu->exec(event->globalPos() - QPoint(10, 10));
    // Closing the menu without a choice gives null, and nothing changes.
    if (chosen)
        handleCanvasMenuChoice(chosen->data().toInt());
    // The chosen action belongs to the menu, so the menu is deleted after the action's data has
    // been read. Left to its parent, each menu would stay until the screen is destroyed.
    delete menu;
}
