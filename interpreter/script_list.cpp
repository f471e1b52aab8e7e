// Finding lists by name, keeping their key index, and testing membership.
#include "interpreter/script_list.h"

#include "base/bytes.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"

namespace interpreter {
namespace {

// The index keeps a number's comparison key (21 digits, zero-filled) without its leading
// zeros, so that the key fits inside the string object and a lookup in a long list of
// numbers reads no memory beyond the table's nodes.  Every other key has a byte that is
// not a digit, or is the empty text's 20 zeros, so it never meets a shortened one.
std::string_view IndexKey(std::string_view key) {
  if (key.size() != 21) return key;
  for (char c : key)
    if (!base::IsDigit(static_cast<unsigned char>(c))) return key;
  size_t first = key.find_first_not_of('0');
  return key.substr(first == std::string_view::npos ? key.size() - 1 : first);
}

// A number's index key, read from the item itself: its last 21 digits without leading
// zeros, as IndexKey leaves CompareKey's form of it.
bool NumberIndexKey(std::string_view item, std::string_view& key) {
  if (item.empty()) return false;  // its key is twenty zeros, which is not shortened
  for (char c : item)
    if (!base::IsDigit(static_cast<unsigned char>(c))) return false;
  if (item.size() > 21) item.remove_prefix(item.size() - 21);
  size_t first = item.find_first_not_of('0');
  key = item.substr(first == std::string_view::npos ? item.size() - 1 : first);
  return true;
}

void CountKey(const ScriptList& list, const std::string& item) {
  std::string key;
  std::string_view indexed;
  if (!NumberIndexKey(item, indexed)) {
    key = CompareKey(item);
    indexed = IndexKey(key);
  }
  list.keyCounts.Add(indexed);
}

}  // namespace

size_t KeyCounts::Slot(std::string_view key, size_t hash) const {
  const size_t mask = entries_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Entry& entry = entries_[i];
    if (entry.count == 0 || (entry.hash == hash && entry.key == key)) return i;
  }
}

void KeyCounts::Grow(size_t capacity) {
  std::vector<Entry> old = std::move(entries_);
  entries_.clear();
  entries_.resize(capacity);
  for (Entry& entry : old)
    if (entry.count != 0) entries_[Slot(entry.key, entry.hash)] = std::move(entry);
}

void KeyCounts::Reserve(size_t count) {
  size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  if (capacity > entries_.size()) Grow(capacity);
}

void KeyCounts::Add(std::string_view key) {
  if (2 * (used_ + 1) > entries_.size()) Grow(entries_.empty() ? 16 : 2 * entries_.size());
  const size_t hash = TextHash{}(key);
  Entry& entry = entries_[Slot(key, hash)];
  if (entry.count == 0) {
    entry.hash = hash;
    entry.key.assign(key);
    ++used_;
  }
  ++entry.count;
}

void KeyCounts::Remove(std::string_view key) {
  if (entries_.empty()) return;
  size_t i = Slot(key, TextHash{}(key));
  if (entries_[i].count == 0 || --entries_[i].count != 0) return;
  // Backward-shift deletion: entries after the freed one that would be found earlier
  // move into the gap, so that no probe meets a hole before its key.
  const size_t mask = entries_.size() - 1;
  for (size_t j = (i + 1) & mask; entries_[j].count != 0; j = (j + 1) & mask) {
    const size_t home = entries_[j].hash & mask;
    const bool stays = i < j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    entries_[i] = std::move(entries_[j]);
    i = j;
  }
  entries_[i] = Entry{};
  --used_;
}

bool KeyCounts::Contains(std::string_view key) const {
  return !entries_.empty() && entries_[Slot(key, TextHash{}(key))].count != 0;
}

void ScriptList::AddItem(std::string item) {
  if (keyed) CountKey(*this, item);
  items.push_back(std::move(item));
}

void ScriptList::RemoveItem(size_t position) {
  if (keyed) {
    std::string key = CompareKey(items[position]);
    keyCounts.Remove(IndexKey(key));
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
}

ScriptList* FindScriptList(std::string_view name) {
  for (auto& slot : State().lists)
    if (slot && slot->name == name) return slot.get();
  return nullptr;
}

bool ScriptListContainsKey(const ScriptList& list, std::string_view key) {
  if (!list.keyed) {
    list.keyCounts.Reserve(list.items.size());
    for (const std::string& item : list.items) CountKey(list, item);
    list.keyed = true;
  }
  return list.keyCounts.Contains(IndexKey(key));
}

}  // namespace interpreter
