// Design names, bitfile paths and dates for the firmware pane, and the
// power-off request after an update.
#include "devicepanel/firmware/FirmwareDesigns.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>

#include "sdk/src/CVRDBitfile.h"
#include "sdk/src/VRDDeviceIDs.h"

namespace {

// One loadable design of a two-mode card, with `alternative` holding the id of the card's other
// design.
struct ModeDesign
{
    uint32_t id;
    const char* name;
    uint32_t alternative;
};

// The rows come in pairs that point at each other, so a card can be switched back: TOLVAN4 leads
// to TOLVAN4UFC and that leads to TOLVAN4. A new mode needs both rows.
const ModeDesign kModeDesigns[] = {
    {DEVICE_ID_TOLVAN3G, "Tolvan 3G (Std Mode)", DEVICE_ID_TOLVAN3GQUAD},
    {DEVICE_ID_TOLVAN3GQUAD, "Tolvan 3G (4K Mode)", DEVICE_ID_TOLVAN3G},
    {DEVICE_ID_ONDRA4K, "Ondra4K (4K Mode)", DEVICE_ID_ONDRA4KUFC},
    {DEVICE_ID_ONDRA4KUFC, "Ondra4K (UFC Mode)", DEVICE_ID_ONDRA4K},
    {DEVICE_ID_TOLVAN4, "Tolvan 4 (4K Mode)", DEVICE_ID_TOLVAN4UFC},
    {DEVICE_ID_TOLVAN4UFC, "Tolvan 4 (UFC Mode)", DEVICE_ID_TOLVAN4},
};

// Returns null for a design without a second mode; callers then fall back to the SDK name or to 0.
const ModeDesign* FindModeDesign(uint32_t id)
{
    for (const ModeDesign& d : kModeDesigns)
        if (d.id == id)
            return &d;
    return nullptr;
}

} // namespace

QString FormatBitfileDate(const QString& date)
{
    // The highest index read below is 9, so ten characters are the least that will do. An empty
    // date ends here too.
    if (date.size() < 10)
        return QStringLiteral("---");
    // Picks digits by position: 2 and 3 for the year, 5 and 6 for the month, 8 and 9 for the day.
    // Month 03 and day 12 come out as 3/12 followed by the two year digits.
    const QChar m0 = date.at(5), m1 = date.at(6), d0 = date.at(8), d1 = date.at(9), y0 = date.at(2), y1 = date.at(3);
    const bool monthZero = m0 == QLatin1Char('0'), dayZero = d0 == QLatin1Char('0');
    if (monthZero && !dayZero)
        return QStringLiteral("%1/%2%3/%4%5").arg(m1).arg(d0).arg(d1).arg(y0).arg(y1);
    if (!monthZero && dayZero)
        return QStringLiteral("%1%2/%3/%4%5").arg(m0).arg(m1).arg(d1).arg(y0).arg(y1);
    if (monthZero && dayZero)
        return QStringLiteral("%1/%2/%3%4").arg(m1).arg(d1).arg(y0).arg(y1);
    return QStringLiteral("%1%2/%3%4/%5%6").arg(m0).arg(m1).arg(d0).arg(d1).arg(y0).arg(y1);
}

// Reads the settings file on each call; a missing file or key gives an empty string, which
// DesignBitfilePath treats as no folder.
QString FirmwareFolder()
{
    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zav/Zav.conf");
    QSettings keys(file, QSettings::IniFormat);
    return keys.value(QStringLiteral("firmwarePath")).toString();
}

QString DesignBitfileName(uint32_t designId)
{
    return QString::fromStdString(DeviceIDToString(VRDDeviceID(int32_t(designId)), false)) + QStringLiteral(".bit");
}

QString DesignDisplayName(uint32_t designId)
{
    if (const ModeDesign* d = FindModeDesign(designId))
        return QString::fromLatin1(d->name);
    return QString::fromStdString(DeviceIDToString(VRDDeviceID(int32_t(designId)), true));
}

// The 0 for "none" is what FillDesignMenu tests before it adds a second entry.
uint32_t AlternativeDesign(uint32_t designId)
{
    const ModeDesign* d = FindModeDesign(designId);
    return d ? d->alternative : 0;
}

QString DesignBitfilePath(uint32_t designId)
{
    const QString folder = FirmwareFolder();
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(DesignBitfileName(designId));
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    // Without a firmware folder there is nothing to look for.
    if (!path.isEmpty())
        qDebug().noquote() << path + QStringLiteral(" not found");
    return QStringLiteral("---");
}

QString BitfileDateText(const QString& path)
{
    CVRDBitfile bitfile;
    if (!bitfile.Open(path.toLocal8Bit().toStdString()))
        return QStringLiteral("---");
    return FormatBitfileDate(QString::fromStdString(bitfile.GetDate()));
}

QString DesignBitfileDate(uint32_t designId)
{
    // A missing bitfile arrives as the path "---", which normally cannot be opened, so the date
    // becomes "---" as well.
    return BitfileDateText(DesignBitfilePath(designId));
}

QString DesignMenuText(uint32_t designId)
{
    return QStringLiteral("%1 - %2").arg(DesignDisplayName(designId), DesignBitfileDate(designId));
}

// Unlike DesignBitfilePath, this builds the path without testing that the file exists.
std::string BitfilePathForDevice(uint32_t deviceId)
{
    return QDir(FirmwareFolder()).filePath(DesignBitfileName(deviceId)).toLocal8Bit().toStdString();
}

void PowerOffComputer()
{
    // logind decides whether this user may power off; without it nothing happens.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (manager.isValid())
        manager.call(QStringLiteral("PowerOff"), false);
}
