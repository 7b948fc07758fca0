// The board object through which every program drives a video board: opening
// by board number, identity, and the register accessors for every device
// function. Each accessor is one virtual operation answering true when every
// driver call it made succeeded; the driver does the masked read-modify-write
// of a field (CVRDDriverInterface::WriteRegister / ReadRegister). Channel,
// input and audio-system arguments are 0-based uint32_t indices; an index
// past the eight-entry register tables is always refused.
//
// Class chain: CVRDDriverInterface > CVRDWinDriverInterface > CVRDCard >
// CVRDStatus > CVRDTestPattern > CVRDVidProc. A derived class adds its own
// operations after these and may override any of them (tests override
// WriteRegister / ReadRegister to watch or fail the register traffic).
//
// Adding accessors:
// - One field of one register (per channel or not): a row, not code. Write it
//   in a CVRDCardFields<Group>.def file (row format in CVRDCardFields.def),
//   include that file at its group's place in the class below and in
//   CVRDCardFields.def, and type the accessor's register map into
//   sdk/tests/data/card_fields.tsv; CVRDCardFieldsTest then checks it on
//   every model and fails for an accessor without a row.
// - Anything with logic of its own: declare it in its group below and define
//   it in CVRDCard<Group>.cpp, going to registers through WriteField /
//   ReadField with a VRDFieldSpec (VRDFieldSpec.h), the per-channel tables
//   of VRDRegisterTables.h and the register names of VRDRegisterNames.h.
// Declarations follow the card's group order; setters stand before getters,
// pointer forms (named ...Checked) beside their getter.
#ifndef CVRDCARD_H
#define CVRDCARD_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sdk/include/VRDAudioEnums.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDFrameStampMsg.h"
#include "sdk/include/VRDRingflowStatusMsg.h"
#include "sdk/include/VRDRingflowTransferMsg.h"
#include "sdk/src/CVRDCardFieldMacros.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDFieldSpec.h"
#include "sdk/include/VRDCrosspoints.h"
#include "sdk/include/VRDDeviceInfo.h"
#include "sdk/include/VRDMessageRecords.h"
#include "sdk/include/VRDRP188Data.h"
#include "sdk/src/VRDSignalRegisterTables.h"

#include <vector>

// A forward declaration is enough for pointers and references to the class. Code that calls its
// members or creates one needs the full definition.
class CVRDSignalRouter;

// Watchdog bits of register 310 and the timeout of register 311, read and
// written together.
struct WatchdogState {
    // The members are named after their bit positions in the register but are not stored as a bit
    // mask: each one holds the value of its own bit.
    uint32_t bit0;
    uint32_t bit1;
    uint32_t bit8;
    uint32_t bit9;
    uint32_t bit12;
    // Bits 4 and 5 stand after bit 12 and are single bytes. A positional initialiser has to follow
    // this declared order, not the numeric order of the bits.
    uint8_t bit4;
    uint8_t bit5;
    uint32_t timeout;
};

// Batch of masked register writes.
struct VRDRegisterListEntry {
    // The order here is register, mask, shift, value, while ReadRegister takes the value second.
    // An entry filled by position from a register call's argument list would mix up its members
    // without a compile error, as all four have the same type.
    uint32_t reg;
    uint32_t mask;
    uint32_t shift;
    uint32_t value;
};
// An enumerator is a compile-time constant, so it can size the array below without needing storage
// of its own.
enum { VRD_MAX_REGISTER_LIST = 32 };
struct VRDRegisterList {
    // Number of entries in use. It must stay between 0 and 32, the size of the array; a longer
    // batch has to be split over several WriteRegisterList calls. The entries are held inside the
    // struct, so copying a list copies them as well.
    uint32_t count;
    VRDRegisterListEntry entries[VRD_MAX_REGISTER_LIST];
};

// Declarations of the generated field accessors (bodies in CVRDCardFields.cpp).
#define VRD_FIELD(S, SN, GN, T, ...)       \
    virtual bool VRD_SIG_SET_##S(SN, T); \
    virtual bool VRD_SIG_GET_##S(GN, T);
// For a field that can only be read. The first argument S selects one of the VRD_SIG_ signature
// macros, which supplies the parameter list, so rows with the same shape share one definition. All
// five macros end with the #undef lines at the foot of this header, so the rows can be given
// another meaning elsewhere.
#define VRD_FIELD_GET(S, GN, T, ...) virtual bool VRD_SIG_GET_##S(GN, T);
// For a field that can only be written: no getter is declared, so a caller cannot read the value
// back under a matching name.
#define VRD_FIELD_SET(S, SN, T, ...) virtual bool VRD_SIG_SET_##S(SN, T);
// Declares the pointer form of a getter. It is a separate row, so a getter has a pointer form only
// where one was asked for.
#define VRD_CHECKED(S, GN, T) virtual bool VRD_SIG_PTR_##S(GN, T);
// Pastes Entry onto the setter's name: a row naming SetX declares SetXEntry with the same
// parameters as SetX. Pasting needs the bare name in the row, because an argument next to ## is
// not macro-expanded first.
#define VRD_SETTER_ENTRY(S, SN, T) virtual bool VRD_SIG_SET_##S(SN##Entry, T);

// Almost everything here is virtual, so under the usual C++ ABIs the order of declarations fixes
// the layout of the virtual table. Inserting or moving an operation, or a row in one of the
// included .def files, means that all code using this class or one derived from it must be rebuilt
// together.
class CVRDCard : public CVRDWinDriverInterface {
public:
    // ---- Construction, open and identity -------------------------------
    // Opens the board; a failed open leaves a closed object.
    CVRDCard(uint32_t boardNumber, bool displayErrors = false, uint16_t boardType = BOARDTYPE_VRD,
             const char* hostName = nullptr);
    // Leaves an object on which Open must still be called. Opening it later does not run
    // RefineFrameBufferInfo, so the frame-buffer size and count stay as Open computed them; the
    // constructor above refines them after a successful open.
    CVRDCard();
    // Overrides a virtual destructor, so deleting a card through a pointer to one of its base
    // classes also runs this part and closes the board.
    ~CVRDCard() override;

    using CVRDWinDriverInterface::Open;
    // Declaring any Open here would hide the inherited overloads, so the using line above brings
    // them back; the definition of this one calls the four-argument form. A derived class that
    // adds its own Open needs the same using line.
    virtual bool Open(uint32_t boardNumber);

    // Reads the register on each call instead of returning the ID kept since opening. The model
    // name, the display name and the hex text are built on it, so overriding it changes all of
    // them.
    virtual VRDDeviceID GetDeviceID();
    // Forwards to GetDeviceID through the virtual table, so an override of GetDeviceID also takes
    // effect here.
    virtual VRDDeviceID GetDeviceIDEntry();
    virtual uint16_t GetIndexNumber();
    // Forwards to GetIndexNumber in the same way; the display name also asks GetIndexNumber.
    virtual uint16_t GetIndexNumberEntry();

    // ---- Board type and a constant answer ------------------------------
    virtual uint32_t GetBoardType();
    virtual uint32_t ReservedConstant();  // answers 2

