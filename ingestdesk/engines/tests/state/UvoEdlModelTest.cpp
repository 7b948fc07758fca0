// The edit-list table model: columns, texts by field, hidden columns, status
// updates and headers over a list built in the test.
#include "ingestdesk/engines/state/UvoEdlModel.h"

#include "media/core/RynDataEdl.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Texts go into the list as paths. Writing to a row that does not exist yet adds it, so a test
// builds its lines simply by naming them. A failed ASSERT leaves only this helper, not the test.
void SetText(RynDataEdl& edl, int key, unsigned row, const char* text)
{
    RynPath path(text);
    ASSERT_EQ(edl.SetTypePathN(key, &path, row), 0);
}

// Reads the display role, the default of data(). An invalid value turns into an empty string, so
// "" can mean either no value or an empty one.
QString Cell(const UvoEdlModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

}  // namespace

TEST(UvoEdlModel, EmptyListHidesEveryOptionalColumn)
{
    RynDataEdl edl;
    UvoEdlModel model(&edl);
    EXPECT_EQ(model.rowCount(), 0);
    // Hidden columns still count, so column numbers stay the same whatever is hidden.
    EXPECT_EQ(model.columnCount(), 13);
    EXPECT_EQ(model.hiddenColumns(), (QList<int>{3, 4, 10, 11, 12}));
}

TEST(UvoEdlModel, TextsRateAndTracksByColumn)
{
    RynDataEdl edl;
    SetText(edl, RynDataEdl::kClipName, 0, "Opening");
    SetText(edl, RynDataEdl::kReel, 0, "TAPE01");
    SetText(edl, RynDataEdl::kDuration, 0, "00:00:02:00");
    SetText(edl, RynDataEdl::kSourceIn, 0, "01:00:10:00");
    SetText(edl, RynDataEdl::kSourceOut, 0, "01:00:12:00");
    SetText(edl, RynDataEdl::kTake, 1, "3");
    // Bit 0 is V1 and bits 1 and 2 are A1 and A2, so 0x7 reads "V1,A12". 0x6 lacks V1 but keeps
    // the comma, giving ",A12".
    ASSERT_EQ(edl.SetType64N(RynDataEdl::kTracks, 0x7, 0), 0);
    ASSERT_EQ(edl.SetType64N(RynDataEdl::kTracks, 0x6, 1), 0);
    // The id is asked from the time base so that the test holds no literal code; 30000 / 1001
    // shows as 29.97.
    const int ntscId = ZAVTimeBase(30000, 1001).GetFrameRateId();
    ASSERT_EQ(edl.SetType64N(RynDataEdl::kRateCode, ntscId, 0), 0);
    UvoEdlModel model(&edl);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Cell(model, 0, 0), "Opening");
    EXPECT_EQ(Cell(model, 0, 2), "TAPE01");
    EXPECT_EQ(Cell(model, 0, 5), "00:00:02:00");
    // kSourceIn and kSourceOut fill columns 6 and 7, headed Mark In and Mark Out. Columns 3 and 4,
    // headed Src In and Src Out, stay empty and are hidden below.
    EXPECT_EQ(Cell(model, 0, 6), "01:00:10:00");
    EXPECT_EQ(Cell(model, 0, 7), "01:00:12:00");
    EXPECT_EQ(Cell(model, 0, 8), "V1,A12");
    EXPECT_EQ(Cell(model, 1, 8), ",A12");
    EXPECT_EQ(Cell(model, 0, 9), "29.97");
    EXPECT_EQ(Cell(model, 1, 9), "");
    EXPECT_EQ(Cell(model, 1, 11), "3");
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    // Take has a value on line 1, so only source in/out, event and scene hide.
    EXPECT_EQ(model.hiddenColumns(), (QList<int>{3, 4, 10, 12}));
}

