// The dialog wrapper: one dialog object per run, closed with the wrapper.
#include "plugins/adobe/stillexport/RynPSDialogPreview.h"

#include "plugins/adobe/stillexport/DialogPSPreview.h"

// Owns at most one dialog and passes calls on to it. Run builds a new dialog and keeps it after
// returning, so the outcome and user data can still be read and its device stays open. Close, or
// the wrapper's destruction, ends both.
RynPSDialogPreview::RynPSDialogPreview() : m_record(new Record) {}

RynPSDialogPreview::~RynPSDialogPreview()
{
    // Has to come before the delete, because Close reads the dialog pointer from m_record.
    Close();
    delete m_record;
}

bool RynPSDialogPreview::Run(const void* settings, int size, void* parent, const uint8_t* image, int width,
                             int height, int rowBytes, uint32_t code, bool showDialog)
{
    Close();  // a second run replaces the first dialog rather than leaking it
    m_record->parent = parent;
    m_record->dialog = new DialogPSPreview();
    return m_record->dialog->Run(settings, size, parent, image, width, height, rowBytes, code, showDialog);
}

void RynPSDialogPreview::Close()
{
    // Makes Close harmless to repeat, which Run and the destructor both rely on.
    if (!m_record->dialog)
        return;
    m_record->dialog->Cleanup();
    delete m_record->dialog;
    m_record->dialog = nullptr;
}

// Data given before the first Run is dropped, since no dialog exists yet, and a later Run starts
// from its own settings argument.
void RynPSDialogPreview::SetUserData(const void* data, int size)
{
    if (m_record->dialog)
        m_record->dialog->SetUserData(data, size);
}

int RynPSDialogPreview::GetUserData(void* out)
{
    // Returns 0 without touching the buffer when there is no dialog; otherwise the buffer must
    // hold the dialog's full 1024 bytes.
    return m_record->dialog ? m_record->dialog->GetUserData(out) : 0;
}

std::string RynPSDialogPreview::LastOutcome() const
{
    return m_record->dialog ? m_record->dialog->LastOutcome() : std::string();
}
