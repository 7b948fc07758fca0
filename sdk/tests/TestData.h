// Reads the tab-separated expectation tables kept in tests/data.  Lines that
// start with '#' are comments.
#ifndef SDK_TESTS_TESTDATA_H
#define SDK_TESTS_TESTDATA_H

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testdata {

// Splits a table file into rows of text cells, which callers turn into a number with Number or
// into a list with Ranges. A file that cannot be opened gives no rows, so a test has to check a
// count before it trusts a loop over them.
typedef std::vector<std::string> Row;

inline std::vector<Row> ReadTable(const std::string& name)
{
    std::vector<Row> rows;
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/data/" + name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        Row row;
        std::string cell;
        std::istringstream cells(line);
        while (std::getline(cells, cell, '\t'))
            row.push_back(cell);
        // getline yields nothing after a final tab, so "a" and a tab would give one cell; this
        // adds the empty second one.
        if (!line.empty() && line.back() == '\t')
            row.push_back(std::string());
        rows.push_back(row);
    }
    return rows;
}

inline long Number(const std::string& text)
{
    // Base 0 also accepts hex with 0x; text without digits gives 0.
    return std::strtol(text.c_str(), nullptr, 0);
}

// "1-3, 6, 7" -> {1, 2, 3, 6, 7}; "none" or "" -> {}.
inline std::vector<int> Ranges(const std::string& text)
{
    std::vector<int> values;
    if (text == "none")
        return values;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        // Without a dash the whole part is the first number, and strtol skips the blank in " 6".
        const size_t dash = part.find('-');
        const int first = int(Number(part.substr(0, dash)));
        const int last = dash == std::string::npos ? first : int(Number(part.substr(dash + 1)));
        for (int v = first; v <= last; ++v)
            values.push_back(v);
    }
    return values;
}

}  // namespace testdata

#endif
