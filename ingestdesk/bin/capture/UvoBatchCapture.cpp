// Batch capture dialog: building it, starting the edit engine's capture from
// tape through the viewer state, and following the engine through its
// callback (on the engine's thread: only queued signals and the row
// bookkeeping) and its status record (polled every 250 ms).
#include "ingestdesk/bin/capture/UvoBatchCapture.h"

#include "ingestdesk/bin/capture/UvoBatchTableView.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/FrameworkRecordFill.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/capture/RateConversions.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoEdlModel.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataPack.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/formats/edl/RynBatch.h"
#include "widgets/ZavPushButton.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QHash>
#include <QSpacerItem>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Runs a list of clips through the engine's capture from tape and hands finished clips to the bin.
// captureClip and captureTape fill m_runRows; startCapture then asks about overwriting, sets up
// the viewer state and writes the start command. The engine calls engineCallback, which answers
// with the next row and emits signals whose slots update the table, the bin and the process-wide
// capture flags. m_doneInRun counts the rows those slots have finished, while m_runIndex is the
// position handed to the engine. When a run ends, stopEngine clears the flags and finishIdle frees
// the controls.
constexpr int kTapeColumn = 2;
constexpr int kCaptureMode = 0;   // the viewer's capture mode
constexpr int kStartCommand = 32;
constexpr int kStopCommand = 33;
constexpr int kCancelCommand = 36;
constexpr int kClearLineCommand = 37;

// Live dialogs by context number. The engine's thread finds its dialog here
// under the lock, and a dialog leaves before it is destroyed, so a late
// callback never reaches a deleted dialog.
QMutex g_dialogsLock;
QHash<int64_t, UvoBatchCapture *> g_dialogs;
// Numbers only count up and are not reused, so a late callback with a closed dialog's number finds
// no entry rather than a newer dialog. Read and raised under g_dialogsLock.
int64_t g_nextContext = 1;

// One handler is shared by all dialogs of the process. It is empty until setMessageBoxHandler
// fills it, and askButton then shows real boxes.
UvoBatchCapture::MessageBoxHandler &messageBoxHandler()
{
    static UvoBatchCapture::MessageBoxHandler handler;
    return handler;
}

// A non-zero query result becomes an empty string. Callers take empty as "not given" and fall
// back, as clipFilePath does for the folder and addRowToBin for the id.
QString pathText(RynData &data, int key, unsigned row)
{
    RynPath p;
    if (data.QueryTypePathN(key, &p, row) != 0)
        return QString();
    return qStringFromRynPath(p);
}

}  // namespace

void UvoBatchCapture::setMessageBoxHandler(MessageBoxHandler handler)
{
    messageBoxHandler() = std::move(handler);
}

// Returns the position of the chosen button in box.buttons(), or -1 for none. That order need not
// be the order of the addButton calls, so callers compare with indexOf of the button they mean. An
// installed handler answers in place of showing the box.
int UvoBatchCapture::askButton(QMessageBox &box)
{
    if (messageBoxHandler()) {
        QAbstractButton *chosen = messageBoxHandler()(box);
        return chosen ? box.buttons().indexOf(chosen) : -1;
    }
    box.exec();
    return box.buttons().indexOf(box.clickedButton());
}

// A null list is replaced by a new one, so the model has a record to read. m_fromBin set to 1
// keeps the tape name out of the items that addRowToBin sends.
UvoBatchCapture::UvoBatchCapture(RynDataEdl *edl, QWidget *parent, RynLib *viewerState)
    : QDialog(parent), m_viewerState(viewerState), m_edl(edl ? edl : new RynDataEdl), m_fromBin(1)
{
    build(QString());
}

// The list is loaded in the initializers because build creates the model on it. The path is kept
// as the source of a capture folder when the settings name none.
UvoBatchCapture::UvoBatchCapture(const QString &path, QWidget *parent, RynLib *viewerState)
    : QDialog(parent), m_viewerState(viewerState), m_edl(loadEdlFile(path)), m_edlPath(path), m_fromBin(0)
{
    build(path);
}

