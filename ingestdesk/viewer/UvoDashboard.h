// The time-code strip under the viewer's transport: duration, in point,
// current position and out point fields, and the deck's control state.
// Typed entries become edit-info changes for the viewer and "go to"
// commands for the viewer state; the edit-info changes the viewer passes
// back set the fields' bounds and values; a 200 ms tick turns the deck
// poller's report into the viewer state's deck bytes and the deck label.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"

#include <QFrame>
#include <QMutex>
#include <QString>

#include <cstdint>

class QLabel;
class QTimer;
class UvoTimeCodeEdit;
class UvoViewerState;

class UvoDashboard : public QFrame
{
    Q_OBJECT
public:
    UvoDashboard(QWidget *parent, UvoViewerState *viewerState);
    ~UvoDashboard() override;

    // Emits updateControlsBasedOnDeckMode with the viewer state's deck bytes.
    void setMode(int mode);
    void resetTimecodeFields(bool dropFrame);
    // Time-code source 1 shows frame counts, anything else time codes.
    void showCapturedLength(int timecodeSource, int64_t frames);
    void setTimecodeDisplay(int timecodeSource);
    ZAVTimeBase currentTimecodeTimeBase() const;
    // Edit to tape: sends the clip's rate (empty without a clip) and the
    // deck's rate to the mode settings. The viewer calls it whenever a clip
    // is loaded into, or the mode switched to, edit to tape.
    void publishRates();

    // The deck's time base and drop-frame flag as the deck protocol takes
    // them from the deck preferences. rateNotKnown is set when the
    // preferences leave the rate to the deck. Without a viewer state
    // nothing is written.
    static void queryDeckTimeBase(UvoViewerState *viewerState, ZAVTimeBase *timeBase, bool *dropFrame,
                                  bool *rateNotKnown);

    // For the viewer's tests and screenshots.
    UvoTimeCodeEdit *durationField() const { return m_durationField; }
    UvoTimeCodeEdit *inField() const { return m_inField; }
    UvoTimeCodeEdit *outField() const { return m_outField; }
    UvoTimeCodeEdit *currentField() const { return m_currentField; }
    QLabel *inLabel() const { return m_inLabel; }
    QLabel *outLabel() const { return m_outLabel; }
    QLabel *deckLabel() const { return m_deckLabel; }
    QLabel *deckIcon() const { return m_deckIcon; }
    // Resource path of the deck icon shown now.
    QString deckIconPath() const { return m_deckIconPath; }
    QTimer *tickTimer() const { return m_tickTimer; }

signals:
    void updateControlsBasedOnDeckMode(int viewerMode, bool deckOn, bool vtrOnline);
    void newClipRateText(QString text);
    void newDeckRateText(QString text);
    void giveUpFocus();
    void requestStop(QString reason);
    void setEditInfo(UvoEditInfo info);
    // Declared for the widgets that follow the dashboard; nothing emits them.
    void changedCurrentFrameTo(int frame);
    void adjustFrameBy(int frameDelta);

public slots:
    // Runs on the deck poller's thread: only stores the pair.
    void setDeckStatus(QString text, int status);
    void updateEditInfo(UvoEditInfo info);
    void updateTimecodeEdit(QString text);
    void currentTimecodeEdit(QString text);
    void updateDashboardBasedOnDeckMode(int viewerMode, bool deckOn, bool vtrOnline);
    void timeCodeEditGotFocus();
    void timeCodeEditGiveUpFocus();
    void timerTick();

private:
    enum Refresh { kAlways, kUnlessFocused };
    void refresh(UvoTimeCodeEdit *field, Refresh when);
    void takeRate(UvoTimeCodeEdit *field, const UvoEditInfo &info, bool onlyWhenDifferent);
    void copyTextsToViewerState();
    void writeGoTo(int64_t frame);
    void setDeckLabel(const QString &text, const QString &iconPath);
    QWidget *focusedChild() const;

    UvoViewerState *m_viewerState;
    QLabel *m_durationLabel;
    QLabel *m_inLabel;
    QLabel *m_outLabel;
    QLabel *m_deckLabel;
    UvoTimeCodeEdit *m_durationField;
    UvoTimeCodeEdit *m_inField;
    UvoTimeCodeEdit *m_outField;
    UvoTimeCodeEdit *m_currentField;
    QLabel *m_deckIcon;
    QString m_deckIconPath;
    // Written by the poller thread, read by the tick: guarded by m_deckLock.
    mutable QMutex m_deckLock;
    QString m_deckText;
    int32_t m_deckStatus = 0;
    int32_t m_shownStatus = -1;
    int32_t m_shownMode = -1;
    bool m_shownHasText = false;
    QTimer *m_tickTimer;
};
