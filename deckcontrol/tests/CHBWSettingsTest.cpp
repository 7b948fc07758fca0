// The settings object's value commands.
#include "deckcontrol/hbwBaseClass/CHBWSettings.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"

#include "DeckTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace decktest;

namespace {

// Drives a settings object through its value commands: a test fills a Mivok record with request,
// passes it to ValueCmd, then checks both the returned number and the fields the call rewrote in
// place. The id travels in param and the value in position, while start, end, the channel masks,
// flags and the clip name carry further arguments and results. Since one record is both input and
// output, request presets telling values (7, 11, 22) so that a rewritten field can be told from an
// untouched one. A small derived class overrides some operations so that the commands reaching
// them can be checked.
Mivok request(int32_t command, int32_t id, int32_t position = -1, int32_t flags = 0)
{
    Mivok m;
    // Zeroing the whole record also makes clipName an empty, terminated string for the tests that
    // leave it alone.
    std::memset(&m, 0, sizeof m);
    m.tag = kMivokTag;
    m.size = kMivokSize;
    m.subChannel = -1;
    m.command = command;
    m.flags = flags;
    m.speed = 0x7FFFFFFF;
    m.videoChannels = m.audioChannels = m.infoChannels = 7;
    m.param = id;
    m.position = position;
    m.start = 11;
    m.end = 22;
    return m;
}

// A channel class that supplies a few operations, as the channel classes do.
class Channel : public CHBWSettings {
public:
    int32_t GetValue3() override { return 33; }
    int32_t GetAudioMask() override { return 15; }
    int32_t GetVideoMask() override { return 1; }
    int32_t GetInfoMask() override { return 0; }
    int32_t GetValue1000000(char* name, int32_t, int32_t, int32_t) override
    {
        // The length shows that the name arrived whole: "CLIP0001" gives 8.
        return static_cast<int32_t>(std::strlen(name));
    }
    // The three outputs and the result all differ, so a mixed-up argument would show in the test.
    int32_t GetValue65541(int32_t* v, int32_t* a, int32_t* i) override
    {
        *v = 1;
        *a = 2;
        *i = 3;
        return 9;
    }
};

} // namespace

// A refused get returns -1 and wipes the flags, range and clip name it was given, so no stale data
// looks like an answer. A query of the same id returns 0 instead.
TEST(CHBWSettings, UnsupportedGetClearsTheRecord)
{
    CHBWSettings s;
    Mivok m = request(MivokGetValue, 2, 5, MivokMasksValid | 0x2000);
    std::strcpy(m.clipName, "stale");
    EXPECT_EQ(s.ValueCmd(&m), -1);
    EXPECT_EQ(m.flags, 0);
    EXPECT_EQ(m.start, -1);
    EXPECT_EQ(m.end, -1);
    EXPECT_STREQ(m.clipName, "");
    Mivok q = request(MivokQueryValue, 2, 5);
    EXPECT_EQ(s.ValueCmd(&q), 0);
}

// The set of 5 returns 0 and leaves 0 in position; the 5 comes back as the result of the later
// get.
TEST(CHBWSettings, StoredWordsAndMarks)
{
    CHBWSettings s;
    Mivok set = request(MivokSetValue, 21, 5);
    EXPECT_EQ(s.ValueCmd(&set), 0);
    EXPECT_EQ(set.position, 0);
    // Of these three flags 0x10000 survives, 0x80 and 0x200 are dropped, and 0x40 is added.
    Mivok get = request(MivokGetValue, 21, -1, 0x10000 | 0x80 | 0x200);
    EXPECT_EQ(s.ValueCmd(&get), 5);
    EXPECT_EQ(get.flags, 0x10000 | 0x40); // relative bits cleared, mark added
    // Masks are set to -1 without 0x20 before anything else.
    EXPECT_EQ(get.videoChannels, -1);
    EXPECT_EQ(get.audioChannels, -1);
    EXPECT_EQ(get.infoChannels, -1);
    // With the masks marked valid the preset 7 stays in place.
    Mivok keep = request(MivokGetValue, 21, -1, MivokMasksValid);
    s.ValueCmd(&keep);
    EXPECT_EQ(keep.videoChannels, 7);
}

// While 720 has not been set, a query of 710 zeroes position, start and end. After 720 is set to
// 1, the same query leaves start and end at 11 and 22.
TEST(CHBWSettings, MirrorSwitch)
{
    CHBWSettings s;
    Mivok q = request(MivokQueryValue, 710, 5);
    s.ValueCmd(&q);
    EXPECT_EQ(q.position, 0);
    EXPECT_EQ(q.start, 0);
    EXPECT_EQ(q.end, 0);
    Mivok on = request(MivokSetValue, 720, 1, 0);
    on.videoChannels = 0;
    s.ValueCmd(&on);
    Mivok q2 = request(MivokQueryValue, 710, 5);
    s.ValueCmd(&q2);
    EXPECT_EQ(q2.start, 11);
    EXPECT_EQ(q2.end, 22);
}

