// The script's named lists of texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

struct ScriptList {
  std::string name;
  std::vector<std::string> items;
};

// The list of that name, or nullptr.
ScriptList* FindScriptList(std::string_view name);

// True when some item's comparison key equals key.
bool ScriptListContainsKey(const ScriptList& list, std::string_view key);

}  // namespace interpreter
