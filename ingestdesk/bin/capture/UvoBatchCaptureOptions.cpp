// Batch capture options: capture choice, handles, and the hidden "Use Logged
// Clip Settings" box.
#include "ingestdesk/bin/capture/UvoBatchCaptureOptions.h"

#include "ingestdesk/capture/AppStrings.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavPushButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Builds a small form and, once it closes, answers what was chosen in it. The constructor lays out
// the fields and connects them; ticking Add Handles opens the timecode field for typing, and the
// two buttons end the dialog as accepted or rejected. The getters read the widgets directly rather
// than stored copies, so the caller must query them while the dialog object still exists.
const char kGreyedField[] = "color:rgb(68,68,68);margin-bottom:4px";
const char kActiveField[] = "margin-bottom:4px";

}  // namespace

UvoBatchCaptureOptions::UvoBatchCaptureOptions(QWidget *parent, const ZAVTimeBase &timeBase)
    : QDialog(parent), m_timeBase(timeBase)
{
    resize(360, 180);
    setWindowTitle(QStringLiteral("Batch Capture Options"));
    QGridLayout *grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnMinimumWidth(1, 260);

    QLabel *captureLabel = new QLabel(QStringLiteral("Capture:"), this);
    captureLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_choice = new ZavComboBox(this);
    m_choice->setFixedWidth(150);
    m_choice->addItem(QStringLiteral("All Selected Items"));
    m_choice->addItem(QStringLiteral("Offline Items Only"));
    grid->addWidget(captureLabel, 0, 0);
    grid->addWidget(m_choice, 0, 1, Qt::AlignLeft);

    QLabel *optionsLabel = new QLabel(QStringLiteral("Options:"), this);
    optionsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_useLogged = new ZavCheckBox(QStringLiteral("Use Logged Clip Settings"), this);
    m_useLogged->setChecked(true);
    grid->addWidget(optionsLabel, 1, 0);
    grid->addWidget(m_useLogged, 1, 1);
    // Row 1 stays hidden with its box ticked, and the class offers no access to that box, so
    // useLoggedClipSettings() answers true.
    optionsLabel->hide();
    m_useLogged->hide();

    QLabel *blank = new QLabel(QStringLiteral(" "), this);
    blank->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_addHandles = new ZavCheckBox(QStringLiteral("Add Handles"), this);
    m_handle = new UvoTimeCodeEdit(this);
    m_handle->setText(appString(QStringLiteral("empty_nondropframe")));
    m_handle->setAlignment(Qt::AlignCenter);
    m_handle->resize(100, 20);
    m_handle->setFixedWidth(100);
    m_handle->setTimeBase(m_timeBase);
    // The box starts unticked and sends no stateChanged for that, so the greyed, read-only start
    // is set by hand to match it.
    m_handle->setStyleSheet(QString::fromLatin1(kGreyedField));
    m_handle->setToolTip(appString(QStringLiteral("duration_lineedit_tip")));
    m_handle->setReadOnly(true);
    QHBoxLayout *handles = new QHBoxLayout;
    handles->addWidget(m_addHandles);
    handles->addWidget(m_handle);
    handles->addStretch();
    grid->addWidget(blank, 2, 0);
    grid->addLayout(handles, 2, 1, Qt::AlignLeft);

    QHBoxLayout *buttons = new QHBoxLayout;
    ZavPushButton *cancel = new ZavPushButton(QStringLiteral("Cancel"), this);
    ZavPushButton *go = new ZavPushButton(QStringLiteral("Continue"), this);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    grid->addLayout(buttons, 3, 1);

    connect(m_addHandles, &QCheckBox::stateChanged, this, &UvoBatchCaptureOptions::handleCheckboxClicked);
    connect(cancel, &QAbstractButton::clicked, this, &UvoBatchCaptureOptions::handlleButton);
    connect(go, &QAbstractButton::clicked, this, &UvoBatchCaptureOptions::handlleButton);
}

bool UvoBatchCaptureOptions::captureAll() const
{
    // Index 0 is the first entry added in the constructor; reordering the entries there would
    // reverse this answer.
    return m_choice->currentIndex() == 0;
}

int64_t UvoBatchCaptureOptions::handleFrames() const
{
    // Unticking only greys the field and leaves its text, so a length typed earlier must be
    // ignored here.
    if (!m_addHandles->isChecked())
        return 0;
    // What the field shows, read as the field reads an entry: a click on
    // Continue need not have ended the editing first.
    return m_handle->clampFrame(m_handle->framesFromText(m_handle->normalisedTimeCode(m_handle->text())));
}

bool UvoBatchCaptureOptions::useLoggedClipSettings() const
{
    return m_useLogged->isChecked();
}

void UvoBatchCaptureOptions::handleCheckboxClicked(int state)
{
    // State 0 is Qt::Unchecked. Style and read-only flag change together, so the field's look
    // tells whether it can be edited.
    if (state == 0) {
        m_handle->setStyleSheet(QString::fromLatin1(kGreyedField));
        m_handle->setReadOnly(true);
    } else {
        m_handle->setStyleSheet(QString::fromLatin1(kActiveField));
        m_handle->setReadOnly(false);
    }
}

void UvoBatchCaptureOptions::handlleButton()
{
    // Both buttons arrive here and are told apart by their caption, so a renamed or translated
    // Cancel must be changed here too. Any other sender, or none, accepts the dialog.
    auto *button = qobject_cast<QAbstractButton *>(sender());
    if (button && button->text() == QLatin1String("Cancel"))
        reject();
    else
        accept();
}
