// The shared object exports exactly the converter names (the list beside
// this test was taken from the converters' documentation, not from the
// code), each resolvable, and Python can drive SSE_Frame through ctypes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A list file that can't be opened gives an empty vector, which the count check in the nm test
// turns into a failure.
std::vector<std::string> expectedNames() {
    std::ifstream f(std::string(ZAV_TEST_DIR) + "/pixel_converter_exports.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(f, line);)
        if (!line.empty()) names.push_back(line);
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the command's stdout. If popen fails, status is left untouched, so callers start it at
// -1 to have that count as a failure; otherwise it is the wait status, 0 only for a clean exit.
std::string run(const std::string& cmd, int& status) {
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    status = pclose(p);
    return out;
}

TEST(ConverterExports, NmListsExactlyTheConverters) {
    const auto want = expectedNames();
    ASSERT_EQ(want.size(), 103u);
    int status = -1;
    std::istringstream in(run(std::string("nm -D --defined-only ") + PIXELCONVERTERS_LIB, status));
    ASSERT_EQ(status, 0);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string addr, type, name;
        // With --defined-only each symbol has an address, so a line splits into three fields, as
        // in "0000000000001a20 T name".
        l >> addr >> type >> name;
        EXPECT_EQ(type, "T") << name;
        got.push_back(name);
    }
    // Both lists go through the same std::sort, so neither nm's order nor the file's matters, and
    // a missing, extra or repeated name breaks equality.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

TEST(ConverterExports, EveryNameResolves) {
    // RTLD_NOW binds undefined functions at load, so an unmet dependency fails here and not at a
    // first call.
    void* h = dlopen(PIXELCONVERTERS_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const auto& n : expectedNames()) EXPECT_NE(dlsym(h, n.c_str()), nullptr) << n;
    // The mangled form of zavconv::BuildTables(), an internal function that must stay hidden.
    EXPECT_EQ(dlsym(h, "_ZN7zavconv11BuildTablesEv"), nullptr);
    dlclose(h);
}

TEST(ConverterExports, PythonCallsSseFrame) {
    int status = -1;
    // The sanitizer runtime must come first when Python loads an
    // instrumented library.
    std::string pre;
#if defined(__SANITIZE_ADDRESS__)
    pre = "LD_PRELOAD=\"$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)\" "
          "ASAN_OPTIONS=detect_leaks=0 ";
#endif
    // Merging stderr into the output puts a Python traceback into the failure message.
    const std::string out = run(pre + ZAV_PYTHON + std::string(" ") + ZAV_TEST_DIR +
                                    "/pixel_converters_ctypes.py " + PIXELCONVERTERS_LIB + " 2>&1",
                                status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("ok"), std::string::npos) << out;
}

}  // namespace
