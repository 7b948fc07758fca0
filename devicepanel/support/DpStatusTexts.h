// The short texts and states the signal-flow diagram and some pane labels show
// for the reference and HDMI connectors, the analog output type and the
// time-lapse capture, computed from the device snapshot alone so that the
// diagram and the panes always agree.
#pragma once

#include <QString>

#include "devicepanel/state/DeviceState.h"

class DpStatusTexts
{
public:
    explicit DpStatusTexts(const DeviceState& state) : mState(state) {}

    QString RefInLabelText() const;
    QString HdmiInLabelText(int input) const;
    QString HdmiInFormatText(int input) const;
    QString HdmiOutLabelText() const;
    QString HdmiOutColorText() const;
    QString AnalogOutTypeText() const;
    // The primary format's label; a RAW first frame buffer shows the picture
    // it really carries (UHD/4K, rate doubled when kVRegRateMultiplier is above 1).
    QString FrameBufferFormatText() const;
    // 0 off, 1 capture shorter than the interval, 2 no capture length, 3 otherwise.
    int TimelapseState() const;

private:
    // The snapshot's input format, or 0 for an index the snapshot has not.
    int InputFormat(int input) const;

    const DeviceState& mState;
};
