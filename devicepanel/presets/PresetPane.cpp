// Preset files, the preset list and the reset and erase buttons.
#include "devicepanel/presets/PresetPane.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <limits>

#include "devicepanel/presets/PreferenceEraser.h"
#include "devicepanel/presets/PresetKeys.h"
#include "devicepanel/settings/DeviceSettingsCatalogue.h"
#include "devicepanel/support/DpDevicePredicates.h"

namespace {

// Reads and checks one value; false leaves the setting alone.
bool ReadValue(const QSettings& file, const PresetKey& key, int& value)
{
    // The old key is consulted when the present one is absent. A present key with a bad value is
    // refused and does not fall back to the old spelling.
    QVariant v = file.value(QLatin1String(key.key));
    if (!v.isValid() && key.oldKey)
        v = file.value(QLatin1String(key.oldKey));
    if (!v.isValid())
        return false;
    const QString text = v.toString().trimmed();
    // Booleans match these four spellings exactly after trimming, so "True" or "yes" is refused
    // and the setting keeps its value.
    if (key.kind == PresetKey::kBool) {
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            value = 1;
        else if (text == QLatin1String("false") || text == QLatin1String("0"))
            value = 0;
        else
            return false;
        return true;
    }
    bool ok = false;
    // Parsing in 64 bits lets one range check serve both kinds. The text 4294967295 passes for
    // kUint and comes back as -1, while for kInt it is refused. Both kinds share the lower limit,
    // so -1 is accepted for kUint too.
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int32_t>::min() ||
        n > (key.kind == PresetKey::kUint ? qlonglong(std::numeric_limits<uint32_t>::max())
                                          : qlonglong(std::numeric_limits<int32_t>::max())))
        return false;
    value = int32_t(uint32_t(n)); // unsigned values come back as signed 32-bit
    return true;
}

// A value the setting's register field can hold.
bool FitsSetting(const DeviceSettingSpec& spec, int value)
{
    if (spec.flags & kDsBool)
        return value == 0 || value == 1;
    if (spec.place == kDsPlaceField && spec.mask != 0) {
        // Shifting the mask down gives the largest value the field holds: mask 0x60000000 with
        // shift 29 gives 3, so 4 is refused. The cast turns a negative value into a large unsigned
        // one, which fails for fields narrower than 32 bits.
        const uint32_t width = spec.mask >> spec.shift;
        return uint32_t(value) <= width;
    }
    // Settings placed elsewhere than in a register field have no mask to check against here, so
    // the range check in ReadValue is the one they get.
    return true;
}

} // namespace

PresetPane::PresetPane(QWidget* parent, int paneIndex, DeviceState* state, VRDDeviceInfo* info,
                       DeviceSettings* settings)
    : BasePane(parent, QStringLiteral("Presets"), paneIndex, state, info, settings)
{
    // The widgets must exist before SetTexts writes into them. Signals are connected later, from
    // InitUi.
    BuildLayout();
    SetTexts();
}

QAbstractButton* PresetPane::Ask(QMessageBox& box)
{
    // A hook answers in place of the modal box. Callers compare the returned pointer with a button
    // of their own box, so a null answer counts as not confirmed.
    if (dialogHook)
        return dialogHook(box);
    box.exec();
    return box.clickedButton();
}

void PresetPane::SetTexts()
{
    setWindowTitle(QStringLiteral("Presets"));
    mTitle->setText(QStringLiteral("Presets"));
    mSave->setText(QStringLiteral("Save Preset..."));
    mLoad->setText(QStringLiteral("Load Preset"));
    mDelete->setText(QStringLiteral("Delete"));
    mReset->setText(QStringLiteral("Reset To Default..."));
    mErase->setText(QStringLiteral("Erase all Prefs..."));
    mLutNote->setText(QStringLiteral("A preset does not hold the LUT: loading one keeps the LUT type, gains, "
                                     "offsets and LUT file set on the LUT page."));
}

