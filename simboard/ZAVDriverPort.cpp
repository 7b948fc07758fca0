// The driver port's out-of-line parts: its destructor and the defaults of
// optional operations.
#include "simboard/ZAVDriverPort.h"

ZAVDriverPort::~ZAVDriverPort() = default;

std::string ZAVDriverPort::ObjectPath() const { return std::string(); }