TEST(CHBWSettings, StoredRecords)
{
    kqTickFunction saved = kqGetTickMs;
    // A fixed tick makes the time stamp predictable: the set of 3003 stores 4242 with the record
    // and the get returns it in param. A record that was never set gives 0 with param -1.
    kqGetTickMs = [] { return uint64_t(4242); };
    CHBWSettings s;
    Mivok never = request(MivokGetValue, 3005, -1);
    EXPECT_EQ(s.ValueCmd(&never), 0);
    EXPECT_EQ(never.param, -1);
    Mivok set = request(MivokSetValue, 3003, 77, MivokMasksValid);
    std::strcpy(set.clipName, "REEL01");
    EXPECT_EQ(s.ValueCmd(&set), 77);
    Mivok get = request(MivokGetValue, 3003, -1, MivokMasksValid);
    EXPECT_EQ(s.ValueCmd(&get), 77);
    EXPECT_EQ(get.param, 4242);
    EXPECT_EQ(get.start, 11);
    EXPECT_EQ(get.videoChannels, 7);
    EXPECT_STREQ(get.clipName, "REEL01");
    // The tick function is shared by the whole process, so later tests need the original back.
    kqGetTickMs = saved;
}

TEST(CHBWSettings, InternalChannelsAreStoredInTheSettingsFile)
{
    CHBWSettings s;
    int32_t zero = 0;
    // Internal2 is switched off first, so finding 1 there later proves that setting three channels
    // switched it on. A last argument of 1 stores the value; the 0 in the loop below reads it.
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Internal2", "Enabled", &zero, 1);
    Mivok set = request(MivokSetValue, 64265, 3);
    EXPECT_EQ(s.ValueCmd(&set), 3);
    std::string file = readFile(dataFolder() + "config.xml");
    EXPECT_NE(file.find("<MaxIntChannels Value=\"3\" Type=\"2\" />"), std::string::npos);
    for (int n = 1; n <= 3; ++n) {
        int32_t v = 0;
        EXPECT_EQ(kqConfigDword(KQ_CONFIG_PROCESS, ("HBW\\Internal" + std::to_string(n)).c_str(), "Enabled", &v, 0),
                  0);
        EXPECT_EQ(v, 1) << n;
    }
    Mivok get = request(MivokGetValue, 64265);
    // A second object must answer 3 as well, which shows that the value does not live only in the
    // object that set it.
    CHBWSettings other;
    EXPECT_EQ(other.ValueCmd(&get), 3);
}

// Trailing spaces are dropped and a closing separator is added in the style of the path:
// "D:\\Media  " comes back with a backslash at its end, "/srv/media" with a slash.
TEST(CHBWSettings, FolderKeepsItsSeparator)
{
    CHBWSettings s;
    Mivok set = request(MivokSetValue, 1004, 0);
    std::strcpy(set.clipName, "D:\\Media  ");
    s.ValueCmd(&set);
    EXPECT_EQ(set.position, 0);
    Mivok get = request(MivokGetValue, 1004);
    EXPECT_EQ(s.ValueCmd(&get), 1);
    EXPECT_STREQ(get.clipName, "D:\\Media\\");
    EXPECT_EQ(get.flags, 0x2040);
    Mivok local = request(MivokSetValue, 1004, 0);
    std::strcpy(local.clipName, "/srv/media");
    s.ValueCmd(&local);
    s.ValueCmd(&get);
    EXPECT_STREQ(get.clipName, "/srv/media/");
}

// A zero size is filled in only when the id is known: 5000 fails and keeps size 0, while 20002
// succeeds and gets kMivokSize.
TEST(CHBWSettings, SizeAndUnknownIds)
{
    CHBWSettings s;
    Mivok m = request(MivokGetValue, 5000, 12, MivokMasksValid);
    m.size = 0;
    EXPECT_EQ(s.ValueCmd(&m), -1);
    EXPECT_EQ(m.position, 12); // nothing but the masks may change
    EXPECT_EQ(m.size, 0);
    Mivok sized = request(MivokGetValue, 20002);
    sized.size = 0;
    EXPECT_EQ(s.ValueCmd(&sized), 20);
    EXPECT_EQ(sized.size, kMivokSize);
    EXPECT_EQ(sized.flags, 0x540);
    Mivok top = request(MivokGetValue, 65539);
    EXPECT_EQ(s.ValueCmd(&top), 0x3FFFFFFF);
}

