// The application's string table: every user-visible text of the main window,
// viewer, bin and preferences, the names of the program's own files and the
// names under which settings are stored, looked up by a short key. The table
// is built once, on first use, from one data table and never changes after;
// lookups only read it, so any thread may use it and a missing key cannot
// grow it (it reads as an empty text).
#pragma once

#include <QString>
#include <QStringList>

class AppStrings {
public:
    // The stored text of a key; an empty text for a key the table lacks.
    const QString& operator[](const QString& key) const;
    const QString& operator[](const char* key) const;
    QString value(const QString& key) const { return (*this)[key]; }
    bool contains(const QString& key) const;
    int size() const;
    // Every key, in the order the table is filled.
    QStringList keys() const;
};

// The process-wide table; stateless, so usable at any time.
extern const AppStrings gAppStrings;

// Builds the table now. The program calls it once right after the application
// object exists and before it sets its organisation and application names,
// because the storage folders are taken from the data location at that moment.
void initAppStrings();

// The table's text for a key; empty when the key is absent.
QString appString(const QString& key);
