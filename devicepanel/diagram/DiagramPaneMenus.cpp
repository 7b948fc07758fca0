// The diagram's routing menus: a right click on an item builds the menu of
// that signal point from the device's capabilities, marks the current
// choices from the snapshot and broadcasts the picked entry to the panes.
// Entry data ranges tell the entries apart (see the constants below).
#include "devicepanel/diagram/DiagramPane.h"

#include <QAction>
#include <QContextMenuEvent>

#include "devicepanel/diagram/DiagramItem.h"
#include "devicepanel/support/DpDeviceCaps.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpSelectCodes.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavMenu.h"

namespace
{
// Carried by captions and by the lone placeholder entries of signal points that offer nothing.
// BuildContextMenu disables this code as its last step, so 9000 should not reach MenuChoice, whose
// range tests would take it for a real choice.
constexpr int kHeading = 9000;
// Added to a secondary format number, so format 9 travels as 1809. The highest format in
// kSecondaryFormats is 34, which gives 1834 and stays below the transport codes that start at
// 3999.
constexpr int kSecondaryBase = 1800;
// Added to an HDMI or analog output selection. The entries run from 1500 to 1510, below
// kSecondaryBase, which is how MenuChoice tells a source from a format.
constexpr int kOutputSelectBase = 1500;
// Added to an input type code, for example 5300 for type 300. The source entries end at 5600 and
// must stay at or below 6000, because the SDI input menu uses 6001 and up for its signal modes.
constexpr int kInputSourceBase = 5000;

// Primary formats offered by the frame-buffer menu, in menu order.
const int kPrimaryFormats[] = {34, 32, 33, 21, 17, 4,   5,   1,   2,   3,   6,   7,   28,  29,  30,  11,
                               12, 10, 8,  9,  18, 19,  20,  23,  24,  25,  13,  14,  26,  112, 113, 15,
                               16, 27, 115, 116, 114, 111, 110, 80, 81,  82,  83,  84,  85,  92,  93,  100,
                               101, 102, 86, 87, 88, 89, 90, 91, 96, 97, 106, 107, 103, 104, 105};
// Secondary formats (no 2K at high rate, no UHD/4K), in menu order.
const int kSecondaryFormats[] = {34, 32, 33, 21, 17, 4,  5,  1,  2,  3,  6,  7,  28, 29, 30, 11,
                                 12, 10, 8,  9,  18, 19, 20, 23, 24, 25, 13, 14, 26, 15, 16, 27};

QString FormatName(int format) { return VideoFormatNames(format); }

void AddHeading(ZavMenu& menu, const char* text) { menu.addItem(QString::fromLatin1(text), kHeading); }

void SetAllEnabled(ZavMenu& menu, bool enabled)
{
    for (QAction* a : menu.actions())
        a->setEnabled(enabled);
}

VRDDeviceID Vid(int id) { return VRDDeviceID(id); }
} // namespace

// A negative value is sign-extended: the -1 of the Auto transport becomes 0xFFFFFFFFFFFFFFFF, so a
// receiver has to narrow it back to a signed int.
void DiagramPane::Send(DpMessage type, int value)
{
    // The value travels as a signed 32-bit number widened to 64 bits.
    emit BroadcastMessage(type, uint64_t(int64_t(value)));
}

// Appends the formats an output can be converted to from the current primary format. Both SDI and
// HDMI/analog output menus end with this block, so its codes must not collide with those of either
// menu.
void DiagramPane::AddSecondaryFormatBlock(ZavMenu& menu)
{
    if (!CanDoSecondaryFormat())
        return;
    const DeviceState& s = *state();
    const int id = deviceInfo() ? int(deviceInfo()->deviceID) : 0;
    menu.addSeparator();
    AddHeading(menu, "- Secondary Format Select -");
    const bool capture = DeviceCanDoCapture(Vid(id));
    for (int f : kSecondaryFormats) {
        // The device must support both ends of the conversion. If it cannot do the current primary
        // format, every candidate is skipped and only the heading remains.
        if (!DeviceCanDoVideoFormat(Vid(id), VRDVideoFormat(s.videoFormat)) || !DeviceCanDoVideoFormat(Vid(id), VRDVideoFormat(f)))
            continue;
        if (id == DEVICE_ID_RVE_PLUS && Is2KFormat(s.videoFormat))
            continue;
        // Converting from primary to secondary serves the outputs. The opposite direction counts
        // only on a device that can capture, where the conversion can sit on the input side
        // instead.
        const bool possible = IsConversionSupported(s.videoFormat, f) || (capture && IsConversionSupported(f, s.videoFormat));
        if (possible)
            menu.addItem(FormatName(f), kSecondaryBase + f);
    }
}

