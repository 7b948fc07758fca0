// Writer cases: one row per rule of the type walk and of string escaping,
// including the types JSON cannot hold (written as null).
#include "JsonTestSupport.h"

#include "ingestdesk/json/Json.h"

#include <QDate>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Compares what Json::serialize and Json::escapeString produce with tables of expected text, then
// reads the output back as a second check. The tables fix the exact bytes for the listed values
// and characters, while the read-back tests send written files through Python's strict parser and
// written text through Json::parse. The rows use EXPECT checks, so a failing row is reported with
// its name or input and the rest still run.
struct WriteCase {
    const char *what;
    QVariant value;
    const char *written;
};

// QMultiMap keeps both entries of "a" with the one inserted last in front, and the copy into a
// QVariantMap keeps them too. A lookup therefore finds 2, while a writer that walked every entry
// would give the key twice.
QVariantMap multiMap()
{
    QMultiMap<QString, QVariant> m;
    m.insert(QStringLiteral("a"), 1);
    m.insert(QStringLiteral("a"), 2);
    return QVariantMap(m);
}

} // namespace

TEST(JsonWriter, TypeTable)
{
    QVariantHash hash;
    hash.insert(QStringLiteral("k"), QStringLiteral("v"));
    // The double rows ask for the shortest text that reads back to the same value: 0.1 must not
    // grow to 17 digits, while 0.30000000000000004 needs all 17 to stay apart from 0.3. The
    // qulonglong row lies far beyond the 53 bits a double holds exactly, so it would lose digits
    // if integers were written through double.
    const WriteCase cases[] = {
        {"list", QVariantList{1, QStringLiteral("x"), QVariant(), true}, "[1,\"x\",null,true]"},
        {"empty list", QVariantList(), "[]"},
        {"string list", QStringList{QStringLiteral("a"), QStringLiteral("b")}, "[\"a\",\"b\"]"},
        {"map in key order", QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QVariantMap()}}, "{\"a\":{},\"b\":1}"},
        {"repeated key: the value a lookup gives", multiMap(), "{\"a\":2}"},
        {"hash", hash, "{\"k\":\"v\"}"},
        {"string", QStringLiteral("\t\"\u00e9"), "\"\\t\\\"\\u00e9\""},
        {"byte array", QByteArray("caf\xC3\xA9"), "\"caf\\u00e9\""},
        {"double 0.1", 0.1, "0.1"},
        {"double 3", 3.0, "3"},
        {"double 1e20", 1e20, "1e+20"},
        {"double -2.5e-7", -2.5e-7, "-2.5e-07"},
        {"double needing 17 digits", 0.30000000000000004, "0.30000000000000004"},
        {"double pi", 3.141592653589793, "3.141592653589793"},
        {"float", QVariant(0.5f), "0.5"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "null"},
        {"infinity", std::numeric_limits<double>::infinity(), "null"},
        {"-infinity", -std::numeric_limits<double>::infinity(), "null"},
        {"float infinity", QVariant(std::numeric_limits<float>::infinity()), "null"},
        {"true", true, "true"},
        {"false", false, "false"},
        {"null", QVariant(), "null"},
        {"int", -42, "-42"},
        {"uint", QVariant(4000000000u), "4000000000"},
        {"qlonglong", QVariant(qlonglong(-9223372036854775807LL - 1)), "-9223372036854775808"},
        {"qulonglong", QVariant(qulonglong(18446744073709551615ULL)), "18446744073709551615"},
        {"char", QVariant(QChar('x')), "\"x\""},
        {"char quote", QVariant(QChar('"')), "\"\\\"\""},
        {"char above 127", QVariant(QChar(0x263A)), "\"\\u263a\""},
        {"short converts to a number", QVariant::fromValue<short>(-7), "-7"},
        {"date converts to text", QDate(2024, 2, 29), "\"2024-02-29\""},
        {"url converts to text", QUrl(QStringLiteral("file:///a b")), "\"file:///a b\""},
        {"point has no JSON form", QPoint(1, 2), "null"},
        {"in a map", QVariantMap{{QStringLiteral("p"), QPoint(1, 2)}}, "{\"p\":null}"},
    };
    for (const WriteCase &c : cases)
        EXPECT_EQ(Json::serialize(c.value).toStdString(), c.written) << c.what;
}

