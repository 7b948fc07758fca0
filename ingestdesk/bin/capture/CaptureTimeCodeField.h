// A one-line time-code field for the batch capture options: shows and reads
// a duration as hours:minutes:seconds:frames at a given time base (";"
// before the frames marks drop frame). It stands in for the viewer's
// time-code field, which this layer cannot use.
#pragma once

#include "base/common/ZAVTimeBase.h"

#include <QLineEdit>

#include <cstdint>

class CaptureTimeCodeField : public QLineEdit
{
    Q_OBJECT
public:
    explicit CaptureTimeCodeField(QWidget *parent = nullptr);

    void setTimeBase(const ZAVTimeBase &timeBase);
    ZAVTimeBase timeBase() const { return m_timeBase; }
    // The text as a frame count at the time base; 0 for text that is no time code.
    int64_t frames() const;

private:
    ZAVTimeBase m_timeBase;
};
