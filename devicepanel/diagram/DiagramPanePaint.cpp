// The diagram's connection lines between the frame buffer and its inputs and
// outputs: single lines, and joined pairs and bundles for dual-link and
// quad-link signals. Lines run in the normal pen, or the alarm pen for an
// unusable signal; line state 3 means no line.
#include "devicepanel/diagram/DiagramPane.h"

#include <QPainter>
#include <QPolygon>

#include "devicepanel/diagram/DiagramItem.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/src/VRDDeviceFeatures.h"

namespace
{
// Truncates toward zero, as the joint positions are whole pixels.
int Whole(double v) { return int(v); }
} // namespace

// Only state 2 selects the alarm pen. State 3 would get the normal pen here, so a caller that
// wants no line must test for it first.
const QPen& DiagramPane::PenFor(int lineState) const { return lineState == 2 ? mAlarmPen : mNormalPen; }

// The line stays level at the input's own height, taking only the x position from the frame
// buffer, so inputs at different heights get parallel lines.
void DiagramPane::DrawInputLine(QPainter& p, const DiagramItem* input, const DiagramItem* fb, int lineState) const
{
    if (lineState == 3)
        return;
    p.setPen(PenFor(lineState));
    p.drawLine(input->outAnchor[0], input->outAnchor[1], fb->inAnchor[0], input->outAnchor[1]);
}

void DiagramPane::DrawOutputLine(QPainter& p, const DiagramItem* fb, const DiagramItem* output) const
{
    if (output->lineState == 3)
        return;
    p.setPen(PenFor(output->lineState));
    p.drawLine(fb->outAnchor[0], output->inAnchor[1], output->inAnchor[0], output->inAnchor[1]);
}

// Draws two lines that leave their inputs level, bend at a shared x and run on side by side to the
// frame buffer. For heights 50 and 81, the bend of 0.44 moves them to 63 and 67. With x running
// from 110 to 205 and fx 0.13, the joint falls at 122.
void DiagramPane::DrawJoinedInputLines(QPainter& p, const DiagramItem* a, const DiagramItem* b, const DiagramItem* fb,
                                       int stateA, int stateB, double fx) const
{
    // The first input decides for the pair: if it has no line, neither is drawn.
    if (stateA == 3)
        return;
    const double bend = 0.44;
    const int ax = a->outAnchor[0], fbx = fb->inAnchor[0];
    const int yA = a->outAnchor[1], yB = b->outAnchor[1];
    const int jx = Whole((1 - fx) * ax + fx * fbx);
    const int jyA = Whole((1 - bend) * yA + bend * yB);
    const int jyB = Whole((1 - bend) * yB + bend * yA);
    p.setPen(PenFor(stateA));
    p.drawPolyline(QPolygon({QPoint(ax, yA), QPoint(jx, yA), QPoint(jx, jyA), QPoint(fbx, jyA)}));
    // Once the pair is drawn, a second input that is not in use counts as a fault of the pair, so
    // state 3 takes the alarm pen here instead of hiding the line.
    p.setPen(stateB == 2 || stateB == 3 ? mAlarmPen : mNormalPen);
    p.drawPolyline(QPolygon({QPoint(ax, yB), QPoint(jx, yB), QPoint(jx, jyB), QPoint(fbx, jyB)}));
}

// The mirror image of the joined input lines. The fraction is measured from the frame buffer, so
// 0.87 puts the joint as close to the outputs as 0.13 does to the inputs. State 3 is not tested
// and would draw in the normal pen.
void DiagramPane::DrawJoinedOutputLines(QPainter& p, const DiagramItem* fb, const DiagramItem* a, const DiagramItem* b,
                                        int stateA, int stateB, double fx) const
{
    const double bend = 0.44;
    const int fbx = fb->outAnchor[0], ax = a->inAnchor[0], bx = b->inAnchor[0];
    const int yA = a->inAnchor[1], yB = b->inAnchor[1];
    const int jx = Whole((1 - fx) * fbx + fx * ax);
    const int jyA = Whole((1 - bend) * yA + bend * yB);
    const int jyB = Whole((1 - bend) * yB + bend * yA);
    p.setPen(PenFor(stateA));
    p.drawPolyline(QPolygon({QPoint(fbx, jyA), QPoint(jx, jyA), QPoint(jx, yA), QPoint(ax, yA)}));
    p.setPen(PenFor(stateB));
    p.drawPolyline(QPolygon({QPoint(fbx, jyB), QPoint(jx, jyB), QPoint(jx, yB), QPoint(bx, yB)}));
}

