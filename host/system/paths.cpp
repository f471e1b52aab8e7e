// Locating the executable, the home folder and the installation folders.
#include "host/system/paths.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace host::system {

void PrepareProcess() {
  signal(SIGXFSZ, SIG_IGN);
  // The media library runs threads of its own for every device, and each new thread
  // would get a heap arena of its own that keeps its largest size for the rest of the
  // run: a long session with many items grew by tens of megabytes that way.  Two arenas
  // hold everything the program and its devices need.
  mallopt(M_ARENA_MAX, 2);
}

bool HasTerminal() {
  if (isatty(STDERR_FILENO)) return true;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string ExecutablePath() {
  // The running program's file does not change while it runs; every settings read asks
  // for the installation's folders, so it is read once.
  static const std::string path = [] {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
  }();
  return path;
}

std::string ExecutableFolder() {
  std::string exe = ExecutablePath();
  if (exe.empty()) return ".";
  return std::filesystem::path(exe).parent_path().string();
}

std::string HomeFolder() {
  if (const char* home = std::getenv("ORVALO_HOME"); home != nullptr && *home != '\0') return home;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

std::string UserConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
  return HomeFolder() + "/.config";
}

std::string InstallPrefix() {
  std::filesystem::path prefix = std::filesystem::path(ExecutableFolder()).parent_path();
  std::string text = prefix.lexically_normal().string();
  return text.empty() ? "/" : text;
}

std::string InstallConfigFolder() {
  // A prefix named usr (/usr, or a package unpacked under another root) keeps its
  // configuration in the etc/ beside it, as Debian packages do; any other prefix (a build
  // tree, /usr/local, /opt/...) in its own etc/.
  std::filesystem::path prefix(InstallPrefix());
  if (prefix.filename() == "usr") prefix = prefix.parent_path();
  std::string text = prefix.string();
  return (text == "/" ? "" : text) + "/etc/orvalo";
}

std::string InstallDataFolder() {
  std::string prefix = InstallPrefix();
  return (prefix == "/" ? "" : prefix) + "/share/orvalo";
}

}  // namespace host::system
