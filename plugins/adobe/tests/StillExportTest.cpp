// The export module end to end: the test host loads libstillexport.so and
// exports images of every kind through both menu entries onto a simulated
// board; the board's output frame is decoded by ffmpeg (v210, 2vuy) or read
// directly (BGRA) and compared with the source at the placement asked for.
// Also: result codes, handle balance, refusal of over-tall images, the
// stored scan choice, the outcomes said in dialog mode and the about box.
// Each refusal and its reason: StillExportRefusalTest.cpp.
#include "plugins/adobe/tests/StillExportFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace stilltest;

TEST_F(StillExport, EveryImageKindReachesTheOutputThroughExport)
{
    struct Case {
        const char* name;
        int16_t planes, depth;
        uint32_t stillRegister;  // the device's "TestPattern Format"
        const char* code;
        int worst;
    } cases[] = {
        {"rgb8 v210", 3, 8, 0, "v210", 6},  {"rgb 4 planes 2vuy", 4, 8, 2, "2vuy", 6},
        {"rgb16 BGRA", 3, 16, 3, "BGRA", 0}, {"rgb32 v210", 3, 32, 0, "v210", 6},
        {"rgb16 R10k", 3, 16, 1, "R10k", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStillFormat(c.stillRegister);
        const Image im = MakeImage(kPIModeRGB, c.planes, c.depth, 1920, 1080);
        EXPECT_EQ(host_->Export(im, false), 0);
        EXPECT_EQ(host_->advanceCalls, 1);
        EXPECT_EQ(host_->lastRequest.bottom, 1080);
        EXPECT_EQ(host_->lastRequest.right, 1920);
        EXPECT_EQ(host_->record.theRect.bottom, 0) << "no more data asked";
        EXPECT_EQ(host_->record.maxData, 0x80000);
        const std::vector<uint8_t> out = OutputAsBgra(1920, 1080, c.code);
        int worst = 0;
        double mean = 0;
        Compare(im, out, 1920, 0, 0, &worst, &mean);
        EXPECT_LE(worst, c.worst);
        EXPECT_LT(mean, 1.5);
        EXPECT_EQ(host_->liveHandles, 1) << "only the globals stay between calls";
        EXPECT_EQ(host_->lockedHandles, 0);
        EXPECT_EQ(host_->suitesAcquired, host_->suitesReleased);
        host_->advanceCalls = 0;
    }
    EXPECT_EQ(Log(), "") << "no window and nothing said without the dialog";
    host_->ForgetGlobals();
    EXPECT_EQ(host_->liveHandles, 0);
}

TEST_F(StillExport, GreyAndBitmapAreNotSent)
{
    const Image grey = MakeImage(kPIModeGray, 1, 8, 64, 32);
    setenv("ZAV_DIALOG_SCRIPT", "click 5002; click 5003", 1);
    EXPECT_EQ(host_->Export(grey, true), kPIErrReportString);
    EXPECT_NE(host_->ErrorText().find("1 channel;"), std::string::npos) << host_->ErrorText();
    EXPECT_EQ(host_->advanceCalls, 0) << "refused before any data is asked";
    Image bitmap = MakeImage(kPIModeRGB, 3, 8, 64, 32);
    bitmap.mode = kPIModeBitmap;
    EXPECT_EQ(host_->Export(bitmap, true), kPIExportBadModeErr);
    EXPECT_EQ(host_->advanceCalls, 0) << "nothing requested for a bitmap";
    EXPECT_EQ(Log(), "") << "no dialog for either";
    auto board = Board(0);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->PlayedCount(0), 0u);
}