    // ---- DMA of frames, audio, segments and peer-to-peer ----------------
    // Engine, frame, host buffer, card offset within the frame, bytes, wait.
    virtual bool DMARead(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes, bool wait);
    // Frame, offset and bytes are all uint32_t, so swapped arguments compile. The 32-bit count
    // also limits one call to less than 4 GiB.
    virtual bool DMAWrite(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes, bool wait);
    // The frame forms have no offset: after the host pointer comes the byte count directly. When
    // changing a call from DMARead to this one, the offset argument has to go.
    virtual bool DMAReadFrame(uint32_t engine, uint32_t frame, void* host, uint32_t bytes, bool wait);
    virtual bool DMAWriteFrame(uint32_t engine, uint32_t frame, void* host, uint32_t bytes, bool wait);
    // After the host pointer come five uint32_t arguments in a row: offset, bytes, segments, host
    // pitch and card pitch. The compiler cannot notice a swap among them. Host and card each have
    // their own pitch, so the two sides can be spaced differently.
    virtual bool DMAReadSegments(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes,
                                 uint32_t segments, uint32_t hostPitch, uint32_t cardPitch, bool wait);
    virtual bool DMAWriteSegments(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes,
                                  uint32_t segments, uint32_t hostPitch, uint32_t cardPitch, bool wait);
    // Works on a CHANNEL_P2P_STRUCT supplied by the caller, the same type that DMAP2PTransfer
    // takes as its last argument.
    virtual bool DMAP2PTarget(uint32_t channel, uint32_t a, uint32_t b, CHANNEL_P2P_STRUCT* p2p);
    virtual bool DMAP2PTransfer(uint32_t engine, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4,
                                uint32_t w5, CHANNEL_P2P_STRUCT* p2p);
    // Audio system 0-7; offset and bytes within its 8 MiB block.
    virtual bool DMAReadAudio(uint32_t engine, uint32_t audioSystem, void* host, uint32_t offset, uint32_t bytes,
                              bool wait);
    // The end of the transfer matters as well as its start: 8 MiB is 8388608 bytes, so from offset
    // 8000000 at most 388608 bytes are left.
    virtual bool DMAWriteAudio(uint32_t engine, uint32_t audioSystem, void* host, uint32_t offset, uint32_t bytes,
                               bool wait);
    // The field number follows the frame number, where the whole-frame forms expect the host
    // pointer.
    virtual bool DMAReadField(uint32_t engine, uint32_t frame, uint32_t field, void* host, uint32_t bytes, bool wait);
    virtual bool DMAWriteField(uint32_t engine, uint32_t frame, uint32_t field, void* host, uint32_t bytes, bool wait);

    // ---- Video format, frame-buffer format, mode, geometry, standard, rate
    virtual bool SetVideoFormat(VRDVideoFormat format, bool everyFrame = false, bool keep = false,
                                uint32_t channel = 0);
    // Default arguments of a virtual function are taken from the static type of the object
    // expression, not from the override that runs. An override in a derived class should therefore
    // repeat the same default channel, or calls through a base pointer will behave differently.
    virtual bool GetVideoFormat(VRDVideoFormat& format, uint32_t channel = 0);
    // The pointer form differs from the one above only in how the result is passed; its name
    // carries Checked so that the two are not overloads of one name.
    virtual bool GetVideoFormatChecked(VRDVideoFormat* format, uint32_t channel = 0);
    // Here the channel comes first and has no default, unlike in SetVideoFormat and
    // GetVideoFormat, where it is last and defaults to 0.
    virtual bool SetFrameBufferFormat(uint32_t channel, VRDFrameBufferFormat format, bool keep = false);
    virtual bool GetFrameBufferFormat(uint32_t channel, VRDFrameBufferFormat& format);
    virtual bool GetFrameBufferFormatChecked(uint32_t channel, VRDFrameBufferFormat* format);
    // Channel and mode are both uint32_t, so a swapped call compiles: SetMode(1, 0) addresses
    // channel index 1 with mode 0.
    virtual bool SetMode(uint32_t channel, uint32_t mode, bool keep = false);
#include "sdk/src/CVRDCardFieldsVideo.def"
    // The second parameter is ignored and stands before the channel. SetFrameGeometry(geometry, 2)
    // therefore still addresses channel index 0; index 2 needs SetFrameGeometry(geometry, 0, 2).
    // The getter has no such gap.
    virtual bool SetFrameGeometry(VRDFrameGeometry geometry, uint32_t ignored = 0, uint32_t channel = 0);
    virtual bool GetFrameGeometry(VRDFrameGeometry& geometry, uint32_t channel = 0);
    virtual bool GetFrameGeometryChecked(VRDFrameGeometry* geometry, uint32_t channel = 0);
    // Takes no channel, unlike its neighbours, so the caller cannot choose which channel it speaks
    // for.
    virtual bool GetActiveLines(uint32_t& lines);
    virtual bool GetActiveLinesChecked(uint32_t* lines);
    // The answer comes through the reference, while the returned bool only tells whether it could
    // be obtained. Testing the return value alone does not test for a progressive standard.
    virtual bool IsProgressiveStandard(bool& progressive, uint32_t channel = 0);
    virtual bool IsProgressiveStandardChecked(bool* progressive, uint32_t channel = 0);
    virtual bool IsStandardDefinition(bool& sd, uint32_t channel = 0);
    virtual bool IsStandardDefinitionChecked(bool* sd, uint32_t channel = 0);
    virtual bool SetFrameRate(VRDFrameRate rate, uint32_t channel = 0);
    virtual bool GetFrameRate(VRDFrameRate& rate, uint32_t channel = 0);
    virtual bool GetFrameRateChecked(VRDFrameRate* rate, uint32_t channel = 0);
    // Gives the two values that RefineFrameBufferInfo fetches one by one, with the channel first
    // as in GetFrameBufferFormat.
    virtual bool GetGeometryAndFormat(uint32_t channel, VRDFrameGeometry& geometry, VRDFrameBufferFormat& format);
    virtual bool GetLargestFrameBufferFormat(VRDFrameBufferFormat& format);
    // The first argument is ignored but has no default, so a value must be passed to reach the two
    // geometries. There is no output parameter: the returned bool is all a caller gets.
    virtual bool FrameSizeChangesWithGeometry(uint32_t ignored, VRDFrameGeometry a, VRDFrameGeometry b,
                                              VRDFrameBufferFormat format);
    // The counterpart for a fixed geometry and two buffer formats. Here too the first argument is
    // ignored and must still be given.
    virtual bool FrameSizeChangesWithBufferFormat(uint32_t ignored, VRDFrameGeometry geometry,
                                                  VRDFrameBufferFormat a, VRDFrameBufferFormat b);

    // ---- Quad-frame controls --------------------------------------------
    virtual bool SetQuadMode(bool enable, uint32_t channel);
    // The flag comes before the channel, and bool and uint32_t convert into each other silently.
    // SetQuadFrameEnable(3, true) compiles as enable on channel index 1, not as channel index 3.
    virtual bool SetQuadFrameEnable(bool enable, uint32_t channel);
    virtual bool GetQuadFrameEnable(bool& enable, uint32_t channel);
    virtual bool GetQuadFrameEnableChecked(bool* enable, uint32_t channel);
    virtual bool SetQuadQuadFrameEnable(bool enable, uint32_t channel);

    // ---- Channel control bits and frames --------------------------------
#include "sdk/src/CVRDCardFieldsChannel.def"
    // A row in a .def file describes one field of one register, while this value is spread over
    // bits that are not adjacent, so the accessors are declared by hand.
    virtual bool SetChannelControlBits17And25To26(uint32_t channel, uint32_t value);
    virtual bool GetChannelControlBits17And25To26(uint32_t channel, uint32_t& value);
    virtual bool GetChannelControlBits17And25To26Checked(uint32_t channel, uint32_t* value);
    // The wait is on by default; a caller that must not block has to pass false explicitly.
    virtual bool SetPCIAccessFrame(uint32_t channel, uint32_t frame, bool wait = true);
    virtual bool FlipFrames(uint32_t channel);
    // The channel is the input and the value comes back through the reference; the pointer form
    // below keeps the same order.
    virtual bool GetGlobalChannelFlag(uint32_t channel, uint32_t& value);
    virtual bool GetGlobalChannelFlagChecked(uint32_t channel, uint32_t* value);

