// The keyer page: widgets, the slots that write the keyer settings, the
// graphic-file list kept in the program's settings, and the refresh.
#include "devicepanel/panes/DsKeyerPane.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "devicepanel/panes/DpFileChooser.h"
#include "devicepanel/panes/DsKeyerMatte.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/settings/DpDebugOutput.h"
#include "devicepanel/support/DpDeviceCaps.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "devicepanel/widgets/ZavSlider.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

namespace
{
// Runs the keyer page: user actions go through the slots to the settings, and update() brings the
// settings and device state back to the widgets. uiLock keeps the two directions apart: a slot
// that holds it, even with a dialog open, keeps update() off the widget it works on, and update()
// holds it while setting the audio buttons, the slider or the graphic popup, so their slots write
// nothing back. The graphic files live in a list mirrored in QSettings and the popup, and a file
// is named by its place counted from 1, with 0 for none.
const char* const kModeNames[] = {"Downstream Keyer Off",       "Frame Buffer over Matte", "Frame Buffer over Video In",
                                  "Graphic Over Matte",         "Graphic Over Video In",   "Graphic Over Frame Buffer"};
// Serves both as the array's name and as the key of each entry, so the first path is stored under
// DSKPane/GraphicFiles/1/DSKPane/GraphicFiles.
const QString kArray = QStringLiteral("DSKPane/GraphicFiles");
} // namespace

// Builds the widgets with empty popups and no connections; InitUi() adds both and hides what the
// device cannot do.
DsKeyerPane::DsKeyerPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                         DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 0, 15, 15);
    outer->setSpacing(5);
    auto* heading = new QLabel(QStringLiteral("Downstream Keyer"), this);
    heading->setStyleSheet(QStringLiteral("font: 16px;"));
    heading->setAlignment(Qt::AlignCenter);
    outer->addWidget(heading);
    outer->addSpacing(5);
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(15, 10, 15, 10);
    mModePopup = new ZavComboBox(group);
    grid->addLayout(new ZavLabelAndControlLayout(new QLabel(QStringLiteral("Mode"), group), mModePopup, 65), 0, 0);
    auto* matte = new QHBoxLayout;
    matte->addWidget(new QLabel(QStringLiteral("Matte Color:"), group));
    matte->addSpacing(3);
    mColorButton = new ZavPushButton(group);
    mColorButton->setMinimumWidth(40);
    // Same size as the swatch pixmaps made in SetMatteColor() and update().
    mColorButton->setIconSize(QSize(20, 15));
    matte->addWidget(mColorButton);
    matte->addStretch();
    grid->addLayout(matte, 0, 1);
    mPremultiplied = new ZavCheckBox(QStringLiteral("Foreground pre-multiplied"), group);
    grid->addWidget(mPremultiplied, 1, 0, Qt::AlignRight);
    auto* audio = new QGridLayout;
    audio->addWidget(new QLabel(QStringLiteral("Audio Out:"), group), 0, 0);
    mFrameBufferAudio = new QRadioButton(QStringLiteral("Frame Buffer"), group);
    mAudioInAudio = new QRadioButton(QStringLiteral("Audio In"), group);
    audio->addWidget(mFrameBufferAudio, 0, 1);
    audio->addWidget(mAudioInAudio, 1, 1);
    grid->addLayout(audio, 1, 1, Qt::AlignLeft);
    mGraphicLabel = new QLabel(QStringLiteral("Graphic File"), group);
    mGraphicPopup = new ZavComboBox(group);
    grid->addLayout(new ZavLabelAndControlLayout(mGraphicLabel, mGraphicPopup, 70), 2, 0);
    auto* opacity = new QHBoxLayout;
    mOpacityLabel = new QLabel(QStringLiteral("Opacity:"), group);
    opacity->addWidget(mOpacityLabel);
    opacity->addSpacing(5);
    mOpacity = new ZavSlider(Qt::Horizontal, group);
    // Full scale is 65536, the number DSKOpacitySlider() and update() subtract from; change all
    // three together.
    mOpacity->setRange(0, 65536);
    mOpacity->setTickPosition(QSlider::TicksAbove);
    mOpacity->setTickInterval(8192);
    opacity->addWidget(mOpacity, 1);
    grid->addLayout(opacity, 2, 1);
    grid->setRowStretch(3, 1);
    outer->addWidget(group);
    outer->addSpacing(5);
    mStatus = new QLabel(this);
    outer->addWidget(mStatus);
    outer->addStretch();
}