void PresetPane::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 0, 15, 15);
    layout->setSpacing(5);
    mTitle = new QLabel(this);
    mTitle->setStyleSheet(QStringLiteral("font: 16px;"));
    mTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(mTitle);
    auto* container = new QWidget(this);
    auto* row = new QHBoxLayout(container);
    row->setSpacing(15);
    mList = new QListWidget(container);
    mList->setStyleSheet(QStringLiteral("background: rgb(20,20,20);border-left: 1px solid rgb(17,17,17);border-top: "
                                        "1px solid rgb(14,14,14);border-right: 1px solid rgb(17,17,17);"
                                        "border-bottom: 1px solid rgb(70,70,70);"));
    row->addWidget(mList, 1);
    auto* column = new QVBoxLayout();
    // The lambda takes the member pointer by reference and fills it in. Call order is the order
    // from top to bottom, and the stretch between the calls pushes Reset and Erase to the foot of
    // the column.
    auto button = [&](QPushButton*& b) {
        b = new QPushButton(container);
        b->setMinimumWidth(125);
        column->addWidget(b);
    };
    button(mSave);
    button(mLoad);
    button(mDelete);
    column->addStretch();
    button(mReset);
    button(mErase);
    row->addLayout(column);
    layout->addWidget(container);
    mLutNote = new QLabel(this);
    mLutNote->setWordWrap(true);
    mLutNote->setStyleSheet(QStringLiteral("color: rgb(150,150,150);"));
    layout->addWidget(mLutNote);
}

void PresetPane::ConnectUi()
{
    // InitUi calls this on each run; connecting a second time would make one click run its slot
    // twice.
    if (isConnected())
        return;
    bool ok = bool(connect(mSave, &QPushButton::clicked, this, &PresetPane::AddPreset));
    // Each connect stands left of && so that an earlier failure does not skip the later
    // connections.
    ok = bool(connect(mDelete, &QPushButton::clicked, this, &PresetPane::DeletePreset)) && ok;
    ok = bool(connect(mLoad, &QPushButton::clicked, this, &PresetPane::LoadPreset)) && ok;
    ok = bool(connect(mReset, &QPushButton::clicked, this, &PresetPane::ResetToDefault)) && ok;
    ok = bool(connect(mErase, &QPushButton::clicked, this, &PresetPane::EraseAllPrefs)) && ok;
    ok = bool(connect(mList, &QListWidget::itemDoubleClicked, this, &PresetPane::LoadPreset)) && ok;
    if (!ok)
        qDebug() << "PresetPane::ConnectUi - failed";
    setConnected(true);
}

bool PresetPane::HasPanMode() const
{
    // Without device information the id is -1, and the pan mode keys are then left out when
    // presets are saved and loaded.
    const int32_t id = deviceInfo() ? int32_t(deviceInfo()->deviceID) : -1;
    return id == DEVICE_ID_TOLVAN3G || id == DEVICE_ID_TOLVAN3GQUAD;
}

void PresetPane::InitUi()
{
    ConnectUi();
    const int32_t id = deviceInfo() ? int32_t(deviceInfo()->deviceID) : -1;
    // The trailing slash matters: the file path is made as mFolder + name. Until this has run,
    // mFolder is empty and SavePresetFile refuses to write.
    mFolder = QStringLiteral("%1/%2 Presets/")
                  .arg(QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0),
                       DeviceIdName(id));
    // Failure is only logged; the pane still opens, with an empty list if the folder is not there.
    if (!QDir().mkpath(mFolder))
        qDebug().noquote() << "PresetPane::InitUi - failure to preset create path" << mFolder;
    // Only a board with a LUT page has a LUT to keep.
    mLutNote->setVisible(DeviceCanDoColorCorrection(uint32_t(id)));
    // Clearing first keeps a repeated InitUi from listing the presets twice. With sorting on, a
    // new row lands at its sorted place and not at the end, which SavePresetFile has to allow for.
    mList->clear();
    mList->setSortingEnabled(true);
    // Links are left out here because LoadPresetFile would refuse them anyway.
    const QFileInfoList files =
        QDir(mFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files)
        if (IsValidPresetName(f.fileName()))
            mList->addItem(f.fileName());
}

void PresetPane::update(int)
{
    // Load and Delete follow the selection, since a list can have a current item that is not
    // selected; the slots test for both as well.
    const bool selected = !mList->selectedItems().isEmpty();
    if (mLoad->isEnabled() != selected)
        mLoad->setEnabled(selected);
    if (mDelete->isEnabled() != selected)
        mDelete->setEnabled(selected);
}

