// The control page's test-pattern popup: the generated patterns, then (on
// devices with the 8-bit ARGB frame buffer the images need) the custom image
// files, kept oldest first in the program's settings, at most eight.
#include "devicepanel/panes/ControlPane.h"

#include <QSettings>

#include "devicepanel/panes/DpFileChooser.h"
#include "devicepanel/panes/PaneUi.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "widgets/ZavComboBox.h"

namespace
{
// Runs the test-pattern popup, where an item's value decides what happens: 0-15 are generated
// patterns, 16 asks for a file, 17 upwards are custom images by list position and -1 empties the
// list. TestPatternPopup() reads the value and hands it to the helpers, which keep the list in
// memory, its copy in QSettings and the popup's rows in step. When the user adds or clears images,
// the list is written out and the popup refilled.
const QString kArray = QStringLiteral("ControlPane/TestPatterns");
const QString kPathKey = QStringLiteral("ControlPane/TestPatternPath");
const QString kImageKey = QStringLiteral("Custom Test Pattern");
constexpr int kBlack = 8;
// Past the end on purpose: insertSeparator() limits the index to the item count, so this appends.
constexpr int kSeparatorAtEnd = 1000;

struct Pattern
{
    const char* text;
    int value;
};
// Rows appear in this order, not by value, so a choice is read from the item's data and not from
// its row.
constexpr Pattern kPatterns[] = {
    {"Black", 8},         {"Color Bars - 100%", 0}, {"Color Bars - 75%", 1}, {"Ramp", 2},
    {"Multiburst", 3},    {"Line Sweep", 4},        {"Multi Pattern", 7},    {"Flat Field", 6},
    {"Check Field", 5},   {"White", 9},             {"Border", 10},          {"Linear Ramp", 11},
    {"Slant Ramp", 12},   {"Zone Plate", 13},       {"Color Quadrant", 14},  {"Color Quad Border", 15},
};
} // namespace

void ControlPane::LoadTestPatternFiles()
{
    testPatternFiles().clear();
    QSettings qs;
    const int n = qs.beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        testPatternFiles().append(QFileInfo(qs.value(kPathKey, QString()).toString()));
    }
    qs.endArray();
}

void ControlPane::FillTestPatternPopup()
{
    mTestPattern->clear();
    for (const Pattern& p : kPatterns)
        AddPaneItem(mTestPattern, p.text, p.value);
    const VRDDeviceID id = deviceInfo() ? deviceInfo()->deviceID : DEVICE_ID_NOTFOUND;
    // Without this frame buffer format the popup ends after the generated patterns.
    if (!DeviceCanDoFrameBufferFormat(id, VRDFrameBufferFormat(3)))
        return;
    mTestPattern->insertSeparator(kSeparatorAtEnd);
    AddPaneItem(mTestPattern, "Load File...", kLoadFile);
    mTestPattern->insertSeparator(kSeparatorAtEnd);
    const QList<QFileInfo>& files = testPatternFiles();
    for (int i = 0; i < files.size(); ++i) {
        // A stored entry without a path has an empty name and ends the listing.
        if (files.at(i).fileName().isEmpty())
            break;
        mTestPattern->addItem(files.at(i).fileName(), kFirstCustom + i);
    }
    mTestPattern->insertSeparator(kSeparatorAtEnd);
    AddPaneItem(mTestPattern, "Clear Files", kClearFiles);
}

void ControlPane::WriteTestPatternFiles()
{
    QSettings qs;
    // Clears the old array first, or entries beyond a now shorter list would stay in the settings.
    qs.remove(kArray);
    qs.beginWriteArray(kArray, testPatternFiles().size());
    for (int i = 0; i < testPatternFiles().size(); ++i) {
        qs.setArrayIndex(i);
        qs.setValue(kPathKey, testPatternFiles().at(i).absoluteFilePath());
    }
    qs.endArray();
}

void ControlPane::ClearTestPatternFiles()
{
    testPatternFiles().clear();
    WriteTestPatternFiles();
    if (settings())
        settings()->SetTestPatternChoice(kBlack);
    FillTestPatternPopup();
}

void ControlPane::ChooseTestPattern(int value)
{
    if (settings())
        settings()->SetTestPatternChoice(value);
    loadTestPattern();
}

int ControlPane::AddCustomImage()
{
    const QString file = ChooseImageFile(this);
    if (file.isEmpty())
        return 0;
    const QFileInfo chosen(file);
    QList<QFileInfo>& files = testPatternFiles();
    const int at = files.indexOf(chosen);
    int value;
    if (at >= 0) {
        value = kFirstCustom + at;
    } else {
        // Makes room for one: with eight files listed the oldest goes, and the values of the rest
        // drop by one.
        while (files.size() > kMaxCustomFiles - 1)
            files.removeFirst();
        files.append(chosen);
        WriteTestPatternFiles();
        FillTestPatternPopup();
        // The new file is last: as the third file its value is 16 + 3 = 19, the same as
        // kFirstCustom + 2.
        value = kLoadFile + files.size();
    }
    LoadGraphicFile(kImageKey, chosen.absoluteFilePath());
    return value;
}

void ControlPane::TestPatternPopup(int index)
{
    // Gives up instead of waiting, since a call arriving while the file dialog is open would block
    // its own thread.
    if (!uiLock.tryLock(0))
        return;
    mTestPattern->blockSignals(true);
    // Read before the branches, which may refill the popup and make the row number stale.
    const int v = PaneItemData(mTestPattern, index);
    if (v == kClearFiles) {
        ClearTestPatternFiles();
        ChooseTestPattern(kBlack);
    } else if (v >= 0 && v < kLoadFile) {
        ChooseTestPattern(v);
    } else if (v == kLoadFile) {
        const int w = AddCustomImage();
        if (w > 0)
            ChooseTestPattern(w);
    } else if (v >= kFirstCustom && v - kFirstCustom < testPatternFiles().size()) {
        LoadGraphicFile(kImageKey, testPatternFiles().at(v - kFirstCustom).absoluteFilePath());
        ChooseTestPattern(v);
    }
    mTestPattern->blockSignals(false);
    uiLock.unlock();
    emit Refresh();
}