TEST(JsonWriter, EscapeTable)
{
    // The expected texts have no surrounding quotes, since escapeString gives only the inside of a
    // string. The pairs 0x1F and 0x20, then 0x7F and 0x80, mark the edges between escaped and raw
    // characters.
    struct {
        QString text;
        const char *escaped;
    } const cases[] = {
        {QString(QChar(0x08)), "\\b"},
        {QString(QChar(0x0C)), "\\f"},
        {QStringLiteral("\n"), "\\n"},
        {QStringLiteral("\r"), "\\r"},
        {QStringLiteral("\t"), "\\t"},
        {QStringLiteral("\""), "\\\""},
        {QStringLiteral("\\"), "\\\\"},
        {QStringLiteral("/"), "/"},
        {QString(QChar(0x00)), "\\u0000"}, // other control characters as backslash-u
        {QString(QChar(0x01)), "\\u0001"},
        {QString(QChar(0x0B)), "\\u000b"},
        {QString(QChar(0x1F)), "\\u001f"},
        {QString(QChar(0x20)), " "},
        {QString(QChar(0x7F)), "\x7F"},
        {QString(QChar(0x80)), "\\u0080"},
        {QString(QChar(0xFFFF)), "\\uffff"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\ud83d\\ude00"}, // a surrogate pair: two escapes
        {QStringLiteral("plain text 123"), "plain text 123"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Json::escapeString(c.text).toStdString(), c.escaped) << c.text.toStdString();
}

// Every control character, written by us, reads back in Python's strict json
// as the same text (a raw one would be refused).
TEST(JsonWriter, ControlCharactersReadInStrictPython)
{
    QString all;
    for (ushort u = 0; u < 0x20; ++u)
        all += QChar(u);
    // The same text serves as a key too, because keys must be escaped like values.
    const QVariantList values{all, QVariantMap{{all, all}}, QVariantList{QString(QChar(0)), QStringLiteral("a\x1f")}};
    const std::string dir = JsonTest::makeTempDir();
    std::vector<std::string> paths;
    for (const QVariant &v : values) {
        const QByteArray text = Json::serialize(v);
        // The cast matters where char is signed: a byte of 0x80 or more would be negative and fail
        // this check for the wrong reason.
        for (const char c : text)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text.toStdString();
        paths.push_back(dir + "/control" + std::to_string(paths.size()) + ".json");
        JsonTest::writeFile(paths.back(), text);
    }
    const std::vector<std::string> python = JsonTest::pythonCanonical(paths, false);
    // ASSERT stops here on a count that differs, because the loop below would index past the end
    // of a shorter result.
    ASSERT_EQ(python.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(JsonTest::canonical(values.at(int(i))), python[i]) << paths[i];
}

TEST(JsonWriter, OutputIsCompactAscii)
{
    const QVariantMap m{{QStringLiteral("name \u00e9"), QVariantList{1.5, QStringLiteral("\u4e2d")}}};
    const QByteArray out = Json::serialize(m);
    EXPECT_EQ(out, QByteArray("{\"name \\u00e9\":[1.5,\"\\u4e2d\"]}"));
    // Without the cast a signed char is below 128 for every byte, and the check could not fail.
    for (const char c : out)
        EXPECT_LT(static_cast<unsigned char>(c), 128);
}

TEST(JsonWriter, WhatItWritesItReads)
{
    // Every row of the writer's rules reads back without an error.
    const QVariantList values{std::numeric_limits<double>::quiet_NaN(), QVariant(QChar('x')), QPoint(1, 2),
                              QVariantMap{{QStringLiteral("p"), QPoint(3, 4)}}, 1e300, -0.0, 5e-324};
    for (const QVariant &v : values) {
        QString error;
        Json::parse(Json::serialize(v), &error);
        EXPECT_TRUE(error.isNull()) << Json::serialize(v).toStdString() << ": " << error.toStdString();
    }
    // Both ends of the double range, compared exactly: 5e-324 is the smallest positive value and
    // the other the largest finite one, so digits lost in writing could bring back 0 or infinity.
    EXPECT_EQ(Json::parse(Json::serialize(5e-324)).toDouble(), 5e-324);
    EXPECT_EQ(Json::parse(Json::serialize(1.7976931348623157e308)).toDouble(), 1.7976931348623157e308);
}
