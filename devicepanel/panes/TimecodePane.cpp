// The timecode pane: the live input time code from the device's RP188
// words, and the output rate, offset and burn-in written through
// DeviceSettings.
#include "devicepanel/panes/TimecodePane.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QtDebug>

#include "devicepanel/panes/PaneDeviceTraits.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavLabelAndControlLayout.h"
#include "sdk/src/CRP188.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Shows the incoming time code and edits the output rate, offset and burn-in. InitUi connects the
// controls, fills the lists and clears the last reading; UpdateStatus then reads the RP188 words
// on each call and compares them with that reading to tell a running code from a standing one. The
// slots write to DeviceSettings and emit Refresh. Since check boxes also signal when changed in
// code, UpdateStatus guards them with a signal blocker or with mLock.
QString TrQ(const char* text) { return QCoreApplication::translate("QObject", text); }

struct Item
{
    const char* text;
    int data;
};
// The values skip 5, so the list position is not the type: 50 fps is the fifth entry but has value
// 6.
constexpr Item kRates[] = {{"24 fps", 1}, {"25 fps", 2}, {"30 fps", 3}, {"30 fps DF", 4},
                           {"50 fps", 6}, {"60 fps", 7}, {"60 fps DF", 8}};
constexpr Item kExtraBurnIn[] = {{"User Bits", 2}, {"Frame Count", 3}, {"Quick Time", 4}};

// The offset is stored as a frame count, so its text depends on the rate: 30 frames are exactly
// one second at 30 fps but a second and six frames at 24 fps.
QString OffsetText(uint32_t frameCount, int format)
{
    CRP188 tc(frameCount, VRDTimecodeFormat(format));
    return QString::fromStdString(tc.GetText());
}
} // namespace

TimecodePane::TimecodePane(QWidget* parent, const QString& title, int index, DeviceState* state,
                           VRDDeviceInfo* info, DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    SetupUi();
}

TimecodePane::~TimecodePane() = default;

void TimecodePane::SetupUi()
{
    setWindowTitle(QStringLiteral("ZAV Pane"));
    mTitle = MakePaneTitle(this, QString(), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, mTitle, 5);

    mInputGroup = new QGroupBox(this);
    auto* in = new QVBoxLayout(mInputGroup);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(7);
    mSource = new ZavComboBox(mInputGroup);
    mTimecode = new QLabel(mInputGroup);
    row1->addStretch(1);
    row1->addWidget(mSource);
    row1->addWidget(mTimecode);
    row1->addStretch(1);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(7);
    mUserBits = new ZavCheckBox(mInputGroup);
    mUserBitsText = new QLabel(mInputGroup);
    row2->addStretch(1);
    row2->addWidget(mUserBits);
    row2->addWidget(mUserBitsText);
    row2->addStretch(1);
    in->addLayout(row1);
    in->addLayout(row2);
    outer->addWidget(mInputGroup);
    outer->addSpacing(10);

    mOutputGroup = new QGroupBox(this);
    auto* out = new QVBoxLayout(mOutputGroup);
    auto* row3 = new QHBoxLayout;
    mUseQt = new ZavCheckBox(mOutputGroup);
    mUseQt->hide();
    mBurnInLabel = new QLabel(mOutputGroup);
    mBurnIn = new ZavComboBox(mOutputGroup);
    row3->addStretch(1);
    row3->addWidget(mUseQt);
    row3->addSpacing(100);
    row3->addLayout(new ZavLabelAndControlLayout(mBurnInLabel, mBurnIn, 120));
    row3->addStretch(1);
    auto* row4 = new QHBoxLayout;
    mOffsetLabel = new QLabel(mOutputGroup);
    mOffset = new QLineEdit(mOutputGroup);
    mOffset->setFixedWidth(90);
    // Eleven characters hold four two-digit fields and three separators.
    mOffset->setMaxLength(11);
    // The pattern limits the characters, not their order, so half-typed text is accepted while
    // editing. It also accepts an empty field; QLineEdit holds back editingFinished for text its
    // validator rejects, so the slot still runs then. The real check is in OutTCOffsetText.
    mOffset->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9\\.:;]{0,11}")), mOffset));
    mRate = new ZavComboBox(mOutputGroup);
    auto* offsetPair = new ZavLabelAndControlLayout(mOffsetLabel, mOffset, 124);
    offsetPair->setStretch(1, 0);
    row4->addStretch(1);
    row4->addLayout(offsetPair);
    row4->addSpacing(130);
    row4->addWidget(mRate);
    row4->addStretch(1);
    out->addLayout(row3);
    out->addLayout(row4);
    outer->addWidget(mOutputGroup);
    outer->addStretch(1);
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void TimecodePane::RetranslateUi()
{
    // The texts set while building are plain (not translated).
    mTitle->setText(QStringLiteral("Timecode"));
    mInputGroup->setTitle(QStringLiteral("Input"));
    mOutputGroup->setTitle(QStringLiteral("Output"));
    mTimecode->setText(QStringLiteral("--:--:--:--"));
    mUserBits->setText(QStringLiteral("User bits:"));
    mUserBitsText->setText(QStringLiteral("-- -- -- --"));
    mUseQt->setText(QStringLiteral("Use QT Timecode"));
    mBurnInLabel->setText(QStringLiteral("Timecode Burn-In"));
    mOffsetLabel->setText(QStringLiteral("Timecode Offset"));
    mOffset->setText(QStringLiteral("00:00:00:00"));
}

