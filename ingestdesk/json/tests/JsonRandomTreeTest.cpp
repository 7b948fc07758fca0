// Random value trees: what the writer produces reads back equal with our
// reader, and Python's json reads the same text to the same tree.
#include "JsonTestSupport.h"

#include "ingestdesk/json/Json.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

class TreeMaker
{
public:
    explicit TreeMaker(unsigned seed) : m_rng(seed) {}

    QVariant value(int depth)
    {
        const int kind = pick(depth < 5 ? 9 : 7);
        switch (kind) {
        case 0: return QVariant();
        case 1: return pick(2) == 1;
        case 2: return int(m_rng());
        case 3: return qlonglong((quint64(m_rng()) << 32) | m_rng());
        case 4: return number();
        case 5:
        case 6: return text();
        case 7: {
            QVariantList list;
            for (int i = pick(6); i > 0; --i)
                list.append(value(depth + 1));
            return list;
        }
        default: {
            QVariantMap map;
            for (int i = pick(6); i > 0; --i)
                map.insert(text(), value(depth + 1));
            return map;
        }
        }
    }

private:
    int pick(int n) { return int(m_rng() % unsigned(n)); }

    double number()
    {
        switch (pick(4)) {
        case 0: return double(int(m_rng() % 2000001) - 1000000) / 1000.0;
        case 1: return std::ldexp(double(m_rng()), pick(200) - 100);
        case 2: return double(pick(1000)); // integral doubles are written without a fraction
        default: {
            for (;;) { // any finite bit pattern
                const quint64 bits = (quint64(m_rng()) << 32) | m_rng();
                double d;
                std::memcpy(&d, &bits, sizeof d);
                if (std::isfinite(d))
                    return d;
            }
        }
        }
    }

    QString text()
    {
        static const ushort specials[] = {'"', '\\', '/', 0x08, 0x0C, 0x0A, 0x0D, 0x09, 0x00, 0x01, 0x0B, 0x1F, 0x7F,
                                          0xE9, 0xFF, 0x100, 0x20AC, 0xFFFF, 0xFEFF, 0xDC00, 0xD800};
        QString s;
        for (int i = pick(12); i > 0; --i) {
            switch (pick(5)) {
            case 0: s += QChar(ushort(0x20 + pick(95))); break;
            case 1: s += QChar(specials[pick(int(sizeof specials / sizeof specials[0]))]); break;
            case 2: s += QChar(ushort(0x80 + pick(0xD800 - 0x80))); break;
            case 3: { // a character outside the basic plane
                const uint cp = 0x10000 + uint(pick(0x100000));
                s += QChar(QChar::highSurrogate(cp));
                s += QChar(QChar::lowSurrogate(cp));
                break;
            }
            default: s += QChar(ushort('a' + pick(26))); break;
            }
        }
        return s;
    }

    std::mt19937 m_rng;
};

} // namespace

TEST(JsonRandomTree, WrittenTreesReadBackEqualHereAndInPython)
{
    TreeMaker maker(20240229u);
    const std::string dir = JsonTest::makeTempDir();
    std::vector<std::string> paths;
    std::vector<QVariant> readBack;
    for (int i = 0; i < 400; ++i) {
        const QVariant tree = maker.value(0);
        const QByteArray text = Json::serialize(tree);
        QString error;
        const QVariant again = Json::parse(text, &error);
        ASSERT_TRUE(error.isNull()) << text.toStdString() << ": " << error.toStdString();
        ASSERT_TRUE(JsonTest::sameValue(tree, again)) << text.toStdString();
        EXPECT_EQ(Json::serialize(again), text); // and it writes the same text again
        paths.push_back(dir + "/tree" + std::to_string(i) + ".json");
        JsonTest::writeFile(paths.back(), text);
        readBack.push_back(again);
    }
    // Python reads strictly: no control character may stand raw.
    const std::vector<std::string> python = JsonTest::pythonCanonical(paths, false);
    ASSERT_EQ(python.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(JsonTest::canonical(readBack[i]), python[i]) << paths[i];
}
