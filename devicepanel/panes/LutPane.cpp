// The LUT pane: LUT type, per-colour gain and offset rows (slider and spin
// box kept in step, Alt snaps a row back to its default) and the remembered
// LUT file list in the program's settings.
#include "devicepanel/panes/LutPane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <cmath>

#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavSlider.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

namespace
{
// Builds the LUT controls in the constructor and connects them in InitUi, so the starting values
// set during construction do not reach the settings. An edit in a gain or offset row is mirrored
// to the row's other control with signals blocked, stored in the device settings, and followed by
// one download and one change message per event-loop turn. Type and file choices download at once.
// UpdateStatus goes the other way, from settings to controls, and keeps LUT type and gamma mode
// consistent. mLutFiles, its stored copy and the file entries of the combo box share one order, so
// positions can be used across them.
constexpr int kMaxLutFiles = 8;
const char* const kFilesKey = "LutPane/LUTFiles";
const char* const kLastDirKey = "LastLUTDirectoryPath";

QString Tr(const char* text) { return QCoreApplication::translate("LutPane", text); }

// Stops of the filled groove, enabled then disabled, per colour.
struct GrooveColours
{
    // One row per gradient stop, top to bottom, each as red, green, blue; the row order matches
    // the positions in Gradient.
    int enabled[5][3];
    int disabled[5][3];
};
// Indexed by the colour number used throughout the pane: 0 red, 1 green, 2 blue.
constexpr GrooveColours kGroove[3] = {
    {{{250, 80, 80}, {230, 41, 41}, {210, 21, 21}, {203, 14, 14}, {218, 29, 29}},
     {{122, 39, 39}, {102, 18, 18}, {82, 8, 8}, {76, 5, 5}, {85, 12, 12}}},
    {{{92, 250, 80}, {54, 229, 41}, {33, 209, 21}, {27, 204, 14}, {41, 217, 28}},
     {{45, 122, 39}, {24, 102, 18}, {13, 82, 8}, {11, 76, 5}, {17, 89, 12}}},
    {{{80, 124, 250}, {41, 91, 229}, {21, 71, 209}, {14, 65, 204}, {28, 78, 217}},
     {{39, 61, 122}, {18, 41, 102}, {8, 28, 82}, {5, 24, 76}, {12, 32, 89}}},
};

// Taking the array by reference keeps its size in the type, so only a table of exactly five stops
// compiles. x1 equals x2, which makes the gradient run from top to bottom.
QString Gradient(const int (&stops)[5][3])
{
    static const char* const kAt[5] = {"0", "0.25", "0.5", "0.75", "1"};
    QString g = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1");
    for (int i = 0; i < 5; ++i)
        g += QStringLiteral(", stop:%1 rgb(%2,%3,%4)").arg(QLatin1String(kAt[i])).arg(stops[i][0]).arg(stops[i][1]).arg(stops[i][2]);
    return g + QLatin1Char(')');
}

QString SliderStyle(const GrooveColours& c)
{
    const QString filled = QStringLiteral(
        "height: 6px; border-radius: 3px; border-top: 1px solid rgb(%1); border-bottom: 1px solid rgb(%1); "
        "border-left: 1px solid rgb(%2); background: %3;");
    const QString on = filled.arg(QStringLiteral("0,0,0"), QStringLiteral("1,1,1"), Gradient(c.enabled));
    const QString off = filled.arg(QStringLiteral("12,12,12"), QStringLiteral("12,12,12"), Gradient(c.disabled));
    // The same look is given to the sub-page of a normal slider and the add-page of an inverted
    // one, so the filled side is styled in either direction.
    return QStringLiteral("QSlider::sub-page:horizontal{%1} QSlider::add-page:horizontal:inverted{%1} "
                          "QSlider::sub-page:horizontal:disabled{%2} "
                          "QSlider::add-page:horizontal:inverted:disabled{%2}")
        .arg(on, off);
}

// Asks for the modifier state when a slot runs, so a change made by mouse, wheel or keyboard snaps
// back alike while Alt is down.
bool AltHeld() { return (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0; }

// Indexed by 2 * colour + kind, with kind 0 for gain and 1 for offset: green's offset is entry 3.
const char* const kRowTexts[6] = {"Gain R", "Offset R", "Gain G", "Offset G", "Gain B", "Offset B"};
} // namespace

LutPane::LutPane(QWidget* parent, const QString& title, int index, DeviceState* state, VRDDeviceInfo* info,
                 DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    SetupUi();
    move(0, 0);
}

LutPane::~LutPane() = default;

void LutPane::SetupUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 0, 15, 15);
    mTitle = MakePaneTitle(this, QStringLiteral("LUT"), QStringLiteral("font: 16px;"));
    outer->addWidget(mTitle);
    mGroup = new QGroupBox(QStringLiteral("Custom LUT Controls"), this);
    auto* columns = new QHBoxLayout(mGroup);
    columns->addStretch(1);

    auto* left = new QVBoxLayout;
    left->setSpacing(5);
    left->addSpacing(10);
    auto* typeRow = new QHBoxLayout;
    mTypeLabel = new QLabel(QStringLiteral("LUT Type:"), mGroup);
    mTypeLabel->setMaximumWidth(60);
    mTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mType = new ZavComboBox(mGroup);
    FitPaneList(mType, 138);
    typeRow->addWidget(mTypeLabel);
    typeRow->addWidget(mType);
    typeRow->addSpacing(13);
    left->addLayout(typeRow);
    auto* resetRow = new QHBoxLayout;
    mReset = new ZavPushButton(mGroup);
    mReset->setFixedWidth(58);
    mReset->setMinimumHeight(18);
    resetRow->addSpacing(66);
    resetRow->addWidget(mReset);
    resetRow->addSpacing(13);
    left->addLayout(resetRow);
    left->addSpacing(18);
    auto* filesRow = new QHBoxLayout;
    mFilesLabel = new QLabel(QStringLiteral("LUT Files:"), mGroup);
    mFilesLabel->setMaximumWidth(60);
    mFilesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mFiles = new ZavComboBox(mGroup);
    FitPaneList(mFiles, 138);
    filesRow->addWidget(mFilesLabel);
    filesRow->addWidget(mFiles);
    filesRow->addSpacing(13);
    left->addLayout(filesRow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    mAdd = new ZavPushButton(mGroup);
    mRemove = new ZavPushButton(mGroup);
    for (ZavPushButton* b : {mAdd, mRemove}) {
        b->setFixedWidth(28);
        b->setMinimumHeight(18);
    }
    buttons->addSpacing(66);
    buttons->addWidget(mAdd);
    buttons->addWidget(mRemove);
    buttons->addStretch(1);
    left->addLayout(buttons);
    left->addStretch(1);
    mNotRgb = new QLabel(QStringLiteral("Frame buffer not RGB"), mGroup);
    mNotRgb->setStyleSheet(StatusStyleSheet(2));
    left->addWidget(mNotRgb);
    left->addSpacing(5);
    columns->addLayout(left);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setColumnMinimumWidth(2, 60);
    const Qt::Alignment cell = Qt::AlignLeft | Qt::AlignVCenter;
    for (int c = 0; c < 3; ++c) {
        const QString style = SliderStyle(kGroove[c]);
        for (int k = 0; k < 2; ++k) {
            const int row = 2 * c + k;
            mRowLabel[row] = new QLabel(QString::fromLatin1(kRowTexts[row]), mGroup);
            grid->addWidget(mRowLabel[row], row, 0, Qt::AlignRight | Qt::AlignVCenter);
            auto* slider = new ZavSlider(Qt::Horizontal, mGroup);
            slider->setMaximumWidth(132);
            slider->setStyleSheet(style);
            grid->addWidget(slider, row, 1, cell);
            if (k == 0) {
                // The slider works in whole hundredths of the gain: 25 to 400 stands for the spin
                // box's 0.25 to 4.00, and 100 for the default of 1.0.
                slider->setRange(25, 400);
                slider->setValue(100);
                auto* spin = new QDoubleSpinBox(mGroup);
                spin->setRange(0.25, 4.0);
                spin->setSingleStep(0.01);
                spin->setDecimals(2);
                spin->setValue(1.0);
                spin->setMinimumWidth(54);
                grid->addWidget(spin, row, 2, cell);
                mGainSlider[c] = slider;
                mGainSpin[c] = spin;
            } else {
                // Offsets are whole numbers in both controls, so slider and spin box share one
                // range and need no conversion.
                slider->setRange(-200, 200);
                slider->setValue(0);
                auto* spin = new QSpinBox(mGroup);
                spin->setRange(-200, 200);
                spin->setValue(0);
                spin->setMinimumWidth(54);
                grid->addWidget(spin, row, 2, cell);
                mOffsetSlider[c] = slider;
                mOffsetSpin[c] = spin;
            }
        }
    }
    columns->addLayout(grid);
    outer->addWidget(mGroup);
    // Fills the type list and the button texts, so it has to follow the creation of those widgets.
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void LutPane::RetranslateUi()
{
    mType->clear();
    // The number is the LUT type kept in the settings and is independent of the position in the
    // list. An entry without text becomes a separator, and its number is not used.
    const struct
    {
        const char* text;
        int data;
    } items[] = {{"Auto", 7}, {"Linear", 2}, {"SMPTE->FullRange", 3}, {"FullRange->SMPTE", 4}, {nullptr, 0},
                 {"User Linear", 0}, {"User Film Stream", 1}, {nullptr, 0}, {"User LUT File", 6}};
    for (const auto& item : items) {
        if (item.text)
            mType->addItem(Tr(item.text), item.data);
        else
            AddPaneSeparator(mType);
    }
    // Nothing is selected until UpdateStatus picks the entry that matches the settings.
    mType->setCurrentIndex(-1);
    mReset->setText(QStringLiteral("Reset"));
    mAdd->setText(QStringLiteral("+"));
    mRemove->setText(QStringLiteral("-"));
}

void LutPane::ConnectUi()
{
    // Connecting a second time would run each slot twice per change.
    if (isConnected())
        return;
    bool ok = true;
    const auto slider = &QSlider::valueChanged;
    // The spin boxes' valueChanged and the combo box's activated can have several overloads, so
    // the wanted argument type is named.
    const auto dspin = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    const auto ispin = QOverload<int>::of(&QSpinBox::valueChanged);
    // activated fires only on a choice by the user. The setCurrentIndex calls in this pane
    // therefore do not run the popup slots.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    ok &= bool(connect(mGainSlider[0], slider, this, &LutPane::RGainSlider));
    ok &= bool(connect(mGainSlider[1], slider, this, &LutPane::GGainSlider));
    ok &= bool(connect(mGainSlider[2], slider, this, &LutPane::BGainSlider));
    ok &= bool(connect(mGainSpin[0], dspin, this, &LutPane::RGainSpinBox));
    ok &= bool(connect(mGainSpin[1], dspin, this, &LutPane::GGainSpinBox));
    ok &= bool(connect(mGainSpin[2], dspin, this, &LutPane::BGainSpinBox));
    ok &= bool(connect(mOffsetSlider[0], slider, this, &LutPane::ROffsetSlider));
    ok &= bool(connect(mOffsetSlider[1], slider, this, &LutPane::GOffsetSlider));
    ok &= bool(connect(mOffsetSlider[2], slider, this, &LutPane::BOffsetSlider));
    ok &= bool(connect(mOffsetSpin[0], ispin, this, &LutPane::ROffsetSpinBox));
    ok &= bool(connect(mOffsetSpin[1], ispin, this, &LutPane::GOffsetSpinBox));
    ok &= bool(connect(mOffsetSpin[2], ispin, this, &LutPane::BOffsetSpinBox));
    ok &= bool(connect(mType, activated, this, &LutPane::LutSelectPopup));
    ok &= bool(connect(mReset, &QPushButton::clicked, this, &LutPane::LutResetButton));
    ok &= bool(connect(mFiles, activated, this, &LutPane::LutFileSelectPopup));
    ok &= bool(connect(mAdd, &QPushButton::clicked, this, &LutPane::LutFileAddButton));
    ok &= bool(connect(mRemove, &QPushButton::clicked, this, &LutPane::LutFileRemoveButton));
    ReportConnect("LutPane", ok);
    setConnected(true);
}

void LutPane::InitUi()
{
    ConnectUi();
    // Emptied first, so running InitUi again does not list the files twice.
    mLutFiles.clear();
    QSettings store;
    const int n = store.beginReadArray(QLatin1String(kFilesKey));
    for (int i = 0; i < n; ++i) {
        store.setArrayIndex(i);
        // The same key names the array and the value inside each of its elements; StoreFileList
        // writes it in the same shape.
        mLutFiles.append(store.value(QLatin1String(kFilesKey)).toString());
    }
    store.endArray();
    // The list must be filled before UpdateStatus, which selects the stored file index in it.
    RebuildFileList();
    UpdateStatus(1);
}

// ---- Announcing and downloading --------------------------------------------------

void LutPane::Announce()
{
    // The message tells listeners to read the device's tables again, so it is sent only when there
    // is a colour correction object.
    if (settings() && settings()->ColorCorrection())
        emit BroadcastMessage(kMsgLutChanged, 0);
}

void LutPane::DownloadAndAnnounce()
{
    if (settings())
        settings()->DownloadUserLut(nullptr);
    // Comes after the download because the LUT graph reads the device's registers when it gets
    // this message.
    Announce();
}

// A drag moves a row by one step per event-loop turn, and a step's store
// and table download take longer than a mouse event's interval in a
// sanitised build; the rows' changes are therefore downloaded once per turn,
// after all the changes that turn delivered.
void LutPane::ScheduleDownload()
{
    if (mDownloadPending)
        return;
    mDownloadPending = true;
    // A zero timer fires once control is back in the event loop. With this as its context object,
    // the call is dropped if the pane is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the download, so a change made while it runs can schedule another one.
        mDownloadPending = false;
        DownloadAndAnnounce();
    });
}

