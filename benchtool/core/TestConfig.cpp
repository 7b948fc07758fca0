// TestConfig: loading, validating and saving benchtool's nine settings.
#include "benchtool/core/TestConfig.h"

#include "benchtool/core/TestTables.h"

#include <QDebug>

namespace {
// The defaults must name existing table rows: the row getters below dereference the lookup of a
// default without a null check.
const char *const kDefaultCodec = "yuv10b";
const char *const kDefaultResolution = "hd1080i";
// An id for findFileSize(), not a number of bytes.
constexpr int kDefaultDiskSize = 2;
constexpr int kDefaultPixelFmt = 1;
} // namespace

TestConfig::TestConfig()
    : m_store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zav"), QStringLiteral("BenchTool"))
{
}

// The lambda runs once, on the first call, and C++ makes other threads wait until load() is done.
// The object is never deleted, so the pointer stays good until the process ends.
TestConfig *TestConfig::instance()
{
    static TestConfig *config = [] {
        auto *c = new TestConfig;
        c->load();
        return c;
    }();
    return config;
}

// Can be called again to take over values from the store; fields changed since the last save() are
// then lost.
void TestConfig::load()
{
    // Picks up changes other processes made to the store before the values are read.
    m_store.sync();
    diskDrive = m_store.value(QStringLiteral("diskDrive"), QString()).toString();
    codec = m_store.value(QStringLiteral("codec"), QString::fromLatin1(kDefaultCodec)).toString();
    pixelFmt = m_store.value(QStringLiteral("pixelFmt"), kDefaultPixelFmt).toInt();
    driveResolution = m_store.value(QStringLiteral("driveResolution"), QString::fromLatin1(kDefaultResolution)).toString();
    deviceResolution = m_store.value(QStringLiteral("deviceResolution"), QString::fromLatin1(kDefaultResolution)).toString();
    // The default covers only a missing key. Text that is not a number reads as 0, which
    // validate() then has to find among the ids or replace.
    diskSize = m_store.value(QStringLiteral("diskSize"), kDefaultDiskSize).toInt();
    unbuffered = m_store.value(QStringLiteral("unbuffered"), true).toBool();
    runMode = m_store.value(QStringLiteral("runMode"), false).toBool();
    filePerFrame = m_store.value(QStringLiteral("filePerFrame"), false).toBool();
    // Runs after all fields are read and before they are logged, so the log shows the values
    // really in use.
    validate();
    logValues();
}

// A settings file edited by hand may name rows that do not exist; such a
// value falls back to its default (with a warning) instead of being used.
void TestConfig::validate()
{
    if (!findCodec(codec)) {
        qWarning() << "TestConfig: unknown codec" << codec << "- using" << kDefaultCodec;
        codec = QString::fromLatin1(kDefaultCodec);
    }
    if (!findResolution(driveResolution)) {
        qWarning() << "TestConfig: unknown disk resolution" << driveResolution << "- using" << kDefaultResolution;
        driveResolution = QString::fromLatin1(kDefaultResolution);
    }
    if (!findResolution(deviceResolution)) {
        qWarning() << "TestConfig: unknown device resolution" << deviceResolution << "- using" << kDefaultResolution;
        deviceResolution = QString::fromLatin1(kDefaultResolution);
    }
    // Each field is checked on its own, so one bad value does not reset the others.
    if (!findFileSize(diskSize)) {
        qWarning() << "TestConfig: unknown file size id" << diskSize << "- using" << kDefaultDiskSize;
        diskSize = kDefaultDiskSize;
    }
    // Ids of 4 and more mean 10-bit RGB (kept); a negative id has no row.
    if (pixelFmt < 0) {
        qWarning() << "TestConfig: unknown pixel format id" << pixelFmt << "- using" << kDefaultPixelFmt;
        pixelFmt = kDefaultPixelFmt;
    }
}

void TestConfig::logValues() const
{
    qDebug() << diskDrive << codec << pixelFmt << driveResolution << deviceResolution << diskSize
             << (unbuffered ? "true" : "false");
}

void TestConfig::save()
{
    // The fields are public and may have been set to anything since load(). Checking here corrects
    // the fields themselves as well as what goes into the store.
    validate();
    m_store.setValue(QStringLiteral("diskDrive"), diskDrive);
    m_store.setValue(QStringLiteral("codec"), codec);
    m_store.setValue(QStringLiteral("pixelFmt"), pixelFmt);
    m_store.setValue(QStringLiteral("driveResolution"), driveResolution);
    m_store.setValue(QStringLiteral("deviceResolution"), deviceResolution);
    m_store.setValue(QStringLiteral("diskSize"), diskSize);
    m_store.setValue(QStringLiteral("unbuffered"), unbuffered);
    m_store.setValue(QStringLiteral("runMode"), runMode);
    m_store.setValue(QStringLiteral("filePerFrame"), filePerFrame);
    // Writes the values out now instead of leaving it to a later moment chosen by QSettings.
    m_store.sync();
    logValues();
}

// Looks the name up on each call, so a field changed after load() takes effect at once. A name
// without a row gives the default row but leaves the field as it is, unlike validate().
const ResolutionRow &TestConfig::driveResolutionRow() const
{
    const ResolutionRow *row = findResolution(driveResolution);
    return row ? *row : *findResolution(QString::fromLatin1(kDefaultResolution));
}

const ResolutionRow &TestConfig::deviceResolutionRow() const
{
    const ResolutionRow *row = findResolution(deviceResolution);
    return row ? *row : *findResolution(QString::fromLatin1(kDefaultResolution));
}

const CodecRow &TestConfig::codecRow() const
{
    const CodecRow *row = findCodec(codec);
    return row ? *row : *findCodec(QString::fromLatin1(kDefaultCodec));
}

quint64 TestConfig::testFileSize() const
{
    const FileSizeRow *row = findFileSize(diskSize);
    // An unknown id gives the size of the default row, so the result does not depend on validate()
    // having run.
    return row ? row->bytes : findFileSize(kDefaultDiskSize)->bytes;
}

quint64 testFileSize()
{
    return TestConfig::instance()->testFileSize();
}
