// BUSCA's directory search: wildcard matching, listing, filtering and ordering.
#include "interpreter/file_search.h"

#include <algorithm>

#include "base/bytes.h"
#include "host/fs/files.h"
#include "host/fs/path.h"

namespace interpreter {
namespace {

// Longer patterns fail with the name-too-long code before the folder is listed.
constexpr size_t kMaxPattern = 1024;

// "*" and "?" over bytes already upper-cased; backtracks to the last "*" only, so the
// time stays linear in practice and nothing recurses.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers where the star is and where in the name it started, so a later mismatch can
      // retry from there.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lets the star take one more byte: for "*B" against "AB", the star
      // first takes nothing, 'B' fails on 'A', then the star takes 'A' and 'B' matches 'B'.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsDots(std::string_view name) {
  return name == "." || name == "..";
}

// "." and ".." first, as Windows lists them, then by upper-cased name.
bool ComesBefore(const SearchEntry& a, const SearchEntry& b) {
  bool aDots = IsDots(a.name), bDots = IsDots(b.name);
  // A dots entry comes before any other entry.
  if (aDots != bDots) return aDots;
  std::string upperA = base::UpperLatin1(a.name), upperB = base::UpperLatin1(b.name);
  if (upperA != upperB) return upperA < upperB;
  // Names equal when upper-cased fall back to byte order, so the sort gives one fixed order.
  return a.name < b.name;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string upperPattern = base::UpperLatin1(pattern);
  std::string upperName = base::UpperLatin1(name);
  // An empty pattern matches no name.
  if (upperPattern.empty()) return false;
  if (GlobMatch(upperPattern, upperName)) return true;
  bool noDot = upperName.find('.') == std::string::npos;
  std::string_view view = upperPattern;
  // A name with no dot gets a second try without the trailing ".*": "*.*" fails on "README", but
  // "*" then matches it.
  if (view.size() >= 2 && view.substr(view.size() - 2) == ".*")
    return noDot && GlobMatch(view.substr(0, view.size() - 2), upperName);
  // "ABC." matches "ABC" by the same second try, but never "ABC.TXT".
  if (view.back() == '.') return noDot && GlobMatch(view.substr(0, view.size() - 1), upperName);
  return false;
}

int32_t SearchFirst(DirectorySearch& search, std::string_view pattern, SearchClass searchClass,
                    std::string& name) {
  // Starting a search throws away any earlier one.
  search = DirectorySearch{};
  search.searchClass = searchClass;
  const bool folders = searchClass == SearchClass::Folders;
  name.clear();
  if (pattern.size() > kMaxPattern) return host::fs::kIoNameTooLong;
  size_t separator = pattern.find_last_of("/\\");
  std::string_view folderText, namePattern = pattern;
  if (separator != std::string_view::npos) {
    // A separator at position 0 keeps the root itself as the folder.
    folderText = separator == 0 ? pattern.substr(0, 1) : pattern.substr(0, separator);
    namePattern = pattern.substr(separator + 1);
  }
  std::string folder = folderText.empty() ? "." : host::fs::ToHostPath(folderText);
  std::vector<host::fs::FolderEntry> listing;
  int32_t code = host::fs::ListFolder(folder, listing);
  if (code != host::fs::kIoOk) return code;
  for (const host::fs::FolderEntry& item : listing) {
    bool dots = IsDots(item.name);
    bool hidden = !dots && !item.name.empty() && item.name[0] == '.';
    bool system = !item.isFolder && !item.isRegular;
    // A search for files also drops folders, including "." and "..".
    if (hidden || system || (!folders && item.isFolder)) continue;
    SearchEntry entry{host::fs::FromHostPath(item.name), item.isFolder, item.isRegular};
    if (!WildcardMatch(namePattern, entry.name)) continue;
    search.entries.push_back(std::move(entry));
  }
  std::sort(search.entries.begin(), search.entries.end(), ComesBefore);
  if (search.entries.empty()) return host::fs::kIoNoMoreFiles;
  name = search.entries[0].name;
  // Entry 0 was handed out here, so SearchNext starts at 1.
  search.next = 1;
  return host::fs::kIoOk;
}

int32_t SearchNext(DirectorySearch& search, std::string& name) {
  name.clear();
  while (search.next < search.entries.size()) {
    const SearchEntry& entry = search.entries[search.next++];
    // Entries that are not of the search's class are skipped, not returned.
    if (search.searchClass == SearchClass::Folders ? entry.isFolder : entry.isRegular) {
      name = entry.name;
      return host::fs::kIoOk;
    }
  }
  return host::fs::kIoNoMoreFiles;
}

}  // namespace interpreter