TEST_F(StillExport, SettingsDialogPlacesFitsAndRemembersTheChoice)
{
    SetStillFormat(3);  // BGRA: the placement is compared exactly
    const Image small = MakeImage(kPIModeRGB, 3, 8, 1280, 720);
    // "Progressive": centred at (320, 180), black around.
    setenv("ZAV_DIALOG_SCRIPT", "click 5002; click 5003", 1);
    EXPECT_EQ(host_->Export(small, true), 0);
    std::string log = Log();
    EXPECT_NE(log.find("show ZAV Export Settings"), std::string::npos) << log;
    EXPECT_NE(log.find("list 5001 Progressive"), std::string::npos) << log;
    EXPECT_NE(log.find("message sent to "), std::string::npos) << log;
    EXPECT_NE(log.find(" as BGRA"), std::string::npos) << log;
    std::vector<uint8_t> out = OutputAsBgra(1920, 1080, "BGRA");
    int worst = 0;
    double mean = 0;
    Compare(small, out, 1920, 320, 180, &worst, &mean);
    EXPECT_EQ(worst, 0);
    ASSERT_GE(out.size(), 1920u * 1080 * 4);
    EXPECT_EQ(out[(10 * 1920 + 10) * 4 + 1], 0) << "outside the still stays black";

    // "Fit To Screen" chosen in the dialog, then a plain export scales.
    setenv("ZAV_DIALOG_SCRIPT", "select 5001 3; click 5003", 1);
    EXPECT_EQ(host_->Export(small, true), 0);
    std::ifstream stored(std::string(getenv("XDG_CONFIG_HOME")) + "/Zav/stillexport8be");
    std::string line;
    std::getline(stored, line);
    EXPECT_EQ(line, "Interlace=3");
    EXPECT_EQ(host_->Export(small, false), 0);
    out = OutputAsBgra(1920, 1080, "BGRA");
    int rgb[3];
    Expected(small, 5, 5, rgb);
    EXPECT_NEAR(out[(7 * 1920 + 7) * 4 + 2], rgb[0], 3) << "the corner is the still's, scaled";
    Expected(small, 1275, 715, rgb);
    EXPECT_NEAR(out[(1075 * 1920 + 1913) * 4 + 2], rgb[0], 3);

    // A stored value above 3 is ignored: the record's "Progressive" holds.
    std::ofstream(std::string(getenv("XDG_CONFIG_HOME")) + "/Zav/stillexport8be") << "Interlace=7\n";
    unlink(log_.c_str());
    setenv("ZAV_DIALOG_SCRIPT", "click 5003", 1);
    EXPECT_EQ(host_->Export(small, true), 0);
    EXPECT_NE(Log().find("list 5001 Progressive"), std::string::npos) << Log();
}

TEST_F(StillExport, UhdStillIsCentredAndCroppedOnTheHdOutput)
{
    SetStillFormat(0);
    const Image uhd = MakeImage(kPIModeRGB, 3, 8, 3840, 2160);
    EXPECT_EQ(host_->Export(uhd, false), 0);
    EXPECT_EQ(host_->lastRequest.bottom, 2160);
    const std::vector<uint8_t> out = OutputAsBgra(1920, 1080, "v210");
    int worst = 0;
    double mean = 0;
    Compare(uhd, out, 1920, -960, -540, &worst, &mean);
    EXPECT_LE(worst, 6);
    EXPECT_LT(mean, 1.5);
}

TEST_F(StillExport, OutcomesSaidInTheDialog)
{
    const Image im = MakeImage(kPIModeRGB, 3, 8, 320, 240);
    CVRDCard other(0, false, 256);
    ASSERT_TRUE(other.ClaimBoardForApplication(RynFourcc::Code("othr"), getppid()));
    setenv("ZAV_DIALOG_SCRIPT", "click 5002; click 5003", 1);
    EXPECT_EQ(host_->Export(im, true), 0);
    EXPECT_NE(Log().find("message device in use"), std::string::npos) << Log();
    other.ReleaseBoardForApplication(RynFourcc::Code("othr"), getppid());
}

TEST_F(NoBoard, NoDeviceIsSaidAndTallImagesAreRefused)
{
    const Image im = MakeImage(kPIModeRGB, 3, 8, 64, 48);
    setenv("ZAV_DIALOG_SCRIPT", "click 5002; click 5003", 1);
    EXPECT_EQ(host_->Export(im, true), 0);
    EXPECT_NE(Log().find("message no device"), std::string::npos) << Log();

    // Taller than the 16-bit request can say: refused, with the reason,
    // before anything is asked.
    Image tall;
    tall.mode = kPIModeRGB, tall.planes = 3, tall.depth = 8, tall.rows = 40000, tall.columns = 4;
    tall.samples.assign(size_t(40000) * 4 * 3, 7);
    host_->advanceCalls = 0;
    EXPECT_EQ(host_->Export(tall, false), kPIErrReportString);
    EXPECT_NE(host_->ErrorText().find("4 x 40000 pixels"), std::string::npos) << host_->ErrorText();
    EXPECT_EQ(host_->advanceCalls, 0);
    EXPECT_EQ(host_->record.theRect.bottom, 0);
    tall.rows = 4, tall.columns = 32768;
    EXPECT_EQ(host_->Export(tall, false), kPIErrReportString);
    EXPECT_EQ(host_->advanceCalls, 0);
    // Indexed, duotone and multichannel images are refused with the reason
    // before their data is asked: no dialog opens.
    unlink(log_.c_str());
    for (int16_t mode : {kPIModeIndexed, kPIModeDuotone, kPIModeMultichannel}) {
        host_->advanceCalls = 0;
        Image other = MakeImage(mode, 3, 8, 16, 16);
        EXPECT_EQ(host_->Export(other, true), kPIErrReportString) << mode;
        EXPECT_NE(host_->ErrorText().find("convert the image to RGB"), std::string::npos) << host_->ErrorText();
        EXPECT_EQ(host_->advanceCalls, 0) << mode;
    }
    EXPECT_EQ(Log(), "");
    // Without the dialog, no device is said to the host.
    host_->advanceCalls = 0;
    const Image wide = MakeImage(kPIModeRGB, 3, 8, 5462, 2);
    EXPECT_EQ(host_->Export(wide, false), kPIErrReportString);
    EXPECT_EQ(host_->ErrorText(), "The still was not sent: no device.");
    EXPECT_EQ(host_->advanceCalls, 1);
    EXPECT_EQ(host_->liveHandles, 1);
}

