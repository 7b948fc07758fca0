// Presets on the simulated board: files Python's configparser reads, a round
// trip through the device (that leaves the LUT alone, as the pane says),
// names confined to their folder, a vanished preset
// that changes nothing, delete that asks first; "Erase all Prefs..." on a
// sandboxed home removes exactly the listed folders, a planted link as a link.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>

#include <fstream>
#include <unistd.h>
#include <vector>

#include "devicepanel/info/InfoPane.h"
#include "devicepanel/panes/LutPane.h"
#include "devicepanel/presets/PreferenceEraser.h"
#include "devicepanel/presets/PresetPane.h"
#include "devicepanel/tests/DpWindowTestSupport.h"
#include "devicepanel/window/MainWindow.h"
#include "widgets/ZavComboBox.h"


namespace {

class PresetTest : public dptest::WindowTest
{
protected:
    PresetPane* Pane(MainWindow& window)
    {
        auto* pane = qobject_cast<PresetPane*>(window.pane(MainWindow::kTabPresets));
        if (pane)
            pane->InitUi();
        return pane;
    }
};

QAbstractButton* ButtonNamed(QMessageBox& box, const char* text)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text().remove(QLatin1Char('&')) == QLatin1String(text))
            return b;
    return nullptr;
}

} // namespace

TEST_F(PresetTest, RoundTripThroughAFileConfigparserReads)
{
    MainWindow window(0);
    PresetPane* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& s = window.deviceSettings();
    ASSERT_TRUE(s.Set(kDsPassLine21, 1));
    ASSERT_TRUE(s.Set(kDsTcUserBitsEnabled, 1));
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("My Preset")));
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("My Preset")));
    EXPECT_EQ(pane->list()->findItems(QStringLiteral("My Preset"), Qt::MatchExactly).size(), 1);
    const std::string file = (pane->presetFolder() + QStringLiteral("My Preset")).toStdString();
    const std::string py = std::string(ZAV_PYTHON) +
                           " -c \"import configparser,sys,urllib.parse as u; c=configparser.ConfigParser(); "
                           "c.optionxform=str; c.read(sys.argv[1]); g=c['General']; "
                           "k={u.unquote(x):v for x,v in g.items()}; "
                           "print(len(k), k['Plass Line 21'], k['User Bits'], 'Pan Mode' in k)\" '" + file + "'";
    EXPECT_EQ(zavtest::RunShell(py), "81 true true False\n");

    ASSERT_TRUE(s.Set(kDsPassLine21, 0));
    ASSERT_TRUE(pane->LoadPresetFile(QStringLiteral("My Preset")));
    EXPECT_EQ(s.Get(kDsPassLine21, false), 1);
    EXPECT_EQ(s.Get(kDsTcUserBitsEnabled, false), 1);

    // A bad value is skipped, the rest applies.
    {
        std::ofstream out(file, std::ios::app);
        out << "";
    }
    QSettings edit(QString::fromStdString(file), QSettings::IniFormat);
    edit.setValue(QStringLiteral("User Bits"), QStringLiteral("perhaps"));
    edit.sync();
    ASSERT_TRUE(s.Set(kDsTcUserBitsEnabled, 0));
    ASSERT_TRUE(s.Set(kDsPassLine21, 0));
    ASSERT_TRUE(pane->LoadPresetFile(QStringLiteral("My Preset")));
    EXPECT_EQ(s.Get(kDsTcUserBitsEnabled, false), 0);
    EXPECT_EQ(s.Get(kDsPassLine21, false), 1);

    // Vanished: nothing changes.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_TRUE(s.Set(kDsPassLine21, 0));
    EXPECT_FALSE(pane->LoadPresetFile(QStringLiteral("My Preset")));
    EXPECT_EQ(s.Get(kDsPassLine21, false), 0);
}