// The guard keeps repeated InitUi calls from connecting twice. The check boxes use stateChanged,
// which also fires for changes made in code, unlike activated on the lists.
void TimecodePane::ConnectUi()
{
    if (isConnected())
        return;
    bool ok = true;
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    ok &= bool(connect(mSource, activated, this, &TimecodePane::InTimecodeSourcePopup));
    ok &= bool(connect(mUserBits, &QCheckBox::stateChanged, this, &TimecodePane::InTCUserBitsCheckBox));
    ok &= bool(connect(mBurnIn, activated, this, &TimecodePane::OutTCBurnInModePopup));
    ok &= bool(connect(mRate, activated, this, &TimecodePane::OutTCRateTypePopup));
    ok &= bool(connect(mUseQt, &QCheckBox::stateChanged, this, &TimecodePane::OutUseQTCheckBox));
    ok &= bool(connect(mOffset, &QLineEdit::editingFinished, this, &TimecodePane::OutTCOffsetText));
    ReportConnect("TimecodePane", ok);
    setConnected(true);
}

void TimecodePane::InitUi()
{
    ConnectUi();
    // Forgets the previous device's reading, so its words are not compared with those of the new
    // one.
    mLast = TimecodeWords();
    const PaneDeviceTraits t = PaneDeviceTraitsFor(deviceInfo());
    mInputGroup->setVisible(DeviceCanDoCapture(VRDDeviceID(t.deviceId)));
    mSource->clear();
    AddPaneItem(mSource, "RP188  LTC", 0);
    AddPaneItem(mSource, "RP188  VITC 1", 1);
    AddPaneItem(mSource, "RP188  VITC 2", 2);
    if (t.ltcPort)
        AddPaneItem(mSource, "LTC Port", 254);
    mRate->clear();
    for (const Item& item : kRates)
        AddPaneItem(mRate, item.text, item.data);
    mUseQt->hide();
    FillBurnInList();
    ShowStoredOffset();
}

// Off and Timecode are offered in every case. One of the extra modes is added when the device is
// already in it, so that the current mode has an entry to select: mode 3 gives Off, Timecode and
// Frame Count.
void TimecodePane::FillBurnInList()
{
    mBurnIn->clear();
    AddPaneItem(mBurnIn, "Off", 0);
    AddPaneItem(mBurnIn, "Timecode", 1);
    const int mode = state() ? state()->timecodeBurnInMode : 0;
    for (const Item& item : kExtraBurnIn)
        if (item.data == mode)
            AddPaneItem(mBurnIn, item.text, item.data);
    mBurnIn->show();
    mBurnInLabel->show();
}

void TimecodePane::ShowStoredOffset()
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    const QString text = OffsetText(uint32_t(ds->GetOutputTimecodeOffset(true)), ds->GetOutputTimecodeType(true));
    // Setting equal text again would still move the cursor, so the field is left alone when
    // nothing changed.
    if (mOffset->text() != text)
        mOffset->setText(text);
}