void DiagramPane::DrawSdiInputLines(QPainter& p)
{
    const DeviceState& s = *state();
    const DiagramItem* fb = mFrameBuffer;
    const int count = mSdiInputs.size();
    auto in = [this](int i) { return mSdiInputs.at(i); };
    // A pair whose second member is missing draws the first member's line alone.
    auto pair = [&](int i, double fx) {
        if (i + 1 < count)
            DrawJoinedInputLines(p, in(i), in(i + 1), fb, in(i)->lineState, in(i + 1)->lineState, fx);
        else if (i < count)
            DrawInputLine(p, in(i), fb, in(i)->lineState);
    };
    // In this case the first two inputs carry the whole signal, so one pair is drawn and the lines
    // of the other inputs are left out.
    if (IsVpidStandard22(state()->inputVpid[0]) || s.inputState[0] == 4) {
        pair(0, 0.13);
        return;
    }
    const bool bundles = DeviceHasFourInputBundles(deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0u);
    for (int i = 0; i < count;) {
        // Inputs beyond the snapshot's array count as state 0 and get a single line.
        const int st = i < DeviceState::kInputStates ? s.inputState[i] : 0;
        if (bundles && (st == 5 || st == 7 || st == 8)) {
            if (i + 3 < count) {
                const int ls = in(i)->lineState;
                // The bundle nests the middle pair inside the outer one, all four in the first
                // input's state. With inputs at heights 0, 30, 60 and 90, the inner line has
                // already dropped to 43 when the outer one descends from 0 to 39 at 0.17, so they
                // do not cross; swapping the fractions would make them cross.
                DrawJoinedInputLines(p, in(i + 1), in(i + 2), fb, ls, ls, 0.13);
                DrawJoinedInputLines(p, in(i), in(i + 3), fb, ls, ls, 0.17);
                i += 4;
            } else {
                ++i;  // an incomplete bundle draws nothing
            }
        } else if (st == 3 || st == 6) {
            pair(i, 0.13);
            // Steps over both members of the pair, or over the single one left at the end of the
            // list, so that the loop always advances.
            i += i + 1 < count ? 2 : 1;
        } else {
            DrawInputLine(p, in(i), fb, in(i)->lineState);
            ++i;
        }
    }
}

void DiagramPane::DrawSdiOutputLines(QPainter& p)
{
    const DeviceState& s = *state();
    const DiagramItem* fb = mFrameBuffer;
    const int count = mSdiOutputs.size();
    auto out = [this](int i) { return mSdiOutputs.at(i); };
    auto pair = [&](int i, int j, int stateA, int stateB, double fx) {
        if (i < count && j < count)
            DrawJoinedOutputLines(p, fb, out(i), out(j), stateA, stateB, fx);
        else if (i < count)
            DrawOutputLine(p, fb, out(i));
    };
    // In mode 0 the output transport and the format decide whether the outputs form one bundle; in
    // mode 1 the VPID arriving on the first input does.
    const bool bundle = (s.channel1Mode == 0 && s.fourKOutputTransport == 2 && IsQuadFormat(s.videoFormatCopy)) ||
                        (s.channel1Mode == 1 && IsVpidStandard22(state()->inputVpid[0]));
    if (bundle) {
        const int stored = settings() ? settings()->GetSdiOutput(0, false) : 0;
        // With a nonzero stored selection or a high-rate 4K format all four outputs are joined as
        // nested pairs. Otherwise only the third and fourth are joined and the first two get no
        // line.
        if (stored != 0 || IsHighRate4kFormat(s.videoFormatCopy)) {
            // State 3 merely fills in for outputs the device lacks. The pair helper checks the
            // list size before it touches an item.
            const int s1 = count > 0 ? out(0)->lineState : 3, s2 = count > 1 ? out(1)->lineState : 3;
            pair(1, 2, s1, s2, 0.87);
            pair(0, 3, s1, s2, 0.83);
        } else {
            pair(2, 3, count > 2 ? out(2)->lineState : 3, count > 3 ? out(3)->lineState : 3, 0.87);
        }
        return;
    }
    const bool bundles = DeviceHasFourInputBundles(deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0u);
    for (int i = 0; i < count;) {
        const int st = i < DeviceState::kOutputStates ? s.outputState[i] : 0;
        if (bundles && (st == 5 || st == 7 || st == 8)) {
            if (i + 3 < count) {
                const int s1 = out(i)->lineState, s2 = out(i + 1)->lineState;
                DrawJoinedOutputLines(p, fb, out(i + 1), out(i + 2), s1, s2, 0.87);
                // The outer pair bends nearer the frame buffer than the inner one, mirroring the
                // input side.
                DrawJoinedOutputLines(p, fb, out(i), out(i + 3), s1, s2, 0.83);
                i += 4;
            } else {
                ++i;
            }
        } else if ((st == 3 || st == 6) && i + 1 < count) {
            DrawJoinedOutputLines(p, fb, out(i), out(i + 1), out(i)->lineState, out(i + 1)->lineState, 0.87);
            i += 2;
        } else {
            // Also takes a paired output whose partner is missing.
            DrawOutputLine(p, fb, out(i));
            ++i;
        }
    }
}

void DiagramPane::paintEvent(QPaintEvent*)
{
    // Every line has one end at the frame buffer, and the SDI helpers read the state unchecked, so
    // both must exist before drawing starts.
    if (!mBuilt || !mFrameBuffer || !state())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSdiInputLines(p);
    for (const DiagramItem* input : {mHdmiInput, mAnalogInput}) {
        if (!input || input->lineState == 3)
            continue;
        p.setPen(PenFor(input->lineState));
        p.drawLine(input->outAnchor[0], input->outAnchor[1], mFrameBuffer->inAnchor[0], input->outAnchor[1]);
    }
    DrawSdiOutputLines(p);
    for (const DiagramItem* output : {mHdmiOutput, mAnalogOutput})
        if (output)
            DrawOutputLine(p, mFrameBuffer, output);
}
