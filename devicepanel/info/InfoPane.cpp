// Builds and shows the information text of the selected device.
#include "devicepanel/info/InfoPane.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDVersion.h"

namespace {

// Devices whose audio comes through a breakout cable or box.
bool HasBreakoutHardware(int32_t id)
{
    // For an id not listed here HardwareIdText leaves the breakout field empty and does not ask
    // for the audio input type.
    switch (id) {
    case DEVICE_ID_RVI:
    case DEVICE_ID_TOLVAN3G:
    case DEVICE_ID_RVE_PLUS:
    case DEVICE_ID_TOLVAN3GQUAD:
    case DEVICE_ID_TOLVAN4:
    case DEVICE_ID_TOLVAN4UFC: return true;
    default: return false;
    }
}

} // namespace

// Creates the widgets only; the information text stays empty until InitUi or an update fills it.
InfoPane::InfoPane(QWidget* parent, int paneIndex, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
    : BasePane(parent, QStringLiteral("Info"), paneIndex, state, info, settings)
{
    BuildLayout();
}

// Type 3 gives the T-Box; 0, 7 and values above 8 have no entry and read as no breakout hardware.
QString InfoPane::BreakoutText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("XLR Breakout Cable");
    case 2: return QStringLiteral("BNC Breakout Cable");
    case 3: return QStringLiteral("T-Box Breakout Box");
    case 4: return QStringLiteral("TL-Box Breakout Box");
    case 5: return QStringLiteral("T3-Box Breakout Box");
    case 6: return QStringLiteral("TRvi-Box Breakout Box");
    case 8: return QStringLiteral("T3G-Box Breakout Box");
    default: return QStringLiteral("No breakout hardware");
    }
}

QString InfoPane::BitfileTypeName(uint32_t type)
{
    // Indexed by type - 9, so type 24 reads kNames[15], "Tolvan 3G Main". The null entries hold
    // the place of types without a name; removing one would shift every name after it.
    static const char* const kNames[] = {
        /* 9 */ "DownConvert", "UpConvert", "Cross Convert 1080->720", "Cross Convert 720->1080", nullptr, nullptr,
        nullptr, nullptr,
        /* 17 */ "DownConvert", "UpConvert", "Cross Convert 1080->720", "Cross Convert 720->1080",
        /* 21 */ "Quillon Main", nullptr, "Velmar22 Main", "Tolvan 3G Main", nullptr, nullptr, "Rvi Main",
        "OndraExpress Main", "Velmar3G Main", "Tolvan 3G Quad", "Tolvan Rve+", "OndraXT Main", "Velmar24 Main",
        nullptr, "Plinq Main", nullptr, "Ondra4K Main", "Ondra4K UFC", "Tolvan4 Main", "Tolvan4 UFC"};
    // The upper bound 40 matches the last of the 32 entries and has to move with the table. A null
    // entry, such as type 22, ends in the same text as a type out of range.
    if (type >= 9 && type <= 40 && kNames[type - 9])
        return QString::fromLatin1(kNames[type - 9]);
    return QStringLiteral("(bad bitfile type!!!)");
}

void InfoPane::SetTexts()
{
    setWindowTitle(QStringLiteral("Info"));
    mTitle->setText(QStringLiteral("Info"));
}

void InfoPane::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 0, 15, 15);
    layout->setSpacing(5);
    mTitle = new QLabel(this);
    mTitle->setStyleSheet(QStringLiteral("font: 16px;"));
    mTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(mTitle);
    layout->addSpacing(5);
    mView = new QTextEdit(this);
    mView->setReadOnly(true);
    // A valid colour: Qt drops an unparsable background and paints the view white,
    // which leaves the light value texts unreadable.
    mView->setStyleSheet(QStringLiteral("background: rgb(20,20,20);"));
    layout->addWidget(mView, 1);
    mCursor = QTextCursor(mView->document());
    // The warning and heading formats start as copies of this one, so they differ from value lines
    // in colour alone.
    mDefaultFormat = mCursor.charFormat();
    mWarningFormat = mDefaultFormat;
    mWarningFormat.setForeground(QColor(165, 80, 80, 255));
    mHeadingFormat = mDefaultFormat;
    mHeadingFormat.setForeground(QColor(170, 170, 170, 255));
    // Has to come after mTitle is created, because SetTexts writes to it without a null check.
    SetTexts();
}

void InfoPane::InitUi()
{
    ConnectUi();
    // The bool argument selects the forced overload; an int here would go through the count of
    // eight instead.
    update(true);
    // Filling the document can carry the view's own cursor along with the inserted text, so it is
    // put back to show the first line.
    mView->moveCursor(QTextCursor::Start);
}

// The reason is ignored: every kind of update merely advances the counter.
void InfoPane::update(int)
{
    update(false);
}

