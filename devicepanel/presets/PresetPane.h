// The "Presets" pane: saves the device's settings under a name, loads them
// back, deletes presets, resets the device to defaults and erases every
// stored preference of the maker's programs. One INI file per preset, named
// as the preset, confined to the device family's preset folder.
#pragma once

#include <QString>

#include <functional>

#include "devicepanel/panes/BasePane.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QMessageBox;
class QPushButton;

class PresetPane : public BasePane
{
    Q_OBJECT
public:
    PresetPane(QWidget* parent, int paneIndex, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;

    // A name is a plain file name: no separators, no leading dot, no control
    // characters, not empty.
    static bool IsValidPresetName(const QString& name);
    bool SavePresetFile(const QString& name);
    // False and nothing changed when the file is gone or the name is bad.
    bool LoadPresetFile(const QString& name);
    const QString& presetFolder() const { return mFolder; }
    QListWidget* list() const { return mList; }
    // Says that a preset leaves the LUT alone (its keys hold no LUT).
    QLabel* lutNote() const { return mLutNote; }

    // Message boxes and the name dialog go through these in the tests.
    std::function<QAbstractButton*(QMessageBox&)> dialogHook;
    std::function<QString()> nameHook;

public slots:
    void AddPreset();
    void DeletePreset();
    void LoadPreset();
    void ResetToDefault();
    void EraseAllPrefs();

private:
    QAbstractButton* Ask(QMessageBox& box);
    void SetTexts();
    void BuildLayout();
    bool HasPanMode() const;

    QString mFolder;
    QLabel* mTitle = nullptr;
    QListWidget* mList = nullptr;
    QPushButton* mSave = nullptr;
    QPushButton* mLoad = nullptr;
    QPushButton* mDelete = nullptr;
    QPushButton* mReset = nullptr;
    QPushButton* mErase = nullptr;
    QLabel* mLutNote = nullptr;
};
