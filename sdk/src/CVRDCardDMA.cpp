// Frame and audio DMA of the card: each operation turns its arguments into
// one transfer request of the driver interface. Audio lives in 8 MiB blocks
// below the model's audio base, audio system 1 highest.
#include "sdk/src/CVRDCard.h"

namespace {

constexpr uint32_t kAudioBlockBytes = 0x800000;

}  // namespace

bool CVRDCard::DMARead(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes, bool wait) {
    return DmaTransfer(engine, true, frame, host, offset, bytes, wait);
}

bool CVRDCard::DMAWrite(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes, bool wait) {
    return DmaTransfer(engine, false, frame, host, offset, bytes, wait);
}

bool CVRDCard::DMAReadFrame(uint32_t engine, uint32_t frame, void* host, uint32_t bytes, bool wait) {
    return DmaTransfer(engine, true, frame, host, 0, bytes, wait);
}

bool CVRDCard::DMAWriteFrame(uint32_t engine, uint32_t frame, void* host, uint32_t bytes, bool wait) {
    return DmaTransfer(engine, false, frame, host, 0, bytes, wait);
}

bool CVRDCard::DMAReadSegments(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes,
                               uint32_t segments, uint32_t hostPitch, uint32_t cardPitch, bool wait) {
    return DmaTransferSegmented(engine, true, frame, host, offset, bytes, segments, hostPitch, cardPitch, wait);
}

bool CVRDCard::DMAWriteSegments(uint32_t engine, uint32_t frame, void* host, uint32_t offset, uint32_t bytes,
                                uint32_t segments, uint32_t hostPitch, uint32_t cardPitch, bool wait) {
    return DmaTransferSegmented(engine, false, frame, host, offset, bytes, segments, hostPitch, cardPitch, wait);
}

bool CVRDCard::DMAP2PTarget(uint32_t channel, uint32_t a, uint32_t b, CHANNEL_P2P_STRUCT* p2p) {
    return DmaP2P(0, channel, true, a, b, 0, 0, 0, 0, p2p);
}

bool CVRDCard::DMAP2PTransfer(uint32_t engine, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4,
                              uint32_t w5, CHANNEL_P2P_STRUCT* p2p) {
    return DmaP2P(engine, 0, false, w0, w1, w2, w3, w4, w5, p2p);
}

// The audio system must be 0-7 and the range must stay inside its 8 MiB
// block: anything else would land in another system's audio or in frames.
bool CVRDCard::DMAReadAudio(uint32_t engine, uint32_t audioSystem, void* host, uint32_t offset, uint32_t bytes,
                            bool wait) {
    const VRDDeviceID id = GetDeviceID();
    if (!DeviceCanDoAudioDMA(id) || audioSystem > 7 || offset > kAudioBlockBytes ||
        bytes > kAudioBlockBytes - offset)
        return false;
    WriteRegister(kVRegAudioDMA, 1);
    const uint32_t card = GetAudioMemoryOffset(id) + offset + (511u - audioSystem) * kAudioBlockBytes;
    return DmaTransfer(engine, true, 0, host, card, bytes, wait);
}

bool CVRDCard::DMAWriteAudio(uint32_t engine, uint32_t audioSystem, void* host, uint32_t offset, uint32_t bytes,
                             bool wait) {
    const VRDDeviceID id = GetDeviceID();
    if (!DeviceCanDoAudioDMA(id) || audioSystem > 7 || offset > kAudioBlockBytes ||
        bytes > kAudioBlockBytes - offset)
        return false;
    WriteRegister(kVRegAudioDMA, 1);
    const uint32_t card = GetAudioMemoryOffset(id) + offset + (511u - audioSystem) * kAudioBlockBytes;
    return DmaTransfer(engine, false, 0, host, card, bytes, wait);
}

// The second field of a frame is stored in the second half of its buffer.
bool CVRDCard::DMAReadField(uint32_t engine, uint32_t frame, uint32_t field, void* host, uint32_t bytes, bool wait) {
    return DmaTransfer(engine, true, frame, host, field == 0 ? 0 : GetFrameBufferBytes() >> 1, bytes, wait);
}

bool CVRDCard::DMAWriteField(uint32_t engine, uint32_t frame, uint32_t field, void* host, uint32_t bytes,
                             bool wait) {
    return DmaTransfer(engine, false, frame, host, field == 0 ? 0 : GetFrameBufferBytes() >> 1, bytes, wait);
}
