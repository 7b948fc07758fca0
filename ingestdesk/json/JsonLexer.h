// Json::Lexer, the tokenizer of the JSON reader: hands the parser one token at
// a time from a byte array, keeping the line and byte position for messages.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

namespace Json {

class Lexer
{
public:
    // Token numbers; their order is the order of expected tokens in messages.
    enum Token {
        EndOfFile = 0,
        String = 1,
        Number = 2,
        BeginObject = 3,
        EndObject = 4,
        BeginArray = 5,
        EndArray = 6,
        NameSeparator = 7,
        ValueSeparator = 8,
        False = 9,
        True = 10,
        Null = 11,
        Error = 12,
        TokenCount = 13
    };

    explicit Lexer(const QByteArray &input);

    // Reads the next token; its value (if any) is then in value().
    int lex();

    const QVariant &value() const { return m_value; }
    int line() const { return m_line; }
    int pos() const { return m_pos; }

    // The token's name as used in error messages ("end of file", "{", ...).
    static const char *tokenName(int token);

private:
    int readString();
    int readNumber();
    int readWord();
    void appendUtf8OrLatin1(QString &out);

    QByteArray m_input;
    int m_line = 1;
    int m_pos = 0;
    QVariant m_value;
    QHash<QByteArray, int> m_keywords;
};

} // namespace Json
