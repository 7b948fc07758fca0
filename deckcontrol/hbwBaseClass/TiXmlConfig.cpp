// The settings store over a TinyXML document.
//
// Two programs share the file. Every file access of the store (open, flush,
// save) holds an advisory lock on "<file>.lock" so that one program's read
// never meets another's write; the file is replaced by writing a temporary
// file beside it and renaming it over the old one; a flush merges the values
// this process changed into the file as it is on disk, so values that another
// program wrote meanwhile are kept; a failed write keeps the changes pending.
#include "deckcontrol/hbwBaseClass/TiXmlConfig.h"

#include "deckcontrol/kqOSBackup.h"
#include "deckcontrol/kqOSFile.h"
#include "deckcontrol/kqOSFolder.h"
#include "deckcontrol/kqOSKeyNode.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

namespace {

// The limits count bytes without the closing zero: a buffer for a text needs 260 bytes. A binary
// value of 511 bytes becomes 1022 hex digits, which is why kMaxString is not applied to those
// digits.
const char* const kRootName = "MorvaneConfig";
const size_t kMaxString = 259;
const int32_t kMaxBinary = 511;
const size_t kMaxName = 63;

// The mutex covers only the lookup and creation of this pointer. The values inside are guarded by
// the store's own lock.
TiXmlConfig* gProcessStore = nullptr;
std::mutex gProcessStoreLock;

// Holds the cross-process lock of one settings file. A thread that already
// holds it (the defaults writer flushes while the file is being created)
// enters again without locking twice.
class FileLock {
public:
    // The lock sits on a file of its own because the settings file is replaced by a rename. A
    // flock belongs to the opened file and not to its name, so a lock on the old file would not
    // stop a program that opens the new one.
    explicit FileLock(const char* path) : mName(std::string(path) + ".lock")
    {
        if (held().count(mName)) {
            ++held()[mName];
            return;
        }
        // O_CLOEXEC keeps the descriptor out of programs started by exec, which would otherwise go
        // on holding the lock after this object is gone.
        mFd = ::open(mName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (mFd >= 0) {
            // The wait has no time limit. A signal can end it early with EINTR, so the request is
            // repeated.
            while (::flock(mFd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        // The entry is made even when the open failed and mFd stayed at -1, so that the destructor
        // has a count to take down.
        held()[mName] = 1;
    }
    ~FileLock()
    {
        // Only the outermost object of a thread owns a descriptor; inner ones keep -1 and merely
        // count. With two nested objects the count runs 1, 2, 1, 0, and the lock is released at 0.
        if (--held()[mName] == 0)
            held().erase(mName);
        if (mFd >= 0)
            ::close(mFd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    static std::map<std::string, int>& held()
    {
        // The map is kept per thread so that a second thread does not mistake the first one's lock
        // for its own. It opens the lock file again, and flock makes separate opens wait for each
        // other even within one process.
        thread_local std::map<std::string, int> names;
        return names;
    }

    std::string mName;
    int mFd = -1;
};

// A name the store may create as an element: what XML allows and the store's
// limits keep.
bool validName(const char* name)
{
    if (!name || !*name || std::strlen(name) > kMaxName)
        return false;
    unsigned char first = static_cast<unsigned char>(name[0]);
    if ((first >= '0' && first <= '9') || first == '-' || first == '.')
        return false;
    for (const char* p = name; *p; ++p) {
        // Without the unsigned conversion, bytes from 128 up would be negative where char is
        // signed and would be refused as control characters.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 32 || std::strchr("<>&\"'/\\=!?;,()[]{}*+@#$%^`|~", c))
            return false;
    }
    return true;
}

// The limit of 63 bytes applies to the whole path, and then each part is tested by itself. "A\B"
// passes; "A\" and "A\\B" fail because one of their parts is empty.
bool validKeyPath(const char* keyPath)
{
    if (!keyPath || !*keyPath || std::strlen(keyPath) > kMaxName)
        return false;
    std::string p(keyPath);
    size_t start = 0;
    for (;;) {
        size_t end = p.find('\\', start);
        std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!validName(part.c_str()))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

TiXmlElement* findItem(TiXmlElement* key, const char* name)
{
    // A null key is accepted, so the result of a key search can be passed in directly and a
    // missing key simply becomes a missing item.
    return key && name ? key->FirstChildElement(name) : nullptr;
}

// The text of an item: its first child when that is a text node.
TiXmlText* itemText(TiXmlElement* item)
{
    TiXmlNode* first = item ? item->FirstChild() : nullptr;
    return first ? first->ToText() : nullptr;
}

// The caller has to link the new element into a tree, which then owns it; LinkEndChild takes over
// the pointer without copying.
TiXmlElement* newKey(const char* name)
{
    auto* key = new TiXmlElement(name);
    key->SetAttribute("Type", "0");
    key->LinkEndChild(new TiXmlText(""));
    return key;
}

// Parses a stored decimal; false when it does not begin with a number.
bool parseDecimal(const char* text, int32_t* out)
{
    if (!text)
        return false;
    int v = 0;
    // Text behind the number is ignored, so "12ab" gives 12. On failure the output keeps its
    // former value, which callers have to allow for.
    if (std::sscanf(text, "%d", &v) != 1)
        return false;
    *out = v;
    return true;
}

// Each byte gives two upper-case digits, high half first: 79 becomes "4F". kqHexPairToByte
// reverses this.
std::string hexText(const uint8_t* data, int32_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 0xF];
    }
    return s;
}

// Saves the document through a temporary file renamed over the target.
bool saveAtomically(TiXmlDocument& doc, const char* path)
{
    if (kqOSIsProtected(path))
        return false; // a read-only file or a folder is never replaced
    static std::atomic<unsigned> counter{0};
    char temp[KQ_MAX_PATH + 64];
    // Process id and counter keep two writers from choosing the same temporary name. It lies in
    // the target's folder because a rename cannot cross file systems.
    std::snprintf(temp, sizeof temp, "%s.tmp.%d.%u", path, static_cast<int>(::getpid()), counter.fetch_add(1));
    mode_t mode = 0666;
    struct stat st;
    if (::stat(path, &st) == 0)
        mode = st.st_mode & 0777;
    // O_EXCL refuses a name that already exists, so leftovers of an earlier run are never written
    // into.
    int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        ::unlink(temp);
        return false;
    }
    // Each call stands before "&& ok" so that it runs even after an earlier failure; otherwise the
    // stream would stay open. The data is flushed and synced before the rename, so the new name
    // does not appear ahead of its contents.
    bool ok = doc.SaveFile(f);
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && ::stat(path, &st) == 0)
        ::chmod(temp, st.st_mode & 0777); // the umask may have narrowed it
    if (!ok || ::rename(temp, path) != 0) {
        ::unlink(temp);
        return false;
    }
    return true;
}

// Finds or creates a key path under an element (used when merging).
TiXmlElement* ensureKey(TiXmlElement* root, const std::string& keyPath)
{
    // Works like a walk down the path: for "A\B" it finds or adds A under the root, then B under
    // A, and returns B. An empty part ends it with null.
    TiXmlElement* e = root;
    size_t start = 0;
    for (;;) {
        size_t end = keyPath.find('\\', start);
        std::string part = keyPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            return nullptr;
        TiXmlElement* child = e->FirstChildElement(part.c_str());
        if (!child)
            child = e->LinkEndChild(newKey(part.c_str()))->ToElement();
        e = child;
        if (end == std::string::npos)
            return e;
        start = end + 1;
    }
}

// Copies the values this store changed into a document's root.
void mergeChanges(TiXmlConfig* store, TiXmlElement* diskRoot)
{
    // The list names places, not values; the values are read from the store's tree at this moment.
    // An item changed three times is therefore copied three times with the same final value, which
    // does no harm.
    for (const auto& change : store->changes) {
        TiXmlElement* ourKey = kqOSFindKeyNode(store->root, change.first.c_str());
        if (!ourKey)
            continue;
        TiXmlElement* diskKey = ensureKey(diskRoot, change.first);
        // An empty name marks a created key, and ensureKey has already done all that such a change
        // needs.
        if (!diskKey || change.second.empty())
            continue;
        TiXmlElement* ourItem = findItem(ourKey, change.second.c_str());
        if (!ourItem)
            continue;
        TiXmlElement* diskItem = findItem(diskKey, change.second.c_str());
        // ReplaceChild and InsertEndChild store copies, so the store keeps its own item.
        if (diskItem)
            diskKey->ReplaceChild(diskItem, *ourItem);
        else
            diskKey->InsertEndChild(*ourItem);
    }
}

enum class WriteMode { Merge, Replace };

// Answers 1 only after a completed write; 0 stands both for nothing to do and for failure. It
// takes the store's lock but not the file lock, which the caller has to hold from before the load
// until after the rename.
int32_t writeFile(TiXmlConfig* store, WriteMode mode)
{
    kqOSLockGuard guard(&store->lock);
    if (!store->loaded || !store->pending)
        return 0;
    TiXmlDocument doc;
    if (!doc.LoadFile(store->path))
        return 0;
    TiXmlElement* diskRoot = doc.FirstChildElement(kRootName);
    if (!diskRoot)
        return 0;
    TiXmlElement* merged = nullptr;
    if (mode == WriteMode::Merge) {
        mergeChanges(store, diskRoot);
        // The merged tree is copied before saving but put in place only after success, so a failed
        // write leaves the store's tree as it was.
        merged = diskRoot->Clone()->ToElement();
    } else {
        doc.ReplaceChild(diskRoot, *store->root);
    }
    if (!saveAtomically(doc, store->path)) {
        delete merged;
        return 0; // the changes stay pending
    }
    if (merged) {
        // Take over what other programs wrote, together with our own values.
        delete store->root;
        // Element pointers taken from the old tree are invalid from here on and have to be looked
        // up again after a flush.
        store->root = merged;
    }
    store->pending = 0;
    store->changes.clear();
    return 1;
}

TiXmlDocument* newDocument()
{
    auto* doc = new TiXmlDocument;
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "iso-8859-1", ""));
    auto* root = new TiXmlElement(kRootName);
    root->LinkEndChild(new TiXmlComment("MorvaneConfig xml structure version 1,0"));
    root->LinkEndChild(new TiXmlComment("Key Types 0=Key,1=String,2=Dword,3=Binary"));
    doc->LinkEndChild(root);
    return doc;
}

// Replaces "config.xml.bad" by the file.
void moveToBad(const char* path)
{
    std::string bad = std::string(path) + ".bad";
    kqOSDeleteFile(bad.c_str());
    kqOSRenameFile(path, bad.c_str());
}

// Tries the file, then its backups, then a fresh set of defaults. The caller holds the file lock
// throughout, because the file may be moved, copied and written on the way.
TiXmlConfig* openLocked(const char* path)
{
    TiXmlDocument doc;
    bool loaded = doc.LoadFile(path);
    if (!loaded) {
        // Restore from the first backup that loads.
        char backup[KQ_MAX_PATH];
        bool restored = false;
        for (int32_t n = 0; n <= 5 && !restored; ++n) {
            // The buffer is both input and output of the search, so it is filled with the original
            // path again on each round.
            std::snprintf(backup, sizeof backup, "%s", path);
            if (kqOSFindBackup(backup, sizeof backup, n) != 0)
                continue;
            TiXmlDocument probe;
            // The backup is parsed before the damaged file is moved, so an unreadable backup never
            // takes its place.
            if (!probe.LoadFile(backup))
                continue;
            if (kqOSFileExists(path))
                moveToBad(path);
            kqOSCopyFile(backup, path, 0);
            doc.Clear();
            loaded = doc.LoadFile(path);
            restored = true;
        }
    }
    if (loaded) {
        TiXmlElement* root = doc.FirstChildElement(kRootName);
        // A file that parses but has another root element is refused and left untouched; it does
        // not count as damaged.
        if (!root)
            return nullptr;
        auto* store = new TiXmlConfig;
        // The tree is cloned because the local document deletes its own nodes on return.
        store->root = root->Clone()->ToElement();
        std::snprintf(store->path, sizeof store->path, "%s", path);
        store->loaded = 1;
        store->pending = 0;
        return store;
    }
    // Create a new file with the defaults.
    if (kqOSFileExists(path))
        moveToBad(path);
    TiXmlDocument* fresh = newDocument();
    auto* store = new TiXmlConfig;
    store->root = fresh->FirstChildElement(kRootName)->Clone()->ToElement();
    std::snprintf(store->path, sizeof store->path, "%s", path);
    store->loaded = 1;
    // The store is passed as its own handle. KQ_CONFIG_PROCESS would not do here: kqConfigInstance
    // may be waiting for this very call with its mutex held, and the process store is not set yet.
    kqConfigWriteDefaults(reinterpret_cast<kqConfigHandle>(store));
    // The defaults went into the store's separate tree, so they have to be copied into the new
    // document before it is saved.
    fresh->ReplaceChild(fresh->FirstChildElement(kRootName), *store->root);
    // A new file must not replace one that another program created meanwhile;
    // the lock rules that out, and the file is written through a rename.
    if (!saveAtomically(*fresh, path)) {
        // Nothing on disk to merge into: keep the values pending in memory.
        store->pending = 1;
    } else {
        store->pending = 0;
        store->changes.clear();
    }
    delete fresh;
    return store;
}

} // namespace

TiXmlConfig::TiXmlConfig()
{
    kqOSInitLock(&lock);
}

// Changes still pending are dropped with the tree; whoever deletes a store has to flush it first.
TiXmlConfig::~TiXmlConfig()
{
    delete root;
    kqOSDeleteLock(&lock);
}

// Each edit of the tree has to be recorded here. With pending at 0 a flush does nothing, and a
// merge copies only what is listed.
void TiXmlConfig::noteChange(const char* keyPath, const char* name)
{
    pending = 1;
    changes.emplace_back(keyPath ? keyPath : "", name ? name : "");
}

// Accepts both letter cases: '4' and 'f' give 4 * 16 + 15 = 79. Characters are not checked, so
// callers have to supply hex digits.
uint8_t kqHexPairToByte(char high, char low)
{
    auto digit = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            u = static_cast<unsigned char>(u - 'a' + 'A');
        return u <= '9' ? u - '0' : u - 'A' + 10;
    };
    return static_cast<uint8_t>(digit(high) * 16 + digit(low));
}