// ---- LUT type ----------------------------------------------------------------------

void LutPane::SelectLutType(int type)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    // Type 7 goes with a gamma mode other than 0, and the other types go with gamma mode 0.
    // Changing from type 7 to type 2 therefore sets gamma to 0; otherwise the next UpdateStatus
    // would put the type back to 7.
    const int gamma = ds->GetGammaMode(false);
    if (type == 7 && gamma == 0)
        ds->SetGammaMode(ds->GetGammaModeUi(false));
    else if (type != 7 && gamma != 0)
        ds->SetGammaMode(0);
    ds->SetUserLutType(type);
    EnableControls(type);
    DownloadAndAnnounce();
}

void LutPane::LutSelectPopup(int index)
{
    // Separators take up places in the list, so the type comes from the item's data and not from
    // its position.
    SelectLutType(PaneItemData(mType, index));
}

void LutPane::EnableControls(int type)
{
    // Only the two user curves, types 0 and 1, use the gain and offset rows; the file controls
    // belong to type 6 alone.
    const bool user = type == 0 || type == 1;
    for (int c = 0; c < 3; ++c) {
        mGainSlider[c]->setEnabled(user);
        mGainSpin[c]->setEnabled(user);
        mOffsetSlider[c]->setEnabled(user);
        mOffsetSpin[c]->setEnabled(user);
        if (user) {
            // The exact comparison works because the spin box rounds its value to two decimals and
            // 1.0 has an exact double value.
            MarkGain(c, mGainSpin[c]->value() == 1.0);
            MarkOffset(c, mOffsetSpin[c]->value() == 0);
        }
    }
    mReset->setEnabled(user);
    const bool file = type == 6;
    mFiles->setEnabled(file);
    mAdd->setEnabled(file);
    mRemove->setEnabled(file);
}