    // ---- VANC -----------------------------------------------------------
    virtual bool SetVANCMode(bool vanc, bool taller, uint32_t channel = 0);
    // Two bools stand side by side, so swapping vanc and taller compiles. Standard and geometry
    // are passed in by the caller, where SetVANCMode takes only the two flags and the channel.
    virtual bool SetEnableVANCData(bool vanc, bool taller, VRDStandard standard, VRDFrameGeometry geometry,
                                   uint32_t channel = 0);
    // The pointer counterpart of this getter is GetEnableVANCData; the pair does not follow the
    // Checked naming used elsewhere in the class.
    virtual bool GetVANCFlags(bool& vanc, bool& taller, uint32_t channel = 0);
    virtual bool GetEnableVANCData(bool* vanc, bool* taller, uint32_t channel = 0);

    // ---- Audio (register tables per audio system) -----------------------
    virtual bool ReadVirtualRegister10374(bool& flag);
    // The write takes a whole uint32_t, while the read above gives only a bool, so a written value
    // other than 0 or 1 cannot be recovered through that read.
    virtual bool WriteVirtualRegister10374(uint32_t value);
    virtual bool SetNumberAudioChannelsEntry(uint32_t count, uint32_t audioSystem);
    // In this part of the group the value comes first and the audio system last. From
    // GetGlobalControl2AudioFlag on, most audio accessors put the audio system first, and with two
    // uint32_t arguments the compiler does not notice the difference.
    virtual bool SetNumberAudioChannels(uint32_t count, uint32_t audioSystem);
    virtual bool GetNumberAudioChannelsChecked(uint32_t* count, uint32_t audioSystem);
    virtual bool GetNumberAudioChannels(uint32_t& count, uint32_t audioSystem);
    virtual bool SetAudioControlBit31Entry(VRDAudioBufferSize size, uint32_t audioSystem);
    virtual bool SetAudioControlBit31(VRDAudioBufferSize size, uint32_t audioSystem);
    virtual bool SetAudioControlBit3Entry(VRDAudioLoopBack loopBack, uint32_t audioSystem);
    virtual bool SetAudioControlBit3(VRDAudioLoopBack loopBack, uint32_t audioSystem);
    // Input and audio system are both 0-based uint32_t indices, so a swapped call compiles and
    // connects the wrong pair.
    virtual bool SetEmbeddedAudioInputEntry(uint32_t input, uint32_t audioSystem);
    virtual bool SetEmbeddedAudioInput(uint32_t input, uint32_t audioSystem);
    virtual bool GetEmbeddedAudioInputChecked(uint32_t* input, uint32_t audioSystem);
    virtual bool GetEmbeddedAudioInput(uint32_t& input, uint32_t audioSystem);
#include "sdk/src/CVRDCardFieldsAudio.def"
    // Both this getter and GetAudioBufferBytes give a byte count in a uint32_t, so the results are
    // easy to mix up at the call.
    virtual bool GetAudioWrapAddressChecked(uint32_t* bytes, uint32_t audioSystem);
    virtual bool GetAudioWrapAddress(uint32_t& bytes, uint32_t audioSystem);
    virtual bool GetAudioBufferBytesChecked(uint32_t* bytes, uint32_t audioSystem);
    virtual bool GetAudioBufferBytes(uint32_t& bytes, uint32_t audioSystem);
    virtual bool SetAudioMonitorOutput(VRDAudioMonitorSelect pair, uint32_t audioSystem);
    // The audio system is an output here, not a choice made by the caller: the call tells which
    // system and which pair are being monitored. Whatever the variable held before the call does
    // not select anything.
    virtual bool GetAudioMonitorOutputChecked(VRDAudioMonitorSelect* pair, uint32_t* audioSystem);
    virtual bool GetAudioMonitorOutput(VRDAudioMonitorSelect& pair, uint32_t& audioSystem);
    virtual bool GetGlobalControl2AudioFlagChecked(uint32_t audioSystem, bool* flag);
    virtual bool GetGlobalControl2AudioFlag(uint32_t audioSystem, bool& flag);
    // The flag is true for data that is not PCM, so ordinary audio is marked with false.
    virtual bool SetAudioPCMControl(uint32_t audioSystem, uint32_t pair, bool nonPCM);
    virtual bool GetAudioPCMControl(uint32_t audioSystem, uint32_t pair, bool& nonPCM);
#include "sdk/src/CVRDCardFieldsAudio2.def"
    // Takes an input source, while SetAudioSource takes an audio source. The two enums are
    // different types, so the separate names say which kind of value is meant.
    virtual bool SetAudioSourceFromInput(uint32_t audioSystem, VRDInputSource source);
    virtual bool SetAudioSource(uint32_t audioSystem, VRDAudioSource source);
    // Adds the input index to the audio source; GetAudioSourceWithInput is the getter that returns
    // both.
    virtual bool SetAudioSourceWithInput(uint32_t audioSystem, VRDAudioSource source, uint32_t input);
    virtual bool GetAudioSourceChecked(uint32_t audioSystem, VRDAudioSource* source);
    virtual bool GetAudioSource(uint32_t audioSystem, VRDAudioSource& source);
    virtual bool GetAudioSourceWithInput(uint32_t audioSystem, VRDAudioSource& source, uint32_t& input);
    // The channel comes first and the audio system second. SetSDIOutAudioSource below takes the
    // same two uint32_t values the other way round, so changing a call from one to the other also
    // means swapping its arguments.
    virtual bool SetSDIOutputAudioSystem(uint32_t channel, uint32_t audioSystem);
    virtual bool GetSDIOutputAudioSystem(uint32_t channel, uint32_t& audioSystem);
    // To give channel index 2 audio system 5, call SetSDIOutAudioSource(5, 2) here, but
    // SetSDIOutputAudioSystem(2, 5) with the form above.
    virtual bool SetSDIOutAudioSource(uint32_t audioSystem, uint32_t channel);
    virtual bool GetSDIOutAudioSource(uint32_t& audioSystem, uint32_t channel);
    // The DS2 accessors repeat both argument orders: channel first in this pair, audio system
    // first in the SetSDIOutDS2AudioSource pair.
    virtual bool SetSDIOutputDS2AudioSystem(uint32_t channel, uint32_t audioSystem);
    virtual bool GetSDIOutputDS2AudioSystem(uint32_t channel, uint32_t& audioSystem);
    virtual bool SetSDIOutDS2AudioSource(uint32_t audioSystem, uint32_t channel);
    virtual bool GetSDIOutDS2AudioSource(uint32_t& audioSystem, uint32_t channel);
// Each use declares four operations, so the eight uses below give 32. The number is pasted into
// the names: 1 gives SetSDIOut1AudioSource. These names count from 1, while the channel arguments
// of the general forms count from 0.
#define VRD_SDIOUT_AUDIO(n)                                              \
    virtual bool SetSDIOut##n##AudioSource(uint32_t audioSystem);        \
    virtual bool GetSDIOut##n##AudioSource(uint32_t& audioSystem);       \
    virtual bool SetSDIOut##n##DS2AudioSource(uint32_t audioSystem);     \
    virtual bool GetSDIOut##n##DS2AudioSource(uint32_t& audioSystem);
    VRD_SDIOUT_AUDIO(1)
    VRD_SDIOUT_AUDIO(2)
    VRD_SDIOUT_AUDIO(3)
    VRD_SDIOUT_AUDIO(4)
    VRD_SDIOUT_AUDIO(5)
    VRD_SDIOUT_AUDIO(6)
    VRD_SDIOUT_AUDIO(7)
    VRD_SDIOUT_AUDIO(8)
#undef VRD_SDIOUT_AUDIO


