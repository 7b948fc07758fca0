// The deck-control library's log: traces for the debugger output, and
// numbered messages with a 32-bit code (top two bits: 00 trace, 01 caution,
// 10 warning, 11 error) kept in an in-memory list of the newest 999, written
// to an optional ring file ("debugout.log", the previous one kept as
// ".last") and readable back in plain, HTML or XML form. Switches live under
// "HBW\Advanced\Debug" in the settings file.
#pragma once

#include "deckcontrol/kqList.h"
#include "deckcontrol/kqTypes.h"

#include <cstddef>
#include <cstdint>

struct kqLogEntry {
    kqListElement header;
    int32_t number;
    uint32_t code;
    uint32_t timeMs;
    int32_t repeatCount;
    char* text;
    kqSystemTime localTime;
};

enum : int32_t {
    KQ_LOG_START = 0,
    KQ_LOG_STOP = 1,
    KQ_LOG_DUMP = 4,
    KQ_LOG_CLEAR = -1,
};

void kqTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kqLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t kqLogCode(uint32_t code, const char* sourceFile, int32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// 0 added (or the log is off), -1 out of memory, -2 counted as a repeat of
// the newest message, n >= 2 the newest message had repeated n times.
int32_t kqLogAdd(uint32_t code, const char* text);
// path: a KQ_MAX_PATH buffer (the dump action writes its file name back).
int32_t kqLogControl(int32_t action, char* path);
// Reads the entry with the given number (see the log's description); the
// text goes into `text` in the given form, never beyond textSize bytes.
int32_t kqLogRead(int32_t number, int32_t form, int32_t* numberOut, int32_t* yearMonth, int32_t* dayOfWeekDay,
                  int32_t* hourMinute, int32_t* secondMs, uint32_t* code, char* text, size_t textSize);
int32_t kqLogFirstTime();
int32_t kqLogLastTime();
int32_t kqLogNow();
// Writes one entry in form 0/50 (plain), 100 (HTML), 200 (HTML table row),
// 300 (XML) or any other (text alone); message text is escaped in the markup
// forms. Answers the length written.
int32_t kqLogFormat(const kqLogEntry* entry, int32_t form, char* buffer, size_t size);

// Reads the switches from the settings file; runs once, on the first
// message, and by itself does nothing more after that.
void kqLogLoadSwitches();

// Where debugger output goes; the default drops it, as it goes nowhere when
// no debugger listens.
typedef void (*kqDebugOutputFunction)(const char* text);
void kqSetDebugOutput(kqDebugOutputFunction function);
