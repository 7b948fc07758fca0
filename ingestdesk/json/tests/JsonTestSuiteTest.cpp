// The public JSON parsing test suite (copied into tests/data with its licence)
// through the reader: every y_ case reads as Python's json reads it, every n_
// case is refused except the listed ones the reader accepts on purpose (stored
// files may rely on them), and no case crashes or hangs (i_ cases included).
#include "JsonTestSupport.h"

#include "ingestdesk/json/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> casesWithPrefix(const char *prefix)
{
    std::vector<std::string> names;
    DIR *dir = opendir(JsonTest::testSuiteDir().c_str());
    if (!dir)
        return names;
    while (dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".json")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Why the reader accepts text the standard refuses.
const char *const LeadingComma = "an array or object may begin with one comma";
const char *const NumberRun = "a run of + - . e E and digits is one number; a run that does not convert reads as 0";
const char *const IntegerForms = "integers convert with a sign and leading zeros allowed (+1, 01, -01)";
const char *const AnyEscape = "a backslash before any other byte stands for that byte";
const char *const ShortUEscape = "a backslash-u with fewer than five bytes left in the text is the letter u";
const char *const NonHexU = "a pair of backslash-u digits that is not hexadecimal counts as 0";
const char *const RawControl = "control characters inside strings are taken as they are";

// n_ cases the reader accepts, and why.
const std::map<std::string, const char *> &acceptedNonStandard()
{
    static const std::map<std::string, const char *> table = {
        {"n_array_comma_and_number.json", LeadingComma},
        {"n_array_just_minus.json", NumberRun},
        {"n_array_missing_value.json", LeadingComma},
        {"n_number_++.json", NumberRun},
        {"n_number_+1.json", IntegerForms},
        {"n_number_-01.json", IntegerForms},
        {"n_number_-1.0..json", NumberRun},
        {"n_number_-2..json", NumberRun},
        {"n_number_0.1.2.json", NumberRun},
        {"n_number_0.3e+.json", NumberRun},
        {"n_number_0.3e.json", NumberRun},
        {"n_number_0.e1.json", NumberRun},
        {"n_number_0_capital_E+.json", NumberRun},
        {"n_number_0_capital_E.json", NumberRun},
        {"n_number_0e+.json", NumberRun},
        {"n_number_0e.json", NumberRun},
        {"n_number_1.0e+.json", NumberRun},
        {"n_number_1.0e-.json", NumberRun},
        {"n_number_1.0e.json", NumberRun},
        {"n_number_1eE2.json", NumberRun},
        {"n_number_2.e+3.json", NumberRun},
        {"n_number_2.e-3.json", NumberRun},
        {"n_number_2.e3.json", NumberRun},
        {"n_number_9.e+.json", NumberRun},
        {"n_number_expression.json", NumberRun},
        {"n_number_invalid+-.json", NumberRun},
        {"n_number_neg_int_starting_with_zero.json", IntegerForms},
        {"n_number_neg_real_without_int_part.json", NumberRun},
        {"n_number_real_without_fractional_part.json", NumberRun},
        {"n_number_with_leading_zero.json", IntegerForms},
        {"n_string_1_surrogate_then_escape_u.json", ShortUEscape},
        {"n_string_1_surrogate_then_escape_u1.json", ShortUEscape},
        {"n_string_1_surrogate_then_escape_u1x.json", ShortUEscape},
        {"n_string_backslash_00.json", AnyEscape},
        {"n_string_escape_x.json", AnyEscape},
        {"n_string_escaped_ctrl_char_tab.json", AnyEscape},
        {"n_string_escaped_emoji.json", AnyEscape},
        {"n_string_incomplete_surrogate.json", ShortUEscape},
        {"n_string_incomplete_surrogate_escape_invalid.json", AnyEscape},
        {"n_string_invalid-utf-8-in-escape.json", ShortUEscape},
        {"n_string_invalid_backslash_esc.json", AnyEscape},
        {"n_string_invalid_unicode_escape.json", NonHexU},
        {"n_string_invalid_utf8_after_escape.json", AnyEscape},
        {"n_string_unescaped_ctrl_char.json", RawControl},
        {"n_string_unescaped_newline.json", RawControl},
        {"n_string_unescaped_tab.json", RawControl},
        {"n_string_unicode_CapitalU.json", AnyEscape},
    };
    return table;
}

} // namespace

TEST(JsonTestSuite, AcceptedCasesReadAsPythonReadsThem)
{
    const std::vector<std::string> names = casesWithPrefix("y_");
    ASSERT_GE(names.size(), 90u);
    std::vector<std::string> paths;
    for (const auto &n : names)
        paths.push_back(JsonTest::testSuiteDir() + "/" + n);
    const std::vector<std::string> python = JsonTest::pythonCanonical(paths, false);
    ASSERT_EQ(python.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        QString error;
        const QVariant v = Json::parse(JsonTest::readFile(paths[i]), &error);
        EXPECT_TRUE(error.isNull()) << names[i] << ": " << error.toStdString();
        EXPECT_EQ(JsonTest::canonical(v), python[i]) << names[i];
    }
}

TEST(JsonTestSuite, RefusedCasesAreRefusedExceptTheListedOnes)
{
    const std::vector<std::string> names = casesWithPrefix("n_");
    ASSERT_GE(names.size(), 180u);
    std::set<std::string> accepted;
    for (const auto &n : names) {
        QString error;
        Json::parse(JsonTest::readFile(JsonTest::testSuiteDir() + "/" + n), &error);
        if (error.isNull())
            accepted.insert(n);
    }
    for (const auto &n : accepted)
        EXPECT_TRUE(acceptedNonStandard().count(n)) << "accepted but not listed: " << n;
    for (const auto &entry : acceptedNonStandard()) {
        EXPECT_TRUE(std::find(names.begin(), names.end(), entry.first) != names.end()) << "no such case: " << entry.first;
        EXPECT_TRUE(accepted.count(entry.first)) << "listed but refused: " << entry.first;
    }
}

TEST(JsonTestSuite, ImplementationDefinedCasesEndCleanly)
{
    const std::vector<std::string> names = casesWithPrefix("i_");
    ASSERT_GE(names.size(), 30u);
    for (const auto &n : names) {
        QString error;
        const QVariant v = Json::parse(JsonTest::readFile(JsonTest::testSuiteDir() + "/" + n), &error);
        // Whatever was read can be written and read back.
        QString again;
        Json::parse(Json::serialize(v), &again);
        EXPECT_TRUE(again.isNull()) << n;
    }
}
