// Choosing the display backend from ORVALO_DISPLAY and what the machine offers.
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
    // The terminal display draws on the controlling terminal (/dev/tty), so it serves
    // even when standard input or output is redirected.
    if ((x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0'))
      list = "sdl,terminal";
    else
      list = "terminal";
  }
  const bool automatic = requested == nullptr || *requested == '\0';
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
  if (automatic && failed == "terminal")
    std::fprintf(stderr,
                 "display: no graphical display and no terminal; running headless: nothing "
                 "is shown\n");
  else if (automatic)
    std::fprintf(stderr, "display: %s not available; running headless: nothing is shown\n",
                 failed.c_str());
  else
    report("headless");
  return CreateHeadless();
}

}  // namespace host::display
