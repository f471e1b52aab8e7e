// Whether the process runs inside a graphical desktop session, and which kind.
#pragma once

namespace host::system {

// The desktop displays the environment names (DISPLAY, WAYLAND_DISPLAY).
struct DesktopDisplay {
  bool x11 = false;
  bool wayland = false;
  bool Any() const { return x11 || wayland; }
  // The one video driver to ask for ("x11" or "wayland"), or null when both or neither
  // are there and the library's own order should decide.
  const char* OnlyDriver() const {
    if (x11 == wayland) return nullptr;
    return x11 ? "x11" : "wayland";
  }
};

DesktopDisplay FindDesktopDisplay();

}  // namespace host::system