void TimecodePane::UpdateStatus(int)
{
    DeviceSettings* ds = settings();
    const DeviceState* s = state();
    if (!ds || !s)
        return;
    TimecodeWords w;
    const bool read = ReadInputRp188Words(*ds, w);
    // 0 means no valid time code, 1 a valid code equal to the last one, 2 a valid code that has
    // moved on.
    int tcState = 0;
    if (read && IsTimecodeValid(w))
        tcState = (w.low == mLast.low && w.high == mLast.high) ? 1 : 2;
    // An invalid reading leaves mLast as it is, so a code that comes back unchanged after a gap
    // counts as standing, not running.
    if (tcState != 0)
        mLast = w;
    SelectComboItemByData(mRate, ds->GetOutputTimecodeType(true));
    const bool ltc = IsFromLtcPort(w);
    {
        // Without the blocker, a change made here would run InTCUserBitsCheckBox, which writes the
        // setting back and emits Refresh during an update.
        const QSignalBlocker block(mUserBits);
        SetCheckedIfChanged(mUserBits, ds->GetTcUserBitsEnabled(false));
    }
    const int input = s->videoInput;
    const int inputFormat = input >= 0 && input < DeviceState::kInputFormats ? s->inputFormat[input] : 0;
    // Time code carried with the video needs a format on the selected input, whereas the LTC port
    // is independent of it and is shown even with input format 0. An input number outside the
    // snapshot counts as format 0.
    if (tcState == 0 || (inputFormat == 0 && !ltc)) {
        SetTextIfChanged(mTimecode, QStringLiteral("--:--:--:--"));
        mTimecode->setStyleSheet(StatusStyleSheet(3));
        SetTextIfChanged(mUserBitsText, QString());
    } else {
        // The last figure is bit 27 of the low word: 0x08000000 shows 1.
        SetTextIfChanged(mTimecode, TrQ("%1  %2")
                                        .arg(QString::fromStdString(TimecodeWordsText(w)))
                                        .arg((w.low >> 27) & 1u));
        // A standing code gets style 2 and a running one style 0; the branch above uses 3 for
        // none.
        mTimecode->setStyleSheet(StatusStyleSheet(tcState == 1 ? 2 : 0));
        // The check box chooses how the user bits are read, and its own label changes with the
        // choice. In the VFR view the last two figures are bits 5 and 4 of the low word, so a low
        // word of 0x20 ends in 1 0.
        if (mUserBits->isChecked()) {
            mUserBits->setText(TrQ("VFR:"));
            SetTextIfChanged(mUserBitsText, TrQ("%1 %2 fps  %3 %4")
                                                .arg(UserBitsDigit(w, 4))
                                                .arg(UserBitsDigit(w, 3))
                                                .arg((w.low >> 5) & 1u)
                                                .arg((w.low >> 4) & 1u));
        } else {
            mUserBits->setText(TrQ("User Bits:"));
            SetTextIfChanged(mUserBitsText, QString::fromStdString(UserBitsText(w)));
        }
    }
    SelectComboItemByData(mBurnIn, s->timecodeBurnInMode);
    SelectComboItemByData(mRate, ds->GetOutputTimecodeType(true));
    SelectComboItemByData(mSource, ds->GetRp188InputSource(true));
    const bool useQt = ds->GetUseQtTimecode(false);
    // Changing the box sends stateChanged at once, into OutUseQTCheckBox. That slot tries the same
    // lock and skips its write while it is held here, so a value just read is not stored again.
    if (mLock.tryLock()) {
        SetCheckedIfChanged(mUseQt, useQt);
        mLock.unlock();
    }
    mRate->setEnabled(!useQt);
    mOffset->setEnabled(!useQt);
    // A field being edited is left alone; otherwise the next update would replace half-typed text
    // with the stored offset.
    if (!mOffset->hasFocus())
        ShowStoredOffset();
}

void TimecodePane::InTimecodeSourcePopup(int index)
{
    if (settings())
        settings()->SetRp188InputSource(PaneItemData(mSource, index));
    emit Refresh();
}

void TimecodePane::InTCUserBitsCheckBox(int)
{
    if (settings())
        settings()->SetTcUserBitsEnabled(mUserBits->isChecked());
    emit Refresh();
}

void TimecodePane::OutTCRateTypePopup(int index)
{
    if (settings())
        settings()->SetOutputTimecodeType(PaneItemData(mRate, index));
    emit Refresh();
}

void TimecodePane::OutTCBurnInModePopup(int index)
{
    if (settings())
        settings()->SetTimecodeBurnInMode(PaneItemData(mBurnIn, index));
    emit Refresh();
}

// The setting is written for a change that starts at the box, not for one made by UpdateStatus,
// which holds mLock at that moment. Refresh is emitted in both cases.
void TimecodePane::OutUseQTCheckBox(int)
{
    if (mLock.tryLock()) {
        if (settings())
            settings()->SetUseQtTimecode(mUseQt->isChecked());
        mLock.unlock();
    }
    emit Refresh();
}

// Runs when editing ends. The text must parse and also form a valid time code at the current
// output rate before it is stored as a frame count: two seconds and five frames at 25 fps become 2
// x 25 + 5 = 55.
void TimecodePane::OutTCOffsetText()
{
    DeviceSettings* ds = settings();
    if (!ds)
        return;
    const int format = ds->GetOutputTimecodeType(true);
    uint32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool stored = false;
    if (ParseOffsetText(mOffset->text().toStdString(), hours, minutes, seconds, frames)) {
        CRP188 tc;
        // The fields go in with frames first, the reverse of the order in which the text is
        // parsed.
        tc.SetRP188(frames, seconds, minutes, hours, VRDTimecodeFormat(format));
        if (tc.IsValid()) {
            ds->SetOutputTimecodeOffset(
                int(TimecodeFrameCount(tc.GetHours(), tc.GetMinutes(), tc.GetSeconds(), tc.GetFrames(), format)));
            stored = true;
        }
    }
    // Reached for unreadable text and for fields that are invalid at this rate; the stored offset
    // stays unchanged in both cases.
    if (!stored)
        qDebug().noquote() << QStringLiteral("TimecodePane::OutTCOffsetText failed to read frames");
    // Rewrites the field from the setting, so accepted input appears in its standard form and
    // rejected input gives way to the stored offset.
    ShowStoredOffset();
    emit Refresh();
}