    // ---- Interrupt enables, event subscriptions and waits ---------------
    virtual bool EnableInterrupt(VRDInterruptEnum type);
    // With no argument this addresses channel index 0, as do the other channel-indexed forms of
    // this group.
    virtual bool EnableOutputInterrupt(uint32_t channel = 0);
    virtual bool EnableInputInterrupt(uint32_t channel = 0);
    virtual bool DisableInterrupt(VRDInterruptEnum type);
    virtual bool DisableOutputInterrupt(uint32_t channel = 0);
    virtual bool DisableInputInterrupt(uint32_t channel = 0);
    // Registers 20 and 266 into the words the two pointers point at.
    virtual bool GetInterruptControls(uint32_t*& first, uint32_t*& second);
    // Each Subscribe operation in this group has an Unsubscribe operation for the same source, so
    // one added here should get its partner too. Enabling and subscribing are separate calls with
    // separate operations.
    virtual bool SubscribeEvent(VRDInterruptEnum type);
    // Takes no channel. There is no Output1 form among the numbered subscriptions further down,
    // which start at Output2; channel index 0 can also be named through
    // SubscribeOutputVerticalEvent.
    virtual bool SubscribeVerticalEvent();
    virtual bool SubscribeOutputVerticalEvent(uint32_t channel = 0);
    virtual bool SubscribeInputVerticalEvent(uint32_t channel = 0);
    virtual bool UnsubscribeEvent(VRDInterruptEnum type);
    virtual bool UnsubscribeVerticalEvent();
    virtual bool UnsubscribeOutputVerticalEvent(uint32_t channel = 0);
    virtual bool UnsubscribeInputVerticalEvent(uint32_t channel = 0);
    // Interrupt counts and event counts are separate sets of getters. Only the event counts also
    // have setters here; the interrupt counts can just be read.
    virtual bool GetVerticalInterruptCount(uint32_t* count);
    virtual bool GetOutputVerticalInterruptCount(uint32_t* count, uint32_t channel = 0);
    virtual bool GetInputVerticalInterruptCount(uint32_t* count, uint32_t channel = 0);
    virtual bool GetInterruptEventCount(VRDInterruptEnum type, uint32_t* count);
    virtual bool GetVerticalEventCount(uint32_t* count);
    virtual bool GetOutputVerticalEventCount(uint32_t* count, uint32_t channel = 0);
    virtual bool GetInputVerticalEventCount(uint32_t* count, uint32_t channel = 0);
    // The interrupt type comes first and the count second, in the same order as in
    // GetInterruptEventCount.
    virtual bool SetInterruptEventCount(VRDInterruptEnum type, uint32_t count);
    // Here the count comes first and the channel second, both uint32_t.
    // SetOutputVerticalEventCount(3) sets a count of 3 for channel index 0; it does not reset
    // channel index 3.
    virtual bool SetOutputVerticalEventCount(uint32_t count, uint32_t channel = 0);
    virtual bool SetInputVerticalEventCount(uint32_t count, uint32_t channel = 0);
    // Waits (up to 50 ms) for the channel's vertical interrupt.
    virtual bool WaitForOutputVerticalInterrupt(uint32_t channel = 0);
    // The field comes first, so a single argument names the field: WaitForOutputFieldID(1) waits
    // for field 1 on channel index 0.
    virtual bool WaitForOutputFieldID(uint32_t field, uint32_t channel = 0);
    virtual bool WaitForInputVerticalInterrupt(uint32_t channel = 0);
    virtual bool WaitForInputFieldID(uint32_t field, uint32_t channel = 0);
    // From here on come forms with the source in the name and no channel argument, for callers
    // that know the source when writing the call. Their numbers run from 1 to 8, while the indexed
    // forms above count from 0.
    virtual bool EnableOutput1Interrupt();
    virtual bool EnableOutput2Interrupt();
    virtual bool EnableOutput3Interrupt();
    virtual bool EnableOutput4Interrupt();
    virtual bool EnableOutput5Interrupt();
    virtual bool EnableOutput6Interrupt();
    virtual bool EnableOutput7Interrupt();
    virtual bool EnableOutput8Interrupt();
    virtual bool EnableInput1Interrupt();
    virtual bool EnableInput2Interrupt();
    virtual bool EnableInput3Interrupt();
    virtual bool EnableInput4Interrupt();
    virtual bool EnableInput5Interrupt();
    virtual bool EnableInput6Interrupt();
    virtual bool EnableInput7Interrupt();
    virtual bool EnableInput8Interrupt();
    virtual bool EnableAudioInterrupt();
    virtual bool EnableAudioInWrapInterrupt();
    virtual bool EnableAudioOutWrapInterrupt();
    // The enable and disable forms name the serial ports Uart and Uart1, but the subscribe and
    // wait forms name them Uart1 and Uart2. Equal numbers need not mean the same port, so check
    // the interrupt type that each definition uses before pairing them.
    virtual bool EnableUartTxInterrupt();
    virtual bool EnableUart1TxInterrupt();
    virtual bool EnableUartRxInterrupt();
    virtual bool EnableUart1RxInterrupt();
    virtual bool EnableHDMIHotplugInterrupt();
    virtual bool EnableAuxVerticalInterrupt();
    virtual bool DisableOutput1Interrupt();
    virtual bool DisableOutput2Interrupt();
    virtual bool DisableOutput3Interrupt();
    virtual bool DisableOutput4Interrupt();
    virtual bool DisableOutput5Interrupt();
    virtual bool DisableOutput6Interrupt();
    virtual bool DisableOutput7Interrupt();
    virtual bool DisableOutput8Interrupt();
    virtual bool DisableInput1Interrupt();
    virtual bool DisableInput2Interrupt();
    virtual bool DisableInput3Interrupt();
    virtual bool DisableInput4Interrupt();
    virtual bool DisableInput5Interrupt();
    virtual bool DisableInput6Interrupt();
    virtual bool DisableInput7Interrupt();
    virtual bool DisableInput8Interrupt();
    virtual bool DisableAudioInterrupt();
    virtual bool DisableAudioInWrapInterrupt();
    virtual bool DisableAudioOutWrapInterrupt();
    virtual bool DisableUartTxInterrupt();
    virtual bool DisableUart1TxInterrupt();
    virtual bool DisableUartRxInterrupt();
    virtual bool DisableUart1RxInterrupt();
    virtual bool DisableHDMIHotplugInterrupt();
    virtual bool DisableAuxVerticalInterrupt();
    // Gives a single word through a plain reference. GetInterruptControls above gives two words
    // and takes references to pointers, which must already point at storage.
    virtual bool GetInterruptControl(uint32_t& word);
    virtual bool SubscribeOutput2VerticalEvent();
    virtual bool SubscribeOutput3VerticalEvent();
    virtual bool SubscribeOutput4VerticalEvent();
    virtual bool SubscribeOutput5VerticalEvent();
    virtual bool SubscribeOutput6VerticalEvent();
    virtual bool SubscribeOutput7VerticalEvent();
    virtual bool SubscribeOutput8VerticalEvent();
    virtual bool SubscribeInput1VerticalEvent();
    virtual bool SubscribeInput2VerticalEvent();
    virtual bool SubscribeInput3VerticalEvent();
    virtual bool SubscribeInput4VerticalEvent();
    virtual bool SubscribeInput5VerticalEvent();
    virtual bool SubscribeInput6VerticalEvent();
    virtual bool SubscribeInput7VerticalEvent();
    virtual bool SubscribeInput8VerticalEvent();
    virtual bool SubscribeAudioEvent();
    virtual bool SubscribeAudioInWrapEvent();
    virtual bool SubscribeAudioOutWrapEvent();
    virtual bool SubscribeUart1TxEvent();
    virtual bool SubscribeUart1RxEvent();
    virtual bool SubscribeUart2TxEvent();
    virtual bool SubscribeUart2RxEvent();
    virtual bool SubscribeHDMIHotplugEvent();
    virtual bool SubscribeAuxVerticalEvent();
    // The four DMA events have subscriptions and waits under their own names but no named enable
    // or disable form.
    virtual bool SubscribeDMA1Event();
    virtual bool SubscribeDMA2Event();
    virtual bool SubscribeDMA3Event();
    virtual bool SubscribeDMA4Event();
    virtual bool SubscribeChangeEvent();
    virtual bool UnsubscribeOutput2VerticalEvent();
    virtual bool UnsubscribeOutput3VerticalEvent();
    virtual bool UnsubscribeOutput4VerticalEvent();
    virtual bool UnsubscribeOutput5VerticalEvent();
    virtual bool UnsubscribeOutput6VerticalEvent();
    virtual bool UnsubscribeOutput7VerticalEvent();
    virtual bool UnsubscribeOutput8VerticalEvent();
    virtual bool UnsubscribeInput1VerticalEvent();
    virtual bool UnsubscribeInput2VerticalEvent();
    virtual bool UnsubscribeInput3VerticalEvent();
    virtual bool UnsubscribeInput4VerticalEvent();
    virtual bool UnsubscribeInput5VerticalEvent();
    virtual bool UnsubscribeInput6VerticalEvent();
    virtual bool UnsubscribeInput7VerticalEvent();
    virtual bool UnsubscribeInput8VerticalEvent();
    virtual bool UnsubscribeAudioEvent();
    virtual bool UnsubscribeAudioInWrapEvent();
    virtual bool UnsubscribeAudioOutWrapEvent();
    virtual bool UnsubscribeUart1TxEvent();
    virtual bool UnsubscribeUart1RxEvent();
    virtual bool UnsubscribeUart2TxEvent();
    virtual bool UnsubscribeUart2RxEvent();
    virtual bool UnsubscribeHDMIHotplugEvent();
    virtual bool UnsubscribeAuxVerticalEvent();
    virtual bool UnsubscribeDMA1Event();
    virtual bool UnsubscribeDMA2Event();
    virtual bool UnsubscribeDMA3Event();
    virtual bool UnsubscribeDMA4Event();
    virtual bool UnsubscribeChangeEvent();
    // The numbered counters start at Output2; the unnumbered GetVerticalInterruptCount and the
    // indexed form with channel 0 stand beside them. All of them return the count through a
    // pointer and use the bool for success.
    virtual bool GetOutput2VerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput3VerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput4VerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput5VerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput6VerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput7VerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput8VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput1VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput2VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput3VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput4VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput5VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput6VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput7VerticalInterruptCount(uint32_t* count);
    virtual bool GetInput8VerticalInterruptCount(uint32_t* count);
    virtual bool GetAudioInterruptCount(uint32_t* count);
    virtual bool GetAudioInWrapInterruptCount(uint32_t* count);
    virtual bool GetAudioOutWrapInterruptCount(uint32_t* count);
    virtual bool GetAuxVerticalInterruptCount(uint32_t* count);
    virtual bool GetOutput2VerticalEventCount(uint32_t* count);
    virtual bool GetOutput3VerticalEventCount(uint32_t* count);
    virtual bool GetOutput4VerticalEventCount(uint32_t* count);
    virtual bool GetOutput5VerticalEventCount(uint32_t* count);
    virtual bool GetOutput6VerticalEventCount(uint32_t* count);
    virtual bool GetOutput7VerticalEventCount(uint32_t* count);
    virtual bool GetOutput8VerticalEventCount(uint32_t* count);
    virtual bool GetInput1VerticalEventCount(uint32_t* count);
    virtual bool GetInput2VerticalEventCount(uint32_t* count);
    virtual bool GetInput3VerticalEventCount(uint32_t* count);
    virtual bool GetInput4VerticalEventCount(uint32_t* count);
    virtual bool GetInput5VerticalEventCount(uint32_t* count);
    virtual bool GetInput6VerticalEventCount(uint32_t* count);
    virtual bool GetInput7VerticalEventCount(uint32_t* count);
    virtual bool GetInput8VerticalEventCount(uint32_t* count);
    virtual bool GetAudioEventCount(uint32_t* count);
    virtual bool GetAudioInWrapEventCount(uint32_t* count);
    virtual bool GetAudioOutWrapEventCount(uint32_t* count);
    virtual bool GetAuxVerticalEventCount(uint32_t* count);
    // The counterpart of the event-count getters above; the count is passed by value, so nothing
    // comes back except success.
    virtual bool SetOutput2VerticalEventCount(uint32_t count);
    virtual bool SetOutput3VerticalEventCount(uint32_t count);
    virtual bool SetOutput4VerticalEventCount(uint32_t count);
    virtual bool SetOutput5VerticalEventCount(uint32_t count);
    virtual bool SetOutput6VerticalEventCount(uint32_t count);
    virtual bool SetOutput7VerticalEventCount(uint32_t count);
    virtual bool SetOutput8VerticalEventCount(uint32_t count);
    virtual bool SetInput1VerticalEventCount(uint32_t count);
    virtual bool SetInput2VerticalEventCount(uint32_t count);
    virtual bool SetInput3VerticalEventCount(uint32_t count);
    virtual bool SetInput4VerticalEventCount(uint32_t count);
    virtual bool SetInput5VerticalEventCount(uint32_t count);
    virtual bool SetInput6VerticalEventCount(uint32_t count);
    virtual bool SetInput7VerticalEventCount(uint32_t count);
    virtual bool SetInput8VerticalEventCount(uint32_t count);
    virtual bool SetAudioEventCount(uint32_t count);
    virtual bool SetAudioInWrapEventCount(uint32_t count);
    virtual bool SetAudioOutWrapEventCount(uint32_t count);
    virtual bool SetAuxVerticalEventCount(uint32_t count);
    // The vertical waits take no time limit from the caller, unlike the UART and hotplug waits
    // further down, which require one.
    virtual bool WaitForVerticalInterrupt();
    virtual bool WaitForOutput1VerticalInterrupt();
    virtual bool WaitForOutput2VerticalInterrupt();
    virtual bool WaitForOutput3VerticalInterrupt();
    virtual bool WaitForOutput4VerticalInterrupt();
    virtual bool WaitForOutput5VerticalInterrupt();
    virtual bool WaitForOutput6VerticalInterrupt();
    virtual bool WaitForOutput7VerticalInterrupt();
    virtual bool WaitForOutput8VerticalInterrupt();
    // The single argument is the field, not a channel; the numbered forms below carry the channel
    // or input in their names.
    virtual bool WaitForFieldID(uint32_t field);
    virtual bool WaitForOutput1FieldID(uint32_t field);
    virtual bool WaitForOutput2FieldID(uint32_t field);
    virtual bool WaitForOutput3FieldID(uint32_t field);
    virtual bool WaitForOutput4FieldID(uint32_t field);
    virtual bool WaitForOutput5FieldID(uint32_t field);
    virtual bool WaitForOutput6FieldID(uint32_t field);
    virtual bool WaitForOutput7FieldID(uint32_t field);
    virtual bool WaitForOutput8FieldID(uint32_t field);
    virtual bool WaitForInput1FieldID(uint32_t field);
    virtual bool WaitForInput2FieldID(uint32_t field);
    virtual bool WaitForInput3FieldID(uint32_t field);
    virtual bool WaitForInput4FieldID(uint32_t field);
    virtual bool WaitForInput5FieldID(uint32_t field);
    virtual bool WaitForInput6FieldID(uint32_t field);
    virtual bool WaitForInput7FieldID(uint32_t field);
    virtual bool WaitForInput8FieldID(uint32_t field);
    virtual bool WaitForInput1VerticalInterrupt();
    virtual bool WaitForInput2VerticalInterrupt();
    virtual bool WaitForInput3VerticalInterrupt();
    virtual bool WaitForInput4VerticalInterrupt();
    virtual bool WaitForInput5VerticalInterrupt();
    virtual bool WaitForInput6VerticalInterrupt();
    virtual bool WaitForInput7VerticalInterrupt();
    virtual bool WaitForInput8VerticalInterrupt();
    virtual bool WaitForAudioInterrupt();
    virtual bool WaitForAudioInWrapInterrupt();
    virtual bool WaitForAudioOutWrapInterrupt();
    // The limit is in milliseconds and has no default, so each caller must decide how long it may
    // block.
    virtual bool WaitForUart1TxInterrupt(uint32_t timeoutMs);
    virtual bool WaitForUart2TxInterrupt(uint32_t timeoutMs);
    virtual bool WaitForUart1RxInterrupt(uint32_t timeoutMs);
    virtual bool WaitForUart2RxInterrupt(uint32_t timeoutMs);
    virtual bool WaitForHDMIHotplugInterrupt(uint32_t timeoutMs);
    virtual bool WaitForAuxVerticalInterrupt();
    virtual bool WaitForDMA1Interrupt();
    virtual bool WaitForDMA2Interrupt();
    virtual bool WaitForDMA3Interrupt();
    virtual bool WaitForDMA4Interrupt();
    // From here to the power button, the sources have no enable or subscribe form under their own
    // name; only the general EnableInterrupt and SubscribeEvent could address them, by interrupt
    // type.
    virtual bool WaitForPushButtonChangeInterrupt(uint32_t timeoutMs);
    virtual bool WaitForLowPowerInterrupt(uint32_t timeoutMs);
    virtual bool WaitForDisplayFIFOInterrupt(uint32_t timeoutMs);
    virtual bool WaitForSATAChangeInterrupt(uint32_t timeoutMs);
    virtual bool WaitForTemp1HighInterrupt(uint32_t timeoutMs);
    virtual bool WaitForTemp2HighInterrupt(uint32_t timeoutMs);
    virtual bool WaitForPowerButtonChangeInterrupt(uint32_t timeoutMs);
    virtual bool WaitForChangeEvent();