// A preset's keys hold no LUT, and the pane says so: a round trip brings
// the format back and leaves the LUT type and the board's LUT tables as they
// were set after the preset was saved.
TEST_F(PresetTest, APresetLeavesTheLutAloneAndThePaneSaysSo)
{
    MainWindow window(0);
    PresetPane* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    auto* lut = qobject_cast<LutPane*>(window.pane(MainWindow::kTabLut));
    ASSERT_NE(lut, nullptr);
    lut->InitUi();
    DeviceSettings& s = window.deviceSettings();
    ASSERT_NE(s.ColorCorrection(), nullptr);
    auto choose = [&](int type) {
        const int index = lut->typeList()->findData(type);
        ASSERT_GE(index, 0);
        lut->LutSelectPopup(index);
    };
    // The board's LUT tables: red, green and blue, two entries a word.
    auto tables = [&] {
        std::vector<uint32_t> words;
        for (uint32_t reg = 512; reg < 2048; ++reg) {
            uint32_t v = 0;
            s.Card()->ReadRegister(reg, v);
            words.push_back(v);
        }
        return words;
    };
    s.SetVideoFormat(VRD_FORMAT_720p_5994);
    choose(3);   // SMPTE->FullRange
    const std::vector<uint32_t> saved = tables();
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("Studio A")));
    s.SetVideoFormat(VRD_FORMAT_1080i_5000);
    choose(4);   // FullRange->SMPTE
    const std::vector<uint32_t> now = tables();
    ASSERT_NE(now, saved);
    ASSERT_TRUE(pane->LoadPresetFile(QStringLiteral("Studio A")));
    EXPECT_EQ(s.GetVideoFormatSetting(false), int(VRD_FORMAT_720p_5994));
    EXPECT_EQ(s.GetUserLutType(false), 4);
    EXPECT_EQ(s.GetGammaMode(false), 0);
    EXPECT_EQ(tables(), now);
    lut->update(0);
    EXPECT_EQ(lut->typeList()->currentData().toInt(), 4);
    // What it does keep is whether a custom LUT or the automatic gamma is
    // in charge (its "Codec Gamma" key): a preset saved with "Auto" brings
    // "Auto" back over a custom LUT.
    choose(7);
    ASSERT_NE(s.GetGammaMode(false), 0);
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("Auto")));
    choose(4);
    ASSERT_EQ(s.GetGammaMode(false), 0);
    ASSERT_TRUE(pane->LoadPresetFile(QStringLiteral("Auto")));
    EXPECT_NE(s.GetGammaMode(false), 0);
    lut->update(0);
    EXPECT_EQ(lut->typeList()->currentData().toInt(), 7);
    // The pane says what a preset leaves alone.
    ASSERT_NE(pane->lutNote(), nullptr);
    EXPECT_TRUE(pane->lutNote()->isVisibleTo(pane));
    EXPECT_TRUE(pane->lutNote()->text().contains(QStringLiteral("does not hold the LUT")));
    // A preset file has no LUT key (the keys Python reads back).
    const std::string file = (pane->presetFolder() + QStringLiteral("Studio A")).toStdString();
    const std::string py = std::string(ZAV_PYTHON) +
                           " -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                           "c.read(sys.argv[1]); print(sum('LUT' in k for k in c['General']))\" '" + file + "'";
    EXPECT_EQ(zavtest::RunShell(py), "0\n");
}