// ---- Gain and offset rows ------------------------------------------------------------

void LutPane::MarkGain(int colour, bool atDefault)
{
    // An empty style sheet brings back the normal look. Away from the default the number is red
    // while enabled and grey while disabled.
    mGainSpin[colour]->setStyleSheet(
        atDefault ? QString()
                  : QStringLiteral("QDoubleSpinBox:disabled{color:rgb(87,87,87)}QDoubleSpinBox:enabled{color:rgb(204,65,65)}"));
}

void LutPane::MarkOffset(int colour, bool atDefault)
{
    mOffsetSpin[colour]->setStyleSheet(
        atDefault ? QString() : QStringLiteral("QSpinBox:disabled{color:rgb(87,87,87)}QSpinBox:enabled{color:rgb(204,65,65)}"));
}

void LutPane::StoreGain(int colour, double gain)
{
    // Without settings nothing is stored, though the row's two controls still follow each other.
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    if (colour == 0)
        ds->SetUserLutGainRed(gain);
    else if (colour == 1)
        ds->SetUserLutGainGreen(gain);
    else
        ds->SetUserLutGainBlue(gain);
}

void LutPane::StoreOffset(int colour, int offset)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    if (colour == 0)
        ds->SetUserLutOffsetRed(offset);
    else if (colour == 1)
        ds->SetUserLutOffsetGreen(offset);
    else
        ds->SetUserLutOffsetBlue(offset);
}