    // ---- Ringflow ---------------------------------------------------------
    // By circulation code. A negative end frame becomes 10.
    virtual bool RingflowInitCode(uint32_t code, uint32_t startFrame, int32_t endFrame, uint32_t channels,
                                  uint32_t audioSystem, uint8_t o0, uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4,
                                  uint8_t o5, uint8_t o6, uint8_t o7);
    // Has neither a channel count nor an audio system; a flag after the eight option bytes takes
    // their place. A bool converts to uint8_t and back, so a shifted argument in this long list is
    // not rejected.
    virtual bool RingflowInitCodeWithAudioFlag(uint32_t code, uint32_t startFrame, int32_t endFrame, uint8_t o0,
                                               uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4, uint8_t o5,
                                               uint8_t o6, uint8_t o7, bool audio);
    // Start time in board-clock nanoseconds; 0 starts at the next frame.
    virtual bool RingflowStartCode(uint32_t code, uint64_t startTime = 0);
    virtual bool RingflowStartCodeEntry(uint32_t code, uint64_t startTime = 0);
    // Stop and abort are separate operations by code; the form by channel, RingflowStop, covers
    // both with a flag.
    virtual bool RingflowStopCode(uint32_t code);
    virtual bool RingflowAbortCode(uint32_t code);
    // One operation both pauses and resumes, depending on the flag. By channel the same choice is
    // split into RingflowPause and RingflowResume.
    virtual bool RingflowPauseCode(uint32_t code, bool pause);
    // The 80-byte old status record; the 128-byte old frame stamp.
    virtual bool RingflowGetStatusCode(uint32_t code, void* status);
    // The stamp buffer is untyped and no size is passed, so the caller must supply at least the
    // 128 bytes named above; the status call needs 80.
    virtual bool RingflowGetFrameStampCode(uint32_t code, uint32_t frame, void* stamp);
    virtual bool RingflowGetFrameStampCode13(uint32_t code, uint32_t frame, void* stamp, void* extension);
    virtual bool RingflowCommand6(uint32_t code);
    virtual bool RingflowCommand7(uint32_t code, uint32_t value);
    virtual bool RingflowCommand15(uint32_t code, uint32_t value);
    virtual bool RingflowCommand14(uint32_t code, void* extension);
    // The three transfer forms differ in the number of untyped records: two here, then the
    // timecodes, then the extension. The pointers are all void*, so the compiler cannot detect
    // records passed in the wrong order.
    virtual bool RingflowTransferCode(void* descriptor, void* result);
    virtual bool RingflowTransferCode11(void* descriptor, void* result, void* timecodes);
    virtual bool RingflowTransferCode12(void* descriptor, void* result, void* timecodes, void* extension);
    // By channel.
    virtual bool RingflowInitForInput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                      uint32_t optionBits, uint32_t channels = 1);
    // Takes the number of frames rather than a start and an end frame, which the form by code
    // requires. Frame count, audio system, option bits and channel count are all uint32_t, so
    // their order needs care.
    virtual bool RingflowInitForOutput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                       uint32_t optionBits, uint32_t channels = 1);
    // The forms by channel take a 0-based channel where the ones above take a circulation code.
    // Both are uint32_t, so passing one for the other compiles. A channel's code depends on its
    // mode, as ChannelCirculationCode describes.
    virtual bool RingflowStart(uint32_t channel, uint64_t startTime = 0);
    // The flag defaults to an ordinary stop; an abort has to be requested explicitly.
    virtual bool RingflowStop(uint32_t channel, bool abort = false);
    virtual bool RingflowPause(uint32_t channel);
    virtual bool RingflowResume(uint32_t channel);
    virtual bool RingflowCommand6ForChannel(uint32_t channel);
    virtual bool RingflowCommand7ForChannel(uint32_t channel, uint32_t value);
    virtual bool RingflowCommand15ForChannel(uint32_t channel, uint32_t value);
    // Fills a typed message, unlike RingflowGetStatusCode with its untyped 80-byte record, so the
    // compiler checks the record passed here.
    virtual bool RingflowGetStatus(uint32_t channel, VRDRingflowStatusMsg& status);
    virtual bool RingflowGetFrameStamp(uint32_t channel, uint32_t frame, VRDFrameStampMsg& stamp);
    virtual bool RingflowTransfer(uint32_t channel, VRDRingflowTransferMsg& transfer);
    // A free run of frameCount frames of the given channel's frame size
    // (channel 1's when not given).
    virtual bool RingflowFindFreeFrames(uint32_t frameCount, uint32_t& start, uint32_t& end, uint32_t channel = 0);
    // A set holds each register number once and iterates in ascending order, so a caller cannot
    // ask for a particular order or for two readings of one register. The map is keyed by register
    // number.
    virtual bool ReadRegisters(const std::set<uint32_t>& registers, std::map<uint32_t, uint32_t>& values);
    // A vector keeps the caller's order and allows the same register twice. Both can matter for
    // writes, so it should not be replaced by a set or a map.
    virtual bool WriteRegisters(const std::vector<VRDRegisterInfo>& records);

    // ---- Flash and address queries --------------------------------------
    virtual bool GetBaseAddress(void*& address);
    // The result is a reference to void*, so the caller needs an actual void* variable; a variable
    // of another pointer type does not bind to it.
    virtual bool GetFrameBufferAddress(uint32_t channel, void*& address);
    virtual bool GetRegisterAddress(uint32_t reg, void*& address);
    virtual bool GetMemoryWindowAddress(void*& address);

    // ---- Status registers, input formats, VPIDs -------------------------
