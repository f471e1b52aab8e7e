// What the environment says about backends and the desktop session.
#include <cstdlib>

#include "host/system/backend_choice.h"
#include "host/system/desktop_display.h"

namespace host::system {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::string RequestedBackends(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

DesktopDisplay FindDesktopDisplay() {
  DesktopDisplay display;
  display.x11 = IsSet("DISPLAY");
  display.wayland = IsSet("WAYLAND_DISPLAY");
  return display;
}

}  // namespace host::system