TiXmlConfig* kqConfigOpen(const char* path)
{
    if (!path || !*path || std::strlen(path) >= KQ_MAX_PATH)
        return nullptr;
    FileLock lock(path);
    return openLocked(path);
}

TiXmlConfig* kqConfigInstance(kqConfigHandle store)
{
    // Any other handle is simply the store's address, which is returned without a check.
    if (store != KQ_CONFIG_PROCESS)
        return reinterpret_cast<TiXmlConfig*>(store);
    std::lock_guard<std::mutex> g(gProcessStoreLock);
    if (gProcessStore)
        return gProcessStore;
    char folder[KQ_MAX_PATH];
    kqOSGetDataFolder(folder, false);
    kqOSCreateFolderPath(folder);
    std::string path = std::string(folder) + "config.xml";
    // A failed open leaves the pointer null, so the next call tries again.
    gProcessStore = kqConfigOpen(path.c_str());
    return gProcessStore;
}

int32_t kqConfigCreateItem(TiXmlConfig* store, const char* keyPath, const char* name, const char* text,
                           int32_t type)
{
    if (!store || !store->root || !keyPath)
        return -1;
    // The store's lock has to be re-enterable: this method calls itself, and the set methods call
    // it, while the lock is held.
    kqOSLockGuard guard(&store->lock);
    TiXmlElement* key = kqOSFindKeyNode(store->root, keyPath);
    if (!key) {
        std::string path(keyPath);
        std::string test = path;
        if (!test.empty() && test.back() == '\\')
            test.pop_back();
        if (!validKeyPath(test.c_str()) || test != path)
            return -1; // names that XML or the store's limits refuse
        size_t slash = path.rfind('\\');
        if (slash != std::string::npos) {
            std::string parent = path.substr(0, slash);
            std::string last = path.substr(slash + 1);
            // Missing parents are created by recursion. For "A\B\C" this call asks for C under
            // "A\B", which asks for B under "A", and that last call adds A to the root.
            kqConfigCreateItem(store, parent.c_str(), last.c_str(), "", 0);
            key = kqOSFindKeyNode(store->root, keyPath);
            if (!name)
                return 0;
        } else {
            key = store->root->LinkEndChild(newKey(keyPath))->ToElement();
            store->noteChange(keyPath, nullptr);
        }
        if (!key)
            return -1;
    }
    if (!name)
        return 0;
    if (findItem(key, name))
        return -1;
    if (!validName(name))
        return -1;
    if (type == 0) {
        // A key: created as the store creates every key.
        key->LinkEndChild(newKey(name));
    } else {
        auto* item = new TiXmlElement(name);
        item->SetAttribute("Type", type);
        // An empty text still gets a text node, which kqConfigBinary relies on to have somewhere
        // to put its digits.
        if (text)
            item->LinkEndChild(new TiXmlText(std::string(text).substr(0, kMaxString).c_str()));
        key->LinkEndChild(item);
    }
    // A new key is recorded by its own full path without a name, an item by its key's path and its
    // name, as mergeChanges expects.
    if (type == 0)
        store->noteChange((std::string(keyPath) + "\\" + name).c_str(), nullptr);
    else
        store->noteChange(keyPath, name);
    return 0;
}

