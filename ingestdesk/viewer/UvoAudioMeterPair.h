// The small "+" control under two neighbouring audio meters that joins them
// into a stereo pair or splits them; a click toggles the pairing.
#pragma once

#include "ingestdesk/viewer/UvoAudioSwitch.h"

class UvoAudioMeterPair : public UvoAudioSwitch
{
    Q_OBJECT

public:
    UvoAudioMeterPair(int pairIndex, QWidget *parent);

    void setPaired(bool paired);
    void setPairingShown(bool shown);

    int pairIndex() const { return m_index; }
    bool isPaired() const { return m_paired; }
    bool isPairingShown() const { return m_shown; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    QString m_text;
    bool m_paired = true;
    bool m_shown = true;
    int m_textHeight = -1;
};
