// The diagram pane's life and its item set: pictures, pens, the rebuild for
// the current device from the item table, item placement and labels.
#include "devicepanel/diagram/DiagramPane.h"

#include <QLabel>
#include <QPaintEvent>

#include "devicepanel/diagram/ConverterItem.h"
#include "devicepanel/diagram/DiagramItem.h"
#include "devicepanel/diagram/DiagramItemTable.h"
#include "devicepanel/support/DpDeviceTables.h"

// Q_INIT_RESOURCE must be called outside any namespace; the pictures live in
// a static library, so they are registered before the first use.
static void InitDiagramResources()
{
    Q_INIT_RESOURCE(devicepanel);
}

namespace
{
QPixmap Load(const char* name) { return QPixmap(QString::fromLatin1(name)); }

// Plain and alarm frame-buffer art per layout family.
const char* const kFrameBufferArt[16] = {
    ":/media/fb_t3.png",      ":/media/fb_t3_c.png",   ":/media/fb_rvi.png",  ":/media/fb_rvi_c.png",
    ":/media/fb_t3g.png",     ":/media/fb_t3g_c.png",  ":/media/fb_ondrahd.png", ":/media/fb_ondrahd_c.png",
    ":/media/fb_quad.png",    ":/media/fb_quad_c.png", ":/media/fb_v1.png",   ":/media/fb_v1_c.png",
    ":/media/fb_v1.png",      ":/media/fb_v1_c.png",   ":/media/fb_5slot.png", ":/media/fb_5slot_c.png"};

// The reference counts as left although it is no input; the answer decides the item's column, the
// label alignment and the converter's side.
bool IsLeftSide(int type) { return type == SdiInput || type == HdmiInput || type == AnalogInput || type == Reference; }
} // namespace

const char* const DiagramPane::kPixelFormatNames[27] = {
    "YUV-10", "YUV-8",  "RGBA-8",     "ARGB-8",     "RGB-10",     "YUY2-8",  "ABGR-8",  "RGB-10",  "YUV-DPX10",
    "DVCProHD", "QRez", "DVCProHD",   "RGB-8",      "BGR-8",      "YUVA-10", "RGB-L10", "RGB-16",  "ProRes-YUV",
    "ProRes-DVC", "ProRes-HDV", "RGB-P10", "ARGB-10", "ARGB-16", "??",      "RAW-10",  "RAW-10",  "None"};

