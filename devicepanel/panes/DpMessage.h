// The numbered broadcasts by which the diagram and the panes tell each other
// about a selection; the main window hands each one to every pane. The value
// travelling with a message is 64-bit; handlers read its low 32 bits.
#pragma once

#include <QMetaType>

enum DpMessage
{
    kMsgPrimaryFormat = 0,
    kMsgSdiOut1Format = 1,
    kMsgSdiOut2Format = 2,
    kMsgSdiOut1Transport = 3,
    kMsgSdiOut2Transport = 4,
    kMsgSdiOut1Source = 5,
    kMsgSdiOut2Source = 6,
    kMsg4kTransport = 7,
    kMsgUnused8 = 8,
    kMsgHdmiOutSource = 9,
    kMsgHdmiOutFormat = 10,
    kMsgSecondaryFormatChosen = 11,
    kMsgAnalogOutSource = 12,
    kMsgAnalogOutFormat = 13,
    kMsgInputSelect = 14,
    kMsgSdiInputMode = 15,
    kMsgSdiInputRgbRange = 16,
    kMsgLtcOnReference = 17,
    kMsgReferenceSource = 18,
    kMsgLutChanged = 19
};

Q_DECLARE_METATYPE(DpMessage)