void DsKeyerPane::ConnectUi()
{
    // InitUi() comes through here each time, and connecting twice would run each slot twice.
    if (isConnected())
        return;
    bool ok = true;
    ok &= bool(connect(mModePopup, QOverload<int>::of(&QComboBox::activated), this, &DsKeyerPane::DSKModePopup));
    ok &= bool(connect(mGraphicPopup, QOverload<int>::of(&QComboBox::activated), this, &DsKeyerPane::DSKGraphicFilePopup));
    ok &= bool(connect(mPremultiplied, &QCheckBox::stateChanged, this, &DsKeyerPane::DSKFGShapedButton));
    ok &= bool(connect(mColorButton, &QPushButton::pressed, this, &DsKeyerPane::DSKMatteColor));
    ok &= bool(connect(mFrameBufferAudio, &QRadioButton::toggled, this, &DsKeyerPane::DSKAudioSelectRadioButton));
    ok &= bool(connect(mAudioInAudio, &QRadioButton::toggled, this, &DsKeyerPane::DSKAudioSelectRadioButton));
    ok &= bool(connect(mOpacity, &QSlider::valueChanged, this, &DsKeyerPane::DSKOpacitySlider));
    if (!ok)
        DpDebugOutput("DsKeyerPane::ConnectUi - failed\n");
    BasePane::ConnectUi();
}

void DsKeyerPane::InitUi()
{
    ConnectUi();
    // Emptied before reading, or a repeated InitUi() would list the files twice.
    graphicFiles().clear();
    QSettings qs;
    const int n = qs.beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        const QString path = qs.value(kArray).toString();
        DpDebugOutput("%s\n", qPrintable(path));
        graphicFiles().append(QFileInfo(path));
    }
    qs.endArray();
    FillGraphicFilePopup();
    FillModePopup();
    const uint32_t id = deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0;
    const bool opacity = DeviceCanDoDskOpacity(id);
    mOpacityLabel->setVisible(opacity);
    mOpacity->setVisible(opacity);
    // Modes 3 to 5 are the ones that key a graphic, so the file popup is shown if the device can
    // do any of them.
    const bool graphics = DeviceCanDoDskMode(id, 3) || DeviceCanDoDskMode(id, 4) || DeviceCanDoDskMode(id, 5);
    mGraphicLabel->setVisible(graphics);
    mGraphicPopup->setVisible(graphics);
}

// Offers the off entry in every case and, of modes 1 to 5, those the device can do. The mode
// number goes in as item data because rows may skip: with modes 1 and 3 only, row 2 carries 3.
void DsKeyerPane::FillModePopup()
{
    mModePopup->clear();
    mModePopup->addItem(QString::fromLatin1(kModeNames[0]), 0);
    const uint32_t id = deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0;
    for (int m = 1; m <= 5; ++m)
        if (DeviceCanDoDskMode(id, m))
            mModePopup->addItem(QString::fromLatin1(kModeNames[m]), m);
}

void DsKeyerPane::FillGraphicFilePopup()
{
    mGraphicPopup->clear();
    mGraphicPopup->addItem(QStringLiteral("Load File..."), 0);
    const QList<QFileInfo>& files = graphicFiles();
    if (files.isEmpty())
        return;
    mGraphicPopup->insertSeparator(1000);
    // Values count from 1, as 0 is taken by Load File and means no file in the settings.
    for (int i = 0; i < files.size(); ++i)
        mGraphicPopup->addItem(files.at(i).fileName(), i + 1);
    mGraphicPopup->insertSeparator(1000);
    mGraphicPopup->addItem(QStringLiteral("Clear Files"), -1);
}

void DsKeyerPane::WriteGraphicFiles()
{
    QSettings qs;
    // Removes the old entries, which a shorter new list would otherwise leave behind.
    qs.remove(kArray);
    qs.beginWriteArray(kArray, graphicFiles().size());
    for (int i = 0; i < graphicFiles().size(); ++i) {
        qs.setArrayIndex(i);
        qs.setValue(kArray, graphicFiles().at(i).absoluteFilePath());
    }
    qs.endArray();
}

// Resets the stored index before emptying the list, so that it does not point past the end, then
// writes the empty list and rebuilds the popup.
void DsKeyerPane::ClearGraphicFiles()
{
    settings()->SetDskGraphicFileIndex(0);
    graphicFiles().clear();
    WriteGraphicFiles();
    FillGraphicFilePopup();
    SelectComboItemByData(mGraphicPopup, 0);
}

