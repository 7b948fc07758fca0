// The panes' loaders of user files into the settings store: a still image
// (custom test pattern or keyer graphic) and a three-channel LUT text file.
// Problems are shown in message boxes; a refused file leaves the store as it
// was, so the device never gets a half-read table or image.
#include "devicepanel/support/DpSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>

#include <vector>

#include "devicepanel/loaders/ArgbConversion.h"
#include "devicepanel/loaders/LutTextFile.h"

namespace {

// Reads a user's image or LUT file, checks it, converts it in memory and only then writes it to
// the settings store under several keys. Both loaders report a problem with the file through Warn
// and return true only if the file was good and every store call succeeded. Without a settings
// object they return false with no message.
constexpr qint64 kMaxImageBytes = 35389440; // 4096 x 2160 x 4

// Modal: exec returns once the user closes the box, so a loader that warns does not return before
// that.
void Warn(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// Prefix "A" and suffix "Width" give "A Width". The result is a temporary, so its constData is
// valid only within the call it is passed to.
QByteArray Key(const QString& prefix, const char* suffix)
{
    return QStringLiteral("%1 %2").arg(prefix, QLatin1String(suffix)).toUtf8();
}

} // namespace

bool DpSupport::LoadGraphicFile(const QString& keyPrefix, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        Warn(QMessageBox::Warning, QStringLiteral("Cannot find file \"%1\"").arg(name));
        return false;
    }
    QImage image(path);
    if (image.isNull()) {
        Warn(QMessageBox::Warning, QStringLiteral("\"%1\" is not a valid graphics file").arg(name));
        return false;
    }
    // Widened before multiplying, since 40000 x 40000 x 4 does not fit in 32 bits. The limit is on
    // bytes, not on shape: 8192 x 1080 comes to exactly kMaxImageBytes and is accepted.
    const qint64 size = qint64(image.width()) * image.height() * 4;
    if (size > kMaxImageBytes) {
        Warn(QMessageBox::Warning, QStringLiteral("\"%1\" graphics file is too large").arg(name));
        return false;
    }
    const bool alpha = image.hasAlphaChannel();
    // Either format has four bytes per pixel, which fixes the step of 4 below, and gives
    // ConvertImageToArgb its blue, green, red, alpha order on a little-endian machine.
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    ConvertImageToArgb(pixels.constBits(), data.data(), pixels.width(), pixels.height(), 4,
                       int(pixels.bytesPerLine()), alpha);
    DeviceSettings* ds = settings();
    if (!ds)
        return false;
    bool ok = ds->StoreValue(Key(keyPrefix, "Width").constData(), pixels.width());
    // The store call stands left of the && so that it runs even after an earlier one failed; ok
    // still ends up false.
    ok = ds->StoreValue(Key(keyPrefix, "Height").constData(), pixels.height()) && ok;
    ok = ds->StoreValue(Key(keyPrefix, "Size").constData(), int(size)) && ok;
    ok = ds->StoreBlob(Key(keyPrefix, "Data").constData(), data.data(), int(size)) && ok;
    return ok;
}

bool DpSupport::LoadCustomLutFile(const QString& path)
{
    std::vector<double> red(kLutEntries), green(kLutEntries), blue(kLutEntries);
    bool result = false;
    const QString name = QFileInfo(path).fileName();
    if (path.isEmpty()) {
        Warn(QMessageBox::Warning, QStringLiteral("No File Specified"));
    } else if (!QFileInfo::exists(path)) {
        Warn(QMessageBox::Warning, QStringLiteral("Cannot find file \"%1\"").arg(name));
    } else {
        // Zero means a good file, a negative value an unreadable one, and a positive value is the
        // line where bad data starts.
        const int read = ReadLutTextFile(path, red.data(), green.data(), blue.data());
        if (read < 0) {
            Warn(QMessageBox::Critical, QStringLiteral("Read Error: Unable to open or read file \"%1\".").arg(name));
        } else if (read > 0) {
            // A partly good file is not stored: the tables loaded before stay.
            Warn(QMessageBox::Warning,
                 QStringLiteral("File \"%1\" was not loaded.\n\nNote: Incorrect data found starting on line %2.")
                     .arg(name)
                     .arg(read));
            return false;
        } else {
            result = true;
        }
    }
    // Reached with an empty path, a missing file or an unreadable one. Identity ramps then replace
    // the stored tables and the result is still false, unlike a file with a bad line, which has
    // already returned and left them alone.
    if (!result) {
        FillLutIdentityRamp(red.data());
        FillLutIdentityRamp(green.data());
        FillLutIdentityRamp(blue.data());
    }
    DeviceSettings* ds = settings();
    if (!ds)
        return false;
    const int bytes = int(kLutEntries * sizeof(double));
    bool stored = ds->StoreBlob("Custom LUT File Red Data", red.data(), bytes);
    stored = ds->StoreBlob("Custom LUT File Green Data", green.data(), bytes) && stored;
    stored = ds->StoreBlob("Custom LUT File Blue Data", blue.data(), bytes) && stored;
    return result && stored;
}
