// Json::Lexer, the tokenizer of the JSON reader: hands the parser one token at
// a time from a byte array, keeping the line and byte position for messages.
#pragma once

#include <QByteArray>
#include <QVariant>

#include <utility>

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

    const QVariant &value() const
    {
        if (m_plainLength >= 0)
            materialize();
        return m_value;
    }
    // The token's value, moved out (the parser's way to take it).
    QVariant takeValue()
    {
        if (m_plainLength >= 0)
            materialize();
        return std::move(m_value);
    }
    // A string token's text as a member name: names repeat from one object
    // to the next, so the plain ones are shared from a small cache instead
    // of being allocated each time.
    QString takeName();
    int line() const { return m_line; }
    int pos() const { return m_pos; }

    // The token's name as used in error messages ("end of file", "{", ...).
    static const char *tokenName(int token);

private:
    int readString();
    int readNumber();
    bool readPlainNumber(const char *run, int length, bool fractional);
    int readWord();
    void appendUtf8OrLatin1(QString &out);
    void materialize() const;

    QByteArray m_input;
    int m_line = 1;
    int m_pos = 0;
    // A plain ASCII string token (no escape) is kept as its place in the
    // input until its value is asked for.
    mutable QVariant m_value;
    mutable int m_plainStart = 0;
    mutable int m_plainLength = -1;
    static constexpr int NameCacheSize = 64;
    QString m_names[NameCacheSize];
};

} // namespace Json