// Stores the index first, then loads the picture for a valid n, and finally calls LoadDskGraphic()
// with the current mode. An n of 0 or past the end loads no file but still makes that last call.
void DsKeyerPane::SelectGraphicFile(int n)
{
    settings()->SetDskGraphicFileIndex(n);
    if (n > 0 && n <= graphicFiles().size())
        LoadGraphicFile(QStringLiteral("DSK Graphic File"), graphicFiles().at(n - 1).absoluteFilePath());
    settings()->LoadDskGraphic(state() ? state()->dskMode : 0);
}

void DsKeyerPane::DSKModePopup(int index)
{
    const int m = PaneItemData(mModePopup, index);
    settings()->SetDskMode(m);
    settings()->LoadDskGraphic(m);
    emit Refresh();
}

void DsKeyerPane::DSKGraphicFilePopup(int index)
{
    if (!uiLock.tryLock(0))
        return;
    mGraphicPopup->blockSignals(true);
    const int v = PaneItemData(mGraphicPopup, index);
    if (v == -1) {
        ClearGraphicFiles();
        SelectGraphicFile(0);
    } else if (v > 0) {
        SelectGraphicFile(v);
    } else {
        const QString file = ChooseImageFile(this);
        if (!file.isEmpty()) {
            const QFileInfo chosen(file);
            // A listed file keeps its place; indexOf() gives -1 for a new one, which makes n 0.
            int n = graphicFiles().indexOf(chosen) + 1;
            if (n == 0) {
                // Leaves at most seven, so the new file makes eight at most and gets the last
                // place, n = 8 when the list was full.
                while (graphicFiles().size() > 7)
                    graphicFiles().removeFirst();
                graphicFiles().append(chosen);
                WriteGraphicFiles();
                FillGraphicFilePopup();
                n = graphicFiles().size();
                SelectComboItemByData(mGraphicPopup, n);
            }
            SelectGraphicFile(n);
        }
    }
    mGraphicPopup->blockSignals(false);
    // Released before Refresh so that an update() run directly by the signal can take the lock.
    uiLock.unlock();
    emit Refresh();
}

void DsKeyerPane::DSKFGShapedButton(int)
{
    settings()->SetDskForegroundMode(mPremultiplied->isChecked() ? 1 : 0);
    emit Refresh();
}

void DsKeyerPane::SetMatteColor(const QColor& color)
{
    if (!color.isValid())
        return;
    mMatteColor = color;
    QPixmap swatch(20, 15);
    swatch.fill(color);
    mColorButton->setIcon(QIcon(swatch));
    settings()->SetMatteColor(int(MatteWordFromColor(color)));
}

void DsKeyerPane::ColorChanged(const QColor& color) { SetMatteColor(color); }

// Opens the colour dialog and previews live: each colour tried goes through ColorChanged() to the
// settings at once. The lock stays held meanwhile, which keeps update() from replacing mMatteColor
// and the swatch.
void DsKeyerPane::DSKMatteColor()
{
    if (!uiLock.tryLock(0))
        return;
    mColorButton->blockSignals(true);
    const QColor before = mMatteColor;
    QColorDialog dialog(before, this);
    connect(&dialog, &QColorDialog::currentColorChanged, this, &DsKeyerPane::ColorChanged);
    // Cancelling has to write the old colour back, since the previews have already changed the
    // setting.
    if (dialog.exec() != QDialog::Accepted)
        SetMatteColor(before);
    mColorButton->blockSignals(false);
    uiLock.unlock();
    emit Refresh();
}

void DsKeyerPane::DSKAudioSelectRadioButton(bool checked)
{
    // Checks the button first: a tryLock() that succeeded before an early return would leave the
    // lock held.
    if (!checked || !uiLock.tryLock(0))
        return;
    settings()->SetDskAudioMode(mAudioInAudio->isChecked() && !mFrameBufferAudio->isChecked() ? 1 : 0);
    uiLock.unlock();
    emit Refresh();
}

void DsKeyerPane::DSKOpacitySlider(int value)
{
    if (!uiLock.tryLock(0))
        return;
    // The setting holds fade, the inverse of opacity: slider 16384 is written as 49152, and the
    // top as 0.
    settings()->SetDskForegroundFade(65536 - value);
    uiLock.unlock();
    emit Refresh();
}

