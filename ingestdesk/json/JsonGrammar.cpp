// The JSON reader's LALR(1) tables. States, by their core item:
//  0 start               1 Value: string.        2 Value: number.
//  3 Object: { . Members } 4 Array: [ . Values ] 5..7 Value: false. true. null.
//  8 Accept: Root . EOF  9 Root: Value.          10 Value: Object.   11 Value: Array.
// 12 Member: string . : Value                    13 Object: { Members . }
// 14 Members: Member.    15 Array: [ Values . ]  16 Values: Value.
// 17 Member: string : . Value                    18 Object: { Members } .
// 19 Members: Members , . Member                 20 Array: [ Values ] .
// 21 Values: Values , . Value                    22 Member: string : Value .
// 23 Members: Members , Member .                 24 Values: Values , Value .
// States 3 and 4 reduce the empty list by default, which is why an unexpected
// token right after "{" or "[" reports the closing bracket or a comma.
#include "ingestdesk/json/JsonGrammar.h"

namespace Json {
namespace Grammar {

const Rule rules[17] = {
    {Root, 1},    // 0 Root: Value
    {Object, 3},  // 1 Object: { Members }
    {Members, 1}, // 2 Members: Member
    {Members, 3}, // 3 Members: Members , Member
    {Members, 0}, // 4 Members: (empty)
    {Member, 3},  // 5 Member: string : Value
    {Value, 1},   // 6 Value: false
    {Value, 1},   // 7 Value: true
    {Value, 1},   // 8 Value: null
    {Value, 1},   // 9 Value: Object
    {Value, 1},   // 10 Value: Array
    {Value, 1},   // 11 Value: number
    {Value, 1},   // 12 Value: string
    {Array, 3},   // 13 Array: [ Values ]
    {Values, 1},  // 14 Values: Value
    {Values, 3},  // 15 Values: Values , Value
    {Values, 0},  // 16 Values: (empty)
};

namespace {
constexpr short A = Accept;
constexpr short R0 = reduce(0), R1 = reduce(1), R2 = reduce(2), R3 = reduce(3), R5 = reduce(5),
                R6 = reduce(6), R7 = reduce(7), R8 = reduce(8), R9 = reduce(9), R10 = reduce(10),
                R11 = reduce(11), R12 = reduce(12), R13 = reduce(13), R14 = reduce(14), R15 = reduce(15);
} // namespace

// Columns: EOF string number { } [ ] : , false true null
const signed short actions[StateCount][TerminalCount] = {
    /* 0 */ {0, 1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7},
    /* 1 */ {R12, R12, R12, R12, R12, R12, R12, R12, R12, R12, R12, R12},
    /* 2 */ {R11, R11, R11, R11, R11, R11, R11, R11, R11, R11, R11, R11},
    /* 3 */ {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 4 */ {0, 1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7},
    /* 5 */ {R6, R6, R6, R6, R6, R6, R6, R6, R6, R6, R6, R6},
    /* 6 */ {R7, R7, R7, R7, R7, R7, R7, R7, R7, R7, R7, R7},
    /* 7 */ {R8, R8, R8, R8, R8, R8, R8, R8, R8, R8, R8, R8},
    /* 8 */ {A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 9 */ {R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0},
    /* 10 */ {R9, R9, R9, R9, R9, R9, R9, R9, R9, R9, R9, R9},
    /* 11 */ {R10, R10, R10, R10, R10, R10, R10, R10, R10, R10, R10, R10},
    /* 12 */ {0, 0, 0, 0, 0, 0, 0, 17, 0, 0, 0, 0},
    /* 13 */ {0, 0, 0, 0, 18, 0, 0, 0, 19, 0, 0, 0},
    /* 14 */ {R2, R2, R2, R2, R2, R2, R2, R2, R2, R2, R2, R2},
    /* 15 */ {0, 0, 0, 0, 0, 0, 20, 0, 21, 0, 0, 0},
    /* 16 */ {R14, R14, R14, R14, R14, R14, R14, R14, R14, R14, R14, R14},
    /* 17 */ {0, 1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7},
    /* 18 */ {R1, R1, R1, R1, R1, R1, R1, R1, R1, R1, R1, R1},
    /* 19 */ {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 20 */ {R13, R13, R13, R13, R13, R13, R13, R13, R13, R13, R13, R13},
    /* 21 */ {0, 1, 2, 3, 0, 4, 0, 0, 0, 5, 6, 7},
    /* 22 */ {R5, R5, R5, R5, R5, R5, R5, R5, R5, R5, R5, R5},
    /* 23 */ {R3, R3, R3, R3, R3, R3, R3, R3, R3, R3, R3, R3},
    /* 24 */ {R15, R15, R15, R15, R15, R15, R15, R15, R15, R15, R15, R15},
};

const signed char defaultReduction[StateCount] = {
    -1, 12, 11, 4, 16, 6, 7, 8, -1, 0, 9, 10, -1, -1, 2, -1, 14, -1, 1, -1, 13, -1, 5, 3, 15,
};

// Columns: Root Value Object Members Member Array Values
const signed char gotos[StateCount][SymbolCount] = {
    /* 0 */ {8, 9, 10, 0, 0, 11, 0},
    /* 1 */ {0, 0, 0, 0, 0, 0, 0},
    /* 2 */ {0, 0, 0, 0, 0, 0, 0},
    /* 3 */ {0, 0, 0, 13, 14, 0, 0},
    /* 4 */ {0, 16, 10, 0, 0, 11, 15},
    /* 5 */ {0, 0, 0, 0, 0, 0, 0},
    /* 6 */ {0, 0, 0, 0, 0, 0, 0},
    /* 7 */ {0, 0, 0, 0, 0, 0, 0},
    /* 8 */ {0, 0, 0, 0, 0, 0, 0},
    /* 9 */ {0, 0, 0, 0, 0, 0, 0},
    /* 10 */ {0, 0, 0, 0, 0, 0, 0},
    /* 11 */ {0, 0, 0, 0, 0, 0, 0},
    /* 12 */ {0, 0, 0, 0, 0, 0, 0},
    /* 13 */ {0, 0, 0, 0, 0, 0, 0},
    /* 14 */ {0, 0, 0, 0, 0, 0, 0},
    /* 15 */ {0, 0, 0, 0, 0, 0, 0},
    /* 16 */ {0, 0, 0, 0, 0, 0, 0},
    /* 17 */ {0, 22, 10, 0, 0, 11, 0},
    /* 18 */ {0, 0, 0, 0, 0, 0, 0},
    /* 19 */ {0, 0, 0, 0, 23, 0, 0},
    /* 20 */ {0, 0, 0, 0, 0, 0, 0},
    /* 21 */ {0, 24, 10, 0, 0, 11, 0},
    /* 22 */ {0, 0, 0, 0, 0, 0, 0},
    /* 23 */ {0, 0, 0, 0, 0, 0, 0},
    /* 24 */ {0, 0, 0, 0, 0, 0, 0},
};

bool reducesWithoutLookahead(int state)
{
    if (defaultReduction[state] < 0)
        return false;
    for (int t = 0; t < TerminalCount; ++t) {
        if (actions[state][t] > 0)
            return false;
    }
    return true;
}

} // namespace Grammar
} // namespace Json
