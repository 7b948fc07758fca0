// Meta-type registration of the meter record.
#include "ingestdesk/viewer/AudioMeterData.h"

int registerAudioMeterData()
{
    return qRegisterMetaType<AudioMeterData>("AudioMeterData");
}