TEST_F(NoBoard, SelectorsResultsAndHandles)
{
    const Image im = MakeImage(kPIModeRGB, 3, 8, 16, 16);
    // A host without the advance-state procedure hears that nothing was
    // sent, and why, beside the module's own box (before, it heard success).
    host_->provideAdvance = false;
    for (const bool settingsEntry : {false, true}) {
        setenv("ZAV_DIALOG_SCRIPT", "click 5003", 1);
        EXPECT_EQ(host_->Export(im, settingsEntry), kPIErrReportString) << settingsEntry;
        EXPECT_EQ(host_->ErrorText(), "The still was not sent: this host cannot hand over the image (it offers "
                                      "no advance-state procedure).");
        EXPECT_NE(Log().find("requires Adobe Photoshop\xC2\xAE 3.0 or later"), std::string::npos) << Log();
        EXPECT_EQ(host_->record.theRect.bottom, 0) << "no data asked";
        std::ofstream truncate(log_, std::ios::trunc);
    }
    host_->provideAdvance = true;
    EXPECT_EQ(host_->Call(kPIExportSelectorContinue, false), kPIUserCanceledErr);
    EXPECT_EQ(host_->Call(99, false), 0);
    EXPECT_EQ(host_->liveHandles, 1);
    EXPECT_EQ(host_->handlesMade, 1) << "the globals are made once";
    EXPECT_EQ(host_->lockedHandles, 0);
    // The host's own failure to hand over the image is answered as the host's.
    host_->failAdvance = true;
    EXPECT_EQ(host_->Export(im, false), -1);
    host_->ForgetGlobals();
    EXPECT_EQ(host_->liveHandles, 0);
    // The about box: button 4 asks the host to open the maker's address.
    setenv("ZAV_DIALOG_SCRIPT", "click 4; click 2", 1);
    EXPECT_EQ(host_->About(), 0);
    ASSERT_EQ(host_->browsed.size(), 1u);
    EXPECT_EQ(host_->browsed[0].compare(0, 7, "http://"), 0);
    EXPECT_EQ(host_->liveHandles, 0) << "about makes no globals";
}

// A script's descriptor: one 'In  ' alias read at Start and written back at Finish.
struct Script {
    static inline PIHandle alias = nullptr, written = nullptr, made = nullptr;
    static inline int keysLeft = 0, closes = 0;
    static PIReadDescriptor Open(PIHandle, const uint32_t*) { keysLeft = 1; return &keysLeft; }
    static PIOSErr Close(PIReadDescriptor) { ++closes; return kPIErrMissingParameter; }
    static uint8_t Key(PIReadDescriptor, uint32_t* key, uint32_t* type, int32_t*)
    {
        if (!keysLeft--)
            return 0;
        *key = RynFourcc::Code("In  "), *type = RynFourcc::Code("alis");
        return 1;
    }
    static PIOSErr Alias(PIReadDescriptor, PIHandle* out) { *out = alias; return 0; }
    static PIWriteDescriptor OpenWrite() { return &keysLeft; }
    static PIOSErr CloseWrite(PIWriteDescriptor, PIHandle* out) { *out = made; return 0; }
    static PIOSErr PutAlias(PIWriteDescriptor, uint32_t key, PIHandle h)
    {
        EXPECT_EQ(key, RynFourcc::Code("In  "));
        written = h;
        return 0;
    }
};