// Returns a new list that the caller has to own. If the file cannot be opened the list comes back
// as constructed, not as null, so the dialog still opens.
RynDataEdl *UvoBatchCapture::loadEdlFile(const QString &path)
{
    RynDataEdl *edl = new RynDataEdl;
    RynBatch batch;
    RynDataFile file;
    const QByteArray local = QFile::encodeName(path);
    const RynPath p(local.constData());
    file.SetTypePath(RynDataFile::kPath, &p);
    file.SetType64(RynDataFile::kRead, 1);
    batch.Set(&file);
    if (batch.Open() == 0) {
        batch.Read(edl);
        batch.Close();
    }
    return edl;
}

void UvoBatchCapture::build(const QString &edlPath)
{
    m_edit.reset(new RynDataEdit);
    m_status.reset(new RynDataEditStatus);
    m_fileExtension = QStringLiteral("mov");
    UvoCaptureSettings settings;
    readCaptureSettings(&settings);
    m_captureFolder = settings.capturePath;

    setWindowTitle(appString(QStringLiteral("batchcapture")));
    setObjectName(QStringLiteral("batchcapture"));
    resize(700, 300);

    QVBoxLayout *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    QGridLayout *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(2, 2);
    m_clipLabel = new QLabel(this);
    m_tapeLabel = new QLabel(this);
    QLabel *clipTitle = new QLabel(QStringLiteral("Clip:"), this);
    QLabel *tapeTitle = new QLabel(QStringLiteral("Tape:"), this);
    clipTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tapeTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addItem(new QSpacerItem(30, 2), 0, 0);
    grid->addWidget(clipTitle, 0, 1);
    grid->addWidget(m_clipLabel, 0, 2, Qt::AlignLeft);
    grid->addItem(new QSpacerItem(30, 2), 1, 0);
    grid->addWidget(tapeTitle, 1, 1);
    grid->addWidget(m_tapeLabel, 1, 2, Qt::AlignLeft);
    grid->addItem(new QSpacerItem(2, 4), 2, 0);
    outer->addLayout(grid);

    // The model works on the list through a plain pointer, so m_edl has to outlive it.
    m_model = new UvoEdlModel(m_edl.get(), this);
    m_table = new UvoBatchTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setDefaultSectionSize(24);
    const QList<int> hidden = m_model->hiddenColumns();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (hidden.contains(c))
            m_table->setColumnHidden(c, true);
        else
            m_table->setColumnWidth(c, UvoEdlModel::columnWidth(c));
    }
    for (int r = 0; r < rowCount(); ++r)
        m_model->setStatus(r, QStringLiteral("Ready"));
    outer->addWidget(m_table, 1);

    QHBoxLayout *buttons = new QHBoxLayout;
    m_statusLabel = new QLabel(this);
    m_cancel = new ZavPushButton(QStringLiteral("Cancel"), this);
    m_captureClip = new ZavPushButton(QStringLiteral("Capture Clip"), this);
    m_captureTape = new ZavPushButton(QStringLiteral("Capture Tape"), this);
    m_captureTape->setToolTip(QStringLiteral("Capture all clips in selected tape"));
    m_captureClip->setToolTip(QStringLiteral("Capture selected clip only"));
    m_cancel->setToolTip(QStringLiteral("Cancel-abort current capture"));
    m_cancel->setEnabled(false);
    buttons->addWidget(m_statusLabel);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addSpacing(20);
    buttons->addWidget(m_captureClip);
    buttons->addWidget(m_captureTape);
    outer->addLayout(buttons);

    setWindowTitle(QStringLiteral("%1: %2").arg(appString(QStringLiteral("batchcapture")),
                                                 edlPath.isEmpty() ? QString() : QFileInfo(edlPath).fileName()));

    connect(m_table, &UvoBatchTableView::itemSelected, this, &UvoBatchCapture::itemSelected);
    connect(this, &UvoBatchCapture::signalCaptureNext, this, &UvoBatchCapture::captureNext);
    connect(this, &UvoBatchCapture::signalCaptureCancelDone, this, &UvoBatchCapture::captureCancelDone);
    // captureDone has two overloads; qOverload<>() picks the one without arguments, which ends a
    // run, and not the one that passes on a device index.
    connect(this, &UvoBatchCapture::signalCaptureDone, this, qOverload<>(&UvoBatchCapture::captureDone));
    connect(this, &UvoBatchCapture::signalCaptureError, this, &UvoBatchCapture::captureError);
    connect(m_captureTape, &QAbstractButton::clicked, this, &UvoBatchCapture::captureTape);
    connect(m_captureClip, &QAbstractButton::clicked, this, &UvoBatchCapture::captureClip);
    connect(m_cancel, &QAbstractButton::clicked, this, &UvoBatchCapture::cancelCapture);

    // Done after the connects, so that a selection signal from the table can fill the clip and
    // tape labels.
    if (rowCount() > 0)
        selectRow(0);

    {
        // Registered at the end of building, so the engine's thread can only find a dialog whose
        // widgets and records exist.
        QMutexLocker lock(&g_dialogsLock);
        m_context = g_nextContext++;
        g_dialogs.insert(m_context, this);
    }
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &UvoBatchCapture::updateTimer);
    m_timer->start(250);
}

