// Bounded random mutation of valid texts through the reader: it must neither
// crash nor hang (run under ASan/UBSan), and whatever it accepts it can write
// and read again.
#include "JsonTestSupport.h"

#include "ingestdesk/json/Json.h"

#include <gtest/gtest.h>

#include <random>

TEST(JsonFuzz, MutatedTextsNeverCrash)
{
    const QByteArray seeds[] = {
        "{\"clips\":[{\"name\":\"caf\\u00e9 \xC3\xA9\",\"in\":\"01:00:00:00\",\"dur\":250,\"rate\":29.97,"
        "\"tags\":[\"a\",\"b\"],\"ok\":true,\"x\":null}],\"v\":-1e-3}",
        "[,1,[2,[3,[4,{\"a\":{\"b\":[]}}]]],\"\\uD83D\\uDE00\",\"\\b\\f\\n\\r\\t\\\\\\\"\"]",
        "\xEF\xBB\xBF{\"a\" : 1 ,\n \"b\":[true,false,null,+01,3000000000,99999999999999999999]}",
        JsonTest::readFile(JsonTest::testSuiteDir() + "/y_object_long_strings.json"),
        JsonTest::readFile(JsonTest::testSuiteDir() + "/y_string_accepted_surrogate_pairs.json"),
    };
    static const char alphabet[] = "{}[]:,\"\\u0123456789abcdefABCDEF+-.eE tnr\n\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x80";
    std::mt19937 rng(4242);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text = seeds[round % (sizeof seeds / sizeof seeds[0])];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const int at = int(rng() % unsigned(text.size()));
            switch (rng() % 5) {
            case 0: text[at] = char(rng()); break;
            case 1: text.insert(at, alphabet[rng() % (sizeof alphabet - 1)]); break;
            case 2: text.remove(at, 1 + int(rng() % 4)); break;
            case 3: text.insert(at, text.mid(int(rng() % unsigned(text.size())), int(rng() % 16))); break;
            default: text.truncate(at); break;
            }
        }
        QString error;
        const QVariant v = Json::parse(text, &error);
        if (error.isNull()) {
            ++accepted;
            QString again;
            Json::parse(Json::serialize(v), &again);
            ASSERT_TRUE(again.isNull()) << text.toStdString();
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral(" at line "))) << error.toStdString();
        }
    }
    EXPECT_GT(accepted, 100); // the mutations do not only produce garbage
}
