// The script's named lists of texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace interpreter {

// A byte-string hash that also accepts string views, so lookups need no copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

struct ScriptList {
  std::string name;
  std::vector<std::string> items;
  // How many items have each comparison key (numbers without their leading zeros), so
  // that membership (EM) needs no scan.
  // Built by the list's first membership test and kept in step by AddItem and RemoveItem
  // from then on: a list that is only filled and read (a play list) makes no key.
  mutable std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> keyCounts;
  mutable bool keyed = false;

  void AddItem(std::string item);
  void RemoveItem(size_t position);
};

// The list of that name, or nullptr.
ScriptList* FindScriptList(std::string_view name);

// True when some item's comparison key equals key.
bool ScriptListContainsKey(const ScriptList& list, std::string_view key);

}  // namespace interpreter