// Picks the message for the status label, or an empty string when there is none. The tests run in
// order and the first hit wins, so a format the keyer cannot take hides a bad background or a
// missing file.
QString DsKeyerPane::KeyerStatus() const
{
    if (!state())
        return QString();
    const DeviceState& s = *state();
    const DpDeviceCaps caps = DeviceCapsFor(deviceInfo());
    const int m = s.dskMode;
    if (!caps.keyer || m == 0)
        return QString();
    const int P = s.videoFormat, S = s.secondaryVideoFormat;
    int fg = 3, bg = 1;
    // Modes 1 and 2 key frame buffer 1; modes 3 to 5 key the graphic, whose format is that of
    // frame buffer 2.
    if (m == 1 || m == 2)
        fg = s.frameBuffer1Format;
    else if (m >= 3 && m <= 5)
        fg = s.frameBuffer2Format;
    if (m == 5)
        bg = s.frameBuffer1Format;
    const int n = settings() ? settings()->GetDskGraphicFileIndex(true) : 0;
    const bool graphicMissing = m >= 3 && m <= 5 && n <= 0;
    bool backgroundBad = false;
    if (m == 2 || m == 4) {
        // Input 5 (dual link) reads the first input; the combined inputs 6 and 7 have no slot.
        const int slot = s.videoInput == 5 ? 0 : s.videoInput;
        // Inputs without a slot count as format 0, which fails the match below unless the primary
        // format is 0 too.
        const int I = slot >= 0 && slot < DeviceState::kInputFormats ? s.inputFormat[slot] : 0;
        // An input that differs from the primary format is still good if it equals a nonzero
        // secondary format, the conversion is supported and the device has a converter.
        if (I != P)
            backgroundBad = I != S || !IsConversionSupported(I, P) || caps.converterCount == 0 || S == 0;
    }
    if (IsDualLinkVideoFormat(P))
        return QStringLiteral("Keyer does not support this dual-link format");
    if (IsQuadFormat(P))
        return QStringLiteral("Keyer does not support 4K video formats");
    if (s.channel1Mode == 1)
        return QStringLiteral("Board is in capture mode");
    // A nonzero ownerSignature rules this message out whatever the default output mode is.
    if (s.defaultVideoOutputMode == 0 && s.ownerSignature == 0)
        return QStringLiteral("Board is in Macintosh Desktop mode");
    if (!FrameBufferFormatHasAlpha(fg))
        return QStringLiteral("Foreground video does not have alpha channel");
    if (backgroundBad)
        return QStringLiteral("Background video input is bad");
    // One RGB side is accepted; only RGB on both raises this.
    if (m == 5 && IsRGBFrameBufferFormat(fg) && IsRGBFrameBufferFormat(bg))
        return QStringLiteral("Background frame buffer format is RGB");
    if (graphicMissing)
        return QStringLiteral("Graphic file not yet selected");
    return QString();
}

void DsKeyerPane::update(int)
{
    if (!state() || !settings())
        return;
    const int m = state()->dskMode;
    SelectComboItemByData(mModePopup, m);
    mColorButton->setEnabled(m == 1 || m == 3);
    const bool shaped = settings()->GetDskForegroundMode(true) == 1;
    // Set outside the lock, so a real change runs DSKFGShapedButton(), which stores the same value
    // and emits Refresh; the next pass finds no difference.
    if (mPremultiplied->isChecked() != shaped)
        mPremultiplied->setChecked(shaped);
    if (uiLock.tryLock(0)) {
        const bool audioIn = settings()->GetDskAudioMode(true) == 1;
        SetCheckedIfChanged(audioIn ? mAudioInAudio : mFrameBufferAudio, true);
        uiLock.unlock();
    }
    mPremultiplied->setEnabled(m != 0);
    mOpacity->setEnabled(m != 0);
    if (uiLock.tryLock(0)) {
        const QColor c = ColorFromMatteWord(uint32_t(settings()->GetMatteColor(true)));
        mMatteColor = c;
        QPixmap swatch(20, 15);
        swatch.fill(c);
        mColorButton->setIcon(QIcon(swatch));
        uiLock.unlock();
    }
    const QString status = KeyerStatus();
    // The flag lets the first pass through: an empty first status equals a still empty mLastStatus
    // and would otherwise be skipped.
    if (!mStatusShown || status != mLastStatus) {
        mLastStatus = status;
        mStatusShown = true;
        mStatus->setText(status);
        mStatus->setStyleSheet(QStringLiteral("color: rgb(165,80,80)"));
    }
    if (uiLock.tryLock(0)) {
        mOpacity->setValue(65536 - settings()->GetDskForegroundFade(true));
        int c = settings()->GetDskGraphicFileIndex(true);
        // An index past the list, say 5 with three files, shows Load File; the setting itself is
        // left alone.
        if (c < 0 || c > graphicFiles().size())
            c = 0;
        SelectComboItemByData(mGraphicPopup, c);
        uiLock.unlock();
    }
}