TEST_F(PresetTest, MutatedPresetFilesNeverCrashAndOnlyFittingValuesApply)
{
    MainWindow window(0);
    PresetPane* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& s = window.deviceSettings();
    ASSERT_TRUE(s.Set(kDsPassLine21, 1));
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("Seed")));
    QFile seedFile(pane->presetFolder() + QStringLiteral("Seed"));
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    const QByteArray seed = seedFile.readAll();
    ASSERT_GT(seed.size(), 100);

    // Bytes an INI reader cares about, and any byte at all.
    const char special[] = "\n\r=[]\"\\%,;#0123456789-+x ";
    uint32_t rng = 0x2545F491u;
    auto next = [&rng] { rng ^= rng << 13; rng ^= rng >> 17; rng ^= rng << 5; return rng; };
    for (int round = 0; round < 60; ++round) {
        QByteArray bytes = seed;
        const int edits = 1 + int(next() % 8);
        for (int e = 0; e < edits; ++e) {
            const int at = int(next() % uint32_t(bytes.size()));
            const uint32_t pick = next();
            bytes[at] = (pick & 1) ? special[pick % (sizeof special - 1)] : char(pick >> 8);
        }
        if (next() % 4 == 0)
            bytes.truncate(int(next() % uint32_t(bytes.size())));
        QFile out(pane->presetFolder() + QStringLiteral("Mutated"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        pane->LoadPresetFile(QStringLiteral("Mutated"));
        // Switches stay switches whatever the file said.
        for (DeviceSettingId id : {kDsPassLine21, kDsTcUserBitsEnabled}) {
            const int v = s.Get(id, false);
            EXPECT_TRUE(v == 0 || v == 1) << "round " << round << " value " << v;
        }
    }
}

TEST_F(PresetTest, NamesStayInTheFolderAndDeleteAsksFirst)
{
    for (const char* bad : {"../evil", "a/b", "a\\b", ".hidden", "", "tab\there"})
        EXPECT_FALSE(PresetPane::IsValidPresetName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(PresetPane::IsValidPresetName(QStringLiteral("Studio A (2)")));
    MainWindow window(0);
    PresetPane* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->SavePresetFile(QStringLiteral("../escape")));
    EXPECT_FALSE(QFileInfo(pane->presetFolder() + QStringLiteral("../escape")).exists());
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("One")));
    pane->list()->item(0)->setSelected(true);
    pane->list()->setCurrentRow(0);
    QString asked;
    pane->dialogHook = [&](QMessageBox& box) {
        asked = box.text();
        return ButtonNamed(box, "Cancel");
    };
    pane->DeletePreset();
    EXPECT_TRUE(asked.contains(QStringLiteral("One")));
    EXPECT_EQ(pane->list()->count(), 1);
    // A file that cannot be removed keeps its row.
    zavtest::RunShell("chmod 500 '" + pane->presetFolder().toStdString() + "'");
    pane->dialogHook = [&](QMessageBox& box) {
        QAbstractButton* b = ButtonNamed(box, "Delete");
        return b ? b : ButtonNamed(box, "OK");
    };
    pane->DeletePreset();
    const bool root = ::geteuid() == 0;
    if (!root) {
        EXPECT_EQ(pane->list()->count(), 1);
    }
    zavtest::RunShell("chmod 700 '" + pane->presetFolder().toStdString() + "'");
    if (pane->list()->item(0))
        pane->list()->item(0)->setSelected(true);
    pane->DeletePreset();
    EXPECT_EQ(pane->list()->count(), 0);
    pane->update(0);
}

TEST_F(PresetTest, EraseAllRemovesExactlyTheListedFolders)
{
    ::unsetenv("ZAV_USER_DATA_DIR");
    const std::string data = mRoot + "/data";
    zavtest::RunShell("mkdir -p '" + data + "/Zav/Device Panel/Tolvan 4 Presets' '" + data + "/Zav Stavel/x' '" + data +
                      "/Other' '" + mRoot + "/outside'");
    zavtest::RunShell("touch '" + data + "/Zav/Device Panel/Tolvan 4 Presets/p' '" + data + "/Other/keep' '" + mRoot +
                      "/outside/keep'");
    zavtest::RunShell("ln -s '" + mRoot + "/outside' '" + data + "/Zav/link'");
    const PreferenceErasePlan plan = PlanPreferenceErase();
    const QStringList expected{QString::fromStdString(data + "/Zav"), QString::fromStdString(data + "/Zav Stavel")};
    EXPECT_EQ(plan.folders, expected);
    EXPECT_TRUE(EraseAllPreferences(plan));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data + "/Zav")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data + "/Zav Stavel")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data + "/Other/keep")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(mRoot + "/outside/keep")));
    // Folders outside the user's data and configuration folders are refused.
    EXPECT_FALSE(ErasePreferenceFolder(QString::fromStdString(mRoot + "/outside")));
    EXPECT_FALSE(ErasePreferenceFolder(QString()));
    EXPECT_FALSE(ErasePreferenceFolder(QStringLiteral("Zav")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(mRoot + "/outside/keep")));
}

