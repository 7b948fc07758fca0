// The application's string table: user-visible texts and the names of the
// preference keys, looked up by a key text. The shell may replace or extend
// entries at start; a missing key reads as an empty text.
#pragma once

#include <QMap>
#include <QString>

extern QMap<QString, QString> gAppStrings;

// The table's text for a key; empty when the key is absent.
QString appString(const QString& key);
