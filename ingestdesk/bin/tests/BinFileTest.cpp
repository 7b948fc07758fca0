// Bin files: the JSON array written by the bin and read back by it and by
// Python's json module, atomic saves with a message on failure, loads that
// say why they failed, the new/save/open commands, items handed in as maps,
// and random mutations of a bin file that the reader must survive.
#include "BinTestApp.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace UvoBrowserColumns;

namespace {

// Builds one element in the shape a bin file stores: a map whose column_data list holds the path
// at index 0, the name at 1 and the id at 2. The child_list key is present only when there are
// children, so a file and an empty folder look alike here.
QVariantMap itemMap(const QString &path, const QString &name, const QVariantList &children = {})
{
    QVariantList data{path, name, QStringLiteral("{id-%1}").arg(name)};
    // The list must reach its full length before the writes by position below, because
    // QVariantList's operator[] needs an index that already exists. Three values are given, so 21
    // nulls are added to make 24.
    while (data.size() < Count)
        data.append(QVariant());
    data[position(Rate)] = QStringLiteral("29.97");
    // Quotes, a backslash and a line break have to be escaped in JSON, and the last two characters
    // lie outside ASCII, so a slip in escaping or encoding shows up when the trees are compared.
    data[position(MetaAuthor)] = QStringLiteral("Ann \"quote\" \\ back\nslash <=> \u00e9\u4e2d");
    QVariantMap map;
    map.insert(QStringLiteral("column_data"), data);
    if (!children.isEmpty())
        map.insert(QStringLiteral("child_list"), children);
    return map;
}

QVariantList sampleTree()
{
    return {itemMap(QStringLiteral("/media/a.mov"), QStringLiteral("a.mov")),
            itemMap(QStringLiteral("/media/f"), QStringLiteral("f"),
                    {itemMap(QStringLiteral("/media/f/b.mov"), QStringLiteral("b.mov")),
                     itemMap(QStringLiteral("/media/f/g"), QStringLiteral("g"),
                             {itemMap(QStringLiteral("/media/f/g/c.wav"), QStringLiteral("c.wav"))})}),
            itemMap(QStringLiteral("/media/d.ale"), QStringLiteral("d.ale"))};
}

// Turns the model's probing of new items off in the constructor, before a test can add anything,
// so each test that adds items through a Bin runs with it off.
struct Bin {
    Bin() { browser.model()->setProbeNewItems(false); }
    UvoBrowser browser;
};

// A file that cannot be opened gives the same empty array as an empty file, so callers that care
// about the difference must check for the file themselves.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BinFile : public ::testing::Test {
protected:
    // The browser keeps the last bin folder and reads the import folder through QSettings, which
    // outlives a single test. Clearing it first keeps one test's folders from deciding another's
    // results. The temporary folder needs no such step, since GoogleTest builds a new fixture for
    // each test.
    void SetUp() override { BinTest::clearSettings(); }
    BinTest::TempFolder tmp;
};

} // namespace

