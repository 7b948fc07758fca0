// Json::Grammar: the LALR(1) tables of the JSON reader's seven-symbol grammar
// (Root, Value, Object, Members, Member, Array, Values), kept as data.
#pragma once

namespace Json {
namespace Grammar {

enum Symbol { Root, Value, Object, Members, Member, Array, Values, SymbolCount };

constexpr int StateCount = 25;
constexpr int TerminalCount = 12; // token numbers 0..11; the error token 12 never has an action

// Action encoding: 0 error, > 0 shift to that state, Accept, < 0 reduce by rule -(a + 1).
constexpr int Accept = 1000;
constexpr int reduce(int rule) { return -(rule + 1); }

struct Rule {
    Symbol lhs;
    int length;
};

extern const Rule rules[17];
extern const signed short actions[StateCount][TerminalCount];
// The reduction taken when the lookahead has no action of its own (-1: none).
extern const signed char defaultReduction[StateCount];
// The goto state after reducing to a symbol (0: none).
extern const signed char gotos[StateCount][SymbolCount];

// True when the state's only action is a reduction, so no lookahead is read.
bool reducesWithoutLookahead(int state);

} // namespace Grammar
} // namespace Json