int32_t kqConfigCreateDword(TiXmlConfig* store, const char* keyPath, const char* name, int32_t value)
{
    if (!store || !store->root || !keyPath || !name)
        return -1;
    kqOSLockGuard guard(&store->lock);
    TiXmlElement* key = kqOSFindKeyNode(store->root, keyPath);
    // Only a path with a backslash has its missing keys created; a missing key of a single part is
    // answered with -1.
    if (!key && std::strchr(keyPath, '\\')) {
        std::string path(keyPath);
        size_t slash = path.rfind('\\');
        kqConfigCreateItem(store, path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), "", 0);
        key = kqOSFindKeyNode(store->root, keyPath);
    }
    if (!key || findItem(key, name) || !validName(name))
        return -1;
    auto* item = new TiXmlElement(name);
    item->SetAttribute("Value", value);
    item->SetAttribute("Type", "2");
    key->LinkEndChild(item);
    store->noteChange(keyPath, name);
    return 0;
}

int32_t kqConfigDword(kqConfigHandle handle, const char* keyPath, const char* name, int32_t* value, int32_t set)
{
    TiXmlConfig* store = kqConfigInstance(handle);
    if (!store || !store->root)
        return -1;
    kqOSLockGuard guard(&store->lock);
    TiXmlElement* item = findItem(kqOSFindKeyNode(store->root, keyPath), name);
    if (!item) {
        if (!set || !value)
            return -1;
        return kqConfigCreateDword(store, keyPath, name, *value);
    }
    const char* stored = item->Attribute("Value");
    if (!set) {
        if (!stored) {
            if (value)
                *value = -1;
            return -1;
        }
        // When the stored value is not a number, the caller's variable stays unchanged and the
        // answer is still 0.
        if (value)
            parseDecimal(stored, value);
        return 0;
    }
    if (!value)
        return -1;
    // An equal value is not recorded, so repeated sets of the same number cause no write to the
    // file.
    int32_t current = 0;
    if (stored && parseDecimal(stored, &current) && current == *value)
        return 0;
    if (stored && !parseDecimal(stored, &current) && *value == 0)
        return 0; // a non-numeric value counts as 0
    item->SetAttribute("Value", *value);
    store->noteChange(keyPath, name);
    return 0;
}