TEST(UvoEdlModel, TrackTexts)
{
    // Bit n from 1 to 8 adds the digit n after "A": 0x21 has bits 0 and 5, so "V1,A5". Bit 9,
    // 0x200, is no track and adds nothing, not even the comma.
    const struct {
        int64_t bits;
        const char* text;
    } cases[] = {
        {0, ""}, {1, "V1"}, {0x1FF, "V1,A12345678"}, {0x100, ",A8"}, {0x21, "V1,A5"}, {0x200, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UvoEdlModel::tracksText(c.bits), QString::fromLatin1(c.text)) << c.bits;
}

TEST(UvoEdlModel, LongTextsAreCutToTheirByteLimit)
{
    RynDataEdl edl;
    std::string name(300, 'x');
    name.replace(254, 2, "\xC3\xA9");  // a two-byte character across the limit
    SetText(edl, RynDataEdl::kClipName, 0, name.c_str());
    UvoEdlModel model(&edl);
    const QString shown = Cell(model, 0, 0);
    // The two-byte character takes bytes 254 and 255. A cut after 255 bytes would split it, so the
    // whole character goes and the 254 x remain.
    EXPECT_EQ(shown.size(), 254);
    // U+FFFD is what Qt's UTF-8 decoder puts in place of a broken sequence.
    EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
}

TEST(UvoEdlModel, StatusChangesOnlyWhenDifferentAndInRange)
{
    RynDataEdl edl;
    SetText(edl, RynDataEdl::kClipName, 0, "a");
    SetText(edl, RynDataEdl::kClipName, 1, "b");
    UvoEdlModel model(&edl);
    // The spy must be connected before the first change, or that signal would be missed.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setStatus(1, "Ready");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(1, 1));
    EXPECT_EQ(Cell(model, 1, 1), "Ready");
    // None of these three may signal: the same text again, a row just past the two lines, and a
    // negative row.
    model.setStatus(1, "Ready");
    model.setStatus(2, "Ready");
    model.setStatus(-1, "Ready");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Cell(model, 0, 1), "");
}

TEST(UvoEdlModel, HeadersAndWidths)
{
    RynDataEdl edl;
    UvoEdlModel model(&edl);
    const char* titles[] = {"ClipName", "Status", "Tape", "Src In", "Src Out", "Duration", "Mark In",
                            "Mark Out", "Tracks", "Rate", "Event", "Take", "Scene"};
    const int widths[] = {130, 80, 60, 80, 80, 80, 80, 80, 50, 40, 40, 40, 40};
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(UvoEdlModel::columnWidth(c), widths[c]);
        // 1 is the value of Qt::AlignLeft.
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 1);
    }
    // Row headers count from 1 and do not look at the row count: the list is empty here.
    EXPECT_EQ(model.headerData(4, Qt::Vertical).toString(), "5");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Valid columns are 0 to 12; both neighbours give -1.
    EXPECT_EQ(UvoEdlModel::columnWidth(13), -1);
    EXPECT_EQ(UvoEdlModel::columnWidth(-1), -1);
}

TEST(UvoEdlModel, RandomListsReadWithoutFault)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        RynDataEdl edl;
        const unsigned rows = rng() % 6;
        for (unsigned r = 0; r < rows; ++r) {
            for (int key : {RynDataEdl::kEventNumber, RynDataEdl::kClipName, RynDataEdl::kTake, RynDataEdl::kScene,
                            RynDataEdl::kReel, RynDataEdl::kRecordIn, RynDataEdl::kRecordOut, RynDataEdl::kDuration,
                            RynDataEdl::kSourceIn, RynDataEdl::kSourceOut}) {
                std::string text;
                const int length = int(rng() % 300);
                // Bytes run from 1 to 255. A zero would end the text early at c_str(), while the
                // high bytes produce plenty of invalid UTF-8.
                for (int i = 0; i < length; ++i)
                    text += char(rng() % 255 + 1);
                RynPath path(text.c_str());
                edl.SetTypePathN(key, &path, r);
            }
            edl.SetType64N(RynDataEdl::kTracks, int64_t(rng()) << (rng() % 32), r);
            // Codes from -10 to 29, so negative ones are covered as well.
            edl.SetType64N(RynDataEdl::kRateCode, int64_t(rng() % 40) - 10, r);
        }
        UvoEdlModel model(&edl);
        ASSERT_EQ(model.rowCount(), int(rows));
        // Both loops go one step outside the table on each side, where index() returns an invalid
        // index that data() has to accept.
        for (int r = -1; r <= int(rows); ++r) {
            for (int c = -1; c <= 13; ++c) {
                const QVariant v = model.data(model.index(r, c));
                if (r >= 0 && r < int(rows) && c >= 0 && c < 13) {
                    // A text cut to 255 bytes can't decode to more than 255 UTF-16 units, as each
                    // unit takes at least one byte.
                    EXPECT_LE(v.toString().size(), 255);
                }
            }
        }
        // Rows -1 to 6 against at most 5 lines: the update is tried outside the list at both ends.
        model.setStatus(int(rng() % 8) - 1, QStringLiteral("Ready"));
    }
}
