// Global test environment: toy parsers and the test plug-in folder.
#include "RegistryEnvironment.h"

#include "ToyParsers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::string g_folder;

// Sets the mode explicitly because the scan's verdict depends on it and the mode cp leaves can
// vary with the umask. A failed ASSERT returns from this helper only, not from its caller.
void Copy(const std::string& from, const std::string& to, mode_t mode)
{
    ASSERT_EQ(std::system(("cp '" + from + "' '" + to + "'").c_str()), 0);
    ASSERT_EQ(chmod(to.c_str(), mode), 0);
}

class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Has to run before the first registry build, which picks up the installed factories.
        InstallToyParsers();
        std::string pattern = std::string(ZAV_TEST_OUT) + "/plugins_" + std::to_string(getpid()) + "_XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // buffer.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        g_folder = buf.data();
        // mkdtemp creates the folder with mode 0700; 0755 lets others read it but not write to it.
        ASSERT_EQ(chmod(g_folder.c_str(), 0755), 0);
        Copy(TOY_PLUGIN, g_folder + "/a_toy.so", 0644);
        Copy(XYZ_PLUGIN, g_folder + "/b_xyz.so", 0755);
        Copy(TOY_MINIMAL_PLUGIN, g_folder + "/c_mini.so", 0644);
        // Others may write these: refused.
        Copy(TOY_PLUGIN, g_folder + "/d_groupwritable.so", 0664);
        Copy(TOY_PLUGIN, g_folder + "/e_worldwritable.so", 0646);
        // Not a shared object name, and not a plug-in at all.
        Copy(TOY_PLUGIN, g_folder + "/f_toy.so.txt", 0644);
        ASSERT_EQ(std::system(("head -c 1000 '" TOY_PLUGIN "' > '" + g_folder + "/g_truncated.so'").c_str()), 0);
        ASSERT_EQ(chmod((g_folder + "/g_truncated.so").c_str(), 0644), 0);
        // The final 1 overrides a value inherited from the caller's shell.
        setenv("ZAV_MEDIA_PLUGIN_DIR", g_folder.c_str(), 1);
    }
    void TearDown() override
    {
        // The name stays empty when mkdtemp failed, and then there is nothing to remove.
        if (!g_folder.empty())
            std::system(("rm -rf '" + g_folder + "'").c_str());
    }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

} // namespace

// Empty until SetUp has created the folder, so call it from within tests, not from static
// initialisers.
const std::string& TestPluginFolder()
{
    return g_folder;
}
