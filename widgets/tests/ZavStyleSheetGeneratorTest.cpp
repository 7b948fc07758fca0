// The style sheets are generated from one rule table: running the generator
// gives the committed sheets byte for byte, and a damaged table is refused.
#include "base/tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const std::string kTools = std::string(ZAV_RESOURCES_DIR) + "/tools";

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of the test's own under the test output folder.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        std::string pattern = std::string(ZAV_TEST_OUT) + "/sheets-" + std::to_string(::getpid()) + "-XXXXXX";
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Runs the generator; its exit code (-1 when it did not exit).
int generate(const std::string &table, const std::string &out)
{
    int exitCode = -1;
    zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + kTools + "/generate-styles.py' '" + table + "' '" + out +
                          "' 2>'" + out + "/errors.txt'",
                      &exitCode);
    return exitCode;
}

}  // namespace

TEST(ZavStyleSheetGenerator, WritesTheCommittedSheetsByteForByte)
{
    TempFolder out;
    ASSERT_EQ(generate(kTools + "/stylesheets.rules", out.path), 0) << readFile(out.path + "/errors.txt");
    for (const char *name : {"dark", "grey", "slate"}) {
        const std::string committed = readFile(std::string(ZAV_RESOURCES_DIR) + "/zavapp/styles/" + name + ".css");
        ASSERT_GT(committed.size(), 10000u) << name;
        EXPECT_EQ(readFile(out.path + "/" + name + ".css"), committed)
            << name << ".css differs from the rule table: edit resources/tools/stylesheets.rules and run "
            << "resources/tools/generate-styles.py";
        EXPECT_EQ(committed.rfind("/*\nNAME=" + std::string(name) + "\n**DON'T CHANGE TEXT ABOVE THIS POINT**\n*/\n", 0),
                  0u)
            << name;
    }
}

// Each line is routed by its marks, the colour prefix follows the sheet, and
// a damaged table stops the generator with the line it could not read.
TEST(ZavStyleSheetGenerator, MarksPrefixesAndDamagedTables)
{
    TempFolder out;
    const std::string table = out.path + "/t.rules";
    std::ofstream(table) << "# note\n@sheets dark grey slate\ndgs a {\nd.s     color: zav@_x;\n.g.     color: #202020;\n"
                            "dgs }\ndgs\n";
    ASSERT_EQ(generate(table, out.path), 0) << readFile(out.path + "/errors.txt");
    const std::string head = "/*\nNAME=%\n**DON'T CHANGE TEXT ABOVE THIS POINT**\n*/\n";
    auto headed = [&](const std::string &name, const std::string &body) {
        std::string h = head;
        return h.replace(h.find('%'), 1, name) + body;
    };
    EXPECT_EQ(readFile(out.path + "/dark.css"), headed("dark", "a {\n    color: zavdark_x;\n}\n\n"));
    EXPECT_EQ(readFile(out.path + "/grey.css"), headed("grey", "a {\n    color: #202020;\n}\n\n"));
    EXPECT_EQ(readFile(out.path + "/slate.css"), headed("slate", "a {\n    color: zavslate_x;\n}\n\n"));

    struct Case {
        const char *table;
        const char *error;
    } cases[] = {
        {"dgs a {\n", "t.rules:1: rule line before the @sheets line"},
        {"@sheets dark grey slate\nd.x b\n", "t.rules:2: mark 'x' is neither 's' nor '.'"},
        {"@sheets dark grey slate\nd.sb\n", "t.rules:2: the sheet marks are followed by one space"},
        {"@sheets dark grey slate\nd.\n", "t.rules:2: short sheet marks"},
        {"@sheets dark dim\n", "t.rules:1: sheet names need distinct first letters"},
        {"# nothing\n", "t.rules:1: no @sheets line"},
    };
    for (const Case &c : cases) {
        std::ofstream(table, std::ios::trunc) << c.table;
        EXPECT_EQ(generate(table, out.path), 1) << c.table;
        EXPECT_NE(readFile(out.path + "/errors.txt").find(c.error), std::string::npos)
            << c.table << " -> " << readFile(out.path + "/errors.txt");
    }
}