// Here the ids reach the overrides of Channel: 101 returns the video mask 1 and puts 15 in
// audioChannels, 100 returns the audio mask, and 3 returns 33.
TEST(CHBWSettings, ChannelOperationsAndArgumentForms)
{
    Channel c;
    Mivok masks = request(MivokGetValue, 101);
    EXPECT_EQ(c.ValueCmd(&masks), 1);
    EXPECT_EQ(masks.audioChannels, 15);
    EXPECT_EQ(masks.flags, 0x60);
    Mivok audio = request(MivokGetValue, 100);
    EXPECT_EQ(c.ValueCmd(&audio), 15);
    Mivok three = request(MivokGetValue, 3);
    EXPECT_EQ(c.ValueCmd(&three), 33);
    Mivok name = request(MivokGetValue, 1000000, 0, 0x200);
    std::strcpy(name.clipName, "CLIP0001");
    // The size passed in is replaced by the returned name length plus 77, here 8 + 77 = 85.
    name.size = 10;
    EXPECT_EQ(c.ValueCmd(&name), 8);
    EXPECT_EQ(name.size, 8 + 77);
    EXPECT_EQ(name.start, 250);
    EXPECT_EQ(name.flags, 0x200 | 0x2140);
    Mivok gpi = request(MivokGetValue, 65541);
    gpi.start = 1;
    // With the log emptied, entries 0 and 1 are the two lines this call writes, one before the
    // operation and one after it with its result.
    kqLogControl(KQ_LOG_CLEAR, nullptr);
    EXPECT_EQ(c.ValueCmd(&gpi), 9);
    EXPECT_EQ(gpi.infoChannels, 3);
    char text[256];
    kqLogRead(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "\ngetGPIIn called CHBWSettings::ValueCmd() ..\\hbwBaseClass\\hbwSettings(2561)");
    kqLogRead(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "\npost getGPIIn, returning 9");
    Mivok other = request(MivokQueryValue, 65537, 1);
    EXPECT_EQ(c.ValueCmd(&other), 1);
}

// The first nine characters, eight of identifier and a colon, are not part of the stored text.
// "ID000001:/media/one" stores "/media/one", and a get puts that text behind whatever identifier
// the caller supplies; with an empty name the text stands alone.
TEST(CHBWSettings, TextsAfterTheClipIdentifier)
{
    CHBWSettings s;
    Mivok set = request(MivokSetValue, 1100016);
    std::strcpy(set.clipName, "ID000001:/media/one");
    EXPECT_EQ(s.ValueCmd(&set), 0);
    Mivok get = request(MivokGetValue, 1100016);
    std::strcpy(get.clipName, "ID000002:");
    s.ValueCmd(&get);
    EXPECT_STREQ(get.clipName, "ID000002:/media/one");
    Mivok e = request(MivokSetValue, 1100008);
    std::strcpy(e.clipName, "ABCDEFGH:text E");
    EXPECT_EQ(s.ValueCmd(&e), 1);
    Mivok ge = request(MivokGetValue, 1100008);
    s.ValueCmd(&ge);
    EXPECT_STREQ(ge.clipName, "text E");
    // Short names leave an empty text after the identifier.
    Mivok shortName = request(MivokSetValue, 1100017);
    std::strcpy(shortName.clipName, "AB");
    s.ValueCmd(&shortName);
    Mivok gd = request(MivokGetValue, 1100017);
    std::strcpy(gd.clipName, "123456789");
    s.ValueCmd(&gd);
    EXPECT_STREQ(gd.clipName, "123456789");
}

TEST(CHBWSettings, Rectangles)
{
    // The set's 101 and 641 come back as the even 100 and 640. The two range fields also change
    // places: 641 goes in as start and returns in end, 20 goes in as end and returns in start.
    CHBWSettings s;
    Mivok set = request(MivokSetValue, 1100009, 101);
    set.start = 641;
    set.end = 20;
    set.speed = 480;
    EXPECT_EQ(s.ValueCmd(&set), 1);
    Mivok get = request(MivokGetValue, 1100009);
    get.start = 1;
    get.end = 1;
    get.speed = 0; // a zero field is not written
    EXPECT_EQ(s.ValueCmd(&get), 100);
    EXPECT_EQ(get.start, 20);
    EXPECT_EQ(get.end, 640);
    EXPECT_EQ(get.speed, 0);
}

// Setting 10005 appends a message whose clip name is the text and whose start is kept with it.
// Getting 10005 reads the entry numbered by position and returns the next number, so reading entry
// 0 gives 1. With 200 in speed the text comes back with its angle brackets escaped.
TEST(CHBWSettings, LogThroughValueCommands)
{
    CHBWSettings s;
    kqLogControl(KQ_LOG_CLEAR, nullptr);
    Mivok add = request(MivokSetValue, 10005);
    add.start = static_cast<int32_t>(0xC0000000u);
    std::strcpy(add.clipName, "deck <error>");
    s.ValueCmd(&add);
    Mivok read = request(MivokGetValue, 10005, 0, MivokMasksValid);
    read.speed = 200;
    EXPECT_EQ(s.ValueCmd(&read), 1); // the number to ask for next
    EXPECT_EQ(read.start, static_cast<int32_t>(0xC0000000u));
    EXPECT_NE(std::string(read.clipName).find("&lt;error&gt;"), std::string::npos);
    EXPECT_LE(std::strlen(read.clipName), 254u);
    // A long message read in a markup form stays within the record's field.
    std::string longText(2000, 'x');
    // This becomes entry 1 behind the message added above, and its 2000 characters must be cut to
    // 254.
    kqLogAdd(0x80000000u, longText.c_str());
    Mivok big = request(MivokGetValue, 10005, 1, MivokMasksValid);
    big.speed = 200;
    s.ValueCmd(&big);
    EXPECT_EQ(std::strlen(big.clipName), 254u);
    Mivok now = request(MivokGetValue, 10003);
    EXPECT_NE(s.ValueCmd(&now), 0);
}
