// The deck-control library's settings store: typed values in the XML file
// "config.xml" of the library's data folder, under the root element
// MorvaneConfig. A key path such as "HBW\External0" names nested elements; a
// value is a child element of its key with a Type attribute (2 Dword with a
// Value attribute, 1 String as text, 3 Binary as hexadecimal text).
//
// Every operation takes a store handle first: -1 for the process-wide store,
// or a TiXmlConfig used directly. Changes stay in memory until a flush.
#pragma once

#include <cstdint>

class TiXmlConfig;

typedef intptr_t kqConfigHandle;

#define KQ_CONFIG_PROCESS ((kqConfigHandle)-1)

// set 0 reads, non-zero writes. Results as the library has always used them:
// Dword read 0 found, -1 missing (value untouched) or without Value (-1 in
// *value); write 0 done, -1 not created.
int32_t kqConfigDword(kqConfigHandle store, const char* keyPath, const char* name, int32_t* value, int32_t set);
// Read: 0 with the text (at most 259 characters) and its length, the length
// for a null text, 3 when missing. Write: 3 key missing (created for a
// non-empty text), 0 item created or equal ignoring case, else the new length.
int32_t kqConfigString(kqConfigHandle store, const char* keyPath, const char* name, char* text, int32_t* length,
                       int32_t set);
// Read: the number of bytes decoded (bounded by a positive *size on entry and
// by 511), 0 key missing, no text or null data, -1 item missing. Write: the
// number of hex digits stored, 0 when unchanged, -1 when not created.
int32_t kqConfigBinary(kqConfigHandle store, const char* keyPath, const char* name, uint8_t* data, int32_t* size,
                       int32_t set);
// Writes pending changes (rotating five numbered backups first); 1 written.
int32_t kqConfigFlush(kqConfigHandle store, const char* path);
int32_t kqConfigSaveAs(kqConfigHandle store, const char* path);

// Internal operations of the store.
TiXmlConfig* kqConfigInstance(kqConfigHandle store);
// Loads, restores from a backup or creates the file at path; null when the
// file holds no MorvaneConfig element.
TiXmlConfig* kqConfigOpen(const char* path);
int32_t kqConfigCreateItem(TiXmlConfig* store, const char* keyPath, const char* name, const char* text,
                           int32_t type);
int32_t kqConfigCreateDword(TiXmlConfig* store, const char* keyPath, const char* name, int32_t value);
int32_t kqConfigWriteFile(TiXmlConfig* store);
uint8_t kqHexPairToByte(char high, char low);
// Fills a new store with the defaults of a new file (handle = the store).
int32_t kqConfigWriteDefaults(kqConfigHandle store);
