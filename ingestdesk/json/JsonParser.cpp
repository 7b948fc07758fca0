// Json::Parser: runs the grammar tables over the lexer's tokens and builds the
// QVariant tree with the rules' actions.
#include "ingestdesk/json/JsonParser.h"

#include "ingestdesk/json/Json.h"
#include "ingestdesk/json/JsonGrammar.h"
#include "ingestdesk/json/JsonLexer.h"

#include <QStringList>

#include <utility>

namespace Json {

namespace {
constexpr int InitialStackSize = 128;
constexpr int NoLookahead = -1;
} // namespace

Parser::Parser()
    : m_stateStack(InitialStackSize)
    , m_valueStack(InitialStackSize)
{
}

QString Parser::errorText() const
{
    return QStringLiteral("%1 at line %2 pos %3").arg(m_errorMessage).arg(m_errorLine).arg(m_errorPos);
}

void Parser::push(int state, const QVariant &value)
{
    ++m_top;
    if (m_top >= m_stateStack.size()) {
        m_stateStack.resize(m_stateStack.size() * 2);
        m_valueStack.resize(m_valueStack.size() * 2);
    }
    m_stateStack[m_top] = state;
    m_valueStack[m_top] = value;
}

// The value of rule `rule` from the values at base .. base + length - 1. Values
// are taken out of their stack slots first, so the containers have a single
// owner and grow without copying.
QVariant Parser::reduceValue(int rule, int base)
{
    auto take = [this, base](int i) {
        QVariant v;
        std::swap(v, m_valueStack[base + i]);
        return v;
    };
    switch (rule) {
    case 1:  // Object: { Members }
    case 13: // Array: [ Values ]
        --m_depth;
        return take(1);
    case 3: { // Members: Members , Member -- a repeated name keeps its last value, as strict readers do
        QVariantMap members = take(0).toMap();
        const QVariantMap member = take(2).toMap();
        for (auto it = member.cbegin(); it != member.cend(); ++it)
            members.insert(it.key(), it.value());
        return members;
    }
    case 4:
        return QVariantMap();
    case 5: { // Member: string : Value
        QVariantMap member;
        member.insert(take(0).toString(), take(2));
        return member;
    }
    case 6:
        return false;
    case 7:
        return true;
    case 14:
        return QVariantList{take(0)};
    case 15: { // Values: Values , Value
        QVariantList values = take(0).toList();
        values.append(take(2));
        return values;
    }
    case 16:
        return QVariantList();
    default: // 0, 2, 8..12: the first value as it is
        return take(0);
    }
}

void Parser::fail(Lexer *lexer, int state)
{
    QStringList expected;
    for (int t = 0; t < Grammar::TerminalCount; ++t) {
        const int a = Grammar::actions[state][t];
        if (a > 0)
            expected.append(QLatin1Char('\'') + QLatin1String(Lexer::tokenName(t)) + QLatin1Char('\''));
    }
    m_errorMessage = (expected.size() == 1 || expected.size() == 2)
                         ? QStringLiteral("Expected ") + expected.join(QStringLiteral(", "))
                         : QString();
    m_errorLine = lexer->line();
    m_errorPos = lexer->pos();
}

bool Parser::parse(Lexer *lexer)
{
    m_top = -1;
    m_depth = 0;
    push(0, QVariant());
    int lookahead = NoLookahead;
    for (;;) {
        const int state = m_stateStack[m_top];
        int action;
        if (Grammar::reducesWithoutLookahead(state)) {
            action = Grammar::reduce(Grammar::defaultReduction[state]);
        } else {
            if (lookahead == NoLookahead)
                lookahead = lexer->lex();
            action = lookahead < Grammar::TerminalCount ? Grammar::actions[state][lookahead] : 0;
            if (action == 0 && Grammar::defaultReduction[state] >= 0)
                action = Grammar::reduce(Grammar::defaultReduction[state]);
        }

        if (action == Grammar::Accept)
            return true;
        if (action > 0) {
            if (lookahead == Lexer::BeginObject || lookahead == Lexer::BeginArray) {
                // The value tree is freed and written recursively, one call per level.
                if (++m_depth > MaxNestingDepth) {
                    m_errorMessage = QStringLiteral("Nesting deeper than %1 levels").arg(MaxNestingDepth);
                    m_errorLine = lexer->line();
                    m_errorPos = lexer->pos();
                    return false;
                }
            }
            push(action, lexer->value());
            lookahead = NoLookahead;
            continue;
        }
        if (action < 0) {
            const int rule = -action - 1;
            const Grammar::Rule &r = Grammar::rules[rule];
            const int base = m_top - r.length + 1;
            QVariant value = reduceValue(rule, base);
            m_top = base - 1;
            if (rule == 0)
                m_result = value;
            push(Grammar::gotos[m_stateStack[m_top]][r.lhs], value);
            continue;
        }
        fail(lexer, state);
        return false;
    }
}

} // namespace Json