UvoBatchCapture::~UvoBatchCapture()
{
    // Leave the callback's table first: from here on the engine's thread
    // cannot reach this dialog.
    {
        QMutexLocker lock(&g_dialogsLock);
        g_dialogs.remove(m_context);
    }
    // Stop a running capture without asking anything.
    if (UvoDataSingleton::isDeckCaptureActive() && m_mode != 0)
        stopEngine();
    // Reads the table's current row, so it has to come before the table is deleted.
    writeControl(kClearLineCommand, currentTableRow());
    // The view goes before the model it shows, and both go before the members. Left to the
    // parent's child cleanup they would be destroyed after m_edl, with the model still pointing at
    // the list.
    delete m_table;
    m_table = nullptr;
    delete m_model;
    m_model = nullptr;
}

int UvoBatchCapture::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QString UvoBatchCapture::tapeOf(int row) const
{
    return m_model->index(row, kTapeColumn).data(Qt::DisplayRole).toString();
}

// Gives -1 when nothing is current, and captureClip and captureTape then return without starting.
int UvoBatchCapture::currentTableRow() const
{
    return m_table->currentIndex().isValid() ? m_table->currentIndex().row() : -1;
}

void UvoBatchCapture::selectRow(int row)
{
    m_table->setCurrentIndex(m_model->index(row, 0));
}

// The line's own folder wins over m_captureFolder. Folder "/media/a", clip "shot1" and extension
// "mov" give "/media/a/shot1.mov"; a name ending in ".MOV" gets nothing added, because the
// comparison ignores case. The overwrite question, the cancel cleanup and the bin item all build
// their path here.
QString UvoBatchCapture::clipFilePath(int row) const
{
    const unsigned r = static_cast<unsigned>(row);
    QString folder = pathText(*m_edl, RynDataEdl::kText17, r);
    if (folder.isEmpty())
        folder = m_captureFolder;
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += pathText(*m_edl, RynDataEdl::kClipName, r);
    if (!path.endsWith(m_fileExtension, Qt::CaseInsensitive))
        path += QLatin1Char('.') + m_fileExtension;
    return path;
}

void UvoBatchCapture::itemSelected(QModelIndex selected)
{
    if (!selected.isValid())
        return;
    m_clipLabel->setText(clipFilePath(selected.row()));
    m_tapeLabel->setText(tapeOf(selected.row()));
}

// Disabling the table keeps the user from changing the current row during a run, which matters
// because captureNext moves it and captureTape reads the next tape from it.
void UvoBatchCapture::setBusy(bool busy)
{
    m_table->setEnabled(!busy);
    m_captureTape->setEnabled(!busy);
    m_captureClip->setEnabled(!busy);
    m_cancel->setEnabled(busy);
}

// With m_runRows {0, 2}, row 0 gives 2. Row 2 is the last and row 1 is not in the run, so both
// give -1.
int UvoBatchCapture::nextRowFor(int row) const
{
    const int i = m_runRows.indexOf(row);
    return i >= 0 && i + 1 < m_runRows.size() ? m_runRows[i + 1] : -1;
}

// m_captured is not emptied between runs, so this looks across all tapes done so far: with rows 0
// and 2 of three captured it gives 1. captureNext uses it to find the next tape.
int UvoBatchCapture::firstUncapturedRow() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (!m_captured.contains(r))
            return r;
    }
    return -1;
}

// A clip run is a run of one row, so engineCallback serves both modes unchanged. m_mode has to be
// set before startCapture, since the slots branch on it.
void UvoBatchCapture::captureClip()
{
    const int row = currentTableRow();
    if (row < 0)
        return;
    m_mode = 1;
    m_runRows = {row};
    m_firstRow = row;
    m_lastRow = row;
    m_currentRow = -1;
    m_runIndex = -1;
    setBusy(true);
    startCapture();
}

