// Starting programs with posix_spawn (the arguments reach the program as they are),
// pipes read without blocking, reaping, and the process list from /proc.
#include "host/process/spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

extern char** environ;

namespace host::process {
namespace {

struct ProcessState {
  std::vector<pid_t> children;  // started by us and not yet reaped
};

ProcessState state;

// A file descriptor closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A pipe whose two ends are closed on exec; the child receives its end through dup2.
bool MakePipe(Descriptor& readEnd, Descriptor& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  return true;
}

// The attributes and file actions of one posix_spawn call.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    // A child starts with every signal at its default and none blocked, whatever this
    // program ignores or blocks, and in a session of its own.
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }

  // Starts the program; the child is remembered for reaping. The errno value, 0 on success.
  int Run(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingFolder, pid_t& pid) {
    if (program.empty()) return ENOENT;
    if (!workingFolder.empty())
      posix_spawn_file_actions_addchdir_np(&actions_, workingFolder.c_str());
    std::vector<std::string> argv;
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ReapChildren();
    int error =
        posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, pointers.data(), environ);
    if (error == 0) state.children.push_back(pid);
    return error;
  }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The whole of a small /proc file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& text) {
  Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  text.clear();
  char buffer[4096];
  while (text.size() < 65536) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

bool IsZombie(const std::string& folder) {
  std::string stat;
  if (!ReadSmallFile(folder + "/stat", stat)) return true;  // gone meanwhile
  // The state letter follows the name in parentheses, which may itself hold ") ".
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
         stat[close + 2] == 'X';
}

bool ProcessIsCalled(const std::string& folder, const std::string& name) {
  char target[4096];
  ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string_view exe(target, static_cast<size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.substr(exe.size() - kDeleted.size()) == kDeleted)
      exe.remove_suffix(kDeleted.size());
    if (EqualsIgnoringAsciiCase(BaseName(exe), name) || EqualsIgnoringAsciiCase(exe, name))
      return true;
  }
  std::string cmdline;
  if (ReadSmallFile(folder + "/cmdline", cmdline) && !cmdline.empty()) {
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
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return {};
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(setup.actions(), 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(setup.actions(), 1, 2);
  pid_t pid;
  return setup.Run(program, arguments, workingFolder, pid) == 0;
}

std::unique_ptr<CapturedProcess> CapturedProcess::Start(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::string& workingFolder) {
  Descriptor inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!MakePipe(inRead, inWrite) || !MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite))
    return nullptr;
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(setup.actions(), inRead.get(), 0);
  posix_spawn_file_actions_adddup2(setup.actions(), outWrite.get(), 1);
  posix_spawn_file_actions_adddup2(setup.actions(), errWrite.get(), 2);
  pid_t pid;
  if (setup.Run(program, arguments, workingFolder, pid) != 0) return nullptr;
  fcntl(outRead.get(), F_SETFL, fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
  fcntl(errRead.get(), F_SETFL, fcntl(errRead.get(), F_GETFL) | O_NONBLOCK);
  std::unique_ptr<CapturedProcess> process(new CapturedProcess());
  process->pid_ = pid;
  process->input_ = inWrite.release();
  process->output_ = outRead.release();
  process->error_ = errRead.release();
  return process;
}

CapturedProcess::~CapturedProcess() {
  for (int fd : {input_, output_, error_})
    if (fd >= 0) close(fd);
}

std::string CapturedProcess::ReadAvailable(Stream stream, size_t maxBytes) {
  ReapChildren();
  int fd = stream == Stream::Output ? output_ : error_;
  std::string text(maxBytes, '\0');
  ssize_t got;
  do {
    got = read(fd, text.data(), maxBytes);
  } while (got < 0 && errno == EINTR);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void ReapChildren() {
  auto ended = [](pid_t pid) {
    int status;
    pid_t result = waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
  };
  state.children.erase(std::remove_if(state.children.begin(), state.children.end(), ended),
                       state.children.end());
}

size_t ChildCount() {
  return state.children.size();
}

bool ProcessExists(const std::string& name) {
  ReapChildren();
  if (name.empty()) return false;
  DIR* folder = opendir("/proc");
  if (folder == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    const char* id = entry->d_name;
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

void ProcessReset() {
  ReapChildren();
}

}  // namespace host::process
