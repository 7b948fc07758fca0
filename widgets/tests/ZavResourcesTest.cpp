// The resources: every image the sheets and the programs' code name loads at
// the size fixed for it, and the image table, the files and the resource
// system agree.
#include "WidgetsTestApp.h"

#include "widgets/ZavStyle.h"

#include <QDirIterator>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Resource path -> size, from the generator's table.
QMap<QString, QSize> tableSizes()
{
    QMap<QString, QSize> sizes;
    const QString text = QString::fromUtf8(WidgetsTest::sourceResource(QStringLiteral("tools/images.table")));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // Blank lines and lines starting with # carry no image.
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        // Splits at runs of white space, so columns may be padded freely. The line is trimmed
        // first, so there is no empty first field.
        const QStringList f = t.split(QRegularExpression(QStringLiteral("\\s+")));
        // A row needs a path, a width and a height; a shorter one is passed over, and further
        // fields are ignored.
        if (f.size() < 3)
            continue;
        QString path = f[0];
        // Paths starting with media/ live under the resources prefix: media/a.png becomes
        // :/resources/media/a.png, while zavapp/media/a.png becomes :/zavapp/media/a.png.
        path = path.startsWith(QLatin1String("media/")) ? QStringLiteral(":/resources/") + path : QStringLiteral(":/") + path;
        // A path listed twice keeps its last size and counts once. A size that is not a number
        // becomes 0, which no loaded image matches.
        sizes.insert(path, QSize(f[1].toInt(), f[2].toInt()));
    }
    return sizes;
}

// Builds the resource path of a slate image from its bare name: "radio" gives
// :/zavapp/media/slate/radio.png.
QString slate(const char *name)
{
    return QStringLiteral(":/zavapp/media/slate/") + QLatin1String(name) + QStringLiteral(".png");
}

}  // namespace

TEST(ZavResources, EveryTableImageIsBuiltInAtItsSize)
{
    // Called at the start of each test that opens images without making a ZavStyle, so that no
    // test depends on another having run first.
    ZavStyle::initResources();
    const QMap<QString, QSize> sizes = tableSizes();
    // An unreadable or empty table would leave the loop below with nothing to check and the test
    // would pass, so a minimum number of rows is required first.
    ASSERT_GE(sizes.size(), 140);
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        const QImage img(it.key());
        EXPECT_FALSE(img.isNull()) << it.key().toStdString();
        EXPECT_EQ(img.size(), it.value()) << it.key().toStdString();
    }
}

TEST(ZavResources, EveryBuiltInImageHasATableRow)
{
    ZavStyle::initResources();
    const QMap<QString, QSize> sizes = tableSizes();
    int seen = 0;
    for (const char *root : {":/zavapp/media", ":/resources/media"}) {
        QDirIterator it(QLatin1String(root), QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".png")))
                continue;
            ++seen;
            EXPECT_TRUE(sizes.contains(path)) << path.toStdString() << " is not drawn by the generator";
        }
    }
    // Each path seen is in the table and no path is seen twice, so equal counts mean that the two
    // sets are the same. A table row without a built-in image makes the counts differ.
    EXPECT_EQ(seen, sizes.size());
}

TEST(ZavResources, EveryImageTheSheetsNameLoads)
{
    // Captures the path between the brackets of url(:/...). Only unquoted paths that start with :/
    // match.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    const QMap<QString, QSize> sizes = tableSizes();
    for (int kind : {1, 2, 3}) {
        const QString sheet = ZavStyle(kind).styleSheet();
        int found = 0;
        for (auto m = url.globalMatch(sheet); m.hasNext();) {
            const QString path = m.next().captured(1);
            ++found;
            const QImage img(path);
            EXPECT_FALSE(img.isNull()) << kind << " " << path.toStdString();
            EXPECT_TRUE(sizes.contains(path)) << path.toStdString();
        }
        // Guards against a sheet in which the pattern finds nothing. Kind 1 needs more than 2
        // uses, kind 2 more than 50 and kind 3 more than 100; an image named twice counts twice.
        EXPECT_GT(found, kind == 3 ? 100 : kind == 2 ? 50 : 2) << kind;
    }
}

