// TestConfig: benchtool's process-wide test settings over QSettings (user
// scope, organisation "zav", application "BenchTool"). Values read from the
// store are checked against the tables, so a hand-edited file never leaves a
// key that names no row.
#pragma once

#include <QSettings>
#include <QString>

struct CodecRow;
struct ResolutionRow;

class TestConfig
{
public:
    // The process-wide object; the first call creates it and loads it.
    static TestConfig *instance();

    void load();
    void save();

    // The rows the current settings name (always valid after load()).
    const ResolutionRow &driveResolutionRow() const;
    const ResolutionRow &deviceResolutionRow() const;
    const CodecRow &codecRow() const;
    // Bytes of the file-size row named by diskSize.
    quint64 testFileSize() const;

    QString diskDrive;
    QString codec = QStringLiteral("yuv10b");
    QString driveResolution = QStringLiteral("hd1080i");
    int diskSize = 2;
    QString deviceResolution = QStringLiteral("hd1080i");
    int pixelFmt = 1;
    bool unbuffered = true;
    bool runMode = false;
    bool filePerFrame = false;

private:
    TestConfig();
    void validate();
    void logValues() const;
    QSettings m_store;
};

// Bytes of the file-size row whose id is the setting diskSize.
quint64 testFileSize();
