// Choosing a facility's backend from a comma-separated list of names, in order of
// preference, as ORVALO_DISPLAY and ORVALO_AUDIO name them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace host::system {

// What a walk of the list found: the first backend that started, and the names that did
// not (joined by ", ") for the one line that reports them.
template <typename Backend>
struct BackendChoice {
  std::unique_ptr<Backend> backend;
  std::string failed;
};

// Tries the names of list in order, skipping empty ones; create(name) returns the
// started backend, or null for a backend that cannot start or a name it does not know.
template <typename Backend, typename Create>
BackendChoice<Backend> ChooseBackend(std::string_view list, Create create) {
  BackendChoice<Backend> choice;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) continue;
    choice.backend = create(name);
    if (choice.backend) return choice;
    if (!choice.failed.empty()) choice.failed += ", ";
    choice.failed += name;
  }
  return choice;
}

// The list the environment variable names; empty when it is unset or empty, so the
// caller's automatic choice applies.
std::string RequestedBackends(const char* variable);

}  // namespace host::system
