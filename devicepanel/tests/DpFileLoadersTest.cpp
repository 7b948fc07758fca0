// Loading user files: LUT text files written by a script with LF, CRLF and
// CR line ends read to the same tables, the line rules and their first bad
// line, a partly bad file that keeps the tables loaded before, the identity
// ramp for a missing file, images made by ImageMagick with and without alpha,
// the size limit, and bounded random damage to LUT text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <cstring>
#include <random>
#include <vector>

#include "devicepanel/loaders/ArgbConversion.h"
#include "devicepanel/loaders/LutTextFile.h"
#include "devicepanel/support/DpSupport.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"

namespace {

// Closes every message box as it opens and keeps its text.
class BoxCloser
{
public:
    // A modal box runs its own event loop while it waits for an answer, so the timer keeps firing
    // inside it. Without that a box opened by the loader would hold the test forever.
    BoxCloser()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            // The cast gives null both when nothing modal is open and when the modal widget is not
            // a message box, so other dialogs are left alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        mTimer.start(5);
    }
    // Texts are added in the order the boxes appear, so last() is the newest message and an empty
    // list means that no box was closed.
    QStringList texts;

private:
    // Declared after texts and so destroyed before it: the timer's lambda cannot run against a
    // list that is already gone.
    QTimer mTimer;
};

// Gives each test the settings of device 0 and a DpSupport bound to them. Files made by a test go
// under mRoot through File().
class LoaderTest : public dptest::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        mSettings = Open(0);
        // The device state and device info stay null, so the loaders tested here have to work from
        // the settings alone.
        mSupport.setShared(nullptr, nullptr, mSettings.get());
    }
    QString File(const char* name) const { return QString::fromStdString(mRoot + "/" + name); }
    // Reads one stored table back from the settings. The buffer starts at -1, outside the table
    // range 0 to 1023, so entries that were not filled in cannot pass for loaded data.
    std::vector<double> Stored(const char* key)
    {
        std::vector<double> v(kLutEntries, -1);
        mSettings->RestoreBlob(key, v.data(), int(v.size() * sizeof(double)), nullptr);
        return v;
    }
    // mSupport is handed a raw pointer to this object. Keep it declared first, so that it is
    // destroyed after mSupport.
    std::unique_ptr<DeviceSettings> mSettings;
    DpSupport mSupport;
};

struct Tables
{
    // Initialisers run in declaration order, so r must come first for g and b to copy it. All
    // three start as zeros.
    std::vector<double> r = std::vector<double>(kLutEntries), g = r, b = r;
    // The tests below expect 0 for a good file, the number of the first bad or absent line counted
    // from 1, and -1 when the file cannot be read at all.
    int read(const QString& path) { return ReadLutTextFile(path, r.data(), g.data(), b.data()); }
};

} // namespace

// Row i holds i, (1023-i)*0.5 and min(1023, 2i), with a comma before the second field and a tab
// before the third. Row 1024 holds 1024 and -0.5, both outside 0 to 1023, and the file must still
// count as good. The script opens with newline='' because Python could otherwise translate the
// line ends it writes.
TEST_F(LoaderTest, ScriptedLutFilesReadAlikeWithEveryLineEnd)
{
    // The script writes one table three times, differing only in line ends.
    const std::string script =
        "import sys\n"
        "rows=['%d,%.3f\\t%d' % (i, (1023-i)*0.5, min(1023, i*2)) for i in range(1025)]\n"
        "for name, end in (('lf', '\\n'), ('crlf', '\\r\\n'), ('cr', '\\r')):\n"
        "    open(sys.argv[1] + '/' + name + '.lut', 'w', newline='').write(end.join(rows) + end)\n";
    QFile py(File("make.py"));
    ASSERT_TRUE(py.open(QIODevice::WriteOnly));
    py.write(script.c_str());
    py.close();
    // The result is not checked here. If the script fails, the files are absent and the reads
    // below give -1 instead of 0.
    zavtest::RunShell("python3 '" + mRoot + "/make.py' '" + mRoot + "'");
    Tables lf, crlf, cr;
    EXPECT_EQ(lf.read(File("lf.lut")), 0);
    EXPECT_EQ(crlf.read(File("crlf.lut")), 0);
    EXPECT_EQ(cr.read(File("cr.lut")), 0);
    EXPECT_EQ(lf.r, crlf.r);
    EXPECT_EQ(lf.g, crlf.g);
    EXPECT_EQ(lf.b, cr.b);
    // Row 1 gives green (1023-1)*0.5 = 511, and row 600 gives blue min(1023, 1200) = 1023.
    EXPECT_EQ(lf.r[1000], 1000);
    EXPECT_DOUBLE_EQ(lf.g[1], 511.0);
    EXPECT_EQ(lf.b[600], 1023);
    // Stored through the loader: the same tables for both line ends.
    BoxCloser closer;
    ASSERT_TRUE(mSupport.LoadCustomLutFile(File("lf.lut")));
    const auto fromLf = Stored("Custom LUT File Green Data");
    ASSERT_TRUE(mSupport.LoadCustomLutFile(File("crlf.lut")));
    EXPECT_EQ(Stored("Custom LUT File Green Data"), fromLf);
    EXPECT_EQ(fromLf, lf.g);
    EXPECT_TRUE(closer.texts.isEmpty());
}