// Takes the tape from the current row. For tapes A, B, A with row 0 current, m_runRows becomes {0,
// 2}. updateTimer calls this again after "Continue", when captureNext has already selected a row
// of the next tape.
void UvoBatchCapture::captureTape()
{
    const int row = currentTableRow();
    if (row < 0)
        return;
    m_mode = 2;
    const QString tape = tapeOf(row);
    // Only this tape's rows, in list order: rows of other tapes between them
    // are left for their own tape.
    m_runRows.clear();
    for (int r = 0; r < rowCount(); ++r) {
        if (tapeOf(r) == tape)
            m_runRows.append(r);
    }
    // The list has at least one entry here, because the current row matches its own tape.
    m_firstRow = m_runRows.first();
    m_lastRow = m_runRows.last();
    m_currentRow = -1;
    m_runIndex = -1;
    setBusy(true);
    selectRow(m_runRows.first());
    startCapture();
}

// Asks once for the whole run, listing every file that exists, so that no question comes up while
// the tape is moving. Without existing files no box appears.
bool UvoBatchCapture::confirmOverwrite()
{
    QStringList existing;
    for (int r : m_runRows) {
        const QString path = clipFilePath(r);
        if (QFileInfo::exists(path))
            existing << QDir::toNativeSeparators(path);
    }
    if (existing.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, appString(QStringLiteral("batchcapture")),
                    QStringLiteral("%1 clip file(s) already exist and would be overwritten.").arg(existing.size()),
                    QMessageBox::NoButton, this);
    box.setInformativeText(existing.join(QLatin1Char('\n')));
    QPushButton *overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(overwrite);
    // Any answer other than Overwrite counts as a refusal, including -1 when no button was chosen.
    return askButton(box) == box.buttons().indexOf(overwrite);
}

// Returns 3 without a viewer state, otherwise the result of the write. The second argument is sent
// only with the clear-line command and ignored for the others.
int UvoBatchCapture::writeControl(int command, int64_t second, bool withCallback)
{
    if (!m_viewerState)
        return 3;
    RynDataControl control;
    control.SetType64(RynDataControl::kCommand, command);
    if (command == kClearLineCommand)
        control.SetType64(RynDataControl::kArgument, second);
    if (withCallback) {
        control.SetType64(RynDataControl::kArgumentU32, EngineEdit::RegisterCallback(&UvoBatchCapture::engineCallback));
        // The context travels as a number and not as a pointer, so engineCallback can check in
        // g_dialogs that the dialog still exists.
        control.SetType64(RynDataControl::kArgument12, m_context);
    }
    return m_viewerState->Write(&control);
}

