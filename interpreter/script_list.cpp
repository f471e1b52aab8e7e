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

void CountKey(const ScriptList& list, const std::string& item) {
  std::string key = CompareKey(item);
  std::string_view indexed = IndexKey(key);
  auto found = list.keyCounts.find(indexed);
  if (found != list.keyCounts.end())
    ++found->second;
  else
    list.keyCounts.emplace(std::string(indexed), 1);
}

}  // namespace

void ScriptList::AddItem(std::string item) {
  if (keyed) CountKey(*this, item);
  items.push_back(std::move(item));
}

void ScriptList::RemoveItem(size_t position) {
  if (keyed) {
    std::string key = CompareKey(items[position]);
    auto found = keyCounts.find(IndexKey(key));
    if (found != keyCounts.end() && --found->second == 0) keyCounts.erase(found);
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
    list.keyCounts.reserve(list.items.size());
    for (const std::string& item : list.items) CountKey(list, item);
    list.keyed = true;
  }
  return list.keyCounts.find(IndexKey(key)) != list.keyCounts.end();
}

}  // namespace interpreter
