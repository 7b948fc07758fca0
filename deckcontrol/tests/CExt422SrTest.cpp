// The plug-in build's SR serial framing against the simulated deck's SR
// profile, and the checks made on SR replies that come from the wire.
#include "deckcontrol/CExt422.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/tests/DeckChannelSupport.h"
#include "deckcontrol/tests/SimDeck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace decktest;
using simdeck::Profile;

namespace {

class PluginBuild {
public:
    PluginBuild() { CExt422::SetPluginBuild(true); }
    ~PluginBuild() { CExt422::SetPluginBuild(false); }
};

bool sent(simdeck::SimDeck& deck, const std::string& frame)
{
    for (const std::string& l : deck.Transcript())
        if (l.compare(0, frame.size() + 2, "> " + frame) == 0)
            return true;
    return false;
}

// An SR deck under SR control: of the 9-pin set it answers DEVICE TYPE only.
Profile srProfile()
{
    Profile p;
    p.sr = true;
    p.srOnly = true;
    return p;
}

} // namespace

TEST(SrSerial, FoundAndDriven)
{
    VirtualTime vt;
    PluginBuild plugin;
    int32_t off = 0;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\External5", "DisableSonySRSerial", &off, 1);
    DeckChannel d(srProfile(), true, 5);
    // The plug-in build\'s thread polls by itself: stopped, so that the
    // exchanges below meet the faults they inject.
    d.channel->CExt::Close();
    ASSERT_EQ(d.channel->Protocol(), CExt422::kProtocolSr);

    d.deck.ClearTranscript();
    EXPECT_EQ(d.channel->Play(-131040, -1, -1), 0);
    EXPECT_TRUE(sent(d.deck, "30 04 19 12 01 D0 07 80"));
    EXPECT_EQ(d.channel->Play(5896800, -1, -1), 0);
    EXPECT_TRUE(sent(d.deck, "30 04 19 12 01 90 5F 01"));
    EXPECT_EQ(d.channel->Seek(-1), 0);
    EXPECT_TRUE(sent(d.deck, "30 04 19 12 01 00 00 00"));

    d.Command(MivokRefreshStatus);
    Mivok s = d.Status();
    EXPECT_EQ(s.command, 1);
    EXPECT_EQ(s.speed, 0);

    d.deck.ClearTranscript();
    Mivok r = MakeRecord(MivokSetValue);
    r.param = 916;
    r.position = 8;
    d.channel->ProcessCommand(&r);
    EXPECT_EQ(r.position, 8);
    EXPECT_TRUE(sent(d.deck, "30 04 F3 21 00 03 01 00"));
    d.deck.ClearTranscript();
    r = MakeRecord(MivokSetValue);
    r.param = 916;
    r.position = 3;
    d.channel->ProcessCommand(&r);
    EXPECT_EQ(r.position, -1);
    EXPECT_TRUE(d.deck.Transcript().empty());

    r = MakeRecord(MivokGetValue);
    r.param = 914;
    d.channel->ProcessCommand(&r);
    EXPECT_STREQ(r.clipName, "HDCamSR");
}

TEST(SrSerial, DisabledStaysOnNinePin)
{
    VirtualTime vt;
    PluginBuild plugin;
    int32_t on = 1;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\External6", "DisableSonySRSerial", &on, 1);
    DeckChannel d(srProfile(), true, 6);
    // The plug-in build\'s thread polls by itself: stopped, so that the
    // exchanges below meet the faults they inject.
    d.channel->CExt::Close();
    EXPECT_EQ(d.channel->Protocol(), CExt422::kProtocol9Pin);
}

// A deck that takes the 9-pin bring-up is driven in 9-pin and never sent SR
// framing (a 9-pin deck reads it as three blocks with bad checksums): every
// block it receives is a well-formed command, whether or not it could also
// take SR framing.
TEST(SrSerial, ANinePinDeckIsNeverSentSrFraming)
{
    VirtualTime vt;
    PluginBuild plugin;
    int32_t off = 0;
    int number = 10;
    for (bool alsoSr : {false, true}) {
        SCOPED_TRACE(alsoSr);
        const std::string key = "HBW\\External" + std::to_string(number);
        kqConfigDword(KQ_CONFIG_PROCESS, key.c_str(), "DisableSonySRSerial", &off, 1);
        Profile profile;
        profile.sr = alsoSr;
        DeckChannel d(profile, true, number++);
        d.channel->CExt::Close();
        EXPECT_EQ(d.channel->Protocol(), CExt422::kProtocol9Pin);
        EXPECT_GT(d.deck.HostFrames(), 3u);
        EXPECT_EQ(d.deck.MalformedFrames(), 0u);
        for (const std::string& line : d.deck.Transcript())
            EXPECT_NE(line.compare(0, 4, "> 30"), 0) << line;
    }
}

