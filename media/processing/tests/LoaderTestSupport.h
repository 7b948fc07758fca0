// Scratch folders, environment and working-folder overrides for the loader
// tests, restored when they go out of scope.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

// The built libraries (compile definitions from the build).
static const char* const kImagePrimsLib = IMAGEPRIMS_LIB;
static const char* const kStubLib = IMAGEPRIMS_STUB_LIB;

class ScratchFolder {
public:
    // Clears what an earlier process with the same id may have left, so the folder starts empty.
    // mkdir makes one level only, so ZAV_TEST_OUT must already exist.
    explicit ScratchFolder(const std::string& name)
        : m_root(std::string(ZAV_TEST_OUT) + "/" + name + "-" + std::to_string(getpid())) {
        std::system(("rm -rf '" + m_root + "'").c_str());
        mkdir(m_root.c_str(), 0700);
    }
    ~ScratchFolder() { std::system(("rm -rf '" + m_root + "'").c_str()); }
    // An empty name gives the folder itself, without a trailing slash.
    std::string path(const std::string& rel) const { return rel.empty() ? m_root : m_root + "/" + rel; }
    void copy(const std::string& from, const std::string& rel) {
        makeParent(rel);
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(path(rel), std::ios::binary);
        out << in.rdbuf();
    }
    void write(const std::string& rel, const std::string& text) {
        makeParent(rel);
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the call returns.
        std::ofstream(path(rel)) << text;
    }

private:
    void makeParent(const std::string& rel) {
        const auto slash = rel.rfind('/');
        // For "bin/libimageprims.so" this makes "bin"; a name without a slash needs no folder.
        if (slash != std::string::npos) std::system(("mkdir -p '" + path(rel.substr(0, slash)) + "'").c_str());
    }
    std::string m_root;
};

class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : EnvVar(name, value.c_str()) {}
    // A null value removes the variable for the lifetime of the object.
    EnvVar(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        // Copied, because the pointer from getenv may not survive the setenv below.
        if (old) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    // Tells a variable that was unset from one that was set but empty, so each is restored as it
    // was.
    bool m_had = false;
};

// The working folder belongs to the whole process, so it stays changed for all threads until the
// destructor goes back.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& dir) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) m_old = buf;
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~WorkingFolder() {
        // If getcwd failed, m_old is empty and there is nowhere to return to.
        if (!m_old.empty() && chdir(m_old.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_old;
    }

private:
    std::string m_old;
};
