// The viewer's row of audio meters with their dB scale: feeds levels to the
// meters, decays them on a 50 ms timer, and turns clicks on meters and pair
// controls into channel on/off and stereo pairing changes.
#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;
class UvoAudioMeter;
class UvoAudioMeterPair;
class UvoAudioSwitch;

class UvoAudioChannelGroup : public QWidget
{
    Q_OBJECT

public:
    UvoAudioChannelGroup(QWidget *parent, int channelCount);

    void setChannelCount(int count);
    int channelCount() const { return m_meters.size(); }
    bool isChannelOn(int index) const;
    bool isChannelPaired(int index) const;
    void setChannelOn(int index, bool on);
    void setChannelPaired(int index, bool paired);
    void setAllPaired(bool paired);
    void setPairingShown(bool shown);
    void setAllOnline(bool online);
    void setChannelLevel(int index, float dB);

    UvoAudioMeter *meter(int index) const { return m_meters.value(index); }
    UvoAudioMeterPair *pair(int index) const { return m_pairs.value(index); }
    int pairCount() const { return m_pairs.size(); }

    // Every click on a meter acts on all channels.
    bool linkAll = false;

signals:
    void channelsChanged();
    void pairsChanged();

public slots:
    void meterDown(bool on);
    void meterUp(bool inside);
    void meterMouseMoved(bool inside);
    void meterOver(bool inside);
    void pairDown(bool on);
    void pairUp(bool inside);
    void pairMouseMoved(bool inside);
    void decayTimeout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A meter that the row's layout moves or sizes takes its pair along.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Range { All, UpTo, Own };
    Range rangeKind(UvoAudioMeter *m) const;
    // First and last channel a click on m acts on.
    void range(UvoAudioMeter *m, int *first, int *last) const;
    // Calls `set` with `on` on the meters first to last and their pair controls.
    void setOver(int first, int last, void (UvoAudioSwitch::*set)(bool), bool on);
    // Calls `set` with `on` on pair control p and its two meters, marking them as a pair.
    void setPairOver(UvoAudioMeterPair *p, void (UvoAudioSwitch::*set)(bool), bool on);
    void setPressedOver(int first, int last, bool on);
    void setHoverOver(int first, int last, bool on);
    void setOnOver(int first, int last, bool on);
    void clearHighlights();
    void placePairs();

    QLabel *m_scale;
    QHBoxLayout *m_layout;
    QTimer *m_timer;
    QList<UvoAudioMeter *> m_meters;
    QList<UvoAudioMeterPair *> m_pairs;
    bool m_pairingShown = false;
};
