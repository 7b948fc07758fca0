// The per-user key file: created on open (with its folder), read and
// rewritten whole so other values under the same key are kept.
#include "plugins/adobe/stillexport/RynSharedValue.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Keeps one named number in a small text file between runs. Open settles the path and makes sure
// the file exists, and Read and Write each open the file afresh, so no handle is held between
// calls. A non-empty m_path is the sign of an open key, and without it both calls return false.
RynSharedValue::~RynSharedValue()
{
    Close();
}

bool RynSharedValue::Open(const char* keyName, const char* valueName)
{
    Close();
    if (!keyName || !valueName || !*keyName || std::string(keyName).find('/') != std::string::npos ||
        keyName[0] == '.')
        return false;  // a key name is one file name, never a path
    m_value = valueName;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An unset or empty XDG_CONFIG_HOME falls back to .config under HOME.
    std::string dir = config && *config ? std::string(config) : std::string(home ? home : "") + "/.config";
    // The result is ignored because the folder usually exists; if it could not be made, creating
    // the folder inside it fails next.
    mkdir(dir.c_str(), 0700);
    dir += "/Zav";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const std::string path = dir + "/" + keyName;
    // Append mode creates a missing file but leaves existing contents alone, and it also shows
    // that the file can be written.
    std::ofstream touch(path, std::ios::app);
    if (!touch)
        return false;
    // Set only after every step has succeeded, so a failed Open leaves the object closed.
    m_path = path;
    return true;
}

bool RynSharedValue::Read(uint64_t* out)
{
    if (!out)
        return false;
    *out = 0;
    if (m_path.empty())
        return false;
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line)) {
        // Including the "=" in the comparison keeps a name from matching a longer one: "Interlace"
        // does not match the line "Interlace2=1".
        if (line.compare(0, m_value.size() + 1, m_value + "=") != 0)
            continue;
        const std::string text = line.substr(m_value.size() + 1);
        char* end = nullptr;
        // strtoull reports overflow only through errno and does not clear it, so an old error
        // would otherwise reject a good number. Trailing text such as "3x" is refused as well.
        errno = 0;
        const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
        if (text.empty() || *end || errno)
            return false;
        *out = v;
        return true;
    }
    return false;
}

bool RynSharedValue::Write(uint64_t value)
{
    if (m_path.empty())
        return false;
    std::vector<std::string> kept;
    {
        std::ifstream in(m_path);
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, m_value.size() + 1, m_value + "=") != 0)
                kept.push_back(line);
    }
    // The new contents go to a second file in the same folder, which then replaces the old one by
    // rename, so a failed write leaves the old values intact. Writing 2 over "Interlace=0" and
    // "A=1" gives "A=1" and then "Interlace=2". The inner block closes the stream before the
    // rename.
    const std::string temp = m_path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& l : kept)
            out << l << "\n";
        out << m_value << "=" << value << "\n";
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), m_path.c_str()) == 0;
}

void RynSharedValue::Close()
{
    m_path.clear();
}
