// The edit-list table: texts straight from the list's lines, the rate code
// as frames per second, the track bits as "V1,A12", and a status per row.
#include "ingestdesk/engines/state/UvoEdlModel.h"

#include "media/core/RynDataEdl.h"

#include <string>

// Presents an edit list as a Qt table by mapping each column through kColumns to a field number,
// which data then reads from the list on demand. Nothing but the status texts and the set of
// hidden columns is kept in the model; both are set up in the constructor from the rows present
// then. The order of the entries is the order of the sections, and setStatus relies on Status
// being the second one.
const UvoEdlModel::Column UvoEdlModel::kColumns[kColumnCount] = {
    {4, "ClipName", 130, false},
    {kStatusField, "Status", 80, false},
    {9, "Tape", 60, false},
    {10, "Src In", 80, true},
    {11, "Src Out", 80, true},
    {12, "Duration", 80, false},
    {14, "Mark In", 80, false},
    {15, "Mark Out", 80, false},
    {13, "Tracks", 50, false},
    {16, "Rate", 40, false},
    {3, "Event", 40, true},
    {7, "Take", 40, true},
    {8, "Scene", 40, true},
};

namespace {

constexpr int kTracksField = 13;
constexpr int kRateField = 16;
// Texts are shown up to this many bytes, cut on a character boundary.
constexpr size_t kMaxTextBytes = 255;

}  // namespace

// Makes one empty status per row and decides once which columns to hide, so lines added to the
// list later get neither a status slot nor a new look at the hidden columns.
UvoEdlModel::UvoEdlModel(RynDataEdl* edl, QObject* parent) : QAbstractTableModel(parent), m_edl(edl)
{
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i)
        m_status << QString();
    for (int c = 0; c < kColumnCount; ++c) {
        if (!kColumns[c].hideWhenEmpty)
            continue;
        // The scan stops at the first filled line: a single Src In in the list keeps column 3
        // visible.
        bool any = false;
        for (int r = 0; r < rows && !any; ++r)
            any = lineHasValue(kColumns[c].field, r);
        if (!any)
            m_hidden << c;
    }
}

int UvoEdlModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a table have no rows below them.
    if (parent.isValid() || !m_edl)
        return 0;
    int64_t lines = 0;
    if (m_edl->QueryType64(RynDataEdl::kEvents, &lines) != 0 || lines < 0)
        return 0;
    return int(lines);
}

int UvoEdlModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// Bit 0 is the video track and bits 1 to 8 are audio channels 1 to 8; higher bits are ignored. The
// value 7 has bits 0, 1 and 2 set and gives "V1,A12".
QString UvoEdlModel::tracksText(int64_t bits)
{
    QString text;
    if (bits & 1)
        text = QStringLiteral("V1");
    for (int channel = 1; channel <= 8; ++channel) {
        if (!(bits & (int64_t(1) << channel)))
            continue;
        // The letter is written before the first channel and the digits after it simply follow on.
        if (!text.contains(QLatin1Char('A')))
            text += QStringLiteral(",A");
        text += QString::number(channel);
    }
    return text;
}

QString UvoEdlModel::lineText(int field, int row) const
{
    RynPath text;
    if (m_edl->QueryTypePathN(field, &text, unsigned(row)) != 0)
        return QString();
    std::string utf8 = text.GetUtf8();
    if (utf8.size() > kMaxTextBytes) {
        size_t cut = kMaxTextBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character fills
        // bytes 254 to 256, the cut moves from 255 back to 254 and the whole character is dropped.
        while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    return QString::fromStdString(utf8);
}

bool UvoEdlModel::lineHasValue(int field, int row) const
{
    // These two fields are numbers in the list, so zero counts as empty.
    if (field == kTracksField || field == kRateField) {
        int64_t value = 0;
        return m_edl->QueryType64N(field, &value, unsigned(row)) == 0 && value != 0;
    }
    return !lineText(field, row).isEmpty();
}

QVariant UvoEdlModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() < 0 || index.column() >= kColumnCount ||
        index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const int field = kColumns[index.column()].field;
    const int row = index.row();
    if (field == kRateField) {
        int64_t code = 0;
        m_edl->QueryType64N(field, &code, unsigned(row));
        // Both a zero code and a rate without a frame duration show as an empty cell, which also
        // keeps the division below from dividing by zero. A 30000/1001 rate shows as 29.97.
        if (code == 0)
            return QString();
        const ZAVTimeBase rate{int32_t(code)};
        if (rate.GetFrameDuration() == 0)
            return QString();
        return QStringLiteral("%1").arg(double(rate.GetFrameTimeScale()) / double(rate.GetFrameDuration()), 0, 'f', 2);
    }
    if (field == kStatusField)
        return row < m_status.size() ? m_status.at(row) : QString();
    if (field == kTracksField) {
        int64_t bits = 0;
        m_edl->QueryType64N(field, &bits, unsigned(row));
        return tracksText(bits);
    }
    return lineText(field, row);
}

QVariant UvoEdlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return section >= 0 && section < kColumnCount ? QString::fromLatin1(kColumns[section].title) : QVariant();
        return QStringLiteral("%1").arg(section + 1);
    }
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
        return int(Qt::AlignLeft);
    return QVariant();
}

void UvoEdlModel::setStatus(int row, const QString& text)
{
    // Setting the same text again stops here, so views are not told to repaint for nothing.
    if (row < 0 || row >= m_status.size() || m_status.at(row) == text)
        return;
    m_status[row] = text;
    // Column 1 is the place of Status in kColumns; the two must change together.
    const QModelIndex cell = index(row, 1);
    emit dataChanged(cell, cell);
}

QList<int> UvoEdlModel::hiddenColumns() const
{
    return m_hidden;
}

int UvoEdlModel::columnWidth(int column)
{
    return column >= 0 && column < kColumnCount ? kColumns[column].width : -1;
}
