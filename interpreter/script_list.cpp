// Finding lists by name, keeping their key index, and testing membership.
#include "interpreter/script_list.h"

#include "interpreter/readers.h"
#include "interpreter/state.h"

namespace interpreter {

void ScriptList::AddItem(std::string item) {
  if (keyed) ++keyCounts[CompareKey(item)];
  items.push_back(std::move(item));
}

void ScriptList::RemoveItem(size_t position) {
  if (keyed) {
    auto found = keyCounts.find(CompareKey(items[position]));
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
    for (const std::string& item : list.items) ++list.keyCounts[CompareKey(item)];
    list.keyed = true;
  }
  return list.keyCounts.find(key) != list.keyCounts.end();
}

}  // namespace interpreter
