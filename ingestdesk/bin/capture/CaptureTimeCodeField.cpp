// Time-code text to frames through the base library's time code.
#include "ingestdesk/bin/capture/CaptureTimeCodeField.h"

#include "base/common/ZAVTimeCode.h"

#include <QRegularExpression>

// Turns the typed time code into a frame count at the stored time base, after a shape check that
// yields 0 for other text.
CaptureTimeCodeField::CaptureTimeCodeField(QWidget *parent)
    : QLineEdit(parent)
{
}

void CaptureTimeCodeField::setTimeBase(const ZAVTimeBase &timeBase)
{
    m_timeBase = timeBase;
}

int64_t CaptureTimeCodeField::frames() const
{
    // Four groups of digits are required: "1:02:03:04" passes, while "01:02:03" counts as 0
    // frames.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}[:;.]\\d{1,2}[:;.]\\d{1,2}[:;.]\\d{1,3}$"));
    const QString t = text().trimmed();
    if (!shape.match(t).hasMatch())
        return 0;
    const QByteArray bytes = t.toLatin1();
    const bool dropFrame = ZAVTimeCode::QueryIsDropFrame(bytes.constData());
    const ZAVTimeCode tc(bytes.constData(), m_timeBase, dropFrame, true);
    return tc.GetFrame();
}
