// The script's named lists of texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace interpreter {

// A byte-string hash that also accepts string views, so lookups need no copy. It is not
// declared noexcept on purpose: the standard library then keeps each entry's hash beside
// it, and a lookup walking a bucket compares those instead of hashing every key it meets.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// How many items have each key, in one open-addressed table (linear probing, at most
// half full), so that a lookup mostly reads a single entry.
class KeyCounts {
 public:
  void Reserve(size_t count);
  void Add(std::string_view key);
  // Counts one item fewer; the key goes when none is left.
  void Remove(std::string_view key);
  bool Contains(std::string_view key) const;

 private:
  struct Entry {
    size_t hash = 0;
    uint32_t count = 0;  // 0: the entry is free
    std::string key;
  };
  // The entry holding the key, or the free entry where it would go.
  size_t Slot(std::string_view key, size_t hash) const;
  void Grow(size_t capacity);

  std::vector<Entry> entries_;
  size_t used_ = 0;
};

struct ScriptList {
  std::string name;
  std::vector<std::string> items;
  // How many items have each comparison key (numbers without their leading zeros), so
  // that membership (EM) needs no scan.
  // Built by the list's first membership test and kept in step by AddItem and RemoveItem
  // from then on: a list that is only filled and read (a play list) makes no key.
  mutable KeyCounts keyCounts;
  mutable bool keyed = false;

  void AddItem(std::string item);
  void RemoveItem(size_t position);
};

// The list of that name, or nullptr.
ScriptList* FindScriptList(std::string_view name);

// True when some item's comparison key equals key.
bool ScriptListContainsKey(const ScriptList& list, std::string_view key);

}  // namespace interpreter