bool PresetPane::IsValidPresetName(const QString& name)
{
    // The name is appended to mFolder as it stands, so this check is what keeps the file inside
    // that folder: "../x" fails on its leading dot and on its slash. The limit of 200 counts
    // UTF-16 units, not bytes.
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

void PresetPane::AddPreset()
{
    // The button's signals stay blocked while the dialogs are open, so a second click cannot start
    // another save; the blocker lifts on return.
    const QSignalBlocker block(mSave);
    bool ok = false;
    const QString name = nameHook ? nameHook()
                                  : QInputDialog::getText(this, QStringLiteral("Save Preset"),
                                                          QStringLiteral("Preset name:"), QLineEdit::Normal,
                                                          QStringLiteral("MyPreset"), &ok);
    // Only the dialog sets ok, so the cancel test must be skipped when a hook supplied the name.
    // An empty name is then treated like a cancel.
    if (!nameHook && !ok)
        return;
    if (name.isEmpty())
        return;
    if (!IsValidPresetName(name)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Preset"),
                        QStringLiteral("A preset name cannot be empty, begin with a dot or contain / \\ or control "
                                       "characters."),
                        QMessageBox::Ok, this);
        Ask(box);
        return;
    }
    SavePresetFile(name);
}

bool PresetPane::SavePresetFile(const QString& name)
{
    DeviceSettings* s = settings();
    if (!s || !IsValidPresetName(name) || mFolder.isEmpty())
        return false;
    {
        // Opening an existing preset keeps what it holds: the keys below are overwritten and
        // others stay in the file. The inner block closes the file before the list is touched.
        QSettings file(mFolder + name, QSettings::IniFormat);
        size_t count = 0;
        const PresetKey* keys = PresetKeys(count);
        for (size_t i = 0; i < count; ++i) {
            const PresetKey& k = keys[i];
            if (k.panModeOnly && !HasPanMode())
                continue;
            const DeviceSettingSpec* spec = FindDeviceSetting(k.setting);
            if (!spec)
                continue;
            // The board is asked first, and both getters fall back to the stored value when it is
            // closed or cannot be read.
            const int value = spec->id == kDsAudioInput ? s->GetAudioInput(true) : s->Get(spec->id, true);
            if (k.kind == PresetKey::kBool)
                file.setValue(QLatin1String(k.key), value != 0);
            else if (k.kind == PresetKey::kUint)
                file.setValue(QLatin1String(k.key), uint32_t(value));
            else
                file.setValue(QLatin1String(k.key), value);
        }
        // Writing now, and not in the destructor, lets status() report a failed write while the
        // function can still return false.
        file.sync();
        if (file.status() != QSettings::NoError)
            return false;
    }
    // Saving over an existing preset keeps its row. A new row is looked up by its text because
    // sorting decides where it went.
    if (mList->findItems(name, Qt::MatchExactly).isEmpty()) {
        mList->addItem(name);
        mList->setCurrentItem(mList->findItems(name, Qt::MatchExactly).value(0));
    }
    return true;
}

