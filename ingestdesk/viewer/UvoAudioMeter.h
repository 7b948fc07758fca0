// One channel's vertical level meter of the viewer: a segmented bar drawn
// from images, a falling bar with a peak-hold segment and the channel number.
// A click on it switches its channel on or off (the row decides the range).
#pragma once

#include <QFont>
#include <QPixmap>

#include <cstdint>

#include "ingestdesk/viewer/UvoAudioSwitch.h"

class UvoAudioMeter : public UvoAudioSwitch
{
    Q_OBJECT

public:
    // The clock the falling bar and peak hold run on, in milliseconds.
    using Clock = int64_t (*)();

    explicit UvoAudioMeter(int channel, QWidget *parent = nullptr);

    void setLevel(float dB);
    void setOnline(bool online);
    void setPaired(bool paired);
    void setPairHighlight(bool on);
    bool isPaired() const { return m_paired; }

    int channel() const { return m_channel; }
    bool isOnline() const { return m_online; }
    bool hasPairHighlight() const { return m_pairHighlight; }
    Qt::KeyboardModifiers pressModifiers() const { return m_modifiers; }
    float level() const { return m_level; }
    float targetLevel() const { return m_target; }
    float displayedLevel() const { return m_displayed; }
    float peakLevel() const { return m_peak; }

    // The font of a channel's number (channel from 0): 7 points; the numbers
    // of a pair with a two-digit number a point smaller and narrower, so that
    // the pair control's "+" between them stands clear ("11+12", not "1112"
    // run together).
    static QFont numberFont(const QFont &base, int channel);

    // Scale value (0..100) of a level in dB, after the meter's clamping;
    // a level that is not a number reads as silence.
    static int scaleForDb(float dB);
    // Lit pixel height of a scale value: whole 3-pixel segments out of 52.
    static int litHeight(float scaleValue);
    // Replaces the system clock (tests step time by hand); null restores it.
    static void setClock(Clock clock);

public slots:
    void decayTimeout();

protected:
    // The switch's reports, with the press's modifiers kept until the release.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static int64_t now();
    void decayStep(int64_t time);
    void peakHoldStep(int64_t time);
    void repaintBar();

    int m_channel;
    QString m_label;
    float m_level = -59.0f;
    float m_target = 0.0f;
    float m_displayed = 0.0f;
    float m_peak = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 100.0f;
    int m_barWidth = 7;
    int m_labelHeight = -1;
    bool m_online = true;
    bool m_paired = true;
    bool m_pairHighlight = false;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    int64_t m_lastDecay;
    int64_t m_lastPeakReset;
    QPixmap m_enabledOn, m_enabledOff, m_disabledOn, m_disabledOff, m_offline;
};