void LutPane::GainSliderChanged(int colour, int value)
{
    if (AltHeld()) {
        // Blocked, since moving the slider back would otherwise emit valueChanged and enter this
        // slot again.
        const QSignalBlocker block(mGainSlider[colour]);
        mGainSlider[colour]->setValue(100);
        // The rest of the slot works on value, so the spin box, the mark and the stored gain all
        // get the default as well.
        value = 100;
    }
    {
        // Without the block the spin box would answer with GainSpinChanged, which would set the
        // slider and store the gain a second time. A slider at 137 shows as 1.37.
        const QSignalBlocker block(mGainSpin[colour]);
        mGainSpin[colour]->setValue(value / 100.0);
    }
    MarkGain(colour, value == 100);
    StoreGain(colour, value / 100.0);
    ScheduleDownload();
}

void LutPane::GainSpinChanged(int colour, double value)
{
    if (AltHeld()) {
        const QSignalBlocker block(mGainSpin[colour]);
        mGainSpin[colour]->setValue(1.0);
        value = 1.0;
    }
    // Rounded, not cut: 1.15 * 100 is slightly below 115 in a double, and plain truncation would
    // put the slider at 114.
    const int position = int(value * 100 + 0.5);
    {
        const QSignalBlocker block(mGainSlider[colour]);
        mGainSlider[colour]->setValue(position);
    }
    MarkGain(colour, position == 100);
    // The spin box's own value is stored, not the slider position divided by 100.
    StoreGain(colour, value);
    ScheduleDownload();
}

