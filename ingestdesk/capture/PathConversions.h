// Conversions between the media framework's path value and Qt text, folder
// separators, and a bounded narrow-text copy. Folders are handed around with
// a trailing separator so a file name can be appended directly.
#pragma once

#include <QString>

#include <cstddef>

class RynPath;

// A new path holding the text (the caller owns it).
RynPath* rynPathFromQString(const QString& text);
void assignRynPathFromQString(const QString& text, RynPath* path);
QString qStringFromRynPath(const RynPath& path);

// The path with the platform's separators ("/" here); with addTrailing a
// separator is appended unless the text is empty or already ends in one.
QString toNativeSeparators(const QString& path, bool addTrailing);
// Every "\" turned into "/"; with addTrailing a "/" is appended unless the
// text already ends in one (an empty text becomes "/").
QString toForwardSlashes(const QString& path, bool addTrailing);
// "file:///" and the working folder with forward slashes and a trailing "/".
QString currentFolderUrl();

// Copies at most size-1 bytes and always terminates; returns destination.
char* copyStringBounded(char* destination, size_t size, const char* source);
