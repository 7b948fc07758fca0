// The conversion page's widgets, slots and refresh.
#include "devicepanel/panes/ConversionPane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/settings/DpDebugOutput.h"
#include "devicepanel/support/DpDeviceCaps.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "widgets/ZavComboBox.h"

// Builds the conversion page and ties its widgets to the device settings. The constructor creates
// and lays out the widgets but leaves the popups empty; InitUi() connects them and fills the
// popups. From then on the slots write the user's choice to the settings, and update() reads the
// settings and state back into the widgets. Popups use the activated signal, which selecting an
// item from code does not raise, while the spin box and radio buttons also signal when update()
// changes them and so write back the value just read.
ConversionPane::ConversionPane(QWidget* parent, const QString& title, int index, DeviceState* state,
                               VRDDeviceInfo* info, DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 0, 15, 15);
    outer->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Conversion"), this);
    heading->setStyleSheet(QStringLiteral("font: 16px;"));
    heading->setAlignment(Qt::AlignCenter);
    outer->addWidget(heading);
    outer->addSpacing(10);
    auto* software = new QGroupBox(QStringLiteral("Software Conversion"), this);
    auto* sw = new QVBoxLayout(software);
    // No leading spacing: the group's title stands above its frame here, and
    // the page has no 15 pixels to spare (the rows would squeeze together).
    auto* pulldown = new QGridLayout;
    pulldown->addWidget(new QLabel(QStringLiteral("3-2 Pulldown Pattern:"), software), 0, 0, Qt::AlignRight);
    mPattern = new ZavComboBox(software);
    mPattern->setToolTip(
        QStringLiteral("Sets the number of output frames copied from the input before advancing to the next input frame."));
    pulldown->addWidget(mPattern, 0, 1, Qt::AlignLeft);
    pulldown->addWidget(new QLabel(QStringLiteral("3-2 Pulldown Offset:"), software), 1, 0, Qt::AlignRight);
    mOffset = new QSpinBox(software);
    // The box clamps to these limits, so a stored offset of 7 would be shown as 4.
    mOffset->setRange(0, 4);
    mOffset->setSingleStep(1);
    mOffset->setToolTip(QStringLiteral("Sets where the pulldown pattern begins."));
    pulldown->addWidget(mOffset, 1, 1, Qt::AlignLeft);
    sw->addLayout(pulldown);
    auto* pause = new QGridLayout;
    pause->addWidget(new QLabel(QStringLiteral("Pause on:"), software), 0, 0, Qt::AlignRight | Qt::AlignTop);
    auto* radios = new QVBoxLayout;
    // Both buttons have the same parent, which is what makes them exclude each other; another
    // radio button placed in this group would join the set.
    mFullFrame = new QRadioButton(QStringLiteral("Full Frame"), software);
    mFullFrame->setToolTip(QStringLiteral("Display both fields of an interlaced frame simultaneously."));
    mSingleField = new QRadioButton(QStringLiteral("Single Field"), software);
    mSingleField->setToolTip(QStringLiteral("Display only one field of an interlaced frame."));
    radios->addWidget(mFullFrame, 0, Qt::AlignLeft | Qt::AlignTop);
    radios->addWidget(mSingleField, 0, Qt::AlignLeft | Qt::AlignTop);
    pause->addLayout(radios, 0, 1);
    sw->addLayout(pause);
    sw->addStretch();
    // The page is short: the group keeps the height its rows need instead of
    // squeezing the offset box onto the rows around it.
    software->setSizePolicy(software->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    // Rows close together: the page has about 260 pixels for both groups.
    sw->setContentsMargins(15, 6, 15, 4);
    sw->setSpacing(2);
    pulldown->setVerticalSpacing(2);
    pause->setVerticalSpacing(0);
    radios->setSpacing(0);
    outer->addWidget(software);
    outer->addSpacing(15);
    mYuvRgb = new QGroupBox(QStringLiteral("YUV-RGB Conversion"), this);
    auto* row = new QHBoxLayout(mYuvRgb);
    row->addSpacing(15);
    auto* cs = new QVBoxLayout;
    cs->addWidget(new QLabel(QStringLiteral("ColorSpace:"), mYuvRgb));
    mColorSpace = new ZavComboBox(mYuvRgb);
    mColorSpace->setToolTip(QStringLiteral("Sets the colorspace conversion to use."));
    cs->addWidget(mColorSpace);
    row->addLayout(cs);
    row->addStretch();
    auto* gm = new QVBoxLayout;
    gm->addWidget(new QLabel(QStringLiteral("Gamma:"), mYuvRgb));
    mGamma = new ZavComboBox(mYuvRgb);
    mGamma->setToolTip(QStringLiteral("Sets the gamma to use during colorspace conversion."));
    gm->addWidget(mGamma);
    row->addLayout(gm);
    row->addStretch();
    auto* lut = new QVBoxLayout;
    lut->addSpacing(22);
    mCustomLut = new QLabel(QStringLiteral("Enable Custom LUTs"), mYuvRgb);
    mCustomLut->setToolTip(
        QStringLiteral("Check this box to use a custom LUT instead of a standard colorspace conversion."));
    lut->addWidget(mCustomLut);
    row->addLayout(lut);
    row->addStretch();
    outer->addWidget(mYuvRgb, 1);
    outer->addStretch();
}

