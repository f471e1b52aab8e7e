// Choosing the display backend from ORVALO_DISPLAY and what the machine offers.
#include <cstdio>
#include <string>

#include "host/display/display.h"
#include "host/system/backend_choice.h"
#include "host/system/desktop_display.h"

namespace host::display {
namespace {

std::unique_ptr<Backend> CreateNamed(std::string_view name) {
  if (name == "headless") return CreateHeadless();
  if (name == "sdl") return CreateSdl();
  if (name == "terminal") return CreateTerminal();
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> CreateBackend() {
  std::string list = host::system::RequestedBackends("ORVALO_DISPLAY");
  const bool automatic = list.empty();
  // The terminal display draws on the controlling terminal (/dev/tty), so it serves even
  // when standard input or output is redirected.
  if (automatic) list = host::system::FindDesktopDisplay().Any() ? "sdl,terminal" : "terminal";
  // One line on standard error says which requested backends could not start.
  auto choice = host::system::ChooseBackend<Backend>(list, CreateNamed);
  const std::string& failed = choice.failed;
  if (choice.backend) {
    if (!failed.empty())
      std::fprintf(stderr, "display: %s not available, using %s\n", failed.c_str(),
                   choice.backend->Name());
    return std::move(choice.backend);
  }
  if (automatic && failed == "terminal")
    std::fprintf(stderr,
                 "display: no graphical display and no terminal; running headless: nothing "
                 "is shown\n");
  else if (automatic)
    std::fprintf(stderr, "display: %s not available; running headless: nothing is shown\n",
                 failed.c_str());
  else if (!failed.empty())
    std::fprintf(stderr, "display: %s not available, using headless\n", failed.c_str());
  return CreateHeadless();
}

}  // namespace host::display
