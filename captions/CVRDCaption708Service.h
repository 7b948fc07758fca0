// One CEA-708 caption service on the receiving side: splits the data of
// every received service block into single commands, queues each as a
// service block of its own, and applies commands to a model of its eight
// windows (definition, attributes, pen).  The model keeps no text.
#pragma once

#include "captions/CVRDCaption708ServiceBlockQueue.h"
#include "captions/CVRDCaption708ServiceInfo.h"
#include "captions/CVRDCaption708Window.h"
#include "captions/CVRDCaptionLogConfig.h"

#include <cstdint>

// Callers feed data in through AddServiceBlockData, take blocks out with the pop methods and apply
// commands through Parse708Command. The handlers are virtual and public, so a subclass can
// intercept a decoded command, and a caller can invoke one directly.
class CVRDCaption708Service : public CVRDCaptionLogConfig
{
public:
    CVRDCaption708Service();
    ~CVRDCaption708Service() override = default;

    void SetLogMask(uint64_t mask) override;
    void SetLogStream(std::ostream* stream) override;

    virtual void Reset(int serviceNumber);
    virtual bool SetServiceInfo(const ServiceInfoEntry* entry);
    virtual bool AddServiceBlockData(const uint8_t* bytes, int length);
    virtual int GetCommandLength(const uint8_t* bytes, int length) const;
    virtual int Parse708Command(const uint8_t* bytes, int length);
    virtual int DumpCommand(const uint8_t* bytes, int length);
    virtual void SetCurrentWindow(int windowID);
    virtual uint8_t ClearWindows(uint8_t mask);
    virtual uint8_t DeleteWindows(uint8_t mask);
    virtual uint8_t DisplayWindows(uint8_t mask);
    virtual uint8_t HideWindows(uint8_t mask);
    virtual uint8_t ToggleWindows(uint8_t mask);
    virtual void DefineWindow(int windowID, const WindowDefinition* definition);
    virtual void SetWindowAttributes(const WindowAttributes* attributes);
    virtual void SetPenAttributes(const PenAttributes* attributes);
    virtual void SetPenLocation(const PenLocation* location);
    virtual void SetPenColor(const PenColor* color);
    virtual void Delay(int tenths);
    virtual void DelayCancel();
    virtual void ResetService();
    virtual void AddCharacter(int code, CharacterSet708 set);
    virtual void EndOfText();
    virtual void Backspace();
    virtual void FormFeed();
    virtual void CarriageReturn();
    virtual void HorizontalCarriageReturn();
    virtual bool PeekNextServiceBlockInfo(int& outTotalSize, int& outBlockSize, int& outServiceNumber,
                                          bool& outExtended) const;
    // The buffer needs room for 33 bytes, since a block may have two header bytes and 31 data
    // bytes.
    virtual int PopServiceBlock(uint8_t* outBuffer);
    // Delivers the data without the header; 31 bytes of room are enough.
    virtual int PopServiceBlockData(uint8_t* outBuffer);

    int GetCurrentWindow() const { return currentWindow; }
    // The mask keeps the index inside the array by wrapping it, so 9 returns window 1.
    const CVRDCaption708Window& GetWindow(int windowID) const { return windows[windowID & 7]; }
    const ServiceInfoEntry& GetServiceInfo() const { return serviceInfo; }
    // Counts bytes, headers included, and not blocks.
    int GetQueueDepth() const { return blockQueue.GetQueueDepth(); }

private:
    // Tests only the index range, not whether the window has been defined.
    bool CurrentWindowValid() const { return currentWindow >= 0 && currentWindow <= 7; }

    // Set once at construction and used in the log name.
    unsigned mInstance;
    CVRDCaption708Window windows[8];
    ServiceInfoEntry serviceInfo;
    // The queue does its own locking. This class adds no lock around windows, serviceInfo or
    // currentWindow, so calls that touch those must not overlap between threads.
    CVRDCaption708ServiceBlockQueue blockQueue;
    // Stays within 0 to 7, because both SetCurrentWindow and DefineWindow ignore other numbers.
    int32_t currentWindow = 0;
};