TEST_F(BinFile, SaveAndLoadKeepTheTreeOrderAndValues)
{
    Bin first;
    first.browser.addBinItems(sampleTree());
    // Neither new nor new/folder exists yet, so the save has to create both. The two dots in the
    // name matter as well: the bin's name ends at the first one, giving "show" and not
    // "show.day1".
    const QString file = tmp.path(QStringLiteral("new/folder/show.day1.uvbin"));
    ASSERT_TRUE(first.browser.saveBinFile(file));
    EXPECT_EQ(first.browser.binName(), QStringLiteral("show"));
    EXPECT_EQ(first.browser.lastBinFile(), file);
    EXPECT_EQ(QSettings().value(QStringLiteral("prefs/last_bin_dir")).toString(), tmp.path(QStringLiteral("new/folder")));

    Bin second;
    // The spy is attached before the load because it counts only signals sent while it exists.
    QSignalSpy added(&second.browser, &UvoBrowser::itemAdded);
    ASSERT_TRUE(second.browser.loadBinFile(file, true));
    EXPECT_EQ(second.browser.binItemMaps(), first.browser.binItemMaps());
    EXPECT_EQ(second.browser.binItems(),
              QStringList({QStringLiteral("/media/a.mov"), QStringLiteral("/media/f/b.mov"),
                           QStringLiteral("/media/f/g/c.wav"), QStringLiteral("/media/d.ale")}));
    // Six items are loaded but four signals arrive, the same number as the paths listed by
    // binItems(), which leaves out the folders f and g.
    EXPECT_EQ(added.count(), 4);
    // Loading without clearing appends.
    ASSERT_TRUE(second.browser.loadBinFile(file, false));
    // Three top-level items are there already and three more arrive with the same paths and ids,
    // so a bin file load does not drop duplicates.
    EXPECT_EQ(second.browser.binItemMaps().size(), 6);
    // The file is compact, keys sorted, column_data holds 24 values.
    const QByteArray text = readAll(file);
    // The first element is a file without children, so its text opens with column_data. A folder's
    // text opens with child_list instead, because "child_list" sorts before "column_data".
    EXPECT_TRUE(text.startsWith("[{\"column_data\":[\"/media/a.mov\""));
    EXPECT_TRUE(text.contains("{\"child_list\":[{\"column_data\""));
}

TEST_F(BinFile, PythonJsonReadsWhatWeWriteAndWeReadWhatItWrites)
{
    ZAV_NEED_TOOLS("python3");
    Bin first;
    first.browser.addBinItems(sampleTree());
    const QString ours = tmp.path(QStringLiteral("ours.uvbin"));
    const QString theirs = tmp.path(QStringLiteral("theirs.uvbin"));
    ASSERT_TRUE(first.browser.saveBinFile(ours));
    int status = -1;
    // The script checks the shape of each element, then prints each path with a parent ahead of
    // its children. A failed assert ends Python with a non-zero status, which the test checks
    // first. It writes the data back indented and with raw non-ASCII characters, so our reader
    // also meets a layout its own writer does not produce. The script sits in single quotes for
    // the shell and so may use only double quotes inside.
    const QString out = BinTest::run(
        QStringLiteral(
            "python3 -c 'import json,sys\n"
            "d=json.load(open(sys.argv[1]))\n"
            "def walk(items):\n"
            "  for i in items:\n"
            "    assert len(i[\"column_data\"])==24, i\n"
            "    assert set(i)<= {\"column_data\",\"child_list\"}\n"
            "    yield i[\"column_data\"][0]\n"
            "    yield from walk(i.get(\"child_list\",[]))\n"
            "print(\",\".join(walk(d)))\n"
            "print(d[0][\"column_data\"][%1])\n"
            "json.dump(d,open(sys.argv[2],\"w\"),indent=2,ensure_ascii=False)' '%2' '%3'")
            .arg(position(MetaAuthor))
            .arg(ours, theirs),
        &status);
    ASSERT_EQ(status, 0) << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("/media/a.mov,/media/f,/media/f/b.mov,/media/f/g,/media/f/g/c.wav,/media/d.ale"));
    // The author text contains a line break, so Python prints it over two lines, which are joined
    // again here before the comparison.
    EXPECT_EQ(lines.value(1) + QLatin1Char('\n') + lines.value(2),
              QStringLiteral("Ann \"quote\" \\ back\nslash <=> \u00e9\u4e2d"));

    Bin second;
    ASSERT_TRUE(second.browser.loadBinFile(theirs, true));
    EXPECT_EQ(second.browser.binItemMaps(), first.browser.binItemMaps());
}

