// The video setup pane: black level, p/psf and VANC, guarded against its
// own updates by a try-only lock.
#include "devicepanel/panes/VideoSetupPane.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "devicepanel/panes/PaneDeviceTraits.h"
#include "devicepanel/panes/PaneUi.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "widgets/ZavCheckBox.h"

namespace
{
// Builds the page's widgets, shows the device state in them and writes the user's choices back to
// the settings. The constructor creates the widgets, InitUi connects them, UpdateStatus copies
// state into them, and the slots store a choice and emit Refresh. UpdateStatus holds mLock while
// it sets the radio buttons, so a slot triggered by that fails its tryLock and writes nothing. The
// VANC box is kept quiet by blocked signals instead.
QString Tr(const char* text) { return QCoreApplication::translate("VideoSetupUi", text); }
} // namespace

VideoSetupPane::VideoSetupPane(QWidget* parent, const QString& title, int index, DeviceState* state,
                               VRDDeviceInfo* info, DeviceSettings* settings)
    : BasePane(parent, title, index, state, info, settings)
{
    SetupUi();
}

VideoSetupPane::~VideoSetupPane() = default;

void VideoSetupPane::SetupUi()
{
    setWindowTitle(Tr("ZAV Pane"));
    mTitle = MakePaneTitle(this, QString(), QStringLiteral("font: 16px;"));
    QVBoxLayout* outer = MakePaneColumn(this, mTitle, 5);
    mGroup = new QGroupBox(this);
    auto* grid = new QGridLayout(mGroup);
    mBlackLabel = new QLabel(mGroup);
    mIre75 = new QRadioButton(mGroup);
    mIre0 = new QRadioButton(mGroup);
    mProgressiveLabel = new QLabel(mGroup);
    mPsf = new QRadioButton(mGroup);
    mP = new QRadioButton(mGroup);
    grid->addWidget(mBlackLabel, 0, 0);
    grid->addWidget(mIre75, 0, 1);
    grid->addWidget(mIre0, 1, 1);
    grid->addWidget(mProgressiveLabel, 0, 3);
    grid->addWidget(mPsf, 0, 4);
    grid->addWidget(mP, 1, 4);
    grid->setColumnStretch(2, 1);
    // The IRE pair excludes itself as siblings; the format pair is a group
    // of its own, which takes it out of that sibling exclusion.
    mFormatGroup = new QButtonGroup(this);
    mFormatGroup->addButton(mPsf, 0);
    mFormatGroup->addButton(mP, 1);
    // Runs before ConnectUi, so this initial choice reaches no slot of the pane.
    mPsf->setChecked(true);
    outer->addWidget(mGroup);
    outer->addSpacing(10);
    mAppGroup = new QGroupBox(this);
    auto* app = new QVBoxLayout(mAppGroup);
    mVanc = new ZavCheckBox(mAppGroup);
    app->addWidget(mVanc);
    outer->addWidget(mAppGroup);
    outer->addStretch(1);
    RetranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void VideoSetupPane::RetranslateUi()
{
    mTitle->setText(Tr("Video Setup"));
    mGroup->setTitle(Tr("Video Setup"));
    mBlackLabel->setText(Tr("Analog Black Level:"));
    mIre75->setText(Tr("7.5 IRE"));
    mIre0->setText(Tr("0 IRE"));
    mProgressiveLabel->setText(Tr("Progressive Format:"));
    mPsf->setText(Tr("Use psf Format"));
    mP->setText(Tr("Use p Format"));
    mAppGroup->setTitle(Tr("Application Settings"));
    // The text is looked up in the "FormatUi" translation context, not in this pane's own, so Tr
    // cannot be used here.
    mVanc->setText(QCoreApplication::translate("FormatUi", "VANC"));
}

void VideoSetupPane::InitUi()
{
    ConnectUi();
    mAppGroup->show();
}

void VideoSetupPane::ConnectUi()
{
    // A second round of connections would make each slot run twice per change.
    if (isConnected())
        return;
    bool ok = true;
    // The toggled signal also fires when code changes a button, and both buttons of the pair emit
    // it on a switch. AnalogBlackLevelSelect therefore needs both the lock and its test of the new
    // state.
    ok &= bool(connect(mIre75, &QRadioButton::toggled, this, &VideoSetupPane::AnalogBlackLevelSelect));
    ok &= bool(connect(mIre0, &QRadioButton::toggled, this, &VideoSetupPane::AnalogBlackLevelSelect));
    // Unlike toggled, idClicked follows clicks and not setChecked calls.
    ok &= bool(connect(mFormatGroup, &QButtonGroup::idClicked, this,
                       &VideoSetupPane::UseProgressive));
    ok &= bool(connect(mVanc, &QCheckBox::stateChanged, this, &VideoSetupPane::EnableVANCButton));
    ReportConnect("VideoSetupPane", ok);
    setConnected(true);
}

void VideoSetupPane::UpdateStatus(int)
{
    const DeviceState* s = state();
    DeviceSettings* ds = settings();
    if (!s || !ds)
        return;
    mVanc->setEnabled(s->ownerSignature == 0 && s->defaultVideoOutputMode != 0);
    {
        // stateChanged also fires on changes made by code, and EnableVANCButton takes no lock, so
        // without this block the shown state would be written back as a choice.
        const QSignalBlocker block(mVanc);
        SetCheckedIfChanged(mVanc, s->vancMode);
    }
    // The mutex is not recursive, so waiting here or in a slot could deadlock the thread that
    // already holds it. When it is taken, the radio buttons are left alone, but the VANC box has
    // already been updated.
    if (!mLock.tryLock())
        return;
    const bool analog = PaneDeviceTraitsFor(deviceInfo()).analogVideoOutputs > 0;
    mIre75->setVisible(analog);
    mIre0->setVisible(analog);
    mBlackLabel->setVisible(analog);
    // Level 1 means 0 IRE; other values show as 7.5 IRE. Checking one button unchecks its sibling,
    // so just the chosen one is set.
    if (s->analogOutBlackLevel == 1)
        SetCheckedIfChanged(mIre0, true);
    else
        SetCheckedIfChanged(mIre75, true);
    if (ds->GetUseProgressive(true))
        SetCheckedIfChanged(mP, true);
    else
        SetCheckedIfChanged(mPsf, true);
    mLock.unlock();
}

void VideoSetupPane::AnalogBlackLevelSelect(bool on)
{
    // A switch reports one button going off and the other going on; acting on the second alone
    // stores the level once.
    if (!on || !mLock.tryLock())
        return;
    const int value = (!mIre75->isChecked() && mIre0->isChecked()) ? 1 : 0;
    if (settings()) {
        settings()->SetAnalogInBlackLevel(value);
        settings()->SetAnalogOutBlackLevel(value);
    }
    mLock.unlock();
    // Emitted after unlocking, so that an UpdateStatus called in response can take the lock.
    emit Refresh();
}

void VideoSetupPane::UseProgressive(int)
{
    if (!mLock.tryLock())
        return;
    // Reads the button instead of the id, since mP alone tells the two formats apart.
    if (settings())
        settings()->SetUseProgressive(mP->isChecked());
    mLock.unlock();
    emit Refresh();
}

void VideoSetupPane::EnableVANCButton(int)
{
    if (settings())
        settings()->SetVancMode(mVanc->isChecked());
    emit Refresh();
}
