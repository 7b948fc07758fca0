// The most derived card class, the one programs create per board: adds the
// first video-processing unit (mixer and keyer) to the test-pattern card.
// Setters change their field with one masked register write; getters read
// the unit's whole registers.
#ifndef CVRDVIDPROC_H
#define CVRDVIDPROC_H

#include "sdk/src/CVRDTestPattern.h"

class CVRDVidProc : public CVRDTestPattern {
public:
    CVRDVidProc(uint32_t boardNumber, bool displayErrors = false, uint16_t boardType = BOARDTYPE_VRD);

    virtual bool SetupDefaultSplit();
    virtual bool SetupDefaultMixer();
    virtual bool SetVidProcMode(uint32_t mode);
    virtual uint32_t GetVidProcMode();
    virtual bool SetCh2OutputMode(uint32_t mode);
    virtual uint32_t GetCh2OutputMode();
    virtual bool SetForegroundVideoCrosspoint(uint32_t crosspoint);
    virtual bool SetForegroundKeyCrosspoint(uint32_t crosspoint);
    virtual bool SetBackgroundVideoCrosspoint(uint32_t crosspoint);
    virtual bool SetBackgroundKeyCrosspoint(uint32_t crosspoint);
    virtual uint32_t GetForegroundVideoCrosspoint();
    virtual uint32_t GetForegroundKeyCrosspoint();
    virtual uint32_t GetBackgroundVideoCrosspoint();
    virtual uint32_t GetBackgroundKeyCrosspoint();
    virtual bool SetSplitMode(uint32_t mode);
    virtual uint32_t GetSplitMode();
    virtual bool SetSplitParameters(int32_t position, int32_t softness);
    virtual bool SetSlitParameters(int32_t position, int32_t softness);
    virtual bool SetMixCoefficient(uint32_t value);
    virtual uint32_t GetMixCoefficient();
    virtual bool SetMatteColor(uint32_t color);
    virtual bool SetMatteValue(uint32_t cbY, uint32_t cr);

private:
    void SplitRange(bool vertical, int32_t& range, int32_t& offset);
    // Sets a crosspoint's four bits (and any bits of a wider value above them).
    bool WriteCrosspoint(uint32_t crosspoint, uint32_t shift);
    // The unit's whole registers as read (0 when a read fails).
    uint32_t ReadControl();
    uint32_t ReadCrosspoints();
    uint32_t ReadSplit();
};

#endif
