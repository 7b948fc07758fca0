// Reader cases: what the grammar accepts and the tree it builds, the error
// texts with their lines and positions, number types, repeated names, the
// nesting limit, the byte-order mark and UTF-8 strings.
#include "JsonTestSupport.h"

#include "ingestdesk/json/Json.h"
#include "ingestdesk/json/JsonLexer.h"
#include "ingestdesk/json/JsonParser.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

struct GrammarCase {
    const char *input;
    const char *written; // the tree written back, or nullptr when refused
};

} // namespace

TEST(JsonParser, GrammarTable)
{
    const GrammarCase cases[] = {
        {"1", "1"},
        {"\"a\"", "\"a\""},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"[]", "[]"},
        {"{}", "{}"},
        {" [ 1 , [ 2 , { } ] , { \"a\" : [ ] } ] ", "[1,[2,{}],{\"a\":[]}]"},
        {"[,1]", "[1]"},                 // one leading comma is allowed
        {"{,\"a\":1}", "{\"a\":1}"},
        {"[,1,2]", "[1,2]"},
        {"[,]", nullptr},
        {"[1,,2]", nullptr},
        {"[1,]", nullptr},
        {"{\"a\":1,}", nullptr},
        {"{,}", nullptr},
        {"{\"a\":1,,\"b\":2}", nullptr},
        {"[1 2]", nullptr},
        {"{\"a\"}", nullptr},
        {"{1:2}", nullptr},
        {"[", nullptr},
        {"]", nullptr},
        {"", nullptr},
        {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}"}, // member order is not kept
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},         // a repeated name keeps its last value
        {"[true,false,null]", "[true,false,null]"},
        {"[+1,01,-0]", "[1,1,0]"},
    };
    for (const GrammarCase &c : cases) {
        QString error;
        const QVariant v = Json::parse(QByteArray(c.input), &error);
        if (c.written) {
            EXPECT_TRUE(error.isNull()) << c.input << ": " << error.toStdString();
            EXPECT_EQ(Json::serialize(v).toStdString(), c.written) << c.input;
        } else {
            EXPECT_FALSE(error.isNull()) << c.input;
        }
    }
}

struct ErrorCase {
    const char *input;
    const char *error;
    bool resultIsNull;
};

TEST(JsonParser, ErrorTexts)
{
    const ErrorCase cases[] = {
        {"", " at line 1 pos 0", true},
        {"{\"a\" 1}", "Expected ':' at line 1 pos 6", true},
        {"[1 2]", "Expected ']', ',' at line 1 pos 4", true},
        {"{\"a\":1,}", "Expected 'string' at line 1 pos 8", true},
        {"[1,]", " at line 1 pos 4", true},
        {"{1:2}", "Expected '}', ',' at line 1 pos 2", true},
        {"[1,\n2 3]", "Expected ']', ',' at line 2 pos 7", true},
        {"{\"a\": tru}", " at line 1 pos 9", true},
        {"True", " at line 1 pos 0", true},
        {"\"abc", " at line 1 pos 4", true},
        {"[,]", " at line 1 pos 3", true},
        {"[1,,2]", " at line 1 pos 4", true},
        {"[", "Expected ']', ',' at line 1 pos 1", true},
        {"[}", "Expected ']', ',' at line 1 pos 2", true},
        {"{", "Expected '}', ',' at line 1 pos 1", true},
        {"{[", "Expected '}', ',' at line 1 pos 2", true},
        {"{\"a\":", " at line 1 pos 5", true},
        {"{\"a\":1 \"b\"", "Expected '}', ',' at line 1 pos 10", true},
        {"{\"a\"", "Expected ':' at line 1 pos 4", true},
        {"1 2", "Expected 'end of file' at line 1 pos 3", false},
        {"{\"a\":1} x", "Expected 'end of file' at line 1 pos 9", false},
        {"[1]]", "Expected 'end of file' at line 1 pos 4", false},
        {"\n\n  @", " at line 3 pos 4", true},
        {"\xEF\xBB\xBF", " at line 1 pos 3", true},
    };
    for (const ErrorCase &c : cases) {
        QString error = QStringLiteral("untouched");
        const QVariant v = Json::parse(QByteArray(c.input), &error);
        EXPECT_EQ(error.toStdString(), c.error) << c.input;
        EXPECT_EQ(v.isNull() && !v.isValid(), c.resultIsNull) << c.input;
    }
}