TEST_F(BinFile, FailedLoadsChangeNothingAndSayWhy)
{
    Bin bin;
    // The bin is filled first so that a load which empties the tree before it has checked the file
    // would be noticed.
    bin.browser.addBinItems(sampleTree());
    const QVariantList before = bin.browser.binItemMaps();
    // Each reason is a fragment looked for in the error message. Text that ends in the middle of
    // an array must be reported as a JSON problem, while an object or a bare number must be
    // reported as not being a list.
    struct Case {
        const char *name;
        QByteArray text;
        const char *reason;
    } cases[] = {
        {"broken.uvbin", "[{\"column_data\":[\"/x\"", "JSON"},
        {"object.uvbin", "{\"column_data\":[\"/x\"]}", "list"},
        {"number.uvbin", "42", "list"},
    };
    for (const Case &c : cases) {
        QFile f(tmp.path(QLatin1String(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        QString error;
        // The load is asked to clear the bin, yet the old tree must still be there afterwards, so
        // the file has to be read and checked before anything is removed.
        EXPECT_FALSE(bin.browser.loadBinFile(f.fileName(), true, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(bin.browser.binItemMaps(), before);
    }
    QString error;
    EXPECT_FALSE(bin.browser.loadBinFile(tmp.path(QStringLiteral("missing.uvbin")), true, &error));
    EXPECT_FALSE(error.isEmpty());

    // Opening through the menu shows the reason and keeps the last bin.
    BinTest::BoxRecorder boxes;
    // The file object.uvbin is still in the folder from the loop above, and it is handed over as
    // the user's choice in the open dialog.
    BinTest::FileAnswers files({tmp.path(QStringLiteral("object.uvbin"))});
    // This path differs from the file about to be opened, so a failed open that recorded its own
    // file as the last bin would change it.
    bin.browser.rememberLastBin(QStringLiteral("/somewhere/else.uvbin"));
    bin.browser.openBin();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("object.uvbin")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("list")));
    EXPECT_EQ(bin.browser.lastBinFile(), QStringLiteral("/somewhere/else.uvbin"));
    EXPECT_EQ(bin.browser.binItemMaps(), before);
}

TEST_F(BinFile, AFailedSaveWarnsAndLeavesTheOldFileWhole)
{
    Bin bin;
    bin.browser.addBinItems(sampleTree());
    const QString good = tmp.path(QStringLiteral("good.uvbin"));
    // This save succeeds and makes good.uvbin the last bin file, the value that the failed saves
    // below must leave alone.
    ASSERT_TRUE(bin.browser.saveBinFile(good));
    const QByteArray saved = readAll(good);

    // A folder that cannot be made (its parent is a file).
    QFile blocker(tmp.path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(bin.browser.saveBinFile(tmp.path(QStringLiteral("blocker/sub/x.uvbin")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bin.browser.lastBinFile(), good);

    // Through "Save Bin As..." the failure is shown.
    {
        BinTest::BoxRecorder boxes;
        BinTest::FileAnswers files({tmp.path(QStringLiteral("blocker/sub/x.uvbin"))});
        EXPECT_FALSE(bin.browser.saveBinAs());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("could not be saved")));
    }
    // A file that cannot be replaced (a folder stands in its place) keeps nothing half-written.
    ASSERT_TRUE(QDir().mkpath(tmp.path(QStringLiteral("taken.uvbin"))));
    EXPECT_FALSE(bin.browser.saveBinFile(tmp.path(QStringLiteral("taken.uvbin"))));
    EXPECT_EQ(readAll(good), saved);
    // Hidden files are listed too, so a temporary file left beside the target would appear here.
    // The folder taken.uvbin does not, because only files are asked for, and QDir sorts by name by
    // default, which fixes the expected order.
    const QStringList left = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({QStringLiteral("blocker"), QStringLiteral("good.uvbin")}));
}

TEST_F(BinFile, NewBinKeepsTheOpenBinWhenItsSaveIsCancelled)
{
    Bin bin;
    bin.browser.addBinItems(sampleTree());
    {
        // With no answers to give, the dialog behaves as if it was cancelled. It must still have
        // been asked once, and the three top-level items must remain.
        BinTest::FileAnswers cancel({});
        bin.browser.newBin();
        EXPECT_EQ(cancel.asked, 1);
    }
    EXPECT_EQ(bin.browser.binItemMaps().size(), 3);
    {
        // Now the dialog gets a file name, so the bin is saved first and only then emptied. Both
        // the bin's name and its last file go back to "Untitled".
        BinTest::FileAnswers save({tmp.path(QStringLiteral("kept.uvbin"))});
        bin.browser.newBin();
        EXPECT_EQ(save.asked, 1);
    }
    EXPECT_TRUE(bin.browser.binItemMaps().isEmpty());
    EXPECT_EQ(bin.browser.binName(), QStringLiteral("Untitled"));
    EXPECT_EQ(bin.browser.lastBinFile(), QStringLiteral("Untitled"));
    EXPECT_TRUE(QFile::exists(tmp.path(QStringLiteral("kept.uvbin"))));
    // An empty untitled bin saves without asking.
    BinTest::FileAnswers none({});
    EXPECT_TRUE(bin.browser.saveBin());
    EXPECT_EQ(none.asked, 0);
    // The remembered file of a saved bin is written in place.
    ASSERT_TRUE(bin.browser.loadBinFile(tmp.path(QStringLiteral("kept.uvbin")), true));
    // With a real path remembered, saveBin() has somewhere to write and needs no dialog.
    bin.browser.rememberLastBin(tmp.path(QStringLiteral("kept.uvbin")));
    EXPECT_TRUE(bin.browser.saveBin());
    EXPECT_EQ(none.asked, 0);
}

TEST_F(BinFile, LastBinDirFallsBackToTheImportFolder)
{
    Bin bin;
    // The import folder answers only while no bin folder is known. A bare file name such as
    // relative.uvbin carries no folder, so the fallback still holds after it. A full path then
    // takes over.
    QSettings().setValue(QStringLiteral("prefs/import_path"), QStringLiteral("/imports"));
    EXPECT_EQ(bin.browser.lastBinDir(), QStringLiteral("/imports"));
    bin.browser.rememberLastBin(QStringLiteral("relative.uvbin"));
    EXPECT_EQ(bin.browser.lastBinDir(), QStringLiteral("/imports"));
    bin.browser.rememberLastBin(tmp.path(QStringLiteral("x.uvbin")));
    EXPECT_EQ(bin.browser.lastBinDir(), tmp.path());
}

TEST_F(BinFile, ItemMapsAddOnceByIdAndLoggedClipsAlways)
{
    Bin bin;
    QVariantMap map;
    map.insert(QStringLiteral("file_path"), tmp.path(QStringLiteral("gone.mov")));
    map.insert(QStringLiteral("id"), QStringLiteral("{clip-1}"));
    map.insert(QStringLiteral("tape"), QStringLiteral("T001"));
    map.insert(QStringLiteral("not_a_column"), QStringLiteral("ignored"));
    bin.browser.addItemWithMap(map);
    // The second call brings an id the bin already holds, so nothing is added and one item
    // remains.
    bin.browser.addItemWithMap(map);
    QVariantList maps = bin.browser.binItemMaps();
    ASSERT_EQ(maps.size(), 1);
    const QVariantList data = maps[0].toMap().value(QStringLiteral("column_data")).toList();
    // Values come in under their column keys and must end up at that column's position in the
    // list, while file_path fills index 0.
    EXPECT_EQ(data.value(position(Tape)).toString(), QStringLiteral("T001"));
    EXPECT_EQ(data.value(position(Id)).toString(), QStringLiteral("{clip-1}"));
    EXPECT_EQ(data.value(0).toString(), tmp.path(QStringLiteral("gone.mov")));
    // Logged clips skip the check on the id: the same map goes in twice more, which takes the bin
    // from 1 item to 3.
    bin.browser.handleLoggedClip(map);
    bin.browser.handleLoggedClip(map);
    EXPECT_EQ(bin.browser.binItemMaps().size(), 3);

    QSignalSpy added(&bin.browser, &UvoBrowser::itemAdded);
    // The empty path in the middle is passed over and the null list below does nothing, so two
    // signals arrive and the bin grows from 3 items to 5.
    const QStringList paths{tmp.path(QStringLiteral("p1.mov")), QString(), tmp.path(QStringLiteral("p2.mov"))};
    bin.browser.addItemsWithPaths(&paths);
    bin.browser.addItemsWithPaths(nullptr);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(bin.browser.binItemMaps().size(), 5);
}

TEST_F(BinFile, RandomlyMutatedBinFilesLoadOrFailCleanly)
{
    Bin source;
    source.browser.addBinItems(sampleTree());
    const QString good = tmp.path(QStringLiteral("good.uvbin"));
    ASSERT_TRUE(source.browser.saveBinFile(good));
    const QByteArray original = readAll(good);
    // The fixed seed gives the same edits on each run of a build, so a failing round can be
    // repeated.
    std::mt19937 random(20261217);
    // These are mostly the characters JSON is built from, so such an edit tends to hit the
    // structure and not just a value. The picking code below uses sizeof minus one to leave out
    // the terminating zero.
    const char tokens[] = "[]{},:\"\\0123456789null-e.";
    Bin bin;
    int loaded = 0;
    // The reader's debug line for each unparsable file is expected here.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (int round = 0; round < 400; ++round) {
        QByteArray text = original;
        // Between 1 and 8 edits are made, each removing at most 16 bytes, so at most 128 bytes go.
        // The six items need more than that for their commas alone (6 times 23 is 138), which
        // keeps the size above zero for the modulo below.
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const int at = int(random() % uint32_t(text.size()));
            switch (random() % 4) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text[at] = tokens[random() % (sizeof tokens - 1)]; break;
            case 2: text.remove(at, 1 + int(random() % 16)); break;
            // Copies 1 to 32 bytes from anywhere in the text to another place, which repeats real
            // pieces of the file such as brackets, keys and values.
            default: text.insert(at, text.mid(int(random() % uint32_t(text.size())), 1 + int(random() % 32)));
            }
        }
        // About one round in five is also cut short. The size plus one allows any length from an
        // empty file up to the whole text.
        if (random() % 5 == 0)
            text.truncate(int(random() % uint32_t(text.size() + 1)));
        const QString path = tmp.path(QStringLiteral("m.uvbin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QString error;
        if (bin.browser.loadBinFile(path, true, &error)) {
            ++loaded;
            // Edits can add or drop values inside column_data, but a loaded top-level item must
            // still give back exactly 24.
            for (const QVariant &item : bin.browser.binItemMaps())
                EXPECT_EQ(item.toMap().value(QStringLiteral("column_data")).toList().size(), Count);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    qInstallMessageHandler(previous);
    // At least one mutated file has to load, or the check on loaded items would never have run.
    EXPECT_GT(loaded, 0);
}

// The save dialog calls bin files what they are and suggests a bin file's
// name, not the start folder's ("Documents"); a name typed without the
// extension gets it.
TEST_F(BinFile, SaveDialogSuggestsABinFileNameAndFilter)
{
    Bin bin;
    bin.browser.addBinItems(sampleTree());
    // The answer has no extension, so the file expected below is "day one.uvbin".
    BinTest::FileAnswers files({tmp.path(QStringLiteral("day one"))});
    ASSERT_TRUE(bin.browser.saveBinAs());
    EXPECT_EQ(files.filter, QStringLiteral("Bin files (*.uvbin)"));
    EXPECT_FALSE(files.filter.contains(QStringLiteral("XML")));
    // The start path handed to the dialog ends in a file name, and for a bin not saved yet that is
    // the Untitled one.
    EXPECT_EQ(QFileInfo(files.folder).fileName(), QStringLiteral("Untitled.uvbin"));
    EXPECT_TRUE(QFile::exists(tmp.path(QStringLiteral("day one.uvbin"))));
    EXPECT_EQ(bin.browser.binName(), QStringLiteral("day one"));
    // Saved again under another name: the bin's own name is suggested.
    files.answer = QStringList{tmp.path(QStringLiteral("day two.uvbin"))};
    ASSERT_TRUE(bin.browser.saveBinAs());
    EXPECT_EQ(QFileInfo(files.folder).fileName(), QStringLiteral("day one.uvbin"));
    {
        // The dialog is cancelled, since only the filter it was given is of interest.
        BinTest::FileAnswers open({});
        bin.browser.openBin();
        EXPECT_EQ(open.filter, QStringLiteral("Bin files (*.uvbin)"));
    }
}