#include "sdk/src/CVRDCardFieldsStatus.def"
    // These numbered forms exist for inputs 1 to 4 only, while the video format getters further
    // down go up to 8.
    virtual bool GetSDIInput3GPresent1(bool* flag);
    virtual bool GetSDIInput3GPresent2(bool* flag);
    virtual bool GetSDIInput3GPresent3(bool* flag);
    virtual bool GetSDIInput3GPresent4(bool* flag);
    virtual bool GetSDIInput3GbPresent1(bool* flag);
    virtual bool GetSDIInput3GbPresent2(bool* flag);
    virtual bool GetSDIInput3GbPresent3(bool* flag);
    virtual bool GetSDIInput3GbPresent4(bool* flag);
    // The input is the only parameter, so the returned bool has to carry the status itself and
    // leaves no separate way to report a failed read.
    virtual bool GetTRSErrorStatusLow(uint32_t input);
    virtual bool GetTRSErrorStatusHigh(uint32_t input);
    // The reference form; GetSDIInVPID below is its pointer counterpart, and the forms numbered 1
    // to 4 use pointers too.
    virtual bool ReadSDIInVPID(uint32_t input, uint32_t& vpidA, uint32_t& vpidB);
    virtual bool GetSDIInVPID(uint32_t input, uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn1VPID(uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn2VPID(uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn3VPID(uint32_t* vpidA, uint32_t* vpidB);
    virtual bool GetSDIIn4VPID(uint32_t* vpidA, uint32_t* vpidB);

    // ---- Frame size, channel enable and output timing -------------------
    virtual bool SetFrameStoreSizeCode(uint32_t channel, uint32_t code);
    // RefineFrameBufferInfo reads the code of channel index 0 through this when the override is
    // on.
    virtual bool GetFrameStoreSizeCode(uint32_t channel, uint32_t& code);
    virtual bool GetFrameStoreSizeCodeChecked(uint32_t channel, uint32_t* code);
    // Takes a size code, not a byte count: the opening constructor passes on what
    // GetFrameStoreSizeCode gave.
    virtual bool SetFrameSizeOverride(uint32_t code);
    // Decides in RefineFrameBufferInfo whether the size code or channel 1's geometry and format is
    // used.
    virtual bool IsFrameSizeOverrideOn();
    virtual bool ComputeFrameSizeAndCount(uint32_t& frameSize, uint32_t& frameCount);
    virtual bool DisableChannel(uint32_t channel);
    virtual bool EnableChannel(uint32_t channel);
    // The state comes back in enabled, and the returned bool is the success of the call. A
    // condition on the return value alone is also true for a disabled channel that was read
    // correctly.
    virtual bool IsChannelEnabled(uint32_t channel, bool& enabled);
    // The value comes first and the channel second, without a default; both are uint32_t, so a
    // swapped call compiles.
    virtual bool SetOutputTiming(uint32_t value, uint32_t channel);
    // All six outputs are uint32_t: default, minimum and maximum for horizontal, then the same for
    // vertical. The order matters because the compiler cannot tell them apart.
    virtual bool GetVideoTimingRange(uint32_t& hDefault, uint32_t& hMin, uint32_t& hMax, uint32_t& vDefault,
                                     uint32_t& vMin, uint32_t& vMax);
    // Offsets are signed, so a shift in either direction can be given, while the timing range
    // above is unsigned. This setter can take time, as it polls the line counter up to
    // kLineCountPollLimit times.
    virtual bool SetVideoHOffset(int32_t offset);
    virtual bool GetVideoHOffset(int32_t& offset);
    virtual bool SetVideoVOffset(int32_t offset);
    virtual bool GetVideoVOffset(int32_t& offset);

    // ---- Conversion mode and input-format detection ---------------------
    virtual VRDVideoFormat GetSDIInput1VideoFormat(bool progressive = false);
    // The format itself is the return value, so there is no separate success flag as with most
    // accessors. The one argument is the progressive flag: GetSDIInput2VideoFormat(1) sets that
    // flag and does not select an input.
    virtual VRDVideoFormat GetSDIInput2VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput3VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput4VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput5VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput6VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput7VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInput8VideoFormat(bool progressive = false);
    virtual VRDVideoFormat GetSDIInputVideoFormat(uint32_t input, bool progressive = false);
    virtual VRDVideoFormat GetHDMIInputVideoFormat();
    virtual VRDVideoFormat GetAnalogInputVideoFormat();
    virtual VRDVideoFormat GetAnalogInputStandardFormat();
    virtual VRDVideoFormat GetAnalogInputComponentVideoFormat();
    // Selects the input by index, while the form below selects it by VRDInputSource. An index and
    // a source value are different numberings and must not be exchanged.
    virtual VRDVideoFormat GetInputVideoFormat(uint32_t input, bool progressive = false);
    virtual VRDVideoFormat GetInputVideoFormatBySource(VRDInputSource source, bool progressive = false);
    virtual VRDVideoFormat GetReferenceVideoFormat();
    // Rate, scan code and progressive bit are the three values that the private ReadSDIInputStatus
    // delivers, in the same order.
    virtual VRDVideoFormat GetVideoFormatFromInputScan(uint32_t rate, uint32_t scanCode, uint32_t progressiveBit);
    // Takes raw register numbers as uint32_t instead of VRDFrameRate and VRDStandard, so the
    // compiler does not check that the two are in the right order.
    virtual VRDVideoFormat GetVideoFormatFromRateAndStandard(uint32_t rate, uint32_t standard);
    virtual VRDVideoFormat GetVideoFormatFromInputStatusByte(uint32_t statusByte, uint32_t highRateBit);

    // ---- Virtual registers (driver-kept settings used here) -------------
#include "sdk/src/CVRDCardFieldsSettings.def"
    // Names the application that streams through the board:
    // kVRegStreamingApplication, then (only when that write succeeds)
    // kVRegStreamingProcess. (0, 0) clears the claim.
    virtual bool SetStreamingApplication(uint32_t application, uint32_t process);

    // ---- HDMI audio ------------------------------------------------------
#include "sdk/src/CVRDCardFieldsHDMIAudio.def"
    // The source comes first and the audio system second, in the setter and in both getters; the
    // two are uint32_t throughout.
    virtual bool SetHDMIOutAudioSource(uint32_t source, uint32_t audioSystem);
    virtual bool GetHDMIOutAudioSource(uint32_t& source, uint32_t& audioSystem);
    virtual bool GetHDMIOutAudioSourceChecked(uint32_t* source, uint32_t* audioSystem);
    // The second output is called value here and audioSystem in the form above, so the two getters
    // should not be exchanged without checking what the caller does with it.
    virtual bool GetHDMIOutAudioSourceRaw(uint32_t& source, uint32_t& value);
    virtual bool SetHDMIOutAudioPair(uint32_t pair, uint32_t audioSystem);
    virtual bool GetHDMIOutAudioPair(uint32_t& pair, uint32_t& audioSystem);
    virtual bool GetHDMIOutAudioPairChecked(uint32_t* pair, uint32_t* audioSystem);
    virtual bool GetHDMIOutAudioPairRaw(uint32_t& pair, uint32_t& value);

    // ---- Watchdog and register list -------------------------------------
    virtual bool ReadWriteRegister310Field(uint32_t* value, uint32_t mask, uint32_t shift, bool read);
    // A separate step for the watchdog group: it takes no argument and answers only success or
    // failure.
    virtual bool UnlockWatchdogWrite();
    virtual bool GetWatchdogBit0(bool& flag);
    virtual bool GetWatchdogBit1(bool& flag);
    virtual bool GetWatchdogBit4(bool& flag);
    virtual bool GetWatchdogBit5(bool& flag);
    // Bits 8, 9 and 12 have getters but no setters of their own; only bits 0, 1, 4 and 5 can be
    // written one at a time.
    virtual bool GetWatchdogBit8(bool& flag);
    virtual bool GetWatchdogBit9(bool& flag);
    virtual bool GetWatchdogBit12(bool& flag);
    // The setters take a uint32_t while the getters give a bool, so the two are not symmetric in
    // type.
    virtual bool SetWatchdogBit0(uint32_t value);
    virtual bool SetWatchdogBit1(uint32_t value);
    virtual bool SetWatchdogBit4(uint32_t value);
    virtual bool SetWatchdogBit5(uint32_t value);
    virtual bool GetWatchdogTimeout(uint32_t& value);
    virtual bool SetWatchdogTimeout(uint32_t value);
    virtual bool GetWatchdogState(WatchdogState& state);
    // The members of WatchdogState have no default values. Fill the struct with GetWatchdogState,
    // or initialise it, before changing single members; otherwise the rest hold indeterminate
    // values when they are passed here.
    virtual bool SetWatchdogState(const WatchdogState& state);
    // Takes the list by const reference, so the fixed block of 32 entries is not copied for the
    // call; only count tells how many are meant.
    virtual bool WriteRegisterList(const VRDRegisterList& list);

    // ---- Multi-format mode and bitfile reload ---------------------------
    virtual uint32_t GetBitfileForMode(VRDDeviceID deviceID, VRDVideoFormat format, bool keep);
    // Takes just the format; the device ID and the keep flag that GetBitfileForMode needs are not
    // part of this call.
    virtual bool ReloadBitfileForMode(VRDVideoFormat format);
    // 1080, 720, 525, 625, 1556 or 0 lines; CompareFormatLines answers -1, 0, 1.
    virtual uint32_t GetFormatLineClass(VRDVideoFormat format);
    virtual int32_t CompareFormatLines(VRDVideoFormat a, VRDVideoFormat b);

    // ---- Identity texts and status tests --------------------------------
    virtual std::string GetModelName();
    // The text forms assign the result of the value form, so overriding the value form changes
    // both. A derived class that declares only one of two overloads hides the other unless it adds
    // a using line.
    virtual void GetModelName(std::string& text);
    virtual std::string GetDisplayName();
    virtual std::string GetDeviceIDHexString();
    virtual void GetDeviceIDHexString(std::string& text);
    virtual bool GetDriverVersion(uint16_t& major, uint16_t& minor, uint16_t& point, uint16_t& build);
    virtual std::string GetDriverVersionString();
    virtual void GetDriverVersionString(std::string& text);
    // Has no way to report failure: a half that could not be read counts as 0.
    // GetSerialNumberString is the form that says whether a usable number was found.
    virtual uint64_t GetSerialNumber();
    virtual bool GetSerialNumberString(std::string& text);
    virtual int32_t GetRegister48Version();
    virtual std::string GetRegister48VersionString();
    virtual void GetRegister48VersionString(std::string& text);
    virtual int32_t GetRegister21Version();
    virtual int32_t GetRegister21VersionEntry();
    virtual bool GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time);
    // Differs from the form above only by the trailing flag. Passing false gives the same result
    // as leaving it out; passing true is refused.
    virtual bool GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time, bool flag);
    virtual std::string GetBitfileInfoString(bool flag = false);
    virtual void GetBitfileInfoString(std::string& text, bool flag = false);
    // For this test and the four after it the returned bool is the answer itself, with a failed
    // read also giving false. This is unlike most operations here, where the bool means success.
    virtual bool IsRegister81Bit0Set();
    virtual bool IsRegister126Bit0Set();
    virtual bool IsRegister22Bit3Clear();
    virtual bool IsRegister22Bit11Clear();
    virtual bool IsRegister22BitClear(uint32_t n);
    virtual void ReservedClearText(std::string& text);

    // ---- Geometry and frame-size queries, per-channel formats -----------
    virtual bool GetActiveVideoSize(uint32_t& width, uint32_t& height, uint32_t channel = 0);
    // Takes no channel, so it speaks for the whole board. MultiFormatChannel below is the helper
    // that picks the register index under the same rule.
    virtual bool IsMultiFormatActive();

    // ---- Signal ports, converter, colour, routing, flash, serial ports --
#include "sdk/src/CVRDCardFieldsSignal.def"
#include "sdk/src/CVRDCardSignalOperations.h"

    // ---- Field helpers for accessors (also for derived classes) ---------
    // The register, mask and shift of a field for an index: false (nothing
    // touched) when the index is refused or the model lacks the field.
    bool SelectField(const VRDFieldSpec& spec, uint32_t index, uint32_t& reg, uint32_t& mask, uint32_t& shift);
    // These helpers are not virtual, unlike the accessors. A derived class that declares one with
    // the same name hides it instead of overriding it, and the accessors of this class go on using
    // this one.
    bool WriteField(const VRDFieldSpec& spec, uint32_t index, uint32_t value);
    // Takes the same field description and index as WriteField, so one VRDFieldSpec serves both
    // directions and setter and getter cannot drift apart.
    bool ReadField(const VRDFieldSpec& spec, uint32_t index, uint32_t& value);
    // Index used for a per-channel register under the multi-format rule.
    uint32_t MultiFormatChannel(uint32_t channel);
    // The channel's circulation code by its mode (18 when closed or above 7).
    uint32_t ChannelCirculationCode(uint32_t channel);

    // Line-counter reads that SetVideoHOffset makes before giving up.
    static constexpr uint32_t kLineCountPollLimit = 100000;

private:
    // Sets up the ring of circulation code `code` in a free run of frames,
    // found and taken under the board's lock across processes.
    bool RingflowInitInFreeFrames(uint32_t code, uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                  uint32_t optionBits, uint32_t channels);
    // Writes m_frameBufferSize and m_numFrameBuffers from the device tables, unless the frame-size
    // override is on. It needs an open board, which the constructor makes sure of.
    void RefineFrameBufferInfo();
    // The default mask and shift give the whole register. A narrower field, such as bits 8 to 15
    // of register 48, passes 0xFF00 and 8.
    bool ReadIdentityRegister(uint32_t reg, uint32_t& value, uint32_t mask = kVRDWhole, uint32_t shift = 0);
    bool WaitForLineCountSettled();
    bool WriteHorizontalTiming(uint32_t value);
    // The outputs are raw values; GetVideoFormatFromInputScan takes three of the same kind and
    // turns them into a format.
    bool ReadSDIInputStatus(uint32_t input, uint32_t& rate, uint32_t& scan, uint32_t& progressiveBit);
    bool SDIInput3GFlag(uint32_t input, bool& flag);
    // Takes only the channel, so its bool is a verdict on that channel and not the success of
    // delivering a value.
    bool SDIOutAudioSystemCheck(uint32_t channel);
    // An audio system from 0 to 7 needs three bits, passed from high to low. System 5 is 101 in
    // binary: high and low set, mid clear.
    bool SetSDIOutBits(uint32_t channel, uint32_t audioSystem, uint32_t bitHigh, uint32_t bitMid, uint32_t bitLow);
    // Must be given the three bits in the same order as SetSDIOutBits, or the number is put
    // together differently from how it was written: with high and low exchanged, 4 would read back
    // as 1.
    bool GetSDIOutBits(uint32_t channel, uint32_t& audioSystem, uint32_t bitHigh, uint32_t bitMid, uint32_t bitLow);
};

#undef VRD_FIELD
#undef VRD_FIELD_GET
#undef VRD_FIELD_SET
#undef VRD_CHECKED
#undef VRD_SETTER_ENTRY

#endif
