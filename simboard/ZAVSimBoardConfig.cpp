/*
 * Turns configuration text into a list of board models. Load picks the text from the environment,
 * a file or the default and hands it to Parse, which has Resolve turn each entry's model word into
 * a model and then lays the entry's serial and PCI code over it. The resolver and default text are
 * process-wide, so a resolver must be installed before Parse meets a model word. Failures return
 * false, with a message when the caller gave a place for one.
 */
#include "simboard/ZAVSimBoardConfig.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace {

// Guards gResolver and gDefaultModel. It is not recursive, so nothing that locks it may run while
// it is held.
std::mutex gMutex;
ZAVSimBoardConfig::Resolver gResolver;
std::string gDefaultModel;

bool IsFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a directory or a
  // missing path does not.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream ss;
  // Inserting an empty file sets the fail bit on ss, but str() is still empty, so an empty file
  // reads as success.
  ss << in.rdbuf();
  *text = ss.str();
  return true;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

void ZAVSimBoardConfig::SetResolver(Resolver resolver, const std::string& defaultModel) {
  std::lock_guard<std::mutex> g(gMutex);
  gResolver = std::move(resolver);
  gDefaultModel = defaultModel;
}

bool ZAVSimBoardConfig::HasResolver() {
  std::lock_guard<std::mutex> g(gMutex);
  return static_cast<bool>(gResolver);
}

bool ZAVSimBoardConfig::Resolve(const std::string& token, ZAVSimBoardModel* model, std::string* error) {
  // The resolver is copied under the lock and called after its release, so it may itself use
  // SetResolver or HasResolver without deadlock.
  Resolver r;
  {
    std::lock_guard<std::mutex> g(gMutex);
    r = gResolver;
  }
  if (!r) {
    if (error) *error = "no board models are known in this program";
    return false;
  }
  return r(token, model, error);
}

std::string ZAVSimBoardConfig::Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so both bytes are escaped together. Other
    // multi-byte characters, such as C3 A9, pass unchanged.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      escape(c);
      escape(static_cast<unsigned char>(text[++i]));
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
    } else if (c == '\\') {
      // Doubling keeps a literal \x1b in the text distinct from an escaped byte 1B.
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool ZAVSimBoardConfig::ValidSerial(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ZAVSimBoardConfig::Parse(const std::string& textIn, std::vector<ZAVSimBoardModel>* boards, std::string* error) {
  boards->clear();
  std::string text;
  // Splitting comes before comment removal, so a comment ends at the next ';' too.
  for (char c : textIn) text.push_back(c == ';' ? '\n' : c);
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  bool none = false;
  while (std::getline(lines, line)) {
    // Blank and comment entries count as well: in "a;;b", b is entry 3.
    ++lineNo;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string modelWord, word;
    words >> modelWord;
    // Only noted here and checked after the loop, so the clash with boards is found in either
    // order.
    if (modelWord == "none") {
      none = true;
      continue;
    }
    std::string serial, pci;
    long count = 1;
    while (words >> word) {
      size_t eq = word.find('=');
      // A word without '=' becomes a key with an empty value, which the three known settings all
      // refuse.
      std::string key = eq == std::string::npos ? word : word.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
      if (key == "serial") {
        if (!ValidSerial(value)) {
          if (error) *error = "entry " + std::to_string(lineNo) + ": a serial is 1-8 letters, digits, '-' or blanks";
          return false;
        }
        serial = value;
      } else if (key == "count") {
        char* end = nullptr;
        count = std::strtol(value.c_str(), &end, 10);
        // The end check refuses "3x", the empty check a bare "count=". An overflowing number comes
        // back as the largest or smallest long and fails the range.
        if (value.empty() || *end || count < 1 || count > 16) {
          if (error) *error = "entry " + std::to_string(lineNo) + ": count must be 1 to 16";
          return false;
        }
      } else if (key == "pci") {
        // DB01 to DB11 (hexadecimal): the codes the device tables know.
        const bool hex = value.size() == 4 && std::isxdigit(static_cast<unsigned char>(value[2])) &&
                         std::isxdigit(static_cast<unsigned char>(value[3]));
        // The digits are hexadecimal: DB0A and DB10 pass, DB00 and DB12 do not.
        const unsigned long code = hex ? std::strtoul(value.substr(2).c_str(), nullptr, 16) : 0;
        if (!hex || (value[0] != 'D' && value[0] != 'd') || (value[1] != 'B' && value[1] != 'b') || code < 0x01 ||
            code > 0x11) {
          if (error) *error = "entry " + std::to_string(lineNo) + ": pci is DB01 to DB11";
          return false;
        }
        pci = value;
      } else {
        if (error) *error = "entry " + std::to_string(lineNo) + ": unknown setting '" + Printable(key) + "'";
        return false;
      }
    }
    // Checked once all words are read, so the order of serial and count does not matter.
    if (!serial.empty() && count > 1) {
      if (error) *error = "entry " + std::to_string(lineNo) + ": a serial names one board, not " + std::to_string(count);
      return false;
    }
    ZAVSimBoardModel model;
    std::string why;
    if (!Resolve(modelWord, &model, &why)) {
      if (error) *error = "entry " + std::to_string(lineNo) + ": " + why;
      return false;
    }
    // Applied after Resolve, so that settings in the text win over what the resolver filled in.
    if (!serial.empty()) model.serial = ZAVSimBoardModel::SerialFromText(serial);
    if (!pci.empty()) {
      unsigned code = static_cast<unsigned>(std::strtoul(pci.substr(2).c_str(), nullptr, 16));
      model.pciCode = 0xDB00u | (code & 0xFFu);
    }
    for (long i = 0; i < count; ++i) boards->push_back(model);
  }
  if (none && !boards->empty()) {
    if (error) *error = "'none' cannot stand beside boards";
    return false;
  }
  return true;
}

bool ZAVSimBoardConfig::Load(std::vector<ZAVSimBoardModel>* boards, std::string* error, std::string* source) {
  std::string text;
  std::string from;
  const char* env = std::getenv("ZAV_SIMBOARD_CONFIG");
  if (env && *env) {
    // Anything that is not an existing regular file is parsed as configuration text, including a
    // path to a missing file.
    if (IsFile(env)) {
      if (!ReadFile(env, &text)) {
        if (error) *error = "cannot read " + Printable(env);
        return false;
      }
      from = env;
    } else {
      text = env;
      from = "ZAV_SIMBOARD_CONFIG";
    }
  } else {
    std::string dir;
    // HOME is tried only when XDG_CONFIG_HOME is unset or empty, not when the file is missing
    // there.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) dir = x;
    else if (const char* h = std::getenv("HOME"); h && *h) dir = std::string(h) + "/.config";
    std::string path = dir.empty() ? "" : dir + "/Zav/simboard.conf";
    if (!path.empty() && IsFile(path)) {
      if (!ReadFile(path, &text)) {
        if (error) *error = "cannot read " + Printable(path);
        return false;
      }
      from = path;
    } else {
      // The lock must end with this block, because Parse below takes it again through Resolve.
      std::lock_guard<std::mutex> g(gMutex);
      text = gDefaultModel;
      from = "default";
    }
  }
  // Set before parsing, so the caller learns the source even when the text is refused.
  if (source) *source = from;
  std::string why;
  if (!Parse(text, boards, &why)) {
    if (error) *error = Printable(from) + ": " + why;
    return false;
  }
  return true;
}