TEST(JsonParser, ErrorLeavesTextUntouchedOnSuccess)
{
    QString error = QStringLiteral("before");
    Json::parse(QByteArray("[1]"), &error);
    EXPECT_EQ(error, QStringLiteral("before"));
    EXPECT_EQ(Json::parse(QByteArray("[1]")).toList().size(), 1); // no error pointer
}

TEST(JsonParser, ResultAfterTrailingText)
{
    QString error;
    const QVariant v = Json::parse(QByteArray("{\"a\":1} x"), &error);
    EXPECT_EQ(v.toMap().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(error, QStringLiteral("Expected 'end of file' at line 1 pos 9"));
}

TEST(JsonParser, ParserReportsLineAndPosition)
{
    Json::Lexer lexer(QByteArray("[1,\n\n{]"));
    Json::Parser parser;
    EXPECT_FALSE(parser.parse(&lexer));
    EXPECT_EQ(parser.errorMessage(), QStringLiteral("Expected '}', ','"));
    EXPECT_EQ(parser.errorLine(), 3);
    EXPECT_EQ(parser.errorPos(), 7);
}

struct NumberCase {
    const char *input;
    int type;
    double value;
};

TEST(JsonParser, NumberTypes)
{
    const NumberCase cases[] = {
        {"123", QMetaType::Int, 123},
        {"-2147483648", QMetaType::Int, -2147483648.0},
        {"2147483648", QMetaType::LongLong, 2147483648.0},
        {"3000000000", QMetaType::LongLong, 3e9},
        {"-9223372036854775808", QMetaType::LongLong, -9223372036854775808.0},
        {"9223372036854775808", QMetaType::Double, 9223372036854775808.0},
        {"99999999999999999999", QMetaType::Double, 1e20},
        {"1.5", QMetaType::Double, 1.5},
        {"1e3", QMetaType::Double, 1000},
        {"2E0", QMetaType::Double, 2},
        {"1-2", QMetaType::Double, 0},
        {"-", QMetaType::Double, 0},
        {"0.1", QMetaType::Double, 0.1},
    };
    for (const NumberCase &c : cases) {
        QString error;
        const QVariant v = Json::parse(QByteArray(c.input), &error);
        EXPECT_TRUE(error.isNull()) << c.input;
        EXPECT_EQ(v.userType(), c.type) << c.input;
        EXPECT_EQ(v.toDouble(), c.value) << c.input;
    }
}

// A repeated name keeps one value, the last, as Python's json (and every
// strict reader that does not refuse it) reads it; so saving and reading
// again never changes which value a name has.
TEST(JsonParser, RepeatedNamesKeepTheLastValueAsPythonReadsThem)
{
    const QByteArray texts[] = {
        "{\"a\":\"b\",\"a\":\"c\"}",
        "{\"a\":1,\"b\":0,\"a\":2,\"a\":3}",
        "[{\"x\":{\"k\":1},\"x\":{\"k\":2,\"k\":[3,{\"z\":4,\"z\":null}]}},{\"\":1,\"\":\"\"}]",
    };
    const std::string dir = JsonTest::makeTempDir();
    std::vector<std::string> paths;
    std::vector<QVariant> ours;
    for (const QByteArray &text : texts) {
        QString error;
        QVariant v = Json::parse(text, &error);
        ASSERT_TRUE(error.isNull()) << text.toStdString();
        // Saved and read again, three times over: the same tree and text.
        const QByteArray written = Json::serialize(v);
        for (int round = 0; round < 3; ++round) {
            const QVariant again = Json::parse(Json::serialize(v));
            EXPECT_EQ(Json::serialize(again), written) << text.toStdString();
            v = again;
        }
        paths.push_back(dir + "/repeated" + std::to_string(paths.size()) + ".json");
        JsonTest::writeFile(paths.back(), text);
        ours.push_back(v);
    }
    const QVariantMap map = Json::parse(texts[1]).toMap();
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(QStringLiteral("a")).toInt(), 3);
    EXPECT_EQ(Json::serialize(Json::parse(texts[0])), QByteArray("{\"a\":\"c\"}"));
    const std::vector<std::string> python = JsonTest::pythonCanonical(paths, false);
    ASSERT_EQ(python.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(JsonTest::canonical(ours[i]), python[i]) << texts[i].toStdString();
}

TEST(JsonParser, StringsAreUtf8WithLatin1Fallback)
{
    // UTF-8 from other tools, one Latin-1 byte from older files, escapes.
    const QVariantList list = Json::parse(QByteArray("[\"caf\xC3\xA9\",\"caf\xE9\",\"\\u00e9\",\"\xE2\x82\xAC \xF0\x9F\x8E\xAC\"]")).toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(0).toString(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(list.at(1).toString(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(list.at(2).toString(), QString(QChar(0xE9)));
    EXPECT_EQ(list.at(3).toString(), QString::fromUtf8("\xE2\x82\xAC \xF0\x9F\x8E\xAC"));
    // ...and writing it back keeps the text.
    EXPECT_EQ(Json::serialize(list.at(0)), QByteArray("\"caf\\u00e9\""));
}

TEST(JsonParser, ByteOrderMarkIsSkippedOnlyAtTheStart)
{
    QString error;
    EXPECT_EQ(Json::parse(QByteArray("\xEF\xBB\xBF{\"a\":1}"), &error).toMap().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_TRUE(error.isNull());
    Json::parse(QByteArray(" \xEF\xBB\xBF{}"), &error);
    EXPECT_EQ(error, QStringLiteral(" at line 1 pos 1"));
}

TEST(JsonParser, NestingLimit)
{
    const int limit = Json::MaxNestingDepth;
    QString error;
    const QByteArray ok = QByteArray(limit, '[') + QByteArray(limit, ']');
    QVariant v = Json::parse(ok, &error);
    EXPECT_TRUE(error.isNull()) << error.toStdString();
    int depth = 0;
    while (v.userType() == QMetaType::QVariantList) {
        ++depth;
        const QVariantList l = v.toList();
        v = l.isEmpty() ? QVariant() : l.first();
    }
    EXPECT_EQ(depth, limit);

    const QByteArray deep = QByteArray(limit + 1, '[') + QByteArray(limit + 1, ']');
    EXPECT_FALSE(Json::parse(deep, &error).isValid());
    EXPECT_EQ(error, QStringLiteral("Nesting deeper than 512 levels at line 1 pos 513"));

    QByteArray objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":[";
    EXPECT_FALSE(Json::parse(objects, &error).isValid());
    EXPECT_EQ(error, QStringLiteral("Nesting deeper than 512 levels at line 1 pos 1537"));
}

TEST(JsonParser, LargeFlatInputGrowsTheStacks)
{
    QByteArray text = "[";
    for (int i = 0; i < 5000; ++i)
        text += (i ? ",[" : "[") + QByteArray::number(i) + "]";
    text += "]";
    QString error;
    const QVariantList list = Json::parse(text, &error).toList();
    EXPECT_TRUE(error.isNull());
    ASSERT_EQ(list.size(), 5000);
    EXPECT_EQ(list.at(4999).toList().at(0).toInt(), 4999);
}

// Member names are shared between objects from a small cache: names that
// fall on the same cache slot, escaped and non-ASCII names and long ones all
// keep their own text.
TEST(JsonParser, RepeatedMemberNamesKeepTheirText)
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("n%1").arg(i));
    names << QString(70, QLatin1Char('x')) << QString(71, QLatin1Char('x')) << QStringLiteral("caf\u00e9")
          << QStringLiteral("a\"b") << QString();
    QVariantMap one;
    for (int i = 0; i < names.size(); ++i)
        one.insert(names.at(i), i);
    const QVariantList objects{one, one, one};
    const QByteArray text = Json::serialize(objects);
    const QVariantList read = Json::parse(text).toList();
    ASSERT_EQ(read.size(), 3);
    for (const QVariant &object : read) {
        const QVariantMap map = object.toMap();
        ASSERT_EQ(map.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(map.value(names.at(i), -1).toInt(), i) << names.at(i).toStdString();
    }
}
