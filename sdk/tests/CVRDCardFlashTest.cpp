// Programming the simulated board's flash from generated bitfiles
// (make_bitfile.py): the image file is compared byte for byte with cmp, the
// installed bitfile information changes, another process watches the
// progress; damaged, oversized and foreign images are refused. Also the
// RS-422 port settings and the bounded busy wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CardTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace {

using cardtest::RecordingCard;

class FlashCard : public ::testing::Test {
protected:
    void SetUp() override {
        // Short flash busy times keep the test quick; the board reads them
        // when it is made.
        setenv("ZAV_SIMBOARD_FLASH_BUSY_US", "150,20", 1);
        board_.reset(new cardtest::SimBoard(DEVICE_ID_TOLVAN4));
        dir_ = std::string(ZAV_TEST_OUT) + "/flash." + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "'").c_str()), 0);
    }
    void TearDown() override {
        board_.reset();
        unsetenv("ZAV_SIMBOARD_FLASH_BUSY_US");
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Writes a bitfile; answers its path.
    std::string MakeBitfile(const std::string& name, const std::string& options) {
        std::string path = dir_ + "/" + name;
        std::string cmd = std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR + "/make_bitfile.py' '" + path + "' " + options +
                          " > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    std::string FlashPath() {
        ZAVSimBoardRegistry registry;
        ZAVSimBoardRegistry::Entry e{};
        EXPECT_TRUE(registry.Attach());
        EXPECT_TRUE(registry.Find(0, &e));
        auto b = ZAVSimBoard::Attach(e.id, nullptr);
        return b ? b->FlashPath() : std::string();
    }
    std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static long FileSize(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
    std::unique_ptr<cardtest::SimBoard> board_;
    std::string dir_;
};

// Tolvan 4 designs on a 7-series part put the sync word 49 bytes after 'e'.
const char* kTolvan4 = "--design 'tolvan_4_quad;UserID=0XFFFFFFFF' --part 7k325tffg900 --pad 44";

TEST_F(FlashCard, ProgramsTheImageAndReportsTheNewDesign) {
    const std::string bit = MakeBitfile("t4.bit", std::string(kTolvan4) +
                                                      " --date 2026/12/24 --time 08:15:00 --stream 120000 --seed 7");
    RecordingCard card(0);
    ASSERT_TRUE(card.IsOpen());
    ASSERT_TRUE(card.WriteRegister(kVRegFlashState, 5));

    // Another process watches the progress registers while this one programs.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t watcher = fork();
    if (watcher == 0) {
        close(pipeFds[0]);
        // Reports the working states seen, as long as they only ever advance
        // (erasing 0, programming 3, verifying 4) and the bytes done never
        // go back; 0xFF when they do.
        CVRDCard other(0);
        uint32_t seen = 0, last = 5, lastDone = 0, total = 0, done = 0, state = 5;
        const uint32_t order[6] = {0, 9, 9, 1, 2, 3};  // rank of states 0, 3, 4, 5
        bool started = false, monotonic = true;
        for (long i = 0; i < 20000000; ++i) {
            if (!other.GetFlashProgress(total, done, state) || state > 5 || order[state] == 9) _exit(2);
            if (started && done < lastDone) monotonic = false;
            lastDone = done;
            if (state != last) {
                if (started && order[state] < order[last]) monotonic = false;
                if (state != 5) {
                    seen |= 1u << state;
                    started = true;
                }
                last = state;
            }
            if (started && state == 5) break;
        }
        char c = static_cast<char>(monotonic && last == 5 ? seen : 0xFF);
        if (write(pipeFds[1], &c, 1) != 1) _exit(3);
        _exit(0);
    }
    close(pipeFds[1]);
    usleep(20000);  // let the watcher take its first look

    ASSERT_TRUE(card.ProgramFlash(bit.c_str()));

    char seen = 0;
    ASSERT_EQ(read(pipeFds[0], &seen, 1), 1);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The watcher saw the work advance through at least two of erasing,
    // programming and verifying, to done.
    const uint8_t states = static_cast<uint8_t>(seen);
    ASSERT_NE(states, 0xFF) << "progress went backwards";
    EXPECT_EQ(states & ~((1u << 0) | (1u << 3) | (1u << 4)), 0u);
    EXPECT_GE(__builtin_popcount(states), 2);

    // The flash image starts with the bitfile, byte for byte.
    const long length = FileSize(bit);
    const std::string flash = FlashPath();
    ASSERT_FALSE(flash.empty());
    EXPECT_EQ(std::system(("cmp -n " + std::to_string(length) + " '" + bit + "' '" + flash + "'").c_str()), 0);
    // What follows is erased flash.
    std::vector<uint8_t> image = ReadFile(flash);
    ASSERT_GT(image.size(), static_cast<size_t>(length) + 1024);
    for (size_t i = static_cast<size_t>(length); i < static_cast<size_t>(length) + 1024; ++i) ASSERT_EQ(image[i], 0xFF);

    // Progress: total work in bytes, all done, state done.
    uint32_t total = 0, done = 0, state = 0;
    ASSERT_TRUE(card.GetFlashProgress(total, done, state));
    const uint32_t pages = (length + 256) / 256;
    EXPECT_EQ(total, ((length + 4) / 4 + pages * 64 + 0x400000) * 4);
    EXPECT_EQ(done, total);
    EXPECT_EQ(state, 5u);

    uint32_t installed = 0;
    std::string date, time;
    ASSERT_TRUE(card.GetInstalledBitfileInfo(installed, date, time));
    EXPECT_EQ(date, "2026/12/24");
    EXPECT_EQ(time, "08:15:00");
    VRDBitFileInfo info{};
    ASSERT_TRUE(card.DriverGetBitFileInformation(info, 0));
    EXPECT_EQ(std::string(info.designName).substr(0, 13), "tolvan_4_quad");
    EXPECT_TRUE(card.VerifyFlash(bit.c_str()));

    // One flipped bit in the flash and the verification fails.
    int fd = open(flash.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t byte = 0;
    ASSERT_EQ(pread(fd, &byte, 1, length / 2), 1);
    byte ^= 0x10;
    ASSERT_EQ(pwrite(fd, &byte, 1, length / 2), 1);
    close(fd);
    EXPECT_FALSE(card.VerifyFlash(bit.c_str()));
}

TEST_F(FlashCard, RefusedImagesLeaveTheFlashUntouched) {
    RecordingCard card(0);
    ASSERT_TRUE(card.IsOpen());
    uint32_t length = 0;
    std::string date, time;
    ASSERT_TRUE(card.GetInstalledBitfileInfo(length, date, time));  // makes the image
    const std::string flash = FlashPath();
    const std::vector<uint8_t> before = ReadFile(flash);
    ASSERT_FALSE(before.empty());

    // Another model's design.
    const std::string foreign = MakeBitfile("v88.bit", "--design velmar_88 --part 7k325tffg900 --pad 44");
    // Larger than the flash (16 MiB on this model): a good header, then more bytes.
    const std::string big = MakeBitfile("big.bit", std::string(kTolvan4) + " --stream 4096");
    ASSERT_EQ(truncate(big.c_str(), 17 * 1024 * 1024), 0);
    // A stream length that runs past the end of the file.
    const std::string cut = MakeBitfile("cut.bit", std::string(kTolvan4) + " --stream 4096 --truncate 1000");
    // A header that does not parse.
    const std::string junk = MakeBitfile("junk.bit", std::string(kTolvan4) + " --bad-preamble");
    const std::string missing = dir_ + "/none.bit";

    for (const std::string& path : {foreign, big, cut, junk, missing}) {
        SCOPED_TRACE(path);
        card.log.clear();
        EXPECT_FALSE(card.ProgramFlash(path.c_str()));
        EXPECT_TRUE(card.Writes().empty());  // nothing erased, no progress written
    }
    EXPECT_FALSE(card.ProgramFlash(nullptr));
    EXPECT_TRUE(ReadFile(flash) == before);
}

// Register 58 that never stops being busy.
class StuckFlashCard : public RecordingCard {
public:
    using RecordingCard::RecordingCard;
    void ShortBound() { m_flashBusyTimeoutMs = 30; }
};

TEST_F(FlashCard, BusyWaitIsBoundedAndAFailedWriteFails) {
    const std::string bit = MakeBitfile("t4.bit", std::string(kTolvan4) + " --stream 2000");
    StuckFlashCard card(0);
    card.ShortBound();
    card.fakeRead = [](uint32_t reg, uint32_t& v, uint32_t, uint32_t) {
        if (reg != 58) return false;
        v = 0x100;
        return true;
    };
    EXPECT_FALSE(card.WaitForFlashNotBusy());
    EXPECT_FALSE(card.ProgramFlash(bit.c_str()));
    card.fakeRead = nullptr;
    EXPECT_TRUE(card.WaitForFlashNotBusy());
    // A refused page write: the programming answers false.
    card.failWrite = 60;
    EXPECT_FALSE(card.ProgramFlash(bit.c_str()));
    uint32_t total = 0, done = 0, state = 0;
    ASSERT_TRUE(card.GetFlashProgress(total, done, state));
    EXPECT_EQ(state, 5u);  // pollers are told the work is over
    card.failWrite = 0xFFFFFFFF;
    EXPECT_TRUE(card.ProgramFlash(bit.c_str()));
}

TEST_F(FlashCard, ErasedCheckAndProgressArithmetic) {
    RecordingCard card(0);
    ASSERT_TRUE(card.EraseFlashSectors(1, 0x40000));
    EXPECT_TRUE(card.VerifyFlashErased(1));
    uint32_t total = 0, done = 0, state = 0;
    ASSERT_TRUE(card.WriteRegister(kVRegFlashState, 3));
    ASSERT_TRUE(card.GetFlashProgress(total, done, state));
    EXPECT_EQ(done, 0x40000u);
    EXPECT_EQ(state, 3u);
}

TEST(CVRDCardSerial, BaudAndParityFields) {
    cardtest::SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_GE(GetNumSerialPorts(DEVICE_ID_TOLVAN4), 1u);
    card.SetRaw(72, 0x3000 | 0x5);
    ASSERT_TRUE(card.SetRS422Parity(0, 1));
    EXPECT_EQ(card.Raw(72), 0x5u);
    ASSERT_TRUE(card.SetRS422Parity(0, 2));
    EXPECT_EQ(card.Raw(72), 0x1005u);
    uint32_t code = 9;
    ASSERT_TRUE(card.GetRS422Parity(0, code));
    EXPECT_EQ(code, 2u);
    ASSERT_TRUE(card.SetRS422Parity(0, 0));
    ASSERT_TRUE(card.GetRS422Parity(0, code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(card.SetRS422Parity(0, 3));
    for (uint32_t baud : {38400u, 19200u, 9600u}) {
        ASSERT_TRUE(card.SetRS422BaudRate(0, baud));
        uint32_t back = 0;
        ASSERT_TRUE(card.GetRS422BaudRate(0, back));
        EXPECT_EQ(back, baud);
    }
    EXPECT_FALSE(card.SetRS422BaudRate(0, 115200));
    card.SetRaw(72, 3u << 16);
    uint32_t baud = 0;
    EXPECT_FALSE(card.GetRS422BaudRate(0, baud));
    EXPECT_FALSE(card.SetRS422BaudRate(GetNumSerialPorts(DEVICE_ID_TOLVAN4), 9600));
    EXPECT_FALSE(card.GetRS422ParityChecked(0, nullptr));
}

TEST(CVRDCardSettings, DriverKeptSettings) {
    cardtest::SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    card.SetRaw(kVRegPciCode, 56072);
    EXPECT_TRUE(card.IsVirtualRegister10371Code());
    card.SetRaw(kVRegPciCode, 56073);
    EXPECT_FALSE(card.IsVirtualRegister10371Code());
    EXPECT_EQ(card.GetReservedValue(7), 2u);
    EXPECT_FALSE(card.GetVirtualRegister10372Checked(nullptr));
    ASSERT_TRUE(card.SetInputVideoSelect(3));
    uint32_t v = 0;
    ASSERT_TRUE(card.GetInputVideoSelect(v));
    EXPECT_EQ(v, 3u);
    VRDDeviceInfo info;
    ASSERT_TRUE(card.GetDeviceInfo(info));
    EXPECT_EQ(info.deviceID, DEVICE_ID_TOLVAN4);
}

}  // namespace
