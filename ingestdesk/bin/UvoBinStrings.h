// The texts and settings key names the bin looks up by key: the application's
// string table first, then the bin's own entries (window title, tooltips,
// menu texts) that the shared table does not carry.
#pragma once

#include <QString>

namespace UvoBinStrings {

// The text of a key; an unknown key gives an empty text.
QString text(const char *key);
// The application name used as the title of the bin's message boxes.
QString applicationName();

} // namespace UvoBinStrings
