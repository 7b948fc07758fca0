// Json::Parser: the JSON reader's parser over the lexer's tokens. It walks the
// grammar directly with an explicit stack of open containers, so deep input
// costs memory, not call depth, and each value goes straight into the
// container that holds it.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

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
    // One open object or array: its members so far and, in an object, the
    // name of the member whose value comes next.
    struct Open {
        bool object = false;
        QVariantMap members;
        QVariantList values;
        QString name;
    };

    bool fail(Lexer *lexer, const QString &message);

    std::vector<Open> m_open;
    int m_depth = 0;
    QString m_errorMessage;
    int m_errorLine = 0;
    int m_errorPos = 0;
    QVariant m_result;
};

} // namespace Json