TEST(SrSerial, RepliesFromTheWireAreChecked)
{
    VirtualTime vt;
    PluginBuild plugin;
    int32_t off = 0;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\External7", "DisableSonySRSerial", &off, 1);
    DeckChannel d(srProfile(), true, 7);
    // The plug-in build\'s thread polls by itself: stopped, so that the
    // exchanges below meet the faults they inject.
    d.channel->CExt::Close();
    ASSERT_EQ(d.channel->Protocol(), CExt422::kProtocolSr);
    uint8_t frame[16] = {0x30, 0x03, 0x1A, 0xD0, 0x00, 0x00, 0x01};
    std::vector<uint8_t> reply(CExt422::kSrReplySize, 0xEE);
    EXPECT_EQ(d.channel->vExtSr(frame, reply.data()), 1);
    EXPECT_EQ(reply[0], 0x30);
    // A bad checksum or a short reply is not taken as an answer.
    d.deck.InjectBadChecksum();
    EXPECT_EQ(d.channel->vExtSr(frame, reply.data()), 1);
    EXPECT_EQ(reply[0], 0);
    d.deck.InjectPartial(6);
    EXPECT_EQ(d.channel->vExtSr(frame, reply.data()), 1);
    EXPECT_EQ(reply[0], 0);
    d.deck.InjectBadChecksum();
    EXPECT_EQ(d.channel->UpdateStatus(), 1);
    // Clip length reads nothing beyond the reply.
    Mivok r = MakeRecord(MivokGetValue);
    r.param = 95;
    d.channel->ProcessCommand(&r);
    EXPECT_EQ(r.end, r.start + 250);
    EXPECT_LT(std::char_traits<char>::length(r.clipName), sizeof r.clipName);
}

TEST(PluginChannel, NamesAndRecordCueByProtocol)
{
    VirtualTime vt;
    PluginBuild plugin;
    int32_t off = 0;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\External8", "DisableSonySRSerial", &off, 1);
    {
        DeckChannel d(srProfile(), true, 8);
        d.channel->CExt::Close();
        ASSERT_EQ(d.channel->Protocol(), CExt422::kProtocolSr);
        char text[256];
        EXPECT_EQ(d.channel->GetProtocolName(text), 0);
        EXPECT_STREQ(text, "Ext Unknown Protocol");
        EXPECT_EQ(d.channel->GetDeviceName(text), 0);
        EXPECT_STREQ(text, "Unknown Protocol");
        // An SR deck has no clip commands: the cue is only noted.
        d.deck.ClearTranscript();
        EXPECT_EQ(d.channel->CueRecordByName("TAKE0001", 100, 200), 0);
        for (const std::string& l : d.deck.Transcript())
            EXPECT_NE(l.compare(0, 4, "> A"), 0) << l;
        EXPECT_TRUE(d.channel->mRecordSetupDone);
        EXPECT_EQ(d.channel->QueryDeviceType(), 0);
    }
    {
        DeckChannel d(Profile(), true, 9);
        d.channel->CExt::Close();
        ASSERT_EQ(d.channel->Protocol(), CExt422::kProtocol9Pin);
        char text[256];
        d.channel->GetProtocolName(text);
        EXPECT_STREQ(text, "Ext Sony VTR 422");
        d.channel->GetDeviceName(text);
        char expected[64] = {};
        d.channel->DeviceTypeName(expected);
        EXPECT_STREQ(text, expected);
        EXPECT_NE(std::string(text).find("Sony"), std::string::npos) << text;
        // A 9-pin deck gets the clip's record cue on the line.
        d.deck.ClearTranscript();
        d.channel->CueRecordByName("TAKE0001", -1, -1);
        bool cued = false;
        for (const std::string& l : d.deck.Transcript())
            cued = cued || l.compare(0, 7, "> A8 02") == 0;
        EXPECT_TRUE(cued);
    }
}

TEST(PluginChannel, ForcedTimeCodeTypeIsLogged)
{
    VirtualTime vt;
    PluginBuild plugin;
    struct Case {
        int32_t forced;
        const char* line;  // null: none of the forced-type lines
        bool warning;
    };
    const Case cases[] = {
        {4, "STATUS(vExt422): ForceTCType DF \n", false},
        {6, nullptr, false},
        {3, nullptr, true},
    };
    int number = 10;
    for (const Case& c : cases) {
        const std::string key = "HBW\\External" + std::to_string(number);
        int32_t forced = c.forced;
        kqConfigDword(KQ_CONFIG_PROCESS, key.c_str(), "ForceTCType", &forced, 1);
        DeckChannel d(Profile(), true, number++);
        d.channel->CExt::Close();
        LogCapture log;
        EXPECT_EQ(d.channel->QueryDeviceType(), 0);
        const std::string text = log.Text();
        if (c.line)
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("ForceTCType"), std::string::npos) << text;
        EXPECT_EQ(text.find("VTR response not recognized, please use a ForcedTCType") != std::string::npos,
                  c.warning)
            << text;
        EXPECT_NE(d.channel->TcType(), 3);
        if (c.forced == 4) {
            EXPECT_EQ(d.channel->TcType(), 4);
        }
    }
}