void ConversionPane::ConnectUi()
{
    // A second round of connections would make each slot run twice for one action.
    if (isConnected())
        return;
    bool ok = true;
    ok &= bool(connect(mPattern, QOverload<int>::of(&QComboBox::activated), this,
                       &ConversionPane::FrameratePulldownModePopup));
    ok &= bool(connect(mOffset, QOverload<int>::of(&QSpinBox::valueChanged), this,
                       &ConversionPane::FrameratePulldownOffsetSpinBox));
    // Both buttons share one slot, as a change of choice toggles both: one off, one on.
    ok &= bool(connect(mFullFrame, &QRadioButton::toggled, this, &ConversionPane::FullFrameSingleFieldSelect));
    ok &= bool(connect(mSingleField, &QRadioButton::toggled, this, &ConversionPane::FullFrameSingleFieldSelect));
    ok &= bool(connect(mColorSpace, QOverload<int>::of(&QComboBox::activated), this, &ConversionPane::ColorSpacePopup));
    ok &= bool(connect(mGamma, QOverload<int>::of(&QComboBox::activated), this, &ConversionPane::GammaPopup));
    if (!ok)
        DpDebugOutput("### ConversionPane::ConnectUi failed!\n");
    BasePane::ConnectUi();
}

void ConversionPane::InitUi()
{
    ConnectUi();
    // Cleared first so that a repeated call does not double the rows. Pattern numbers equal their
    // row numbers, which FrameratePulldownModePopup() relies on.
    mPattern->clear();
    mPattern->addItem(QStringLiteral("2:3:2:3"), 0);
    mPattern->addItem(QStringLiteral("2:3:3:2"), 1);
    mPattern->addItem(QStringLiteral("2:2:2:4"), 2);
    const bool color = DeviceCanDoColorCorrection(deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0);
    mColorSpace->clear();
    mGamma->clear();
    // Without colour correction both popups stay empty and the group is hidden, so update() finds
    // no item to select in them.
    if (color) {
        mColorSpace->addItem(QStringLiteral("Auto"), 0);
        mColorSpace->addItem(QStringLiteral("Rec 601"), 1);
        mColorSpace->addItem(QStringLiteral("Rec 709"), 2);
        // Gamma values start at 1; 0 has no row and is the value for which update() shows the
        // custom LUT label.
        mGamma->addItem(QStringLiteral("Auto"), 1);
        mGamma->addItem(QStringLiteral("Linear"), 2);
        mGamma->addItem(QStringLiteral("Rec 601(2.20)"), 3);
        mGamma->addItem(QStringLiteral("Rec 709(2.22)"), 4);
    }
    mYuvRgb->setVisible(color);
}

void ConversionPane::FrameratePulldownModePopup(int index)
{
    settings()->SetPulldownPattern(index);
    emit Refresh();
}

void ConversionPane::FrameratePulldownOffsetSpinBox(int value)
{
    settings()->SetReversePulldownOffset(value);
    // Also reached when update() moves the box; this does not go round for ever, because setting
    // an unchanged value raises no signal.
    emit Refresh();
}

void ConversionPane::FullFrameSingleFieldSelect(bool checked)
{
    // The button going off is ignored, so one change gives one write. That test comes before
    // tryLock(), since this return does not release the lock.
    if (!checked || !uiLock.tryLock(0))
        return;
    // By now both buttons have settled, so reading one is enough: 0 for full frame, 1 for single
    // field.
    settings()->SetVideoOutPauseMode(mFullFrame->isChecked() ? 0 : 1);
    uiLock.unlock();
    emit Refresh();
}

// Row and stored value agree here because the list starts at 0 and has no gaps.
void ConversionPane::ColorSpacePopup(int index) { settings()->SetColorSpaceMode(index); }

void ConversionPane::GammaPopup(int index)
{
    // Row and value differ by one: Linear is row 1 and has value 2.
    const int value = PaneItemData(mGamma, index);
    settings()->SetGammaMode(value);
    // Keeps a second copy for update() to show while the device state reports gamma mode 0.
    settings()->SetGammaModeUi(value);
}

void ConversionPane::update(int)
{
    if (!settings() || !state())
        return;
    DeviceSettings& ds = *settings();
    SelectComboItemByData(mColorSpace, ds.GetColorSpaceMode(true));
    int g = ds.GetGammaMode(true);
    // Mode 0 matches no row of the popup, so on a device with a LUT the separately kept choice is
    // shown.
    if (state()->gammaMode == 0 && DeviceCapsFor(deviceInfo()).lut)
        g = ds.GetGammaModeUi(true);
    SelectComboItemByData(mGamma, g);
    // This separate reading, not the gamma shown above, decides the rest: 0 reveals the custom LUT
    // label and locks both popups.
    const int persisted = ds.GetGammaMode(false);
    mCustomLut->setVisible(persisted == 0);
    mColorSpace->setEnabled(persisted != 0);
    mGamma->setEnabled(persisted != 0);
    // Any value but 0 counts as single field. Checking one button unchecks the other.
    SetCheckedIfChanged(ds.GetVideoOutPauseMode(true) != 0 ? mSingleField : mFullFrame, true);
    mOffset->setValue(ds.GetReversePulldownOffset(true));
    SelectComboItemByData(mPattern, ds.GetPulldownPattern(true));
}
