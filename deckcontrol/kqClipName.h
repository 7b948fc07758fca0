// Checks and copies of the 8-character clip names that decks exchange.
#pragma once

#include <cstdint>

int32_t kqIsSpecialClipName(const char* text);
int32_t kqSanitizeName(char* buffer, int32_t length);
int32_t kqCompareName8(const char* name, const char* text);
int32_t kqCopyName8(char* destination, const char* source);
int32_t kqTrimNameEnd(char* buffer, int32_t n);

// Second entries of the same operations (they only forward their arguments).
int32_t kqSanitizeNameAlt(char* buffer, int32_t length);
int32_t kqCompareName8Alt(const char* name, const char* text);
int32_t kqCopyName8Alt(char* destination, const char* source);