TEST(ZavResources, ImagesTheCodeNamesHaveTheirFixedSizes)
{
    ZavStyle::initResources();
    struct Case { QString path; QSize size; };
    QVector<Case> cases = {
        {slate("checkmark"), {12, 12}},
        {slate("remote"), {30, 15}},
        {slate("remote-pressed"), {30, 15}},
        {slate("remote-disabled"), {30, 15}},
        {slate("record2-hover"), {30, 30}},
        {slate("radio"), {16, 16}},
        {slate("radio-checked-disabled"), {16, 16}},
        {slate("plusbutton"), {18, 18}},
        {slate("minusbutton-pressed"), {18, 18}},
        {slate("arrow-up"), {16, 16}},
        {slate("arrow-down"), {16, 16}},
        {QStringLiteral(":/resources/media/audiometers-enabled-on.png"), {7, 156}},
        {QStringLiteral(":/resources/media/audiometers-enabled-off.png"), {7, 156}},
        {QStringLiteral(":/resources/media/audiometers-disabled-on.png"), {7, 156}},
        {QStringLiteral(":/resources/media/audiometers-disabled-off.png"), {7, 156}},
        {QStringLiteral(":/resources/media/audiometers-offline.png"), {7, 156}},
        {QStringLiteral(":/resources/media/audiometers-marks.png"), {15, 172}},
    };
    // The timeline's marks are as wide as its mark width (11) and its handle
    // as its handle width (16).
    for (const char *n : {"timeline-inpoint", "timeline-outpoint"})
        cases.append({slate(n), {11, 20}});
    cases.append({slate("timeline-handle"), {16, 28}});
    cases.append({slate("timeline-active-area"), {4, 10}});
    for (const char *g : {"video", "audio-video", "audio", "edl", "still-image", "unknown"}) {
        cases.append({slate(g), {16, 16}});
        // The joined name is a temporary that lives until the end of this statement, by which time
        // slate() has copied it into the path.
        cases.append({slate((QByteArray(g) + "-offline").constData()), {16, 16}});
    }
    // Eighteen names in four forms give 72 images of 30 x 30; the empty form is the normal state.
    for (const char *t : {"loop", "backward", "play", "pause", "forward", "step-forward", "step-backward", "tape",
                          "record2", "camera", "inpoint", "outpoint", "pencil", "mark-in", "mark-out", "plus", "trash",
                          "stop"})
        for (const char *form : {"", "-hover", "-pressed", "-disabled"})
            cases.append({slate((QByteArray(t) + form).constData()), {30, 30}});
    for (const Case &c : cases) {
        const QImage img(c.path);
        // An image that fails to load has an empty size, so this comparison reports a missing file
        // as well.
        EXPECT_EQ(img.size(), c.size) << c.path.toStdString();
    }
}

TEST(ZavResources, StatesOfAnImageDiffer)
{
    // Each state form must be visibly its own image, not a copy.
    ZavStyle::initResources();
    for (const char *base : {"play", "button", "checkbox", "radio-checked", "slider-handle", "plusbutton"}) {
        QSet<QByteArray> seen;
        for (const char *form : {"", "-hover", "-pressed", "-disabled"}) {
            const QImage img(slate((QByteArray(base) + form).constData()));
            // Stops here on a missing image, because a null image has no pixels to read below.
            ASSERT_FALSE(img.isNull()) << base << form;
            // This constructor copies the pixels, so the set stays valid after the image is gone.
            // Equal pixels fall together in the set, so four entries mean four different images.
            seen.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())));
        }
        EXPECT_EQ(seen.size(), 4) << base;
    }
}