int32_t kqConfigString(kqConfigHandle handle, const char* keyPath, const char* name, char* text, int32_t* length,
                       int32_t set)
{
    TiXmlConfig* store = kqConfigInstance(handle);
    if (!store || !store->root)
        return -1;
    kqOSLockGuard guard(&store->lock);
    TiXmlElement* key = kqOSFindKeyNode(store->root, keyPath);
    if (!key) {
        if (set && text && *text)
            kqConfigCreateItem(store, keyPath, name, text, 1);
        return 3;
    }
    TiXmlElement* item = findItem(key, name);
    if (!item) {
        if (set && text && *text)
            return kqConfigCreateItem(store, keyPath, name, text, 1) == 0 ? 0 : 3;
        return 3;
    }
    TiXmlText* node = itemText(item);
    const char* stored = node ? node->Value() : "";
    int32_t storedLength = static_cast<int32_t>(std::strlen(stored));
    if (!set) {
        if (!text) {
            if (length)
                *length = storedLength;
            return storedLength;
        }
        if (!node) {
            // An item without text reads as the empty text, so a caller's
            // buffer never keeps what it held before.
            text[0] = 0;
            if (length)
                *length = 0;
            return 0;
        }
        // The text is cut at 259 bytes, and the length argument is only written, never read as a
        // capacity. The caller's buffer therefore has to hold 260 bytes.
        size_t n = std::strlen(stored);
        if (n > kMaxString)
            n = kMaxString;
        std::memcpy(text, stored, n);
        text[n] = 0;
        if (length)
            *length = static_cast<int32_t>(n);
        return 0;
    }
    if (length)
        *length = storedLength;
    if (!text)
        return storedLength;
    std::string newText = std::string(text).substr(0, kMaxString);
    // Letter case does not count in this comparison: setting "ABC" over "abc" answers 0 and keeps
    // the stored spelling.
    if (strcasecmp(stored, newText.c_str()) == 0)
        return 0;
    if (node) {
        node->SetValue(newText.c_str());
    } else if (!item->FirstChild()) {
        item->LinkEndChild(new TiXmlText(newText.c_str()));
    } else {
        // The text has to go in front of the existing child, since itemText looks only at the
        // first one.
        item->InsertBeforeChild(item->FirstChild(), TiXmlText(newText.c_str()));
    }
    store->noteChange(keyPath, name);
    int32_t n = static_cast<int32_t>(newText.size());
    if (length)
        *length = n;
    return n;
}

