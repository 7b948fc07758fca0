// The process-wide parser registry: the merged capability lists of every
// parser (the sixteen built-in classes, then the plug-in parser libraries
// of the plug-in folder), built once on the first clip open under a
// process-wide lock and only read afterwards; and the factory that makes a
// parser from its type name.
//
// The built-in parser classes live in the file-format layer above this
// one, so the table of built-in names starts with factories only for the
// classes of this layer; the format layer (and tests) install a factory
// for each name before the first clip opens. The table's order is the
// order of preference between parsers that claim the same extension.
//
// Plug-in folder: $ZAV_MEDIA_PLUGIN_DIR when it holds an absolute path,
// else <install prefix>/lib/zav/plugins. It is scanned for "*.so" files
// in name order; a folder or a file that others than its owner may write
// is refused, since a library in it would run inside every program.
#pragma once

#include <string>

class RynLib;
class RynFile;
class RynDataMediaFeatures;

typedef RynFile* (*RynParserFactory)();

namespace RynParserRegistry {

constexpr int kBuiltInCount = 16;
// The built-in type names, in registry order.
const char* BuiltInName(int index);
// Sets the factory of one of the built-in names; false for another name.
// Install before the registry is built: it is never rebuilt.
bool InstallFactory(const char* typeName, RynParserFactory factory);
// A new, unopened parser of that type name (built-in first, then the
// plug-in libraries listed), or null. Owned by the caller.
RynLib* CreateByName(const char* typeName);
// The registry object (the process-wide RynDataMediaFeatures).
RynDataMediaFeatures* Registry();
bool IsBuilt();
// The plug-in folder now in force.
std::string PluginFolder();

} // namespace RynParserRegistry

// Fills the registry once; always 0.
int BuildParserRegistry();
// Refills the plug-in parser list from the plug-in folder.
void ScanPluginParsers();
