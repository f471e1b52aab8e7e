// BUSCA's directory search: wildcard patterns and the entries of one folder in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

struct SearchEntry {
  std::string name;  // Windows-1252 (see host::fs::FromHostPath)
  bool isFolder = false;
  bool isRegular = false;  // what Windows marks with the archive attribute
};

// The one search of the interpreter: the matching entries of its folder, sorted, and the
// place of the next one.
// The class of entries a search gives.
enum class SearchClass : uint8_t { Files, Folders };

struct DirectorySearch {
  std::vector<SearchEntry> entries;
  size_t next = 0;
  SearchClass searchClass = SearchClass::Files;
};

// Matches a name against a pattern with "*" (any run) and "?" (one byte), ignoring letter
// case (Windows-1252 rules). As on Windows, a pattern ending in ".*" also matches names
// without a dot ("*.*" matches everything), and one ending in a lone "." matches only names
// without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Starts a search with a pattern that may name a folder before its last separator. For
// files, folders, hidden entries (a name starting with ".") and entries that are neither
// files nor folders are left out; a search for folders leaves out the last two kinds only,
// and always keeps "." and "..". Entries come in a stable order: "." and "..", then by
// name upper-cased. name gets the first entry, or "" when none; the result is 0 when an
// entry was found, else a code of host/fs/files.h.
int32_t SearchFirst(DirectorySearch& search, std::string_view pattern, SearchClass searchClass,
                    std::string& name);

// The next entry of the class of the search (folders, or files), or "" when they ran out.
int32_t SearchNext(DirectorySearch& search, std::string& name);

}  // namespace interpreter
