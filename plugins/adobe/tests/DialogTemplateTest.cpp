// The dialog framework: template bytes read back by the scripted runner's
// parser and by hand, and the command rules a dialog's end depends on.
#include "plugins/adobe/dialogs/DialogBase.h"
#include "plugins/adobe/dialogs/DialogTemplate.h"
#include "plugins/adobe/dialogs/ScriptedDialogRunner.h"
#include "plugins/adobe/stillexport/DialogPSPreview.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the dialog code without a user at the screen. Templates are built in memory and read back
// through the runner's parser and at fixed byte offsets, while whole dialogs are driven by a short
// text script. A scripted action reaches the dialog's OnCommand, whose answer decides whether the
// modal run goes on or ends. A runner has to be installed before DoModal and taken out again while
// it still exists.
uint16_t U16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

TEST(DialogTemplate, ItemsStartOnFourByteBoundariesWhateverTheTexts)
{
    for (const char* title : {"", "a", "ab", "abc"}) {
        DialogTemplate t(title, 0xC00800, 0, 0, 100, 50, "Tahoma", 8);
        // The style passed in lacks bit 0x40, so the template has to add it itself for the font
        // size and name to be read.
        EXPECT_EQ(t.Bytes()[0] & 0x40, 0x40) << "font flag";
        t.AddButton("x", 0x10000000, 1, 2, 3, 4, 7);
        t.AddStatic("longer text", 0x10000000, 1, 2, 3, 4, 0xFFFF);
        t.AddComboBox("", 0, 1, 2, 3, 4, 9);
        std::string parsedTitle;
        std::map<int, ScriptedDialogRunner::Item> items;
        ASSERT_TRUE(ScriptedDialogRunner::ParseTemplate(t.Bytes(), t.Length(), &parsedTitle, &items));
        EXPECT_EQ(parsedTitle, title);
        // The header counts all three items, although the map checked next holds only two.
        EXPECT_EQ(U16(t.Bytes() + 8), 3);
        ASSERT_EQ(items.size(), 2u);  // the static's id is -1
        EXPECT_EQ(items[7].classOrdinal, 0x80);
        EXPECT_EQ(items[9].classOrdinal, 0x85);
        // Header 18, menu and class 4, title, size 2, "Tahoma" 14: the first item aligned after it.
        const uint32_t first = (18 + 4 + 2 * (uint32_t(std::strlen(title)) + 1) + 2 + 14 + 3) & ~3u;
        // For the title "abc" the sum is 18 + 4 + 8 + 2 + 14 = 46, rounded up to 48. Within an
        // item the id sits at byte 16, and the 0xFFFF that announces a class ordinal at byte 18.
        EXPECT_EQ(U16(t.Bytes() + first + 16), 7);
        EXPECT_EQ(U16(t.Bytes() + first + 18), 0xFFFF);
    }
    for (uint32_t cut = 0; cut < 60; ++cut) {  // truncated bytes are refused, never overrun
        DialogTemplate t("abc", 0, 0, 0, 1, 1, "Tahoma", 8);
        t.AddButton("x", 0, 1, 2, 3, 4, 7);
        std::string title;
        std::map<int, ScriptedDialogRunner::Item> items;
        // The copy holds exactly the cut length, so a parser that reads too far leaves the
        // allocation instead of finding the rest of the template.
        std::vector<uint8_t> part(t.Bytes(), t.Bytes() + std::min(cut, t.Length()));
        if (cut < t.Length()) {
            EXPECT_FALSE(ScriptedDialogRunner::ParseTemplate(part.data(), uint32_t(part.size()), &title, &items));
        }
    }
}