// The callers have already set the dialog busy, so each early return goes through finishIdle;
// without it the table and the capture buttons would stay disabled. Once the start command is
// written, the engine's callbacks end the run.
void UvoBatchCapture::startCapture()
{
    emit requestCaptureMode();
    UvoCaptureSettings settings;
    readCaptureSettings(&settings);
    if (!m_viewerState) {
        m_statusLabel->setText(QStringLiteral("Unable to obtain capture handle from viewer"));
        finishIdle();
        return;
    }
    if (!confirmOverwrite()) {
        m_statusLabel->setText(QStringLiteral("Capture cancelled: files would be overwritten"));
        finishIdle();
        return;
    }
    m_doneInRun = 0;
    // Size and modification time of each target are noted before the engine starts, so
    // captureCancelDone can tell a file this run wrote from one that was already there.
    m_filesBefore.clear();
    for (int r : m_runRows) {
        const QFileInfo info(clipFilePath(r));
        FileBefore before;
        before.existed = info.exists();
        if (before.existed) {
            before.size = info.size();
            before.modified = info.lastModified().toMSecsSinceEpoch();
        }
        m_filesBefore.insert(r, before);
    }

    RynDataDevice device;
    m_viewerState->Query(&device);
    // The files take the format being captured (the card's channel format,
    // as the transport's capture does), not the card's default format: that
    // is 0 on a fresh board and gave 1 x 1 files.
    int64_t captured = device.Get64(RynDataDevice::kVideoFormat);
    // Zero and numbers from kCount up are not accepted as a format. The card's stored format is
    // tried next, and if that is out of range too the value becomes 0, which the GetIndex check
    // below turns away.
    if (captured <= 0 || captured >= ZAVVideoFormat::kCount)
        captured = device.Get64(RynDataDevice::kStoredVideoFormat);
    const ZAVVideoFormat format(captured > 0 && captured < ZAVVideoFormat::kCount ? static_cast<int>(captured) : 0);
    RynRect aspect;
    int64_t width = 0, height = 0, xprime = 0, yprime = 0;
    parseCaptureCodecFlag(settings, &aspect, &width, &height, &xprime, &yprime);
    // Width and height start at 0, so a codec flag that gives no size leaves them for the format's
    // own raster. Each is replaced separately.
    if (width == 0)
        width = format.GetWidth();
    if (height == 0)
        height = format.GetHeight();
    m_fileExtension = settings.fileExtension;
    m_viewerState->Set(m_edl.get());
    m_viewerState->Query(m_status.get());

    if (device.Get64(RynDataDevice::kBoardIndex) < 0) {
        m_statusLabel->setText(QStringLiteral("Unable to obtain device"));
        finishIdle();
        return;
    }
    if (format.GetIndex() == 0) {
        // Neither the channel nor the card names a format: the files would
        // have no picture size.
        m_statusLabel->setText(QStringLiteral("Unable to determine the video format to capture"));
        finishIdle();
        return;
    }

    EngineDataStavel engineData;
    m_viewerState->Query(&engineData);
    engineData.SetType64(EngineDataStavel::kDeck, 1);
    m_viewerState->Set(&engineData);

    RynDataProtocolSetting deck;
    fillDeckSettingsFromPreferences(&deck);
    m_viewerState->Set(&deck);
    // Read back after setting, so the rate and drop flag used for the edit record are those the
    // viewer state answers with.
    m_viewerState->Query(&deck);
    ZAVTimeBase deckRate;
    deck.QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &deckRate);
    const int64_t deckDrop = deck.Get64(RynDataProtocolSetting::kDeckFlag);

    // With an unknown code no codec record is set on the viewer state.
    if (RynFourcc(settings.videoFormatFourcc).IsKnown()) {
        RynDataPack pack;
        pack.SetType64(RynDataPack::kCodec, settings.videoFormatFourcc);
        m_viewerState->Set(&pack);
    }

    RynDataMedia media;
    // Queried before it is changed, so fields not assigned below go back with the values the
    // viewer state gave.
    m_viewerState->Query(&media);
    media.SetType64(RynDataMedia::kVideoCode, settings.videoFormatFourcc);
    media.SetType64(RynDataMedia::kRowBytes, 0);
    media.SetType64(RynDataMedia::kAudioCode, settings.audioFourcc);
    media.SetType64(RynDataMedia::kFrameCount, 0);
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, format.GetTimeBase());
    RynFourcc audioCode(settings.audioFourcc);
    ZAVAudioBase audio(48000, audioCode.GetBitsPerPixel() / 8, settings.audioChannelCount,
                       audioCode.GetCode() == 0 ? 0 : 0, 0, 1);
    media.SetTypeAudioBase(RynDataMedia::kAudioFormat, audio);
    media.SetTypeRect(RynDataMedia::kPixelAspect, aspect);
    int fieldMode = 0;
    ZAVVideoFormat::GetFieldModeForRaster(settings.videoFormatFourcc, static_cast<int32_t>(width),
                                          static_cast<int32_t>(height), &fieldMode);
    media.SetType64(RynDataMedia::kFieldMode, fieldMode);
    media.SetType64(RynDataMedia::kFirstTimeCode, 0);
    media.SetType64(RynDataMedia::kWidth, width);
    media.SetType64(RynDataMedia::kHeight, height);
    m_viewerState->Set(&media);

    m_edit->SetType64(RynDataEdit::kPreroll, UvoPreferences::deckPrerollSeconds());
    m_edit->SetType64(RynDataEdit::kFlag2, 0);
    m_edit->SetType64(RynDataEdit::kEditType, EngineEdit::kCaptureFromTape);
    m_edit->SetType64(RynDataEdit::kFlag4, 0);
    m_edit->SetType64(RynDataEdit::kRateId, ZAVTimeBase(deckRate).GetFrameRateId());
    m_edit->SetType64(RynDataEdit::kFlag6, deckDrop);
    // A list opened from a file can supply the folder when the settings have none: for
    // "/jobs/day1/list.edl" that is the folder "/jobs/day1". It stays in m_captureFolder for later
    // calls of clipFilePath.
    if (m_captureFolder.isEmpty() && !m_edlPath.isEmpty())
        m_captureFolder = toNativeSeparators(QFileInfo(m_edlPath).absolutePath(), true);
    RynPath folder, extension;
    assignRynPathFromQString(m_captureFolder, &folder);
    assignRynPathFromQString(m_fileExtension, &extension);
    m_edit->SetTypePath(RynDataEdit::kName1, &folder);
    m_edit->SetTypePath(RynDataEdit::kName2, &extension);
    configureClipFromPreferences(m_viewerState);
    // A capture from tape is a capture under deck control: as for the
    // transport's capture from the deck, each file starts on its line's in
    // point's time code unless the preferences take the card's own.
    m_edit->SetType64(RynDataEdit::kFlag11, resolveTimecodeSource(kCaptureMode, true) == 1 ? 1 : 0);
    m_edit->SetType64(RynDataEdit::kFlag19, UvoPreferences::stopOnCaptureDroppedFrame() ? 1 : 0);
    m_edit->SetTypeDouble(RynDataEdit::kTimingOffset, UvoPreferences::deckCaptureOffset());

    // The list and the edit record are handed over before Open, and the start command comes last,
    // so the engine has its rows and options when it begins.
    m_viewerState->Set(m_edl.get());
    m_viewerState->Set(m_edit.get());
    m_viewerState->Open();
    m_viewerState->Query(m_status.get());

    // Both flags are raised before the start command, because captureDone and captureError return
    // early while the deck flag is down and would ignore a run that ended at once.
    UvoDataSingleton::setCapturing(true);
    UvoDataSingleton::setDeckCaptureActive(true);
    writeControl(kStartCommand, 0, true);
}