// Shared by the SDI, HDMI and analog input menus, so a right click on one input can switch to a
// different one. Each code is kInputSourceBase plus an input type, which MenuChoice turns back
// into an input index.
void DiagramPane::AddInputSourceEntries(ZavMenu& menu)
{
    const VRDDeviceInfo* info = deviceInfo();
    const int sdi = info ? info->numVideoInputs : 0;
    if (!info || sdi + 2 * info->numAnalogVideoOutputs < 2) {
        // The heading code makes this entry a label only, so the menu still opens but has nothing
        // to pick.
        menu.addItem(QStringLiteral("Input"), kHeading);
        return;
    }
    const bool quad = DeviceCapsFor(info).quad;
    if (sdi == 1) {
        menu.addItem(QStringLiteral("SDI"), 5100);
    } else {
        // Devices with eight or more SDI inputs list SDI 1 to SDI 4 (5100 to 5103), others SDI 1
        // and SDI 2.
        const int named = sdi >= 8 ? 4 : 2;
        for (int i = 0; i < named; ++i)
            menu.addItem(QStringLiteral("SDI %1").arg(i + 1), 5100 + i);
        menu.addItem(QStringLiteral("Dual Link"), 5400);
        if (quad) {
            menu.addItem(QStringLiteral("UHD/4K 2-wire"), 5500);
            menu.addItem(QStringLiteral("UHD/4K 4-wire"), 5600);
        }
    }
    if (info->numHDMIVideoInputs > 0)
        menu.addItem(QStringLiteral("HDMI"), 5300);
    if (info->numAnalogVideoInputs > 0)
        menu.addItem(QStringLiteral("Analog"), 5200);
}