TEST_F(LoaderTest, LineRulesAndFirstBadLine)
{
    // The QFile is closed by its destructor when the lambda returns, so the text is on disk before
    // the reader opens the path.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(File(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return File(name);
    };
    QByteArray lines1024, lines1023;
    for (int i = 0; i < 1024; ++i)
        lines1024 += QByteArray::number(i) + " 1 2\r\n";
    for (int i = 0; i < 1023; ++i)
        lines1023 += QByteArray::number(i) + " 1 2\n";
    Tables t;
    EXPECT_EQ(t.read(write("a", lines1024)), 0);
    EXPECT_EQ(t.r[1024], 1023); // the last line repeats
    EXPECT_EQ(t.read(write("b", lines1023)), 1024);
    // A comma and a blank make an empty field: the line repeats the previous one.
    EXPECT_EQ(t.read(write("c", "5,6,7\n8, 9, 10\n11\t12\t13\n")), 2);
    EXPECT_EQ(t.r[1], 5);
    EXPECT_EQ(t.r[2], 11);
    EXPECT_EQ(t.read(write("d", "-5 x 2000\n")), 2);
    EXPECT_EQ(t.r[0], 0);
    EXPECT_EQ(t.g[0], 0);
    EXPECT_EQ(t.b[0], 1023);
    // One unbroken run of 20501 digits gives -1, as a missing file does, and not a line number.
    EXPECT_EQ(t.read(write("e", QByteArray(20501, '1'))), -1);
    EXPECT_EQ(t.read(File("missing")), -1);
}

