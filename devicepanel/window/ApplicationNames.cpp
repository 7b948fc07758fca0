// The signature table of device owners, as data, and the generic form for
// codes it does not list.
#include "devicepanel/window/ApplicationNames.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns a 32-bit owner signature into display text. The lookup walks a fixed table, packs each
// row's four characters into a number and compares it with the signature; without a match the text
// is built from the signature itself. Both ways write into the same static buffer, whose address
// is returned.
struct SignatureName
{
    // Four characters and the terminating zero; shorter codes are padded with spaces, which count
    // in the comparison.
    char code[5];
    const char* name;
};

// Codes are case-sensitive, and several may share one name, as the two Avid rows do.
const SignatureName kSignatureNames[] = {
    {"8BIM", "Photoshop"}, {"????", "Unknown application"}, {"ZAVT", "Zav Bench Tool"},
    {"AME ", "MediaEncoder"}, {"ATve", "Avid"}, {"AVID", "Avid"}, {"Adob", "Adobe Plugin"},
    {"BRed", "Boris RED"}, {"BTVE", "BTV Pro"}, {"BugO", "Bug Out"}, {"CMIO", "Core Media IO"},
    {"Cbst", "Combustion"}, {"Clwk", "ClonWerk"}, {"cinw", "ClonWerk"}, {"DEMO", "Zav Demo"},
    {"EFsv", "EchoFire Server"}, {"ZoRa", "Stavel"}, {"FLiP", "Commotion"}, {"FNDR", "Finder"},
    {"FTch", "Color"}, {"FXTC", "After Effects"}, {"Flml", "FilmLight"}, {"Fusn", "Fusion"},
    {"KeyG", "Final Cut Pro"}, {"MCDV", "HD Log"}, {"MSIE", "Internet Explorer"}, {"MaCa", "MacCaption"},
    {"OEM ", "OEM Application"}, {"OnCG", "On The Air OnCG"}, {"OnTE", "On The Air Express"},
    {"OnTN", "On The Air Node"}, {"OnTV", "On The Air Video"}, {"PPro", "Premiere Pro"}, {"PRLD", "Prelude"},
    {"PurE", "Purifier"}, {"QTcf", "QTComponentFinder"}, {"QTeq", "QTCompare"}, {"SAc2", "Color Finesse"},
    {"SAp2", "Color Finesse"}, {"SHOW", "Direct Show"}, {"SPGD", "SpeedGrade"}, {"SndB", "SoundBooth"},
    {"TVOD", "QuickTime Player"}, {"Tstn", "Zav Testing"}, {"VCrd", "vCard"}, {"Wire", "Wirecast"},
    {"Xpre", "XPression"}, {"zavd", "Zav Daemon"}, {"aptv", "HackTV"}, {"chat", "iChat Preview"},
    {"fez!", "iChat"}, {"gArT", "Graphic Artist"}, {"juin", "just:in"}, {"juli", "just:live"},
    {"juou", "just:out"}, {"mVtR", "VirtualVTR"}, {"motn", "Motion"}, {"pIL3", "particleIllusion"},
    {"pILL", "particleIllusion SE"}, {"pReD", "PictureReady!"}, {"pRiz", "LiveType"},
    {"sprf", "System Preferences"}, {"stpr", "Soundtrack Pro"}, {"svos", "SimpleVideoOut"},
    {"toae", "Tools On Air"},
};

// The first character lands in the top byte, so "AVID" becomes 0x41564944. Going through uint8_t
// keeps a negative char from spreading sign bits over the other bytes.
uint32_t CodeOf(const char* c)
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

char gNameBuffer[64];

} // namespace

const char* ApplicationNameForSignature(uint32_t signature)
{
    for (const SignatureName& row : kSignatureNames) {
        if (CodeOf(row.code) == signature) {
            std::snprintf(gNameBuffer, sizeof gNameBuffer, "%s", row.name);
            return gNameBuffer;
        }
    }
    // Small codes are printed as a number of at least two digits: 7 gives "App (  07)".
    if (signature >= 64)
        std::snprintf(gNameBuffer, sizeof gNameBuffer, "App (%c%c%c%c)", char(signature >> 24),
                      char(signature >> 16), char(signature >> 8), char(signature));
    else
        std::snprintf(gNameBuffer, sizeof gNameBuffer, "App (  %02u)", unsigned(signature));
    return gNameBuffer;
}
