// Choosing the display backend from ORVALO_DISPLAY and what the machine offers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/display/display.h"

namespace host::display {
namespace {

std::unique_ptr<Backend> CreateNamed(const std::string& name) {
  if (name == "headless") return CreateHeadless();
  if (name == "sdl") return CreateSdl();
  if (name == "terminal") return CreateTerminal();
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> CreateBackend() {
  const char* requested = std::getenv("ORVALO_DISPLAY");
  std::string list;
  if (requested != nullptr && *requested != '\0') {
    list = requested;
  } else {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0'))
      list = "sdl,terminal,headless";
    else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      list = "terminal,headless";
    else
      list = "headless";
  }
  // One line on standard error says which requested backends could not start.
  std::string failed;
  auto report = [&](const char* chosen) {
    if (!failed.empty())
      std::fprintf(stderr, "display: %s not available, using %s\n", failed.c_str(), chosen);
  };
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) continue;
    if (auto backend = CreateNamed(name)) {
      report(backend->Name());
      return backend;
    }
    failed += failed.empty() ? name : ", " + name;
  }
  report("headless");
  return CreateHeadless();
}

}  // namespace host::display
