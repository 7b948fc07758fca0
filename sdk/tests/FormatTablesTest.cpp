// The frame-layout tables the video-format tests read are checks, not copies:
// they come from a separate Python implementation (make_format_tables.py),
// which must still write them byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(VideoFormats, LayoutTablesComeFromTheirGenerator) {
    std::string dir = std::string(ZAV_TEST_OUT) + "/format-tables-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string data = std::string(ZAV_TEST_DIR) + "/data";
    const std::string command =
        std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/make_format_tables.py '" + dir + "' '" + data + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"format_descriptors.tsv", "frame_bytes.tsv"}) {
        const std::string made = FileText(dir + "/" + name);
        ASSERT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == FileText(data + "/" + name)) << name << " differs from what the generator writes";
        std::remove((dir + "/" + name).c_str());
    }
    rmdir(dir.c_str());
}