// The return value is the table row to capture, or -1 when there is none. The lock is held
// throughout, so the destructor waits for a running callback before the dialog goes. Widgets are
// not touched here, only signals and the row fields.
int64_t UvoBatchCapture::engineCallback(int64_t code, int64_t context)
{
    QMutexLocker lock(&g_dialogsLock);
    UvoBatchCapture *dialog = g_dialogs.value(context, nullptr);
    if (!dialog)
        return -1;
    switch (code) {
    case 1: {
        // The first row of the run.
        if (dialog->m_runRows.isEmpty())
            return -1;
        dialog->m_runIndex = 0;
        dialog->m_currentRow = dialog->m_runRows.first();
        return dialog->m_currentRow;
    }
    case 2: {
        emit dialog->signalCaptureNext();
        const int next = dialog->m_runIndex + 1;
        // With m_runRows {0, 2}, code 1 returned 0; the first code 2 returns 2 and the second
        // returns -1, as no row is left.
        if (next < dialog->m_runRows.size()) {
            dialog->m_runIndex = next;
            dialog->m_currentRow = dialog->m_runRows[next];
            return dialog->m_currentRow;
        }
        return -1;
    }
    case 3: emit dialog->signalCaptureCancelDone(); return -1;
    case 0: emit dialog->signalCaptureDone(); return -1;
    case 4: emit dialog->signalCaptureError(); return -1;
    default: return -1;
    }
}

// Shows only the first word of the engine's row message: "Recording frame 12" becomes "Recording".
// An empty message, or one containing "Pending", leaves the present status, so rows not yet
// reached keep "Ready".
void UvoBatchCapture::setRowStatusFromEngine(int row)
{
    if (row < 0 || !m_viewerState)
        return;
    m_viewerState->Query(m_status.get());
    // The engine's status may hold fewer rows than the table; such a row keeps its status.
    if (row >= m_status->Get64(RynDataEditStatus::kRows))
        return;
    const QString text = pathText(*m_status, RynDataEditStatus::kRowMessage, static_cast<unsigned>(row)).left(256);
    if (!text.isEmpty() && !text.contains(QLatin1String("Pending")))
        m_model->setStatus(row, text.section(QLatin1Char(' '), 0, 0));
}

void UvoBatchCapture::updateRowStatus()
{
    // The entry at m_doneInRun is the first row not yet reported as finished, hence the one in
    // progress. An idle dialog has m_mode 0 and skips this.
    if (m_mode != 0 && m_doneInRun < m_runRows.size())
        setRowStatusFromEngine(m_runRows[m_doneInRun]);
}