void InfoPane::update(bool force)
{
    if (force)
        mCounter = 0;
    // After a forced call the counter is 1, so the next seven calls return here and the eighth,
    // which finds 8, rebuilds.
    if (mCounter++ % 8 != 0)
        return;
    BuildInfoLines();
    // Only the texts are compared. A line that turns into a warning also gets a different wording,
    // which is what triggers the redraw.
    if (mNewTexts == mTexts)
        return;
    // Rendering clears the document and with it the scroll position, so the position is saved
    // first; setValue clamps it if the new text is shorter.
    const int scroll = mView->verticalScrollBar()->value();
    mTexts = mNewTexts;
    mKinds = mNewKinds;
    RenderInfoLines();
    mView->verticalScrollBar()->setValue(scroll);
}

// Sets warning on both paths, so the caller need not reset it. The open check must stay ahead of
// Card(), whose result is used without a test of its own.
QString InfoPane::HardwareIdText(bool& warning)
{
    const DeviceSettings* s = settings();
    if (!s || !s->IsDeviceOpen()) {
        warning = true;
        return QStringLiteral("   Zav Hardware Missing!");
    }
    warning = false;
    CVRDVidProc* card = s->Card();
    const VRDDeviceID id = card->GetDeviceID();
    std::string serial;
    card->GetSerialNumberString(serial);
    QString breakout;
    if (deviceInfo() && HasBreakoutHardware(int32_t(deviceInfo()->deviceID)))
        breakout = BreakoutText(s->GetAudioInputSystemType());
    // The four-argument form of arg replaces all markers in one pass, so a percent sign in a name
    // or serial number is not taken for a marker. The id is printed in unpadded lower-case hex,
    // 255 as 0xff.
    return QStringLiteral("   %1  (0x%2)  S/N %3  %4")
        .arg(QString::fromStdString(DeviceIDToString(id, true)), QString::number(uint32_t(id), 16),
             QString::fromStdString(serial), breakout);
}

QString InfoPane::BitfileInfoText(bool& warning)
{
    const DeviceSettings* s = settings();
    if (!s || !s->IsDeviceOpen()) {
        warning = true;
        return QStringLiteral("   Zav Hardware Missing - no bitfile information");
    }
    warning = false;
    VRDBitFileInfo info{};
    // A failed query is not shown as a warning: the line stays blank in the value format.
    if (!s->Card()->DriverGetBitFileInformation(info, 0))
        return QString();
    // The length is bounded by the size of the array, so a date or time that fills its field
    // without a terminating zero is not read past its end.
    return QStringLiteral("   %1  %2  %3 ")
        .arg(QString::fromLatin1(info.date, int(qstrnlen(info.date, sizeof info.date))),
             QString::fromLatin1(info.time, int(qstrnlen(info.time, sizeof info.time))),
             BitfileTypeName(info.bitfileType));
}

QString InfoPane::DriverVersionText(bool& warning)
{
    const DeviceSettings* s = settings();
    if (!s || !s->IsDeviceOpen()) {
        warning = true;
        return QStringLiteral("   Zav Driver Version Unknown - no driver info");
    }
    warning = false;
    return QStringLiteral("   %1").arg(QString::fromStdString(s->Card()->GetDriverVersionString()));
}

// Writes only the mNew lists, leaving mTexts and mKinds as they are on screen for update to
// compare. Both lists grow together through add, because RenderInfoLines pairs them by index.
void InfoPane::BuildInfoLines()
{
    mNewTexts.clear();
    mNewKinds.clear();
    auto add = [this](const QString& text, int kind) {
        mNewTexts << text;
        mNewKinds << kind;
    };
    bool warning = false;
    add(QStringLiteral("Hardware ID:"), kHeading);
    const QString hardware = HardwareIdText(warning);
    add(hardware, warning ? kWarning : kValue);
    add(QString(), kValue);
    add(QStringLiteral("VideoProc Bit file:"), kHeading);
    const QString bitfile = BitfileInfoText(warning);
    add(bitfile, warning ? kWarning : kValue);
    add(QString(), kValue);
    add(QStringLiteral("Driver Version:"), kHeading);
    const QString driver = DriverVersionText(warning);
    add(driver, warning ? kWarning : kValue);
    add(QString(), kValue);
    add(QStringLiteral("VRD SDK Version:"), kHeading);
    // Needs no device, so the SDK version is still shown when the lines above report missing
    // hardware.
    add(QString::fromStdString(GetVersionString(false)), kValue);
}

// Draws from mTexts and mKinds, so update must copy the new lists over before calling this.
void InfoPane::RenderInfoLines()
{
    ++mRenders;
    mView->clear();
    mCursor = QTextCursor(mView->document());
    mCursor.movePosition(QTextCursor::Start);
    for (int i = 0; i < mTexts.size(); ++i) {
        const int kind = mKinds.value(i);
        const QTextCharFormat& format = kind == kWarning ? mWarningFormat : kind == kHeading ? mHeadingFormat
                                                                                             : mDefaultFormat;
        // The format is passed for each line, otherwise the text would take on the colour of the
        // line before it.
        mCursor.insertText(mTexts.at(i), format);
        mCursor.insertBlock();
    }
}
