// Tokenizer cases: each input is read to its end and the tokens, their values
// and the final line and position are compared with the table.
#include "ingestdesk/json/JsonLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Json::Lexer;

namespace {

struct LexCase {
    const char *input;
    int inputSize; // -1: strlen
    std::vector<int> tokens; // up to and including EndOfFile or the first Error
    const char *values; // the token values, "|"-separated (typeName:text)
    int line;
    int pos;
};

std::string describe(const QVariant &v)
{
    if (!v.isValid())
        return "-";
    return std::string(v.typeName()) + ":" + v.toString().toStdString();
}

} // namespace

TEST(JsonLexer, TokenNames)
{
    const char *names[] = {"end of file", "string", "number", "{", "}", "[", "]", ":", ",", "false", "true", "null", "error"};
    for (int t = 0; t < Lexer::TokenCount; ++t)
        EXPECT_STREQ(Lexer::tokenName(t), names[t]) << t;
}

TEST(JsonLexer, TokenTable)
{
    const LexCase cases[] = {
        {"", -1, {0}, "-", 1, 0},
        {" \t\r\n\n", -1, {0}, "-", 3, 5},
        {"{}[]:,", -1, {3, 4, 5, 6, 7, 8, 0}, "-|-|-|-|-|-|-", 1, 6},
        {"true false null", -1, {10, 9, 11, 0}, "-|-|-|-", 1, 15},
        {"nul", -1, {12}, "-", 1, 3},      // a run of letters that is no keyword is consumed
        {"truex", -1, {12}, "-", 1, 5},
        {"True", -1, {12}, "-", 1, 0},     // an uppercase letter starts no token
        {"\x01", -1, {12}, "-", 1, 0},
        {"\xC3\xA9", -1, {12}, "-", 1, 0}, // bytes above 127 outside strings start no token
        {"123", -1, {2, 0}, "int:123|-", 1, 3},
        {"-2147483648", -1, {2, 0}, "int:-2147483648|-", 1, 11},
        {"3000000000", -1, {2, 0}, "qlonglong:3000000000|-", 1, 10},
        {"99999999999999999999", -1, {2, 0}, "double:1e+20|-", 1, 20},
        {"1.5 1e3 2E0", -1, {2, 2, 2, 0}, "double:1.5|double:1000|double:2|-", 1, 11},
        {"+1", -1, {2, 0}, "int:1|-", 1, 2},
        {"01", -1, {2, 0}, "int:1|-", 1, 2},
        {"1-2", -1, {2, 0}, "double:0|-", 1, 3},
        {"-", -1, {2, 0}, "double:0|-", 1, 1},
        {"1.2.3", -1, {2, 0}, "double:0|-", 1, 5},
        {"\"abc\"", -1, {1, 0}, "QString:abc|-", 1, 5},
        {"\"\"", -1, {1, 0}, "QString:|-", 1, 2},
        {"\"", -1, {12}, "-", 1, 1},
        {"\"abc", -1, {12}, "-", 1, 4},
        {"\"a\nb\"", -1, {1, 0}, "QString:a\nb|-", 1, 5}, // line feeds inside strings are not counted
        {"\"\\b\\f\\n\\r\\t\\\\\\\"\"", -1, {1, 0}, "QString:\b\f\n\r\t\\\"|-", 1, 16},
        {"\"\\x\\/\"", -1, {1, 0}, "QString:x/|-", 1, 6},       // other escaped bytes stand for themselves
        {"\"\\u0041\"", -1, {1, 0}, "QString:A|-", 1, 8},
        {"\"\\uzz41\"", -1, {1, 0}, "QString:A|-", 1, 8},        // a pair that is not hexadecimal counts as 0
        {"\"\\u004", -1, {12}, "-", 1, 6},                      // too close to the end: the letter u
        {"\"\\u0041", -1, {12}, "-", 1, 7},
        {"\"\xC3\xA9\"", -1, {1, 0}, "QString:\xC3\xA9|-", 1, 4}, // UTF-8
        {"\"\xE9\"", -1, {1, 0}, "QString:\xC3\xA9|-", 1, 3},     // not UTF-8: Latin-1
        {"\"\xC3(\"", -1, {1, 0}, "QString:\xC3\x83(|-", 1, 4},   // broken sequence: Latin-1 byte by byte
        {"\"\xF0\x9F\x98\x80\"", -1, {1, 0}, "QString:\xF0\x9F\x98\x80|-", 1, 6},
        {"\"\xED\xA0\x80\"", -1, {1, 0}, "QString:\xC3\xAD\xC2\xA0\xC2\x80|-", 1, 5}, // encoded surrogate
        {"\"\xC0\xAF\"", -1, {1, 0}, "QString:\xC3\x80\xC2\xAF|-", 1, 4},            // overlong
        {"\xEF\xBB\xBF[1]", -1, {5, 2, 6, 0}, "-|int:1|-|-", 1, 6},                 // byte-order mark skipped
        {"\"a\0b\"", 5, {1, 0}, "QString:a\\0b|-", 1, 5},
    };
    for (const LexCase &c : cases) {
        const QByteArray input(c.input, c.inputSize < 0 ? int(strlen(c.input)) : c.inputSize);
        Lexer lexer(input);
        std::vector<int> tokens;
        std::string values;
        for (int i = 0; i < 20; ++i) {
            const int t = lexer.lex();
            tokens.push_back(t);
            if (!values.empty() || i > 0)
                values += "|";
            std::string d = describe(lexer.value());
            // Spell out the characters that cannot stand in the table's text.
            std::string shown;
            for (unsigned char ch : d) {
                if (ch == 0)
                    shown += "\\0";
                else
                    shown += char(ch);
            }
            values += shown;
            if (t == Lexer::EndOfFile || t == Lexer::Error)
                break;
        }
        EXPECT_EQ(tokens, c.tokens) << c.input;
        EXPECT_EQ(values, c.values) << c.input;
        EXPECT_EQ(lexer.line(), c.line) << c.input;
        EXPECT_EQ(lexer.pos(), c.pos) << c.input;
    }
}

TEST(JsonLexer, UnicodeEscapesGiveCodeUnits)
{
    Lexer lexer(QByteArray("\"\\u00e9\\uD83D\\ude00\\uDEAD\""));
    ASSERT_EQ(lexer.lex(), Lexer::String);
    const QString s = lexer.value().toString();
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s.at(0).unicode(), 0x00E9);
    EXPECT_EQ(s.at(1).unicode(), 0xD83D);
    EXPECT_EQ(s.at(2).unicode(), 0xDE00);
    EXPECT_EQ(s.at(3).unicode(), 0xDEAD); // a lone surrogate stays as it is
}

TEST(JsonLexer, ValueIsClearedAtEveryToken)
{
    Lexer lexer(QByteArray("1 ,"));
    EXPECT_EQ(lexer.lex(), Lexer::Number);
    EXPECT_TRUE(lexer.value().isValid());
    EXPECT_EQ(lexer.lex(), Lexer::ValueSeparator);
    EXPECT_FALSE(lexer.value().isValid());
}
