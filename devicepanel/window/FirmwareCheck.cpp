// Compares the design loaded on a device with its bitfile in the firmware
// folder, by the two design dates (yyyy/mm/dd texts compare byte-wise).
#include "devicepanel/window/FirmwareCheck.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <string>

#include "sdk/src/CVRDBitfile.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDDeviceIDs.h"

namespace {

// The firmware folder: value "firmwarePath" of the per-user "Software\Zav"
// key, kept as a small key file under the user's configuration folder.
QString FirmwareFolder()
{
    // The generic location does not depend on the application's name, so programs of the same user
    // share this file. Without the entry the result is an empty string.
    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zav/Zav.conf");
    QSettings keys(file, QSettings::IniFormat);
    return keys.value(QStringLiteral("firmwarePath")).toString();
}

std::string BitfilePathForDevice(uint32_t deviceId)
{
    const QString folder = FirmwareFolder();
    // The file name is the device's ID text plus ".bit", so a bitfile must carry exactly that name
    // to be found.
    const std::string name = DeviceIDToString(VRDDeviceID(int32_t(deviceId)), false) + ".bit";
    return QDir(folder).filePath(QString::fromStdString(name)).toStdString();
}

} // namespace

int CompareDeviceFirmwareWithDisk(const VRDDeviceInfo& info, QString& error)
{
    // Cleared first because callers may reuse the string. It is also filled for the results 1 and
    // -1, so a text in it does not by itself mean that the check failed.
    error.clear();
    const std::string path = BitfilePathForDevice(uint32_t(info.deviceID));
    const QString name = QString::fromStdString(info.name);
    // The unique_ptr destroys the card object on every return path below.
    std::unique_ptr<CVRDCard> card(new CVRDCard(info.boardIndex, false, 256, nullptr));
    if (!card->IsOpen()) {
        error = QStringLiteral("device '%1' not open").arg(name);
        return kFirmwareCheckFailed;
    }
    uint32_t length = 0;
    std::string installedDate, installedTime;
    if (!card->GetInstalledBitfileInfo(length, installedDate, installedTime)) {
        error = QStringLiteral("GetInstalledBitfileInfo failed for device '%1'").arg(name);
        return kFirmwareCheckFailed;
    }
    CVRDBitfile bitfile;
    if (!bitfile.Open(path)) {
        error = QString::fromStdString(bitfile.GetLastError());
        return kFirmwareCheckFailed;
    }
    const std::string& fileDate = bitfile.GetDate();
    // Only the dates decide; the installed time is read but not compared. Byte order equals date
    // order because the fields run from year to day and are zero-padded: "02" sorts before "11",
    // while a bare "2" would not.
    if (installedDate == fileDate)
        return 0;
    if (installedDate > fileDate) {
        error = QStringLiteral("on-device firmware %1 newer than on-disk bitfile firmware %2")
                    .arg(QString::fromStdString(installedDate), QString::fromStdString(fileDate));
        return 1;
    }
    error = QStringLiteral("on-device firmware %1 older than on-disk bitfile firmware %2")
                .arg(QString::fromStdString(installedDate), QString::fromStdString(fileDate));
    return -1;
}
