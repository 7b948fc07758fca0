// Helpers of the JSON tests: the canonical text of a value tree (the same form
// json_canonical.py prints for Python's json), numeric-aware tree equality,
// the Python oracle and the test-suite data folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

namespace JsonTest {

// Canonical one-line form of a tree as read by Json::parse; for a repeated key
// only the first entry (the later one in the text) counts, as in a lookup.
std::string canonical(const QVariant &v);

// Equality where int, qlonglong and double compare by value (the writer writes
// the double 3 as "3", which reads back as an int).
bool sameValue(const QVariant &a, const QVariant &b);

// Runs json_canonical.py over the files and returns its lines.
std::vector<std::string> pythonCanonical(const std::vector<std::string> &paths, bool lenient);

// The copy of the public parsing test suite in the project's test data.
std::string testSuiteDir();

// A fresh folder under the tests' output folder.
std::string makeTempDir();

QByteArray readFile(const std::string &path);
void writeFile(const std::string &path, const QByteArray &data);

} // namespace JsonTest
