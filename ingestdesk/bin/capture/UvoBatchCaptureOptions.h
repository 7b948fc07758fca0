// The small modal dialog the bin shows before it turns selected items into a
// batch-capture edit list: which items to capture and how many frames of
// handles to add before and after each clip.
#pragma once

#include "base/common/ZAVTimeBase.h"

#include <QDialog>

class UvoTimeCodeEdit;
class ZavCheckBox;
class ZavComboBox;

class UvoBatchCaptureOptions : public QDialog
{
    Q_OBJECT
public:
    UvoBatchCaptureOptions(QWidget *parent, const ZAVTimeBase &timeBase);

    // "All Selected Items" rather than "Offline Items Only".
    bool captureAll() const;
    // The handle length in frames when Add Handles is checked, else 0.
    int64_t handleFrames() const;
    bool useLoggedClipSettings() const;

    ZavComboBox *captureChoice() const { return m_choice; }
    ZavCheckBox *addHandlesBox() const { return m_addHandles; }
    UvoTimeCodeEdit *handleField() const { return m_handle; }

public slots:
    void handlleButton();
    void handleCheckboxClicked(int state);

private:
    ZAVTimeBase m_timeBase;
    ZavComboBox *m_choice = nullptr;
    ZavCheckBox *m_useLogged = nullptr;
    ZavCheckBox *m_addHandles = nullptr;
    UvoTimeCodeEdit *m_handle = nullptr;
};