// Leaves the menu empty and returns NoMenu for a null item, without a device state, or for an item
// type that has no menu; ContextMenu then opens nothing. The returned kind must go to MenuChoice
// with the picked data, because the same number means different things in different menus.
DiagramPane::MenuKind DiagramPane::BuildContextMenu(ZavMenu& menu, const DiagramItem* item)
{
    if (!item || !state())
        return NoMenu;
    const DeviceState& s = *state();
    const VRDDeviceInfo* info = deviceInfo();
    const int id = info ? int(info->deviceID) : 0;
    const DpDeviceCaps caps = DeviceCapsFor(info);
    // The snapshot holds an input index, but the entries carry input types, so the index is
    // translated before it is compared with them.
    const int currentInput = kInputSourceBase + getInputVideoTypeForIndex(id, s.videoInput);
    MenuKind kind = NoMenu;
    switch (item->itemType) {
    case FrameBuffer: {
        kind = FrameBufferMenu;
        for (int f : kPrimaryFormats)
            if (DeviceCanDoVideoFormat(Vid(id), VRDVideoFormat(f)) && !(id == DEVICE_ID_RVE_PLUS && Is2KFormat(f)))
                menu.addItem(FormatName(f), f);
        menu.checkItemsWithData(s.videoFormat, true, false);
        // With an owner signature set, or a default output mode of 0, the menu still opens to show
        // the current format but none of its entries can be chosen.
        SetAllEnabled(menu, s.ownerSignature == 0 && s.defaultVideoOutputMode != 0);
        break;
    }
    case SdiInput: {
        kind = SdiInputMenu;
        // The second section exists only for devices with RGB or stereo input. Without it the
        // source entries stand alone and need no caption.
        const bool heading = caps.dualLinkRgb || caps.stereoInput;
        if (heading)
            AddHeading(menu, "- Source -");
        AddInputSourceEntries(menu);
        if (heading) {
            menu.addSeparator();
            AddHeading(menu, "- SDI Select -");
            menu.addItem(QStringLiteral("YUV"), 6001);
            if (caps.dualLinkRgb) {
                menu.addItem(QStringLiteral("RGB-SMPTE"), 6002);
                menu.addItem(QStringLiteral("RGB-Full"), 6003);
            }
            if (caps.stereoInput)
                menu.addItem(QStringLiteral("Stereo 3D"), 6004);
        }
        menu.checkItemsWithData(currentInput, true, false);
        // Index 0 has its own mode field and other SDI inputs share the second one. The RGB range
        // comes from input 1 in both cases.
        const int mode = item->itemIndex != 0 ? s.sdiInput2FormatSelect : s.sdiInput1FormatSelect;
        menu.checkItemsWithData(EncodeSdiInputSelect(mode, s.sdiInput1RgbRange), true, false);
        if (IsHighRateProgressiveFormat(s.videoFormat) || IsDualLinkVideoFormat(s.videoFormat)) {
            menu.enableItemsWithData(6002, false, true);
            menu.enableItemsWithData(6003, false, true);
        }
        if (IsQuadFormat(s.videoFormat))
            menu.enableItemsWithData(6004, false, true);
        break;
    }
    case HdmiInput:
    case AnalogInput:
        kind = InputSourceMenu;
        AddInputSourceEntries(menu);
        menu.checkItemsWithData(currentInput, true, false);
        break;
    case SdiOutput: {
        kind = SdiOutputMenu;
        const int n = item->itemIndex;
        const int outputs = info ? info->numVideoOutputs : 0;
        // On a quad device the fifth output has no source choice, only a label. UpdateOutputs
        // likewise gives it a fixed 4K Quarter converter while a quad format runs.
        if (n == 4 && outputs > 0 && caps.quad) {
            menu.addItem(QStringLiteral("SDI Out Auto"), kHeading);
        } else if (outputs > 0) {
            AddHeading(menu, "- SDI Out Select -");
            menu.addItem(QStringLiteral("Primary"), 1000);
            if (CanDoSecondaryFormat())
                menu.addItem(QStringLiteral("Secondary"), 1001);
            if (caps.dualLinkRgb) {
                menu.addItem(QStringLiteral("RGB-SMPTE"), 1002);
                menu.addItem(QStringLiteral("RGB-Full"), 1003);
            }
            if (caps.videoPlusKey)
                menu.addItem(QStringLiteral("Video+Key"), 1004);
            if (caps.stereoOutput)
                menu.addItem(QStringLiteral("Stereo 3D"), 1005);
            // The dual-stream transports need a second output. Their codes are 4000 plus the
            // transport, so Auto at 3999 stands for -1, Dual Link for 3 and 3Gb for 4.
            if (outputs > 1 && caps.transportChoice) {
                menu.addSeparator();
                AddHeading(menu, "- Transport -");
                if (caps.quad)
                    menu.addItem(QStringLiteral("Auto"), 3999);
                menu.addItem(QStringLiteral("Dual Link"), 4003);
                menu.addItem(QStringLiteral("3Gb"), 4004);
            }
            if (caps.quad) {
                menu.addSeparator();
                // These codes are 4500 plus the transport, so 2-wire is 0, 4-wire is 1 and SMPTE
                // 425 is 2, the value DrawSdiOutputLines tests for its bundle.
                AddHeading(menu, "- 4K/UHD Transport -");
                menu.addItem(QStringLiteral("Quadrants 4-wire"), 4501);
                menu.addItem(QStringLiteral("Quadrants 2-wire"), 4500);
                if (DeviceHasSmpte425Output(uint32_t(id)))
                    menu.addItem(QStringLiteral("SMPTE 425"), 4502);
            }
            AddSecondaryFormatBlock(menu);
        } else {
            menu.addItem(QStringLiteral("SDI Out"), kHeading);
        }
        // The fifth output is stored in a field of its own. The range test keeps other indexes
        // from reading outside the first four array entries.
        const int sel = n == 4 ? s.sdiOutput5 : (n >= 0 && n < 4 ? s.sdiOutput[n] : 0);
        menu.checkItemsWithData(EncodeSdiOutputSelect(sel, s.sdiOutput1RgbRange, false), true, false);
        menu.checkItemsWithData(4000 + s.dualStreamTransport, true, false);
        menu.checkItemsWithData(4500 + s.fourKOutputTransport, true, false);
        break;
    }
    case HdmiOutput:
    case AnalogOutput: {
        const bool hdmi = item->itemType == HdmiOutput;
        kind = hdmi ? HdmiOutputMenu : AnalogOutputMenu;
        const int outputs = info ? (hdmi ? info->numHDMIVideoOutputs : info->numAnalogVideoOutputs) : 0;
        if (outputs > 0) {
            AddHeading(menu, hdmi ? "- HDMI Out Select -" : "- Analog Out Select -");
            menu.addItem(QStringLiteral("Primary"), 1500);
            if (CanDoSecondaryFormat())
                menu.addItem(QStringLiteral("Secondary"), 1501);
            if (caps.quad) {
                if (DeviceCanDoFunction(uint32_t(id), kFn4kQuarterOutput)) {
                    if (hdmi)
                        menu.addItem(QStringLiteral("4K 1/2 Framerate"), 1510);
                    menu.addItem(QStringLiteral("4K Quarter"), 1509);
                }
                // Quadrants 1 to 4 become 1505 to 1508, which are selections 5 to 8. Together with
                // 9 for 4K Quarter and 10 for half rate they are the values QuadrantMode
                // translates.
                for (int q = 1; q <= 4; ++q)
                    menu.addItem(QStringLiteral("Quadrant %1").arg(q), 1504 + q);
            }
            AddSecondaryFormatBlock(menu);
        } else {
            menu.addItem(hdmi ? QStringLiteral("HDMI Out") : QStringLiteral("Analog Out"), kHeading);
        }
        menu.checkItemsWithData(kOutputSelectBase + (hdmi ? s.hdmiOutputSelect : s.analogOutput), true, false);
        menu.checkItemsWithData(kSecondaryBase + s.secondaryVideoFormat, true, false);
        break;
    }
    // Holds two independent choices in one menu: the reference source uses 0 to 2 and the LTC
    // switch 1000 and 1001, so each is marked by its own call.
    case Reference:
        kind = ReferenceMenu;
        if (caps.ltcOnReference)
            AddHeading(menu, "- Genlock -");
        menu.addItem(QStringLiteral("Free Run"), 0);
        menu.addItem(QStringLiteral("Ref In"), 1);
        menu.addItem(QStringLiteral("Video In"), 2);
        if (caps.ltcOnReference) {
            AddHeading(menu, "- LTC / Ref Select -");
            menu.addItem(QStringLiteral("Reference"), 1000);
            menu.addItem(QStringLiteral("LTC In"), 1001);
        }
        menu.checkItemsWithData(s.displayReferenceSelect, true, false);
        menu.checkItemsWithData(1000 + (s.ltcOnReferenceInput ? 1 : 0), true, false);
        break;
    default:
        return NoMenu;
    }
    menu.enableItemsWithData(kHeading, false, true);
    return kind;
}

