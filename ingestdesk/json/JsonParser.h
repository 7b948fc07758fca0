// Json::Parser: the table-driven LALR(1) parser of the JSON reader. Explicit
// stacks instead of recursion, so deep input costs memory, not call depth.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace Json {

class Lexer;

class Parser
{
public:
    Parser();

    // Parses the lexer's whole input; false on error (see errorMessage()).
    bool parse(Lexer *lexer);

    const QVariant &result() const { return m_result; }
    const QString &errorMessage() const { return m_errorMessage; }
    int errorLine() const { return m_errorLine; }
    int errorPos() const { return m_errorPos; }
    // "<message> at line <l> pos <p>", the text handed to callers.
    QString errorText() const;

private:
    void push(int state, const QVariant &value);
    QVariant reduceValue(int rule, int base);
    void fail(Lexer *lexer, int state);

    int m_top = -1;
    QVector<int> m_stateStack;
    QVector<QVariant> m_valueStack;
    QString m_errorMessage;
    int m_errorLine = 0;
    int m_errorPos = 0;
    QVariant m_result;
    int m_depth = 0;
};

} // namespace Json