int32_t kqConfigBinary(kqConfigHandle handle, const char* keyPath, const char* name, uint8_t* data, int32_t* size,
                       int32_t set)
{
    TiXmlConfig* store = kqConfigInstance(handle);
    if (!store || !store->root)
        return -1;
    kqOSLockGuard guard(&store->lock);
    TiXmlElement* key = kqOSFindKeyNode(store->root, keyPath);
    TiXmlElement* item = nullptr;
    if (!key) {
        if (!set)
            return 0;
        kqConfigCreateItem(store, keyPath, name, "", 3);
        item = findItem(kqOSFindKeyNode(store->root, keyPath), name);
        if (!item)
            return -1;
    } else {
        item = findItem(key, name);
        if (!item) {
            if (!set)
                return -1;
            kqConfigCreateItem(store, keyPath, name, "", 3);
            item = findItem(key, name);
            if (!item)
                return -1;
        }
    }
    TiXmlText* node = itemText(item);
    if (!node)
        return 0;
    const char* stored = node->Value();
    size_t n = std::strlen(stored);
    if (set) {
        if (!data || !size || *size < 0)
            return -1;
        int32_t count = *size > kMaxBinary ? kMaxBinary : *size;
        // Equal content is detected by decoding the stored digits, so digits in lower case also
        // count as the same and no change is recorded.
        if (n >= 2 && static_cast<int32_t>(n / 2) == count) {
            bool same = true;
            for (int32_t i = 0; i < count && same; ++i)
                same = kqHexPairToByte(stored[2 * i], stored[2 * i + 1]) == data[i];
            if (same)
                return 0;
        }
        std::string digits = hexText(data, count);
        node->SetValue(digits.c_str());
        store->noteChange(keyPath, name);
        // A set answers the number of digits, a get the number of bytes: three bytes give 6 when
        // written and 3 when read.
        return static_cast<int32_t>(digits.size());
    }
    if (!data)
        return 0;
    // On a get the size is the buffer's capacity. If it is missing, zero or negative, 511 is
    // assumed, so the buffer has to be that large. An odd last digit is ignored, since n / 2
    // rounds down.
    int32_t capacity = size && *size > 0 && *size < kMaxBinary ? *size : kMaxBinary;
    int32_t count = static_cast<int32_t>(n / 2);
    if (count > capacity)
        count = capacity;
    for (int32_t i = 0; i < count; ++i)
        data[i] = kqHexPairToByte(stored[2 * i], stored[2 * i + 1]);
    if (size)
        *size = count;
    return count;
}