// Undoes the offsets added while the menu was built and sends the plain value. The item serves
// only to tell index 0 from the rest; a null item counts as not first.
void DiagramPane::MenuChoice(MenuKind kind, const DiagramItem* item, int data)
{
    const int id = deviceInfo() ? int(deviceInfo()->deviceID) : 0;
    const bool first = item && item->itemIndex == 0;
    switch (kind) {
    case FrameBufferMenu: Send(kMsgPrimaryFormat, data); break;
    case InputSourceMenu: Send(kMsgInputSelect, GetIndexForInputVideoType(id, data - kInputSourceBase)); break;
    case SdiInputMenu:
        // Codes up to 6000 are sources: 5300 becomes type 300 and then the index of that input on
        // this device. Anything higher is a signal mode.
        if (data <= 6000) {
            Send(kMsgInputSelect, GetIndexForInputVideoType(id, data - kInputSourceBase));
        } else {
            int mode = 0, range = 0;
            DecodeSdiInputSelect(data, mode, range);
            Send(kMsgSdiInputMode, mode);
            // Only mode 1 has a range to pass on, and the mode message goes out before it.
            if (mode == 1)
                Send(kMsgSdiInputRgbRange, range);
        }
        break;
    case SdiOutputMenu:
        // The tests run from the highest range down and depend on that order, since 4502 would
        // also pass each later one. So 4502 sends 2, 3999 sends -1 and 1809 sends format 9, while
        // a source such as 1004 is sent with its base still included.
        if (data >= 4500)
            Send(kMsg4kTransport, data - 4500);
        else if (data >= 3999)
            Send(first ? kMsgSdiOut1Transport : kMsgSdiOut2Transport, data - 4000);
        else if (data >= 1801)
            Send(first ? kMsgSdiOut1Format : kMsgSdiOut2Format, data - kSecondaryBase);
        else
            Send(first ? kMsgSdiOut1Source : kMsgSdiOut2Source, data);
        break;
    case HdmiOutputMenu:
    case AnalogOutputMenu: {
        const bool hdmi = kind == HdmiOutputMenu;
        // For example, 1510 sends selection 10 and 1809 sends format 9.
        if (data <= kSecondaryBase)
            Send(hdmi ? kMsgHdmiOutSource : kMsgAnalogOutSource, data - kOutputSelectBase);
        else
            Send(hdmi ? kMsgHdmiOutFormat : kMsgAnalogOutFormat, data - kSecondaryBase);
        break;
    }
    case ReferenceMenu:
        if (data < 1000)
            Send(kMsgReferenceSource, data);
        else
            Send(kMsgLtcOnReference, data - 1000);
        break;
    case NoMenu: break;
    }
}

void DiagramPane::RunMenu(ZavMenu& menu, MenuKind kind, const DiagramItem* item, const QPoint& globalPos)
{
    // Moving the menu up and left by 10 pixels opens it with the pointer just inside its corner.
    // The call blocks until the menu closes and returns null if it was dismissed.
    QAction* chosen = menu.exec(globalPos - QPoint(10, 10));
    if (!chosen)
        return;
    bool ok = false;
    // An action whose data is not a number leaves ok false, so nothing is broadcast for it.
    const int data = chosen->data().toInt(&ok);
    if (ok)
        MenuChoice(kind, item, data);
}

void DiagramPane::ContextMenu(QContextMenuEvent* event, DiagramItem* item)
{
    if (!event || !item)
        return;
    // The menu lives on the stack until RunMenu returns, which keeps the chosen action valid while
    // its data is read.
    ZavMenu menu;
    const MenuKind kind = BuildContextMenu(menu, item);
    if (kind == NoMenu)
        return;
    RunMenu(menu, kind, item, event->globalPos());
}