// The good file falls from 1023, so its red table differs from both the identity ramp and zeros. A
// loader that reset the tables on a bad file would therefore be noticed.
TEST_F(LoaderTest, PartlyBadFileKeepsTheTablesLoadedBefore)
{
    BoxCloser closer;
    QFile good(File("good.lut"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    for (int i = 0; i < 1025; ++i)
        good.write(QByteArray::number(1023 - i) + " 0 0\n");
    good.close();
    ASSERT_TRUE(mSupport.LoadCustomLutFile(File("good.lut")));
    const auto before = Stored("Custom LUT File Red Data");
    EXPECT_EQ(before[0], 1023);

    QFile bad(File("bad.lut"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("1 2 3\n4 5\n");
    bad.close();
    EXPECT_FALSE(mSupport.LoadCustomLutFile(File("bad.lut")));
    EXPECT_EQ(Stored("Custom LUT File Red Data"), before);
    // Exactly one box in all, so the good load before it showed none.
    ASSERT_EQ(closer.texts.size(), 1);
    EXPECT_TRUE(closer.texts[0].contains(QStringLiteral("line 2"))) << closer.texts[0].toStdString();

    // A missing file stores the identity ramp and says so.
    EXPECT_FALSE(mSupport.LoadCustomLutFile(File("nothere.lut")));
    // The load returned false and yet wrote the tables, so a false result does not mean that the
    // settings are unchanged. The ramp equals its index up to 1023, and entry 1024 repeats 1023.
    const auto ramp = Stored("Custom LUT File Blue Data");
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[700], 700);
    EXPECT_EQ(ramp[1024], 1023);
    EXPECT_EQ(closer.texts.last(), QStringLiteral("Cannot find file \"nothere.lut\""));
    EXPECT_FALSE(mSupport.LoadCustomLutFile(QString()));
    EXPECT_EQ(closer.texts.last(), QStringLiteral("No File Specified"));
}

TEST_F(LoaderTest, ImagesFromImageMagickAreStoredAsArgb)
{
    BoxCloser closer;
    // 3x2 with alpha: an opaque red pixel, a fully transparent blue one.
    zavtest::RunShell("convert -size 3x2 xc:'rgba(0,0,255,0.5)' -fill 'rgba(255,0,0,1)' -draw 'point 0,0' "
                       "-fill none -draw 'matte 1,0 point' PNG32:'" + mRoot + "/a.png'");
    // The first argument is the prefix of the settings keys: " Width", " Height", " Size" and "
    // Data" are appended to it. The size is in bytes, 3 * 2 * 4 = 24.
    ASSERT_TRUE(mSupport.LoadGraphicFile(QStringLiteral("DSK Graphic File"), File("a.png")));
    EXPECT_EQ(mSettings->RestoreValue("DSK Graphic File Width", 0), 3);
    EXPECT_EQ(mSettings->RestoreValue("DSK Graphic File Height", 0), 2);
    EXPECT_EQ(mSettings->RestoreValue("DSK Graphic File Size", 0), 24);
    uint8_t data[24] = {};
    ASSERT_TRUE(mSettings->RestoreBlob("DSK Graphic File Data", data, 24, nullptr));
    // Each pixel is stored as alpha, red, green, blue.
    const uint8_t red[4] = {255, 255, 0, 0}, clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(data, red, 4), 0);
    EXPECT_EQ(std::memcmp(data + 4, clear, 4), 0);
    // Byte 8 is the alpha of the third pixel. Half of 255 is 127.5, so the tolerance accepts
    // either rounding.
    EXPECT_NEAR(data[8], 128, 1);
    EXPECT_NEAR(data[11], 255, 2); // blue

    // Without alpha: alpha 255.
    zavtest::RunShell("convert -size 2x1 xc:'rgb(10,20,30)' PNG24:'" + mRoot + "/b.png'");
    ASSERT_TRUE(mSupport.LoadGraphicFile(QStringLiteral("Custom Test Pattern"), File("b.png")));
    ASSERT_TRUE(mSettings->RestoreBlob("Custom Test Pattern Data", data, 8, nullptr));
    const uint8_t grey[4] = {255, 10, 20, 30};
    EXPECT_EQ(std::memcmp(data, grey, 4), 0);

    // Not an image, and missing: refused, nothing stored.
    QFile junk(File("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    EXPECT_FALSE(mSupport.LoadGraphicFile(QStringLiteral("X"), File("junk.png")));
    EXPECT_EQ(closer.texts.last(), QStringLiteral("\"junk.png\" is not a valid graphics file"));
    EXPECT_FALSE(mSupport.LoadGraphicFile(QStringLiteral("X"), File("none.png")));
    // The default -7 cannot be a real width, so getting it back shows that neither refused file
    // wrote the key.
    EXPECT_EQ(mSettings->RestoreValue("X Width", -7), -7);
}

// The two images differ by a single column, which pins the width limit at 4096 inclusive.
TEST_F(LoaderTest, ImageSizeLimit)
{
    BoxCloser closer;
    QImage wide(4097, 2160, QImage::Format_RGB32);
    wide.fill(Qt::black);
    ASSERT_TRUE(wide.save(File("wide.bmp")));
    EXPECT_FALSE(mSupport.LoadGraphicFile(QStringLiteral("G"), File("wide.bmp")));
    EXPECT_EQ(closer.texts.last(), QStringLiteral("\"wide.bmp\" graphics file is too large"));
    QImage full(4096, 2160, QImage::Format_RGB32);
    full.fill(Qt::white);
    ASSERT_TRUE(full.save(File("full.bmp")));
    EXPECT_TRUE(mSupport.LoadGraphicFile(QStringLiteral("G"), File("full.bmp")));
    EXPECT_EQ(mSettings->RestoreValue("G Size", 0), 4096 * 2160 * 4);
}

TEST_F(LoaderTest, DamagedLutTextNeverLeavesTheRange)
{
    // Without damage these 300 short lines would give 301, the first absent line.
    QByteArray base;
    for (int i = 0; i < 300; ++i)
        base += QByteArray::number(i) + "," + QByteArray::number(i * 3) + "\t" + QByteArray::number(i) + "\r\n";
    // The fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(1234);
    // Signs, point and e let the damage form negative, fractional and very large numbers.
    const char alphabet[] = "0123456789 ,\t\r\n.-e+x";
    for (int round = 0; round < 200; ++round) {
        QByteArray text = base;
        const int edits = 1 + int(random() % 40);
        // The emptiness check also protects the modulo below from a zero divisor.
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const int at = int(random() % uint32_t(text.size()));
            switch (random() % 3) {
            // The -1 leaves out the terminating zero of the array.
            case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: text.remove(at, 1 + int(random() % 8)); break;
            default: text.insert(at, QByteArray(1 + int(random() % 4), alphabet[random() % (sizeof alphabet - 1)]));
            }
        }
        QFile f(File("fuzz.lut"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        Tables t;
        const int result = t.read(File("fuzz.lut"));
        // The file exists and stays small: at most 300 * 13 bytes plus 40 * 4 inserted, or 4060,
        // so -1 is never expected.
        EXPECT_GE(result, 0);
        EXPECT_LE(result, kLutEntries);
        for (int i = 0; i < kLutEntries; ++i) {
            ASSERT_GE(t.r[i], 0);
            ASSERT_LE(t.b[i], 1023);
        }
    }
}

// Source pixels are blue, green, red, alpha, so 1,2,3,255 becomes 255,3,2,1. Alpha 0 clears the
// colour as well, while alpha 9 keeps 5,6,7 unscaled.
TEST(DpArgbConversion, ByteOrderAndTransparency)
{
    const uint8_t source[12] = {1, 2, 3, 255, 9, 9, 9, 0, 5, 6, 7, 9};
    uint8_t out[12] = {};
    ConvertImageToArgb(source, out, 3, 1, 4, 12, true);
    const uint8_t expected[12] = {255, 3, 2, 1, 0, 0, 0, 0, 9, 7, 6, 5};
    EXPECT_EQ(std::memcmp(out, expected, 12), 0);
    ConvertImageToArgb(source, out, 1, 1, 4, 12, false);
    EXPECT_EQ(out[0], 255);
}