void LutPane::OffsetSliderChanged(int colour, int value)
{
    if (AltHeld()) {
        // As in the gain rows, the snap back is blocked so that it does not enter this slot again.
        const QSignalBlocker block(mOffsetSlider[colour]);
        mOffsetSlider[colour]->setValue(0);
        value = 0;
    }
    {
        // The partner is set silently; otherwise OffsetSpinChanged would run and store the same
        // offset again.
        const QSignalBlocker block(mOffsetSpin[colour]);
        mOffsetSpin[colour]->setValue(value);
    }
    MarkOffset(colour, value == 0);
    StoreOffset(colour, value);
    ScheduleDownload();
}

void LutPane::OffsetSpinChanged(int colour, int value)
{
    if (AltHeld()) {
        // The spin box is the sender here, so it is the one that must be silent while Alt puts it
        // back to 0.
        const QSignalBlocker block(mOffsetSpin[colour]);
        mOffsetSpin[colour]->setValue(0);
        value = 0;
    }
    {
        const QSignalBlocker block(mOffsetSlider[colour]);
        mOffsetSlider[colour]->setValue(value);
    }
    MarkOffset(colour, value == 0);
    StoreOffset(colour, value);
    // Shares one pending flag with the other rows, so changes to several rows in the same turn
    // lead to a single download.
    ScheduleDownload();
}

// The signals carry only the value and not which control sent it, so each control has a slot of
// its own that adds the colour number.
void LutPane::RGainSlider(int value) { GainSliderChanged(0, value); }
void LutPane::GGainSlider(int value) { GainSliderChanged(1, value); }
void LutPane::BGainSlider(int value) { GainSliderChanged(2, value); }
void LutPane::RGainSpinBox(double value) { GainSpinChanged(0, value); }
void LutPane::GGainSpinBox(double value) { GainSpinChanged(1, value); }
void LutPane::BGainSpinBox(double value) { GainSpinChanged(2, value); }
void LutPane::ROffsetSlider(int value) { OffsetSliderChanged(0, value); }
void LutPane::GOffsetSlider(int value) { OffsetSliderChanged(1, value); }
void LutPane::BOffsetSlider(int value) { OffsetSliderChanged(2, value); }
void LutPane::ROffsetSpinBox(int value) { OffsetSpinChanged(0, value); }
void LutPane::GOffsetSpinBox(int value) { OffsetSpinChanged(1, value); }
void LutPane::BOffsetSpinBox(int value) { OffsetSpinChanged(2, value); }

void LutPane::LutResetButton()
{
    // Unblocked: each slider that moves runs its own slot.
    for (int c = 0; c < 3; ++c) {
        // A slider already at its default emits nothing, so its row is neither stored nor
        // downloaded. If three sliders move, three slots run but only one download is scheduled,
        // and the spin boxes follow through those slots.
        mGainSlider[c]->setValue(100);
        mOffsetSlider[c]->setValue(0);
    }
    // Sent at once, even when no slider moved. A scheduled download sends its own message later,
    // after the new tables are out.
    Announce();
}