TEST_F(StillExport, ScriptAliasIsCarriedThroughAndHandlesBalance)
{
    PIReadDescriptorProcs read{0, 4, Script::Open, Script::Close, Script::Key, Script::Alias};
    PIWriteDescriptorProcs write{0, 3, Script::OpenWrite, Script::CloseWrite, Script::PutAlias};
    PIDescriptorParameters params{0, 1, 1, 0, nullptr, &write, &read};
    host_->descriptorParameters = &params;
    // The host's handles: the incoming descriptor, the alias in it and the descriptor it will get back.
    const Image im = MakeImage(kPIModeRGB, 3, 8, 8, 8);
    EXPECT_EQ(host_->Export(im, false), 0);  // an empty descriptor first: nothing to carry
    const int before = host_->liveHandles;
    params.descriptor = host_->record.handleProcs->newProc(16);
    Script::alias = host_->record.handleProcs->newProc(8);
    Script::made = host_->record.handleProcs->newProc(4);
    EXPECT_EQ(host_->Export(im, false), 0) << "-1715 from the reader is not an error";
    EXPECT_EQ(Script::closes, 2);
    EXPECT_EQ(Script::written, Script::alias) << "the alias goes back unchanged";
    EXPECT_EQ(params.descriptor, Script::made);
    EXPECT_EQ(params.recordInfo, 0);
    // The old descriptor and the alias were disposed; the new descriptor is the host's.
    EXPECT_EQ(host_->liveHandles, before + 1);
    host_->record.handleProcs->disposeProc(params.descriptor);
    host_->descriptorParameters = nullptr;
}

TEST_F(NoBoard, ResourcesDeclareBothMenuEntries)
{
    void* module = dlopen(STILL_EXPORT_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto* blobs = *static_cast<const PIResourceBlob**>(dlsym(module, "StillExportResources"));
    const int count = *static_cast<int*>(dlsym(module, "StillExportResourceCount"));
    ASSERT_EQ(count, 4);
    const std::string first(reinterpret_cast<const char*>(blobs[0].bytes), blobs[0].size);
    const std::string second(reinterpret_cast<const char*>(blobs[1].bytes), blobs[1].size);
    EXPECT_NE(first.find("\x0fZAV Settings..."), std::string::npos);
    EXPECT_NE(first.find("PluginMain\0", 0, 11), std::string::npos);
    EXPECT_NE(second.find("\x0dZAV Export..."), std::string::npos);
    EXPECT_NE(second.find("PluginMain2"), std::string::npos);
    EXPECT_NE(first.find("8BIMmode"), std::string::npos);
    EXPECT_EQ(blobs[0].size % 4, 0u);
    dlclose(module);
}

}  // namespace

// Without a script the settings dialog is a real Qt window: a user's choice
// in its list and the "Done" button reach the dialog as the scripted ones do.
TEST_F(StillExport, QtRunnerShowsTheSettingsDialogAndRelaysTheUser)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "stillexport_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the process's life: Qt's offscreen screen is not freed with the application.
    static QApplication* app = new QApplication(argc, argv);
    ASSERT_TRUE(app);
    const Image small = MakeImage(kPIModeRGB, 3, 8, 1280, 720);
    const std::string stored = std::string(getenv("XDG_CONFIG_HOME")) + "/Zav/stillexport8be";

    struct Seen {
        QString title, choice;
        int items = 0;
        bool done = false;
    } seen;
    // Acts inside the modal loop: picks the last choice, then presses a button.
    auto act = [&seen](const char* button, bool choose) {
        QTimer::singleShot(50, [&seen, button, choose] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            seen.title = w->windowTitle();
            if (auto* combo = w->findChild<QComboBox*>()) {
                seen.items = combo->count();
                seen.choice = combo->currentText();
                if (choose) {
                    combo->setFocus();
                    QTest::keyClick(combo, Qt::Key_End);
                }
            }
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == button) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    seen.done = true;
                }
        });
    };

    act("Done", true);
    EXPECT_EQ(host_->Export(small, true), 0);
    EXPECT_TRUE(seen.done) << "the dialog showed its buttons";
    EXPECT_EQ(seen.title, "ZAV Export Settings");
    EXPECT_EQ(seen.items, 4);
    EXPECT_EQ(seen.choice, "Progressive");
    std::ifstream first(stored);
    std::string line;
    std::getline(first, line);
    EXPECT_EQ(line, "Interlace=3") << "the chosen \"Fit To Screen\" was stored";

    // Closing the window (Escape) keeps the stored choice and shows it again.
    seen = Seen();
    QTimer::singleShot(50, [&seen] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            if (auto* combo = w->findChild<QComboBox*>())
                seen.choice = combo->currentText();
            // For looking at: the dialog as drawn, when a folder is given.
            if (const char* shots = getenv("ZAV_SCREENSHOT_DIR"))
                w->grab().save(QString::fromLocal8Bit(shots) + "/stillexport-settings.png");
            QTest::keyClick(w, Qt::Key_Escape);
            seen.done = true;
        }
    });
    EXPECT_EQ(host_->Export(small, true), 0);
    EXPECT_TRUE(seen.done);
    EXPECT_EQ(seen.choice, "Fit To Screen");
    std::ifstream second(stored);
    std::getline(second, line);
    EXPECT_EQ(line, "Interlace=3");
    auto board = Board(0);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->PlayedCount(0), 0u) << "nothing sent without the Export button";
}

// Fontconfig and Qt's offscreen platform keep a few small objects until exit
// on purpose; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
