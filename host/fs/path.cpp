// Script text to host path and back, with the case-blind lookup of missing names.
#include "host/fs/path.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/fs/files.h"
#include "host/system/paths.h"

namespace host::fs {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// A script path cut into a prefix (the home folder for "~") and its components; a first
// empty component stands for the root.
struct SplitPath {
  std::string prefix;
  std::vector<std::string_view> parts;
};

SplitPath Split(std::string_view text, bool backslashSeparates) {
  SplitPath split;
  if (!text.empty() && text[0] == '~' && (text.size() == 1 || IsSeparator(text[1]))) {
    split.prefix = host::system::HomeFolder();
    text.remove_prefix(1);
  }
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    bool cut = i == text.size() || text[i] == '/' || (backslashSeparates && text[i] == '\\');
    if (!cut) continue;
    split.parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return split;
}

std::string HostComponent(std::string_view part) {
  if (base::IsMultiByteUtf8(part)) return std::string(part);
  return base::Cp1252ToUtf8(part);
}

std::string FromHostComponent(std::string_view name) {
  std::string converted;
  // A converted name that reads as UTF-8 would be taken as UTF-8 on the way back.
  if (!base::Utf8ToCp1252Exact(name, converted) || base::IsMultiByteUtf8(converted))
    return std::string(name);
  return converted;
}

// The form of a script's component that FromHostComponent gives for the same entry.
std::string ScriptComponent(std::string_view part) {
  if (base::IsMultiByteUtf8(part)) return FromHostComponent(part);
  return std::string(part);
}

std::string AppendComponent(const std::string& current, size_t index, std::string_view piece) {
  std::string next = current;
  if (index > 0) next += '/';
  next += piece;
  return next;
}

// A folder's entries in their script form, kept while the folder is unchanged: the same
// device, node and modification time.  A folder changed within the last two seconds is
// listed afresh at each look, since a change made in the same clock tick as the listing
// would leave its time as it was.
struct Listing {
  std::string folder;
  dev_t device = 0;
  ino_t node = 0;
  struct timespec modified = {};
  std::vector<std::pair<std::string, std::string>> entries;  // script form, host name
};

constexpr size_t kKeptListings = 16;
constexpr time_t kSettledSeconds = 2;

std::vector<Listing>& Listings() {
  static std::vector<Listing> listings;
  return listings;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entries of folder in script form; nullptr when it cannot be listed.
const Listing* ListingOf(const std::string& folder, Listing& scratch) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return nullptr;
  std::vector<Listing>& listings = Listings();
  for (const Listing& listing : listings)
    if (listing.folder == folder && listing.device == info.st_dev && listing.node == info.st_ino &&
        SameTime(listing.modified, info.st_mtim))
      return &listing;
  std::vector<FolderEntry> entries;
  if (ListFolder(folder, entries) != kIoOk) return nullptr;
  Listing fresh{folder, info.st_dev, info.st_ino, info.st_mtim, {}};
  fresh.entries.reserve(entries.size());
  for (FolderEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string form = FromHostComponent(entry.name);
    fresh.entries.emplace_back(std::move(form), std::move(entry.name));
  }
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - info.st_mtim.tv_sec < kSettledSeconds) {
    scratch = std::move(fresh);
    return &scratch;
  }
  std::erase_if(listings, [&](const Listing& listing) { return listing.folder == folder; });
  if (listings.size() >= kKeptListings) listings.erase(listings.begin());
  listings.push_back(std::move(fresh));
  return &listings.back();
}

bool EqualsUpper(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (base::UpperByte(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(upper[i]))
      return false;
  return true;
}

// The entry of folder that the script's component names: the same script form first,
// then the same form upper-cased; the smallest host name wins among several.
bool FindEntry(const std::string& folder, std::string_view part, std::string& found) {
  Listing scratch;
  const Listing* listing = ListingOf(folder, scratch);
  if (listing == nullptr) return false;
  std::string target = ScriptComponent(part);
  std::string upperTarget = base::UpperLatin1(target);
  const std::string* exact = nullptr;
  const std::string* caseBlind = nullptr;
  for (const auto& [form, name] : listing->entries) {
    if (form == target) {
      if (exact == nullptr || name < *exact) exact = &name;
    } else if (EqualsUpper(form, upperTarget)) {
      if (caseBlind == nullptr || name < *caseBlind) caseBlind = &name;
    }
  }
  const std::string* best = exact != nullptr ? exact : caseBlind;
  if (best == nullptr) return false;
  found = *best;
  return true;
}

std::string Join(const SplitPath& split, bool lookUp) {
  std::string current = split.prefix;
  bool searching = lookUp;
  for (size_t i = 0; i < split.parts.size(); ++i) {
    std::string_view part = split.parts[i];
    std::string piece = HostComponent(part);
    std::string next = AppendComponent(current, i, piece);
    if (searching && !part.empty() && part != "." && part != ".." && !EntryExists(next)) {
      std::string folder = current.empty() ? (i == 0 ? "." : "/") : current;
      std::string name;
      if (FindEntry(folder, part, name)) {
        next = AppendComponent(current, i, name);
      } else {
        // Nothing below a missing component can exist: the rest stays as written.
        searching = false;
      }
    }
    current = std::move(next);
  }
  return current;
}

}  // namespace

std::string ToHostPathAsWritten(std::string_view text) {
  return Join(Split(text, true), false);
}

std::string ToHostPath(std::string_view text) {
  SplitPath split = Split(text, true);
  std::string asWritten = Join(split, false);
  if (asWritten.find('\0') != std::string::npos || EntryExists(asWritten)) return asWritten;
  std::string found = Join(split, true);
  if (EntryExists(found)) return found;
  // A Linux name may hold a backslash of its own.
  if (text.find('\\') != std::string_view::npos) {
    SplitPath literal = Split(text, false);
    std::string literalPath = Join(literal, false);
    if (EntryExists(literalPath)) return literalPath;
    literalPath = Join(literal, true);
    if (EntryExists(literalPath)) return literalPath;
  }
  return found;
}

std::string FromHostPath(std::string_view hostPath) {
  std::string text;
  size_t start = 0;
  for (size_t i = 0; i <= hostPath.size(); ++i) {
    if (i < hostPath.size() && hostPath[i] != '/') continue;
    text += FromHostComponent(hostPath.substr(start, i - start));
    if (i < hostPath.size()) text += '/';
    start = i + 1;
  }
  return text;
}

std::string ReplaceLastComponent(std::string_view hostPath, std::string_view name) {
  size_t slash = hostPath.rfind('/');
  std::string path(slash == std::string_view::npos ? std::string_view()
                                                   : hostPath.substr(0, slash + 1));
  path += name;
  return path;
}

std::string LocalPathOfFileUri(std::string_view text) {
  std::string_view rest = text;
  if (!base::StartsWithUpper(rest, "FILE://")) return std::string(text);
  rest.remove_prefix(7);
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest[0] != '/') return std::string(text);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int high = i + 2 < rest.size() ? digit(rest[i + 1]) : -1;
    int low = i + 2 < rest.size() ? digit(rest[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::string(text);
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

}  // namespace host::fs
