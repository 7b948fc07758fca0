// Splits a broadcast's 64-bit value into the two words the setup panes read.
#include "devicepanel/panes/SplitMessagePane.h"

void SplitMessagePane::message(DpMessage type, uint64_t value)
{
    Message(int(type), uint32_t(value), uint32_t(value >> 32));
}
