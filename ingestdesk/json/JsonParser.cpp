// Json::Parser: reads the grammar
//   Root: Value end-of-file
//   Value: string | number | false | true | null | Object | Array
//   Object: "{" [","] [Member {"," Member}] "}"      Member: string ":" Value
//   Array:  "[" [","] [Value {"," Value}] "]"
// (one comma may open an array or an object, none may close one) and builds
// the QVariant tree as it goes. Where a token does not fit, the message
// names the tokens that would have (when there are one or two of them):
//   where a value must start                          (no message)
//   after a complete top-level value                  Expected 'end of file'
//   after "[" (no value there) or an array element    Expected ']', ','
//   after "{" (no name there) or an object member     Expected '}', ','
//   after "," in an object                            Expected 'string'
//   after a member's name                             Expected ':'
// The position is the lexer's after the token that did not fit.
#include "ingestdesk/json/JsonParser.h"

#include "ingestdesk/json/Json.h"
#include "ingestdesk/json/JsonLexer.h"

#include <utility>

namespace Json {

namespace {

bool startsValue(int token)
{
    switch (token) {
    case Lexer::String:
    case Lexer::Number:
    case Lexer::BeginObject:
    case Lexer::BeginArray:
    case Lexer::False:
    case Lexer::True:
    case Lexer::Null:
        return true;
    default:
        return false;
    }
}

} // namespace

Parser::Parser()
{
    m_open.resize(16);
}

QString Parser::errorText() const
{
    return QStringLiteral("%1 at line %2 pos %3").arg(m_errorMessage).arg(m_errorLine).arg(m_errorPos);
}

bool Parser::fail(Lexer *lexer, const QString &message)
{
    m_errorMessage = message;
    m_errorLine = lexer->line();
    m_errorPos = lexer->pos();
    return false;
}

bool Parser::parse(Lexer *lexer)
{
    // Where the parser stands: a value must start; a member's name was read;
    // a member or an element is complete (the next token closes or
    // continues the innermost container).
    enum Where { ValueStart, MemberName, AfterName, AfterMember, AfterElement };
    m_depth = 0;
    m_result = QVariant();
    Where where = ValueStart;
    int token = lexer->lex();
    for (;;) {
        QVariant value;
        switch (where) {
        case ValueStart:
            switch (token) {
            case Lexer::String:
            case Lexer::Number:
            case Lexer::Null:
                value = lexer->takeValue();
                break;
            case Lexer::False:
                value = false;
                break;
            case Lexer::True:
                value = true;
                break;
            case Lexer::BeginObject:
            case Lexer::BeginArray: {
                // The value tree is freed and written recursively, one call per level.
                if (m_depth >= MaxNestingDepth)
                    return fail(lexer, QStringLiteral("Nesting deeper than %1 levels").arg(MaxNestingDepth));
                if (m_depth == int(m_open.size()))
                    m_open.resize(m_open.size() * 2);
                Open &open = m_open[size_t(m_depth++)];
                open.object = token == Lexer::BeginObject;
                token = lexer->lex();
                // One comma may open the container; without one, a token that
                // starts no member (or element) closes it, or is the error there.
                const bool starts = open.object ? token == Lexer::String : startsValue(token);
                if (token == Lexer::ValueSeparator)
                    token = lexer->lex();
                else if (!starts)
                    where = open.object ? AfterMember : AfterElement;
                if (where == ValueStart && open.object)
                    where = MemberName;
                continue;
            }
            default:
                return fail(lexer, QString());
            }
            break;
        case MemberName:
            if (token != Lexer::String)
                return fail(lexer, QStringLiteral("Expected 'string'"));
            m_open[size_t(m_depth - 1)].name = lexer->takeName();
            token = lexer->lex();
            where = AfterName;
            continue;
        case AfterName:
            if (token != Lexer::NameSeparator)
                return fail(lexer, QStringLiteral("Expected ':'"));
            token = lexer->lex();
            where = ValueStart;
            continue;
        case AfterMember:
        case AfterElement: {
            Open &open = m_open[size_t(m_depth - 1)];
            const bool object = where == AfterMember;
            if (token == (object ? Lexer::EndObject : Lexer::EndArray)) {
                --m_depth;
                if (object)
                    value = std::exchange(open.members, QVariantMap());
                else
                    value = std::exchange(open.values, QVariantList());
                break;
            }
            if (token != Lexer::ValueSeparator)
                return fail(lexer, object ? QStringLiteral("Expected '}', ','") : QStringLiteral("Expected ']', ','"));
            token = lexer->lex();
            where = object ? MemberName : ValueStart;
            continue;
        }
        }

        // A complete value: the result, or the next member or element of the
        // innermost container. A repeated name keeps its last value, as
        // strict readers do.
        if (m_depth == 0) {
            m_result = std::move(value);
            token = lexer->lex();
            return token == Lexer::EndOfFile || fail(lexer, QStringLiteral("Expected 'end of file'"));
        }
        Open &open = m_open[size_t(m_depth - 1)];
        if (open.object) {
            open.members.insert(open.name, value);
            where = AfterMember;
        } else {
            open.values.append(std::move(value));
            where = AfterElement;
        }
        token = lexer->lex();
    }
}

} // namespace Json
