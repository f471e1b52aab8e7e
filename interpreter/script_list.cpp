// Finding lists by name and testing membership.
#include "interpreter/script_list.h"

#include "interpreter/readers.h"
#include "interpreter/state.h"

namespace interpreter {

ScriptList* FindScriptList(std::string_view name) {
  for (auto& slot : State().lists)
    if (slot && slot->name == name) return slot.get();
  return nullptr;
}

bool ScriptListContainsKey(const ScriptList& list, std::string_view key) {
  for (const std::string& item : list.items)
    if (CompareKey(item) == key) return true;
  return false;
}

}  // namespace interpreter
