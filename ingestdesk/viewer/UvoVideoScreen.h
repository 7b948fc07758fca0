// The viewer's picture area, and at the same time the media-framework node
// the engines draw previews into (link 6 of every engine). Keeps the latest
// frame as its canvas, shows it letterboxed or pillarboxed, reports the
// number of every shown frame and turns audio blocks into meter levels.
//
// Lock order, everywhere: the viewer state's lock, then this screen's window
// lock, then its canvas lock. Signals are never emitted under the window lock,
// because the slots they reach may take it again.
#pragma once

#include "base/system/ZAVLock.h"
#include "ingestdesk/engines/PreviewCanvas.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/viewer/AudioMeterData.h"
#include "media/core/RynBuffer.h"
#include "media/core/RynIo.h"
#include "media/core/data/RynDataWindow.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class RynDataBlip;
class RynDataVideoImage;
class ZavMenu;

class UvoVideoScreen : public QWidget, public RynIo, public PreviewCanvas
{
    Q_OBJECT
public:
    explicit UvoVideoScreen(QWidget *parent = nullptr);
    ~UvoVideoScreen() override;

    int Open() override;
    int Close() override;
    int Query(RynData *data) override;
    int Set(RynData *data) override;
    int Read(RynData *data) override;
    int Write(RynData *data) override;
    // A frame of the capture engine's preview thread whose opaque picture
    // the screen keeps instead of copying it (PreviewCanvas).
    int WriteKeeping(RynDataFrame *frame) override;

    void setDrawToDesktop(bool enable);
    void clearCanvas();
    // Where the canvas is drawn inside the widget, keeping its aspect.
    QRect pictureRect() const;

    // The canvas menu as the context-menu handler shows it (the caller owns
    // it), and what a chosen item's data does.
    ZavMenu *createCanvasMenu(QWidget *parent);
    void handleCanvasMenuChoice(int data);

    // Copies of the current state, for the viewer and tests.
    QImage canvasImage() const;
    bool drawToDesktop() const;

signals:
    void setEditInfo(UvoEditInfo info);
    void updateVuMeters(AudioMeterData data);
    void canvasDisplayChanged(bool enable);
    void canvasDisplayCCChanged(bool enable);
    void canvasRateChanged(bool enable);

public slots:
    void handleUpdateCanvas();
    void updateEditInfo(UvoEditInfo info);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int writeBlip(RynDataBlip *blip);
    // keep: the picture's memory becomes the canvas's (it is opaque).
    int writeImage(RynDataVideoImage *image, bool keep = false);
    // Replaces the canvas by a black picture of w x h (the current size when
    // that is not a usable picture size). Caller holds the canvas lock.
    void blackenCanvas(int64_t w, int64_t h);
    void scheduleRepaint();

    mutable ZAVLock m_windowLock;
    RynDataWindow m_window;
    RynBuffer m_pixels;
    mutable ZAVLock m_canvasLock;
    QImage m_canvas;
    bool m_draw = true;
    AudioMeterData m_meters;
    QRect m_lastRect;
};
