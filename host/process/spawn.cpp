// Looking programs up, starting them detached, and the process list from /proc.
#include "host/process/spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace host::process {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded, so bytes 128 and above must match exactly. For example, "LS"
    // equals "ls".
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// For example, "/usr/bin/ls" gives "ls", and a path without a slash is returned whole.
std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The whole of a small /proc file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  char buffer[4096];
  // Reading stops once 64 KiB or more are held, so a longer file comes back cut.
  while (text.size() < 65536) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

bool IsZombie(const std::string& folder) {
  std::string stat;
  if (!ReadSmallFile(folder + "/stat", stat)) return true;  // gone meanwhile
  // The state letter follows the name in parentheses, which may itself hold ") ".
  size_t close = stat.rfind(')');
  // Stat text that cannot be parsed counts as a zombie, as do states 'Z' and 'X', so such
  // processes are not reported as running.
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
         stat[close + 2] == 'X';
}

// Three names are checked in turn. First the exe link target, as a full path or by its base name.
// Then the base name of argv[0] from cmdline. Then comm. When one source cannot be read, the next
// is tried.
bool ProcessIsCalled(const std::string& folder, const std::string& name) {
  char target[4096];
  ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string_view exe(target, static_cast<size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel adds " (deleted)" to the link of an executable that was replaced, so it is
    // removed before comparing.
    if (exe.size() > kDeleted.size() && exe.substr(exe.size() - kDeleted.size()) == kDeleted)
      exe.remove_suffix(kDeleted.size());
    if (EqualsIgnoringAsciiCase(BaseName(exe), name) || EqualsIgnoringAsciiCase(exe, name))
      return true;
  }
  std::string cmdline;
  if (ReadSmallFile(folder + "/cmdline", cmdline) && !cmdline.empty()) {
    // c_str stops at the first NUL, which keeps only argv[0] out of the NUL-separated cmdline.
    std::string_view argv0(cmdline.c_str());
    if (EqualsIgnoringAsciiCase(BaseName(argv0), name)) return true;
  }
  std::string comm;
  if (ReadSmallFile(folder + "/comm", comm)) {
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (EqualsIgnoringAsciiCase(comm, name)) return true;
  }
  return false;
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// A name with a slash is taken relative to workingFolder unless it starts with '/'. A bare name is
// tried in workingFolder first, then in PATH. For example, "tool" with "/opt/x" tries
// "/opt/x/tool" first. An empty folder leaves the name relative to our own working folder.
std::string FindProgram(const std::string& name, const std::string& workingFolder) {
  if (name.empty()) return {};
  auto inFolder = [&](const std::string& folder) {
    if (name[0] == '/' || folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
  };
  if (name.find('/') != std::string::npos) {
    std::string path = inFolder(workingFolder);
    return IsExecutableFile(path) ? path : std::string();
  }
  if (std::string here = inFolder(workingFolder); IsExecutableFile(here)) return here;
  return FindInPath(name);
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
  // The streams keep their default, /dev/null, and the child gets its own session.
  ChildOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingFolder = workingFolder;
  options.ownSession = true;
  // The object goes at once; ReapChildren collects the child when it ends.
  return Child::Start(options) != nullptr;
}

bool ProcessExists(const std::string& name) {
  // Our own children that have ended are collected first.
  ReapChildren();
  if (name.empty()) return false;
  DIR* folder = opendir("/proc");
  if (folder == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    const char* id = entry->d_name;
    // Only entries made wholly of digits and not starting with 0 are process folders, so entries
    // such as "self" are skipped.
    if (*id < '1' || *id > '9' || std::strspn(id, "0123456789") != std::strlen(id)) continue;
    std::string path = std::string("/proc/") + id;
    if (ProcessIsCalled(path, name) && !IsZombie(path)) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

// Only collects ended children, as ReapChildren does.
void ProcessReset() {
  ReapChildren();
}

}  // namespace host::process