TEST_F(PresetTest, InfoPaneShowsTheDeviceAndRedrawsOnlyOnChange)
{
    MainWindow window(0);
    auto* info = qobject_cast<InfoPane*>(window.pane(MainWindow::kTabInfo));
    ASSERT_NE(info, nullptr);
    info->InitUi();
    ASSERT_EQ(info->displayedTexts().size(), 11);
    EXPECT_EQ(info->displayedTexts().at(0), QStringLiteral("Hardware ID:"));
    EXPECT_TRUE(info->displayedTexts().at(1).contains(QStringLiteral("(0x10518400)")));
    EXPECT_TRUE(info->displayedTexts().at(1).contains(QStringLiteral("S/N WT1")));
    EXPECT_EQ(info->displayedKinds().at(1), 0);
    const int renders = info->renderCount();
    for (int i = 0; i < 16; ++i)
        info->update(0);
    EXPECT_EQ(info->renderCount(), renders); // same texts: no redraw
    EXPECT_EQ(InfoPane::BitfileTypeName(39), QStringLiteral("Tolvan4 Main"));
    EXPECT_EQ(InfoPane::BitfileTypeName(22), QStringLiteral("(bad bitfile type!!!)"));
    EXPECT_EQ(InfoPane::BreakoutText(8), QStringLiteral("T3G-Box Breakout Box"));
    // The view is dark under its light texts (an unparsable colour once left it white).
    auto* view = info->findChild<QTextEdit*>();
    ASSERT_NE(view, nullptr);
    view->resize(300, 200);
    const QImage shot = view->grab().toImage();
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() - 10);
    EXPECT_LT(middle.lightness(), 60) << middle.name().toStdString();
}

// The audio input delay is written under its mended key "Audio Input Delay";
// presets saved before the mend ("Audio Intput Delay") still load it.
TEST_F(PresetTest, AudioInputDelayKeyIsMendedAndTheOldOneStillReads)
{
    MainWindow window(0);
    PresetPane* pane = Pane(window);
    ASSERT_NE(pane, nullptr);
    DeviceSettings& s = window.deviceSettings();
    ASSERT_TRUE(s.Set(kDsAudioInputDelay, 12));
    ASSERT_TRUE(pane->SavePresetFile(QStringLiteral("Mended")));
    const QString path = pane->presetFolder() + QStringLiteral("Mended");
    {
        QSettings file(path, QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("Audio Input Delay")).toInt(), 12);
        EXPECT_FALSE(file.contains(QStringLiteral("Audio Intput Delay")));
    }
    // A preset file from before: only the old spelling.
    {
        QSettings file(path, QSettings::IniFormat);
        file.remove(QStringLiteral("Audio Input Delay"));
        file.setValue(QStringLiteral("Audio Intput Delay"), 7);
        file.sync();
    }
    ASSERT_TRUE(s.Set(kDsAudioInputDelay, 0));
    ASSERT_TRUE(pane->LoadPresetFile(QStringLiteral("Mended")));
    EXPECT_EQ(s.Get(kDsAudioInputDelay, false), 7);
    // Both present: the mended key wins.
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("Audio Input Delay"), 3);
        file.sync();
    }
    ASSERT_TRUE(pane->LoadPresetFile(QStringLiteral("Mended")));
    EXPECT_EQ(s.Get(kDsAudioInputDelay, false), 3);
}