bool PresetPane::LoadPresetFile(const QString& name)
{
    DeviceSettings* s = settings();
    if (!s || !IsValidPresetName(name))
        return false;
    const QString path = mFolder + name;
    const QFileInfo info(path);
    // A preset whose file vanished (or was replaced by a link) changes nothing.
    if (!info.isFile() || info.isSymLink()) {
        qDebug().noquote() << "PresetPane::LoadPresetFile - no preset file" << path;
        return false;
    }
    QSettings file(path, QSettings::IniFormat);
    // A file that cannot be read or parsed is refused here, before the first setting is changed.
    if (file.status() != QSettings::NoError)
        return false;
    size_t count = 0;
    const PresetKey* keys = PresetKeys(count);
    // Holds the channel count from this file for the channel map. The count's key must therefore
    // come before the map's key in PresetKeys; without a usable count the map is skipped.
    int channels = -1;
    for (size_t i = 0; i < count; ++i) {
        const PresetKey& k = keys[i];
        if (k.panModeOnly && !HasPanMode())
            continue;
        const DeviceSettingSpec* spec = FindDeviceSetting(k.setting);
        int value = 0;
        // The order matters: spec must be non-null before FitsSetting dereferences it. One missing
        // or bad value skips that key alone, and the load still returns true.
        if (!spec || !ReadValue(file, k, value) || !FitsSetting(*spec, value)) {
            qDebug().noquote() << "PresetPane::LoadPresetFile - skipping" << k.key;
            continue;
        }
        if (spec->id == kDsHdmiAudioChannels)
            channels = value;
        // How a map is sent depends on the channel count, so it goes through
        // SetHdmiAudioChannelMap with the count from the file and not through Set, which would go
        // by the stored count.
        if (spec->id == kDsHdmiAudioChannelMap) {
            if (channels >= 0)
                s->SetHdmiAudioChannelMap(channels, value);
            continue;
        }
        s->Set(spec->id, value);
    }
    return true;
}

void PresetPane::LoadPreset()
{
    const QSignalBlocker blockList(mList);
    const QSignalBlocker blockLoad(mLoad);
    if (QListWidgetItem* item = mList->currentItem())
        if (item->isSelected())
            LoadPresetFile(item->text());
    // Emitted whether or not something was loaded, as the settings may have changed for other
    // panes too.
    emit Refresh();
}

void PresetPane::DeletePreset()
{
    const QSignalBlocker block(mDelete);
    QListWidgetItem* item = mList->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString name = item->text();
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Delete Preset"),
                    QStringLiteral("Delete the preset \"%1\"?").arg(name), QMessageBox::NoButton, this);
    QPushButton* yes = ask.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    // Cancel is the default, so pressing Enter deletes nothing.
    ask.setDefaultButton(ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    if (Ask(ask) != yes)
        return;
    const QString path = mFolder + name;
    // A file that is already gone is no error; its stale row is simply taken off the list. A row
    // with an unacceptable name also goes, without touching the disk.
    if (IsValidPresetName(name) && QFileInfo(path).exists() && !QFile::remove(path)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete Preset"),
                        QStringLiteral("The preset \"%1\" could not be deleted.").arg(name), QMessageBox::Ok, this);
        Ask(box);
        return; // the row stays: the file is still there
    }
    const int row = mList->row(item);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete mList->takeItem(row);
    // The row above becomes current: deleting row 3 selects row 2, and deleting row 0 selects the
    // new row 0.
    if (mList->count() > 0)
        mList->setCurrentRow(row > 0 ? row - 1 : 0);
}

void PresetPane::ResetToDefault()
{
    const QSignalBlocker block(mReset);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset to Defaults"),
                    QStringLiteral("Reset Zav device to its default settings?\n\nThis may cause a loss of your "
                                   "current device state.\nDo you with to continue?"),
                    QMessageBox::Reset | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    QAbstractButton* answer = Ask(box);
    // The box has two buttons, so an answer that is neither null nor Cancel is Reset.
    if (answer && answer != box.button(QMessageBox::Cancel) && settings())
        settings()->ResetToDefaults();
    emit Refresh();
}

void PresetPane::EraseAllPrefs()
{
    {
        // The inner block ends the signal blocking before Refresh is emitted.
        const QSignalBlocker block(mErase);
        // The plan is made once, so the folders and programs listed in the box are the same ones
        // that get erased after OK.
        const PreferenceErasePlan plan = PlanPreferenceErase();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Erase Zav Preferences"),
                        QStringLiteral("Warning: Pressing OK will erase all Zav preferences for applications and "
                                       "plugins"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.setStyleSheet(QStringLiteral("QPushButton{width:90px;}"));
        // The user sees exactly what goes.
        box.setInformativeText(QStringLiteral("These folders will be removed:\n%1\n\nThe settings of these "
                                              "programs will be cleared:\n%2")
                                   .arg(plan.folders.join(QLatin1Char('\n')),
                                        plan.settingsApps.join(QStringLiteral(", "))));
        if (Ask(box) == box.button(QMessageBox::Ok))
            EraseAllPreferences(plan);
    }
    emit Refresh();
}