// ---- LUT files -------------------------------------------------------------------------

void LutPane::Beep()
{
    ++mBeeps;
    QApplication::beep();
}

void LutPane::RebuildFileList()
{
    // Clearing loses the selection, and QComboBox selects the first item added to an empty list,
    // so callers set the index they want afterwards.
    mFiles->clear();
    for (const QString& path : mLutFiles) {
        const QString name = QFileInfo(path).fileName();
        // Stopping, instead of skipping the entry, keeps each listed file at the same position as
        // its path in mLutFiles.
        if (name.isEmpty())
            break;
        mFiles->addItem(name);
    }
    // These entries come after the files, so LutFileSelectPopup can tell them from a file by an
    // index at or beyond mLutFiles.size().
    AddPaneSeparator(mFiles);
    mFiles->addItem(Tr("Clear Files"));
}

void LutPane::StoreFileList()
{
    QSettings store;
    // The size is written with the array, so a shortened list is read back at its new length even
    // if older elements remain in the store.
    store.beginWriteArray(QLatin1String(kFilesKey), mLutFiles.size());
    for (int i = 0; i < mLutFiles.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QLatin1String(kFilesKey), mLutFiles.at(i));
    }
    store.endArray();
}

void LutPane::SelectFile(int index)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    ds->SetUserLutFileIndex(index);
    // An index outside the list, such as -1 after clearing or after removing the last file, passes
    // an empty path.
    LoadCustomLutFile(index >= 0 && index < mLutFiles.size() ? mLutFiles.at(index) : QString());
    DownloadAndAnnounce();
}

void LutPane::LutFileSelectPopup(int index)
{
    // Any index past the files counts as "Clear Files". With no files there is nothing to clear,
    // so the pane only beeps.
    if (index >= mLutFiles.size()) {
        if (mLutFiles.isEmpty()) {
            Beep();
            return;
        }
        mLutFiles.clear();
        StoreFileList();
        RebuildFileList();
        // Undoes the selection made by refilling the list, so no entry appears chosen once the
        // files are gone.
        mFiles->setCurrentIndex(-1);
        SelectFile(-1);
        return;
    }
    // activated also fires when the current entry is picked again, so choosing the same file once
    // more loads it anew.
    SelectFile(index);
}

void LutPane::LutFileAddButton()
{
    QSettings store;
    const QString start = store.value(QLatin1String(kLastDirKey), QDir::homePath()).toString();
    QFileDialog dialog(this, QStringLiteral("Open LUT File"), start);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Stored before the result is checked, so the folder browsed to is remembered even when the
    // dialog is cancelled.
    store.setValue(QLatin1String(kLastDirKey), dialog.directory().absolutePath());
    if (!chosen)
        return;
    const QString path = dialog.selectedFiles().first();
    // QFileInfo compares the files they refer to, not just the path text. A file already in the
    // list ends the slot here, with list and selection unchanged.
    for (const QString& known : mLutFiles)
        if (QFileInfo(known) == QFileInfo(path))
            return;
    // Makes room for one more by dropping the oldest paths from the front: a full list of 8 loses
    // one and is back at 8 after the append. A longer stored list is cut down here too.
    while (mLutFiles.size() > kMaxLutFiles - 1)
        mLutFiles.removeFirst();
    mLutFiles.append(path);
    StoreFileList();
    RebuildFileList();
    const int index = mLutFiles.size() - 1;
    mFiles->setCurrentIndex(index);
    SelectFile(index);
}

void LutPane::LutFileRemoveButton()
{
    if (mLutFiles.isEmpty()) {
        Beep();
        return;
    }
    int i = mFiles->currentIndex();
    // The current entry may be one of those after the files; the last file is then the one
    // removed. With no selection i is -1 and nothing is removed.
    if (i >= mLutFiles.size())
        i = mLutFiles.size() - 1;
    if (i >= 0 && i < mLutFiles.size())
        mLutFiles.removeAt(i);
    // The index now points at the file that followed the removed one. If the last was removed it
    // steps back: of three files, removing index 2 selects 1, and removing an only file gives -1.
    if (i >= mLutFiles.size())
        i = mLutFiles.size() - 1;
    StoreFileList();
    RebuildFileList();
    mFiles->setCurrentIndex(i);
    SelectFile(i);
}