// Gives every command the same fixed answer and logs it, so a test picks how a run ends through
// the constructor argument.
class Recorder : public DialogBase {
public:
    Recorder(int answer) : answer_(answer)
    {
        m_controlCount = 4;
        const DialogControl c[4] = {{"Label", 5, 9, 60, 15, 9, 0, 5000, 0, 0},
                                    {"List", 70, 7, 90, 15, 3, 0, 5001, 0, 0},
                                    {"A", 275, 40, 30, 15, 1, 0, 5002, 0, 0},
                                    {"B", 310, 40, 30, 15, 10, 0, 5003, 0, 0}};
        std::memcpy(m_controls, c, sizeof c);
    }
    int OnCommand(int id, int value) override { commands.push_back({id, value}); return answer_; }
    int GetItemCount(int id) override { return id == 5001 ? 3 : 0; }
    void GetItemText(int, int item, std::string* text) override { *text = "item" + std::to_string(item); }
    int GetControlValue(int id) override { return id == 5001 ? value : 0; }
    std::vector<std::pair<int, int>> commands;
    int value = 1;
    int answer_;
};

TEST(DialogBase, DialogRectAndTheEndOfAModalRun)
{
    struct Case {
        int answer;
        bool result;
    };
    // Answer 1 ends the run with true and answer 2 ends it with false; either way the single click
    // is the last command.
    for (Case c : {Case{1, true}, Case{2, false}}) {
        ScriptedDialogRunner runner("click 5002");
        DialogRunner::Install(&runner);
        Recorder d(c.answer);
        DialogRect r;
        d.GetDialogRect(&r);
        // Control 5003 reaches furthest right, 310 + 30 = 340, and the lowest edge is 40 + 15 =
        // 55; a margin of 5 gives 345 and 60. It counts here even though it makes no control.
        EXPECT_EQ(r.right - r.left, 345);
        EXPECT_EQ(r.bottom - r.top, 60);
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(d.commands.size(), 1u);
        EXPECT_EQ(runner.Items().count(5003), 0u) << "kind 10 makes no control";
        DialogRunner::Install(nullptr);
    }
}

TEST(DialogBase, SelectionChangeAnsweredZeroRebuildsTheList)
{
    ScriptedDialogRunner runner("select 5001 2; click 5002");
    DialogRunner::Install(&runner);
    // Answer 0 keeps the dialog open, so the click on 5002 does not end it either and both
    // commands are logged.
    Recorder d(0);
    d.value = 0;
    EXPECT_FALSE(d.DoModal());  // the script runs out: closed by the system
    ASSERT_EQ(d.commands.size(), 2u);
    EXPECT_EQ(d.commands[0], std::make_pair(5001, 2));
    EXPECT_EQ(runner.Items()[5001].list.size(), 3u);
    EXPECT_EQ(runner.Items()[5001].selection, 0) << "reselected from GetControlValue";
    // Without custom colours no brush is answered.
    EXPECT_EQ(d.DialogProc(nullptr, kDialogCtlColorStatic, 0, 0), 0);
    DialogRunner::Install(nullptr);
}

TEST(DialogPSPreview, ControlsListAndBadArguments)
{
    DialogPSPreview d;
    EXPECT_EQ(d.GetItemCount(5001), 4);
    std::string t;
    d.GetItemText(5001, 3, &t);
    EXPECT_EQ(t, "Fit To Screen");
    // Index 4 is one past the end; the text left from the call before must be replaced by an empty
    // one.
    d.GetItemText(5001, 4, &t);
    EXPECT_EQ(t, "");
    EXPECT_EQ(d.GetUserData(nullptr), 1024);
    const int32_t settings[256] = {1024, 1};
    const uint8_t pixel[4] = {};
    // Each call spoils one argument: null settings, a zero dimension, then another format value.
    EXPECT_FALSE(d.Run(nullptr, 1024, nullptr, pixel, 1, 1, 4, 0x42475241, false));
    EXPECT_FALSE(d.Run(settings, 1024, nullptr, pixel, 0, 1, 4, 0x42475241, false));
    EXPECT_FALSE(d.Run(settings, 1024, nullptr, pixel, 1, 1, 4, 0x3F3F3F3F, false));
    // 300 lies beyond the 256 settings, so it reads as 0.
    EXPECT_EQ(d.GetSetting(300), 0);
}

}  // namespace