DiagramPane::DiagramPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
    : QWidget(parent)
{
    InitDiagramResources();
    setShared(state, info, settings);
    if (settings)
        settings->LoadDefaults();
    // Pictures lie in pairs: family f has its plain art at 2f and its alarm art at 2f + 1, so
    // family 3 uses entries 6 and 7.
    for (int i = 0; i < 16; ++i)
        mFrameBufferArt[i] = Load(kFrameBufferArt[i]);
    // The position in each list is the icon slot, and so the item state, that shows the picture.
    // Only SDI has a fourth one; the reference looks the same in states 0 and 1.
    const char* const sdi[] = {":/media/sdi.png", ":/media/sdi_s.png", ":/media/sdi_c.png", ":/media/sdi_d.png"};
    const char* const hdmi[] = {":/media/hdmi.png", ":/media/hdmi_s.png", ":/media/hdmi_c.png"};
    const char* const analog[] = {":/media/analog.png", ":/media/analog_s.png", ":/media/analog_c.png"};
    const char* const ref[] = {":/media/refin.png", ":/media/refin.png", ":/media/refin_c.png"};
    const char* const conv[] = {":/media/converter.png", ":/media/converter_down.png", ":/media/converter_up.png"};
    for (int i = 0; i < 4; ++i)
        mSdiIcons[i] = Load(sdi[i]);
    for (int i = 0; i < 3; ++i) {
        mHdmiIcons[i] = Load(hdmi[i]);
        mAnalogIcons[i] = Load(analog[i]);
        mReferenceIcons[i] = Load(ref[i]);
        mConverterIcons[i] = Load(conv[i]);
    }
    mNormalPen = QPen(QColor(93, 108, 120), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    mAlarmPen = QPen(QColor(128, 86, 86), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

DiagramPane::~DiagramPane() = default;

void DiagramPane::Clear()
{
    // Each item deletes its own labels.
    for (DiagramItem* item : mAllItems)
        delete item;
    // The lists and pointers below refer to items that are also in mAllItems, the list that
    // deletes them. All must be emptied together, or they would point to deleted items.
    mAllItems.clear();
    mSdiInputs.clear();
    mSdiOutputs.clear();
    mSdiInputConverters.clear();
    mSdiOutputConverters.clear();
    mFrameBuffer = mReference = mHdmiInput = mHdmiOutput = mAnalogInput = mAnalogOutput = nullptr;
    mHdmiInputConverter = mHdmiOutputConverter = mAnalogInputConverter = mAnalogOutputConverter = nullptr;
}

void DiagramPane::InitUi()
{
    // Without this, a second call would add a new set of items on top of the old one.
    Clear();
    // Without device info the table is asked for ID 0.
    const int deviceId = deviceInfo() ? int(deviceInfo()->deviceID) : 0;
    for (const DiagramItemSpec& spec : DiagramItemsForDevice(deviceId))
        AddItem(spec);
    mBuilt = true;
}

void DiagramPane::ConnectUi()
{
}

void DiagramPane::Redraw(const char*)
{
    // Only schedules a repaint; Qt merges several requests into one paint event.
    QWidget::update();
}

void DiagramPane::SetItemIcons(DiagramItem* item, const QPixmap* pixmaps, int count)
{
    for (int i = 0; i < count; ++i)
        item->SetPixmap(pixmaps[i], i);
    // The widget takes the size of the first picture, so at least one is required. AddItem reads
    // this size for its placement and must therefore call this first.
    item->resize(pixmaps[0].size());
}

// The parent only sets the coordinate system of the label; ownership goes to the item under the
// given key, and a label already stored there is deleted.
QLabel* DiagramPane::CreateItemLabel(DiagramItem* item, QWidget* parent, int key, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ItemLabel%1").arg(key));
    QFont font(QStringLiteral("Verdana"));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    label->setFont(font);
    // A later setStyleSheet on the label replaces this rule as a whole.
    label->setStyleSheet(QStringLiteral("font: 11px Verdana;"));
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Qt keeps a child hidden when it is added to an already visible parent, so it is shown
    // explicitly.
    label->show();
    item->SetLabel(key, label);
    return label;
}

void DiagramPane::AddItem(const DiagramItemSpec& spec)
{
    // The right column and the centred parts derive from the pane width at this moment.
    const int W = width();
    auto* item = new DiagramItem(this);
    item->itemIndex = spec.index;
    item->itemType = spec.type;
    int x = 0, y = 0;
    if (spec.type == FrameBuffer) {
        // The family must lie between 0 and 7 to stay inside the 16 pictures.
        const int family = DiagramLayoutForDevice(deviceInfo() ? int32_t(deviceInfo()->deviceID) : 0);
        const QPixmap& plain = mFrameBufferArt[2 * family];
        const QPixmap& alarm = mFrameBufferArt[2 * family + 1];
        item->SetPixmap(plain, 0);
        // Only slots 0 and 2 are filled, so states 1 and 3 fall back to the plain art. The alarm
        // picture is set last and thus determines the icon size, which matches the resize below.
        item->SetPixmap(alarm, 2);
        item->resize(alarm.size());
        x = (W - alarm.width()) / 2;
        y = 20;
    } else {
        switch (spec.type) {
        case SdiInput:
        case SdiOutput: SetItemIcons(item, mSdiIcons, 4); break;
        case HdmiInput:
        case HdmiOutput: SetItemIcons(item, mHdmiIcons, 3); break;
        case AnalogInput:
        case AnalogOutput: SetItemIcons(item, mAnalogIcons, 3); break;
        default: SetItemIcons(item, mReferenceIcons, 3); break;
        }
        const int h = item->height();
        // Left items start at 87, or at 117 in the reference column; right items start 131 pixels
        // before the pane's edge.
        x = IsLeftSide(spec.type) ? (spec.placement == 1 ? 117 : 87) : W - 131;
        // Placement 2 centres on the frame buffer: at y = 20 with height 300, an item 50 high gets
        // 170 - 25 = 145. Otherwise the item is centred in a 51-pixel row: row 2 with height 41
        // gives 28 + 102 + 5 = 135.
        if (spec.placement == 2 && mFrameBuffer)
            y = (2 * mFrameBuffer->y() + mFrameBuffer->height()) / 2 - h / 2;
        else
            y = 28 + 51 * spec.row + (51 - h) / 2;
    }
    item->move(x, y);
    // Anchors are in pane coordinates at half the item's height, 7 pixels inside its edges, the
    // same inset that HitTest uses.
    const int c = (2 * y + item->height()) / 2;
    item->inAnchor[0] = x + 7;
    item->inAnchor[1] = c;
    item->outAnchor[0] = x + item->width() - 7;
    item->outAnchor[1] = c;

    const QString name = QString::fromLatin1(spec.name);
    if (spec.type == FrameBuffer) {
        QLabel* l0 = CreateItemLabel(item, this, 0, Qt::AlignHCenter);
        l0->setGeometry((W - 85) / 2, y - 9, 85, 16);
        l0->setStyleSheet(QStringLiteral("color: rgb(72,147,189)"));
        l0->setText(QStringLiteral("1080i29.97"));
        QLabel* l1 = CreateItemLabel(item, this, 1, Qt::AlignHCenter);
        l1->setGeometry((W - 85) / 2, y + item->height() - 4, 85, 16);
        l1->setText(name);
        for (int key = 2; key <= 8; ++key) {
            // These labels are children of the item, so their geometry is relative to it and they
            // move with it. Key 2 starts at 17 and key 8 at 17 + 96 = 113.
            QLabel* l = CreateItemLabel(item, item, key, Qt::AlignHCenter);
            l->setGeometry((item->width() - 85) / 2, 17 + 16 * (key - 2), 85, 16);
            l->setStyleSheet(QStringLiteral("color: rgb(200,200,200)"));
            if (key == 2)
                l->setText(QStringLiteral("YUV-10"));
        }
    } else if (IsLeftSide(spec.type)) {
        const int widths[] = {87, 85, 85};
        for (int key = 0; key < 3; ++key) {
            // The reference creates its own label for key 2 below, with another place and
            // alignment.
            if (spec.type == Reference && key == 2)
                continue;
            QLabel* l = CreateItemLabel(item, this, key, Qt::AlignRight);
            // Subtracting the width puts the right edge at x + 2 for every label: with x = 87, key
            // 0 spans 2 to 89 and key 1 spans 4 to 89.
            l->setGeometry(x - widths[key] + 2, y + 6 + 14 * key, widths[key], 14);
        }
        item->labels.value(0)->setText(QStringLiteral("1080i29.97"));
        item->labels.value(0)->setStyleSheet(QStringLiteral("color: rgb(72,147,189)"));
        item->labels.value(1)->setText(name);
        if (spec.type == Reference) {
            QLabel* l2 = CreateItemLabel(item, this, 2, Qt::AlignLeft);
            l2->setGeometry(x + 87, y + 28, 85, 14);
            l2->setText(QStringLiteral("Freerun"));
            // Spans x + 32 to x + 82 and so ends 5 pixels before the "Freerun" label at x + 87.
            QLabel* l3 = CreateItemLabel(item, this, 3, Qt::AlignRight);
            l3->setGeometry(x + 32, y + 28, 50, 14);
            l3->setText(QStringLiteral("Genlock:"));
        }
    } else {
        const int widths[] = {87, 85, 85};
        for (int key = 0; key < 3; ++key) {
            QLabel* l = CreateItemLabel(item, this, key, Qt::AlignLeft);
            l->setGeometry(W - 92, y + 6 + 14 * key, widths[key], 14);
        }
        item->labels.value(0)->setText(QStringLiteral("1080i29.97"));
        item->labels.value(0)->setStyleSheet(QStringLiteral("color: rgb(72,147,189)"));
        item->labels.value(1)->setText(name);
    }

    ConverterItem* converter = nullptr;
    // Relies on the enum order: the values 1 to 6 are the connectors, while the frame buffer (0)
    // and the reference (7) get no converter.
    if (spec.type >= SdiInput && spec.type <= AnalogOutput) {
        const bool left = IsLeftSide(spec.type);
        converter = new ConverterItem(this);
        // The converter carries the index of its connector, so the two can be matched.
        converter->itemIndex = spec.index;
        converter->itemType = left ? InputConverter : OutputConverter;
        // The three pictures fill the slots that ConverterItem::GetState returns.
        SetItemIcons(converter, mConverterIcons, 3);
        const int cx = left ? 147 : W - 204;
        // Centring on the connector's anchor puts both at the same height, even when their
        // pictures differ in size.
        const int cy = item->inAnchor[1] - converter->height() / 2;
        converter->move(cx, cy);
        const int cc = (2 * cy + converter->height()) / 2;
        converter->inAnchor[0] = cx + 7;
        converter->inAnchor[1] = cc;
        converter->outAnchor[0] = cx + converter->width() - 7;
        converter->outAnchor[1] = cc;
        QLabel* l1 = CreateItemLabel(converter, this, 1, Qt::AlignHCenter);
        l1->setGeometry(cx + (converter->width() - 85) / 2, cy + converter->height() - 5, 85, 14);
        l1->setText(QStringLiteral("Converter"));
        converter->show();
    }

    switch (spec.type) {
    case FrameBuffer: mFrameBuffer = item; break;
    case Reference: mReference = item; break;
    case HdmiInput: mHdmiInput = item; mHdmiInputConverter = converter; break;
    case HdmiOutput: mHdmiOutput = item; mHdmiOutputConverter = converter; break;
    case AnalogInput: mAnalogInput = item; mAnalogInputConverter = converter; break;
    case AnalogOutput: mAnalogOutput = item; mAnalogOutputConverter = converter; break;
    // Connector and converter are appended together, so position i in both lists belongs to the
    // same signal; the order is that of the table.
    case SdiInput: mSdiInputs.append(item); mSdiInputConverters.append(converter); break;
    case SdiOutput: mSdiOutputs.append(item); mSdiOutputConverters.append(converter); break;
    default: break;
    }
    // Registration here is what lets Clear delete the item on the next rebuild.
    mAllItems.append(item);
    if (converter)
        mAllItems.append(converter);
    for (DiagramItem* it : {item, static_cast<DiagramItem*>(converter)}) {
        if (!it)
            continue;
        // The main window shows the page of the clicked item's kind.
        QObject* window = parent();
        // The slot is looked up by name, so the pane needs no knowledge of the window class. The
        // check avoids a failed connect and its runtime warning when the parent has no such slot.
        if (window && window->metaObject()->indexOfSlot("ChangePane()") >= 0)
            connect(it, SIGNAL(Clicked()), window, SLOT(ChangePane()));
        connect(it, &DiagramItem::ContextMenuClicked, this, &DiagramPane::ContextMenu);
    }
}
