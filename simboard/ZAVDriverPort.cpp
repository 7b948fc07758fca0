#include "simboard/ZAVDriverPort.h"

ZAVDriverPort::~ZAVDriverPort() = default;