void UvoBatchCapture::updateTimer()
{
    updateRowStatus();
    if (m_continue == 1) {
        // Cleared before the call, so one press of "Continue" starts one run.
        m_continue = 0;
        captureTape();
    }
    if (!m_viewerState)
        return;
    m_viewerState->Query(m_status.get());
    RynPath message;
    m_status->QueryTypePath(RynDataEditStatus::kMessage, &message);
    const QString text = qStringFromRynPath(message);
    // Written only when the engine's text changes, so a message put on the label elsewhere, such
    // as a refusal from startCapture, is not replaced 250 ms later by the same engine text.
    if (text != m_lastStatusText) {
        m_statusLabel->setText(QStringLiteral("%1").arg(text));
        m_lastStatusText = text;
    }
}

// A row outside the table is ignored, which covers the -1 that captureCancelDone passes when no
// row was in progress.
void UvoBatchCapture::addRowToBin(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    QString path = clipFilePath(row);
    QString name = m_model->index(row, 0).data(Qt::DisplayRole).toString();
    // For an image sequence both path and name get the frame number field, so the item does not
    // name a single picture.
    if (isImageSequenceFileName(path)) {
        path = insertFrameNumberField(path);
        name = insertFrameNumberField(name);
    }
    QVariantMap item;
    item.insert(QStringLiteral("file_path"), path);
    // An id carried by the list line is kept; only a line without one gets a fresh id.
    QString id = pathText(*m_edl, RynDataEdl::kText18, static_cast<unsigned>(row));
    if (id.isEmpty())
        id = QUuid::createUuid().toString();
    item.insert(QStringLiteral("id"), id);
    item.insert(QStringLiteral("name"), name);
    const QString tape = tapeOf(row);
    if (!m_fromBin && !tape.isEmpty())
        item.insert(QStringLiteral("tape"), tape);
    emit addItemToBin(item);
}

void UvoBatchCapture::captureNext()
{
    // The engine has already moved to the next row when this arrives; the
    // rows finish in run order, so the count of finished rows names this one.
    if (m_doneInRun >= m_runRows.size())
        return;
    const int finished = m_runRows[m_doneInRun++];
    setRowStatusFromEngine(finished);
    m_captured.insert(finished);
    addRowToBin(finished);
    // For tapes A, B, A the run is {0, 2}. After row 0, row 2 is selected; after row 2 the run is
    // finished and row 1, the first uncaptured one, is selected, so captureDone can name tape B.
    // With nothing left, m_endOfList is set.
    if (m_mode == 2) {
        if (m_doneInRun < m_runRows.size()) {
            selectRow(m_runRows[m_doneInRun]);
            return;
        }
        const int next = firstUncapturedRow();
        if (next < 0)
            m_endOfList = 1;
        else
            selectRow(next);
        return;
    }
    // After a single clip the selection moves to the row below, ready for another "Capture Clip".
    // The last row has none below it and sets m_endOfList.
    if (finished >= rowCount() - 1)
        m_endOfList = 1;
    else
        selectRow(finished + 1);
}

// Clears the process-wide flags as well as sending the stop command. With the deck flag down, a
// later done or error signal finds nothing to end.
void UvoBatchCapture::stopEngine()
{
    writeControl(kStopCommand);
    UvoDataSingleton::setCapturing(false);
    UvoDataSingleton::setDeckCaptureActive(false);
}

// m_runRows, m_doneInRun and m_captured are left as they are: the next start refills the first
// two, and m_captured has to last over all tapes.
void UvoBatchCapture::finishIdle()
{
    m_mode = 0;
    m_continue = 0;
    m_currentRow = -1;
    setBusy(false);
}