// ---- Status ------------------------------------------------------------------------------

void LutPane::UpdateStatus(int full)
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    int type = ds->GetUserLutType(false);
    // A stored type outside 0 to 7 is replaced by 7 in the settings too, not just on screen.
    if (type < 0 || type > 7) {
        ds->SetUserLutType(7);
        type = 7;
    }
    const int gamma = ds->GetGammaMode(false);
    // The same pairing as in SelectLutType, but here a gamma mode other than 0 wins over the
    // stored type, which becomes 7. If type 7 is stored with gamma 0, the gamma mode is restored
    // instead.
    if (gamma != 0 && type != 7) {
        ds->SetUserLutType(7);
        type = 7;
    } else if (gamma == 0 && type == 7) {
        ds->SetGammaMode(ds->GetGammaModeUi(false));
    }
    // The index is tested first because with no selection the data is invalid and toInt gives 0,
    // which is a real type, "User Linear".
    if (mType->currentIndex() < 0 || mType->currentData().toInt() != type)
        SelectComboItemByData(mType, type);
    const int fileIndex = ds->GetUserLutFileIndex(false);
    // An index that does not fit the list clears the selection. Setting it does not emit
    // activated, so the file is not loaded again.
    if (mFiles->currentIndex() != fileIndex)
        mFiles->setCurrentIndex(fileIndex >= 0 && fileIndex < mFiles->count() ? fileIndex : -1);
    const double gains[3] = {ds->GetUserLutGainRed(false), ds->GetUserLutGainGreen(false),
                             ds->GetUserLutGainBlue(false)};
    const int offsets[3] = {ds->GetUserLutOffsetRed(false), ds->GetUserLutOffsetGreen(false),
                            ds->GetUserLutOffsetBlue(false)};
    for (int c = 0; c < 3; ++c) {
        // A row whose spin box has the focus is left alone, so a refresh does not overwrite a
        // number being typed.
        if (!mGainSpin[c]->hasFocus()) {
            const int position = int(gains[c] * 100 + 0.5);
            if (mGainSlider[c]->value() != position) {
                // Blocked, since a value that came from the settings would otherwise be stored and
                // downloaded again.
                const QSignalBlocker block(mGainSlider[c]);
                mGainSlider[c]->setValue(position);
            }
            // Doubles are compared with a small tolerance, so a rounding difference does not count
            // as a change.
            if (std::fabs(mGainSpin[c]->value() - gains[c]) > 0.000001) {
                const QSignalBlocker block(mGainSpin[c]);
                mGainSpin[c]->setValue(gains[c]);
            }
        }
        if (!mOffsetSpin[c]->hasFocus()) {
            if (mOffsetSlider[c]->value() != offsets[c]) {
                const QSignalBlocker block(mOffsetSlider[c]);
                mOffsetSlider[c]->setValue(offsets[c]);
            }
            if (mOffsetSpin[c]->value() != offsets[c]) {
                const QSignalBlocker block(mOffsetSpin[c]);
                mOffsetSpin[c]->setValue(offsets[c]);
            }
        }
    }
    // Only a call with 1, as from InitUi, sets which controls are enabled and announces the LUT;
    // other calls just refresh the values shown.
    if (full == 1) {
        EnableControls(type);
        Announce();
    }
    static const int kRgbFormats[] = {VRD_FBF_ARGB,        VRD_FBF_RGBA,       VRD_FBF_10BIT_RGB,
                                      VRD_FBF_ABGR,        VRD_FBF_10BIT_DPX,  VRD_FBF_24BIT_RGB,
                                      VRD_FBF_24BIT_BGR,   VRD_FBF_10BIT_DPX_LITTLEENDIAN,
                                      VRD_FBF_48BIT_RGB,   VRD_FBF_10BIT_RGB_PACKED,
                                      VRD_FBF_10BIT_ARGB,  VRD_FBF_16BIT_ARGB};
    bool rgb = false;
    // Without a device state the format is unknown and rgb stays false.
    if (state())
        for (int f : kRgbFormats)
            rgb = rgb || state()->frameBuffer1Format == f;
    // The notice stays hidden for type 7 whatever the format. For another type, such as 2, it
    // appears unless frame buffer 1 has one of the listed formats.
    mNotRgb->setVisible(!(type == 7 || rgb));
}
