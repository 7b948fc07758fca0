// RynPSDialogPreview: the small wrapper Start uses to run the export
// settings dialog for one still and to destroy it (and its device) after.
#pragma once

#include <cstdint>
#include <string>

class DialogPSPreview;

class RynPSDialogPreview {
public:
    RynPSDialogPreview();
    virtual ~RynPSDialogPreview();
    RynPSDialogPreview(const RynPSDialogPreview&) = delete;
    RynPSDialogPreview& operator=(const RynPSDialogPreview&) = delete;

    virtual bool Run(const void* settings, int size, void* parent, const uint8_t* image, int width, int height,
                     int rowBytes, uint32_t code, bool showDialog);
    virtual void Close();
    virtual void SetUserData(const void* data, int size);
    virtual int GetUserData(void* out);
    // The last run's send outcome in the dialog's words (empty when none).
    std::string LastOutcome() const;

private:
    struct Record {
        DialogPSPreview* dialog = nullptr;
        void* parent = nullptr;
    };
    Record* m_record;
};