int32_t kqConfigWriteFile(TiXmlConfig* store)
{
    if (!store)
        return 0;
    return writeFile(store, WriteMode::Merge);
}

int32_t kqConfigSaveAs(kqConfigHandle handle, const char* path)
{
    TiXmlConfig* store = kqConfigInstance(handle);
    if (!store || !store->root)
        return -1;
    if (!path || !*path || std::strlen(path) >= KQ_MAX_PATH)
        return 0;
    kqOSLockGuard guard(&store->lock);
    if (!kqOSFileExists(path)) {
        // writeFile loads the target before it changes anything, so a new target first needs a
        // file with the right root element.
        kqOSCopyFile(store->path, path, 1);
        kqOSSetReadOnly(path, false);
    }
    // The store moves to the new path for good; later flushes go there. The path changes before
    // the lock is taken so that the lock belongs to the new file.
    std::snprintf(store->path, sizeof store->path, "%s", path);
    store->pending = 1;
    FileLock lock(store->path);
    // Replace puts the store's whole tree into the target, so values that an existing target held
    // under its root do not survive.
    return writeFile(store, WriteMode::Replace);
}

int32_t kqConfigFlush(kqConfigHandle handle, const char* path)
{
    TiXmlConfig* store = kqConfigInstance(handle);
    if (!store || !store->root)
        return -1;
    kqOSLockGuard guard(&store->lock);
    // A null path means the store's own file; a different path is handed over to kqConfigSaveAs.
    if (path && std::strcmp(path, store->path) != 0)
        return kqConfigSaveAs(handle, path);
    if (path && kqOSIsProtected(path))
        return 0;
    // Tested before the backups are rotated, so a flush without changes does not push older
    // backups out.
    if (!store->pending)
        return 0;
    FileLock lock(store->path);
    kqOSRotateBackups(store->path, 5);
    int32_t result = kqConfigWriteFile(store);
    if (result == 0)
        kqOSRotateBackups(store->path, 5);
    return result;
}
