// A set of routing connections (input crosspoint takes its signal from
// output crosspoint) turned into crosspoint-select register writes.  The
// router never talks to a card; the card asks it for its writes and applies
// them in one batch.  One thread at a time; the two operations that answer
// from program-wide tables (GetRegisterWriteTable() and GetRegisterWrite())
// must not be called from two threads at once.
#ifndef CVRDSIGNALROUTER_H
#define CVRDSIGNALROUTER_H

#include "sdk/include/VRDCrosspoints.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDRegisterWrite.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class CVRDSignalRouter {
public:
    CVRDSignalRouter() = default;
    virtual ~CVRDSignalRouter() = default;

    // Fills the caller's table and returns it.
    virtual VRDRegisterWriteTable& GetRegisterWriteTable(VRDRegisterWriteTable& table) const;
    // Fills the one table the program keeps for all routers and returns it.
    virtual const VRDRegisterWriteTable& GetRegisterWriteTable() const;
    // Entry of a program-wide table filled from this router; a zero entry
    // when the index is not below the count.
    virtual const VRDRegisterWrite& GetRegisterWrite(uint32_t index) const;
    virtual uint32_t GetNumberOfConnections() const;

    // The input that owns the field takes output 0 (Black).
    virtual bool AddConnection(const VRDSelectField& field);
    // Refuses when 32 or more connections are held; otherwise adds the
    // field {register, mask, shift, value} with output 0.
    virtual bool AddConnection(uint32_t registerNumber, uint32_t value, uint32_t mask, uint32_t shift);
    virtual void Reset();
    // Zeroes the table, then copies at most 32 register writes into it.
    virtual bool GetRegisterWriteTable(VRDRegisterWriteTable* table) const;
    // False when 32 or more connections are held; otherwise adds the input
    // that owns the field (-1 for an unknown field).
    virtual bool AddConnection(const VRDSelectField& field, VRDCrosspointID output);
    // Inserts the pair unless the input is already routed (the stored output
    // stays).  Always true.
    virtual bool AddConnection(VRDInputCrosspointID input, VRDCrosspointID output);
    virtual bool RemoveConnection(VRDInputCrosspointID input, VRDCrosspointID output);
    virtual bool HasConnection(VRDInputCrosspointID input, VRDCrosspointID output) const;
    virtual bool HasInput(VRDInputCrosspointID input) const;
    // One write per connection in ascending input order.
    virtual bool GetRegisterWrites(std::vector<VRDRegisterWrite>& writes) const;
    virtual std::ostream& Print(std::ostream& out, bool verbose = true) const;
    // Replaces the text with source code that recreates the connections,
    // through a router or through a card.
    virtual bool PrintCode(std::string& code, bool withComment = true, bool withDeclaration = true,
                           bool routerForm = true) const;

private:
    CVRDSignalRouter(const CVRDSignalRouter&) = delete;
    CVRDSignalRouter& operator=(const CVRDSignalRouter&) = delete;

    bool AddFieldConnection(const VRDSelectField& field, VRDCrosspointID output);

    std::map<VRDInputCrosspointID, VRDCrosspointID> mConnections;
};

// Routes that show a channel's frame store on the outputs, for the test
// patterns.  False for QRez, for YCbCr channels above 4, and when the last
// route was refused.
bool AddTestPatternRoutes(CVRDSignalRouter& router, VRDChannel channel, VRDFrameBufferFormat format,
                          bool dualLink);

#endif