void UvoBatchCapture::captureDone()
{
    if (!UvoDataSingleton::isDeckCaptureActive())
        return;
    stopEngine();
    // The tape asked for is that of the current row, which captureNext selected as the first
    // uncaptured one.
    if (m_mode == 2 && !m_endOfList) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Go To Next Tape"), QStringLiteral("Tape Completed"),
                        QMessageBox::NoButton, this);
        box.setInformativeText(QStringLiteral("Please insert next tape \"%1\" and press \"Continue\"")
                                   .arg(tapeOf(currentTableRow())));
        QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::AcceptRole);
        QPushButton *go = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        Q_UNUSED(cancel);
        box.setDefaultButton(go);
        // Both buttons have the accept role, so the answer is told by the button itself and not by
        // its role.
        if (askButton(box) == box.buttons().indexOf(go)) {
            // The dialog stays busy here: updateTimer sees the flag on its next tick, within about
            // 250 ms, and starts the next tape.
            m_continue = 1;
        } else {
            finishIdle();
        }
        return;
    }
    if (m_mode == 2) {
        QMessageBox box(QMessageBox::Information, appString(QStringLiteral("app_name")),
                        QStringLiteral("Batch capture complete"), QMessageBox::Ok, this);
        askButton(box);
    }
    finishIdle();
}

// Only sends the command. The run stays active until the engine answers with code 3, and
// captureCancelDone then does the cleanup.
void UvoBatchCapture::cancelCapture()
{
    writeControl(kCancelCommand);
}

void UvoBatchCapture::captureCancelDone()
{
    stopEngine();
    const int row = m_doneInRun < m_runRows.size() ? m_runRows[m_doneInRun] : -1;
    if (row >= 0) {
        // Only a file this run wrote goes: one that was not there before the
        // run, or that changed since (the partial capture replaced it).
        const QString path = clipFilePath(row);
        const QFileInfo info(path);
        const FileBefore before = m_filesBefore.value(row);
        // A file of 500 bytes before the run and 120 now is removed; one with the same size and
        // time as before was not reached and stays.
        const bool written = info.exists() && (!before.existed || info.size() != before.size ||
                                               info.lastModified().toMSecsSinceEpoch() != before.modified);
        if (written)
            QFile::remove(path);
        m_model->setStatus(row, QStringLiteral("Cancelled"));
    }
    finishIdle();
    addRowToBin(row);
}

void UvoBatchCapture::captureError()
{
    if (!UvoDataSingleton::isDeckCaptureActive())
        return;
    // Taken before finishIdle, while the run's bookkeeping still names the row in progress; -1
    // means every row had finished.
    const int row = m_doneInRun < m_runRows.size() ? m_runRows[m_doneInRun] : -1;
    if (row >= 0)
        setRowStatusFromEngine(row);
    stopEngine();
    finishIdle();
    // The batch ends here; the operator learns why.
    QString why;
    if (m_viewerState) {
        m_viewerState->Query(m_status.get());
        RynPath message;
        m_status->QueryTypePath(RynDataEditStatus::kMessage, &message);
        why = qStringFromRynPath(message);
        if (row >= 0 && row < m_status->Get64(RynDataEditStatus::kRows)) {
            const QString line =
                pathText(*m_status, RynDataEditStatus::kRowMessage, static_cast<unsigned>(row)).left(256);
            // The general message comes first: "Deck stopped" and a row message "No signal" give
            // "Deck stopped: No signal". If only one of them is present, it stands alone.
            if (!line.isEmpty())
                why = why.isEmpty() ? line : why + QStringLiteral(": ") + line;
        }
    }
    if (why.isEmpty())
        why = QStringLiteral("the capture engine reported an error");
    const QString text = QStringLiteral("Batch capture stopped: %1").arg(why);
    m_statusLabel->setText(text);
    // Forgetting the last polled text lets the next poll put a non-empty engine message on the
    // label again.
    m_lastStatusText.clear();
    QMessageBox box(QMessageBox::Warning, appString(QStringLiteral("batchcapture")), text, QMessageBox::Ok, this);
    askButton(box);
}

// With no current row, currentTableRow gives -1 and row 0 is selected. On the last row the
// selection stays and only a debug line is written.
void UvoBatchCapture::gotoNextItem()
{
    updateRowStatus();
    const int row = currentTableRow();
    if (row + 1 < rowCount())
        selectRow(row + 1);
    else
        qDebug() << "UvoBatchCapture::gotoNextItem - bad row" << row + 1;
}

// Only passes the device index on as a signal; the run's own state does not change.
void UvoBatchCapture::captureStarted(int deviceIndex)
{
    emit startingCapture(deviceIndex);
}

// Announces the device index and leaves the run alone; ending a run is the work of the overload
// without arguments.
void UvoBatchCapture::captureDone(int deviceIndex)
{
    emit doneWithCapture(deviceIndex);
}
