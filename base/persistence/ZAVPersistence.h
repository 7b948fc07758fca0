// A small key-value store for settings that survive between runs and are
// shared between programs: a value is found by setting name, device type name
// and device serial in an SQLite database whose file name is an application id
// ("com.zav.devicesettings" ...). No connection is kept: every call opens the
// file, runs its statements and closes it again.
//
// Writers take turns (a lock of the store's folder, waited for in the kernel)
// and wait for SQLite's own lock as long as readers do, so a program's write
// is not refused because other programs write at the same time, nor because
// one of them was killed in the middle of its write. Values written together
// go in one transaction (SetValues); a caller that must not wait for the disk
// queues its values for a writer thread (SetValueDeferred).
//
// Folders: per user $ZAV_USER_DATA_DIR, else $XDG_DATA_HOME/Zav/, else
// ~/.local/share/Zav/ of the calling user; machine-wide $ZAV_COMMON_DATA_DIR,
// else /var/lib/zav/, falling back to the per-user folder when not writable.
#pragma once

#include "base/persistence/ZAVPersistenceValue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ZAVPersistenceWriter;

class ZAVPersistence
{
public:
    // Type codes passed with every value.
    enum ValueType
    {
        kTypeInt32 = 0,  // int32_t*
        kTypeBool = 1,   // bool*
        kTypeDouble = 2, // double*
        kTypeString = 3, // std::string*
        kTypeBlob = 4    // bytes with a length or capacity
    };

    ZAVPersistence(const char* applicationId, const char* deviceTypeName, const char* deviceSerial,
                   bool shared);
    // A store without device identity (empty device name and serial): the
    // program's own values rather than one board's.
    ZAVPersistence(const char* applicationId, bool shared);
    virtual ~ZAVPersistence();

    // True when a value was found and converted; the caller's value is left
    // unchanged otherwise. The capacity is used for blobs only.
    bool GetValue(const char* name, void* value, int type, int capacity);
    // True when the write reached the database. The length is used for blobs only.
    bool SetValue(const char* name, const void* value, int type, int length);

    // Values to write together: Add takes what SetValue takes (false, and
    // nothing added, for what SetValue would refuse).
    class Batch
    {
    public:
        bool Add(const char* name, const void* value, int type, int length);
        bool Empty() const { return mValues.empty(); }
        size_t Size() const { return mValues.size(); }

    private:
        friend class ZAVPersistence;
        std::vector<ZAVPersistenceValue> mValues;
    };
    // Writes every value of the batch for this device in one transaction:
    // all reach the database, or none. True when they did.
    bool SetValues(const Batch& batch);

    // Queues the write for the process's store writer thread and answers at
    // once, without waiting for the disk: the worker writes it with the other
    // values queued for the file in one transaction a moment later. This
    // process reads the value at once; other programs once it is written. A
    // clean exit waits until every queued value is written. False for what
    // SetValue would refuse.
    bool SetValueDeferred(const char* name, const void* value, int type, int length);
    // Waits until every value this process queued is written; false when one
    // could not be (it stays queued and is tried again).
    static bool FlushDeferred();
    // While one lives, values queued with SetValueDeferred wait for one
    // another: all queued in its time are written in one transaction after
    // it ends (a flush still writes at once). For a burst of settings, such
    // as a device's being applied.
    class DeferredGroup
    {
    public:
        DeferredGroup();
        ~DeferredGroup();
        DeferredGroup(const DeferredGroup&) = delete;
        DeferredGroup& operator=(const DeferredGroup&) = delete;
    };

    // (name, value) texts of the table "persistence" whose name matches an SQL
    // LIKE pattern: this device's rows, else this device type's, else any.
    bool ListValues(const char* namePattern, std::vector<std::string>& names,
                    std::vector<std::string>& values);
    // The same with each value read as a decimal integer.
    bool ListValues(const char* namePattern, std::vector<std::pair<std::string, int32_t>>& values);

    // Removes the database file (every device's values under this application id).
    bool DeleteStore();
    // Removes only this device's rows (device type name and serial), values and
    // blobs, leaving other devices and programs sharing the file alone. True
    // when nothing is left of them (also when there was no file).
    bool DeleteDeviceValues();

    // Drops both tables ("persistence" and "persistenceBlobs") of the file:
    // every device's values under this application id. True when both went
    // (also when there was no file).
    bool DropTables();

    // Stores typed values for three devices ("device 1" to "device 3") of the
    // application id's store and reads each back; true when every value came
    // back as written. Leaves the values in the store.
    static bool SelfTest(const char* applicationId, bool shared);

    // The storage folder, created when missing, ending in '/'.
    static std::string GetStorageFolder(bool shared);

    const std::string& GetDatabasePath() const { return mDatabasePath; }

private:
    friend class ZAVPersistenceWriter;
    // Writes the values (each with its own device) to the database file in
    // one transaction, in turn with the other writers.
    static bool WriteValues(const std::string& path, const std::vector<ZAVPersistenceValue>& values);
    ZAVPersistenceValue WithIdentity(ZAVPersistenceValue value) const;
    // Writes what this process queued for the file before a write or a
    // listing that must come after it.
    void WriteQueuedFirst() const;

    std::string mDeviceTypeName;
    bool mShared;
    std::string mDeviceSerial;
    std::string mDatabasePath;
};
