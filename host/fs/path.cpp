// Script text to host path and back, with the case-blind lookup of missing names.
#include "host/fs/path.h"

#include <algorithm>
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

// The entry of folder that the script's component names: the same script form first,
// then the same form upper-cased; the smallest host name wins among several.
bool FindEntry(const std::string& folder, std::string_view part, std::string& found) {
  std::vector<FolderEntry> entries;
  if (ListFolder(folder, entries) != kIoOk) return false;
  std::string target = ScriptComponent(part);
  std::string upperTarget = base::UpperLatin1(target);
  const std::string* exact = nullptr;
  const std::string* caseBlind = nullptr;
  for (const FolderEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string form = FromHostComponent(entry.name);
    if (form == target) {
      if (exact == nullptr || entry.name < *exact) exact = &entry.name;
    } else if (base::UpperLatin1(form) == upperTarget) {
      if (caseBlind == nullptr || entry.name < *caseBlind) caseBlind = &entry.name;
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
