// Children with pipes: posix_spawn with the streams set up as asked, non-blocking pipes,
// poll for readiness, reaping with the exit status, and the list that reaps the children
// no object holds any more.
#include "host/process/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "host/clock/clock.h"
#include "host/process/spawn.h"

// The environment of this program, passed unchanged to each child that Run starts.
extern char** environ;

namespace host::process {
namespace {

// Start adds each Child to live, and the destructor takes it out and moves its pid to orphaned if
// it has not ended. ReapChildren drains orphaned and calls TryReap on every live object, and
// ChildCount adds up both lists.
struct ChildList {
  std::vector<Child*> live;     // objects whose child may not have been reaped yet
  std::vector<pid_t> orphaned;  // children whose object went before they ended
};

// Made on first use and never destroyed: a Child held by another module's state may go
// while the program's statics are being destroyed, and must still find the list.
ChildList& List() {
  static ChildList* list = new ChildList();
  return *list;
}

// A file descriptor closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor out so that the destructor no longer closes it. Start uses this for the
  // pipe ends a Child keeps, while every other end it made is closed on any return.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The attributes and file actions of one posix_spawn call. A child starts with every
// signal at its default and none blocked, whatever this program ignores or blocks: so it
// ends on a broken pipe when this program has gone.
class SpawnSetup {
 public:
  // The child gets every signal reset to its default. SIGKILL and SIGSTOP are taken out of the set
  // because their handling cannot be changed.
  explicit SpawnSetup(bool ownSession) {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    // The default set and the mask above reach the child only with these flags. POSIX_SPAWN_SETSID
    // gives it a new session.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (ownSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }

  // The errno value, 0 on success.
  int Run(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid) {
    // The child's argv is the resolved path and then the arguments. For example, "/bin/ls" with
    // {"-l"} becomes {"/bin/ls", "-l", nullptr}. The pointers point into argv, so argv must not
    // change size after they are taken.
    std::vector<std::string> argv;
    argv.push_back(path);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return posix_spawn(&pid, path.c_str(), &actions_, &attributes_, pointers.data(), environ);
  }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// Input, Output and Error map to slots 0, 1 and 2, which are also the child's descriptor numbers
// used in Start.
int Index(Stream stream) {
  return static_cast<int>(stream);
}

void SleepBriefly() {
  // A 1 ms pause between the non-blocking reap attempts in Reap.
  timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

// An empty PATH entry means the current folder, and an unset PATH uses a fixed list. For example,
// PATH "/usr/bin::/bin" tries /usr/bin/name, then ./name, then /bin/name. On the last entry, find
// gives npos, so substr takes the whole rest.
std::string FindInPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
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

std::unique_ptr<Child> Child::Start(const ChildOptions& options, int* error) {
  auto fail = [error](int code) {
    if (error != nullptr) *error = code;
    return std::unique_ptr<Child>();
  };
  std::string path = FindInPath(options.program);
  if (path.empty()) return fail(ENOENT);
  // Each start first collects children that have ended, so orphaned children do not build up while
  // the program only starts more.
  ReapChildren();

  SpawnSetup setup(options.ownSession);
  if (!options.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(setup.actions(), options.workingFolder.c_str());
  // Slot i is both the stream's index and the descriptor number it gets in the child.
  const StreamSetup* setups[3] = {&options.input, &options.output, &options.error};
  Descriptor ours[3], theirs[3];
  for (int i = 0; i < 3; ++i) {
    switch (setups[i]->mode) {
      case StreamMode::Null:
        posix_spawn_file_actions_addopen(setup.actions(), i, "/dev/null",
                                         i == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case StreamMode::Inherit:
        break;
      case StreamMode::Pipe: {
        // Both ends close on exec; the child receives its end through dup2.
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return fail(errno);
        bool isInput = i == 0;
        // For the input, we keep the write end (ends[1]) and the child reads ends[0]. For the
        // output and the error it is the other way round.
        ours[i].reset(ends[isInput ? 1 : 0]);
        theirs[i].reset(ends[isInput ? 0 : 1]);
        // dup2 places the child's end on descriptor i, which is not close-on-exec, while both
        // original ends close at exec.
        posix_spawn_file_actions_adddup2(setup.actions(), theirs[i].get(), i);
        // Only our end becomes non-blocking. The child's end is a separate open file description
        // and stays blocking.
        if (fcntl(ours[i].get(), F_SETFL, fcntl(ours[i].get(), F_GETFL) | O_NONBLOCK) != 0)
          return fail(errno);
        break;
      }
    }
  }
  pid_t pid = -1;
  if (int code = setup.Run(path, options.arguments, pid); code != 0) return fail(code);

  // When Start returns, the destructors of theirs close the child's ends in this process. Our
  // reads then see the end of the pipe once the child exits, and closing our input end gives the
  // child end of file.
  std::unique_ptr<Child> child(new Child());
  child->pid_ = pid;
  for (int i = 0; i < 3; ++i) {
    child->fds_[i] = ours[i].release();
    child->ready_[i] = setups[i]->ready;
  }
  // Registered so that ReapChildren can collect its status and the destructor can find it.
  List().live.push_back(child.get());
  return child;
}

// The pipes close first, so a child blocked writing gets a broken pipe. The object then leaves the
// live list. A pid is handed to orphaned only when a non-blocking reap finds the child still
// running.
Child::~Child() {
  for (int i = 0; i < 3; ++i) Close(static_cast<Stream>(i));
  ChildList& list = List();
  list.live.erase(std::remove(list.live.begin(), list.live.end(), this), list.live.end());
  if (!reaped_ && pid_ > 0 && !TryReap()) list.orphaned.push_back(pid_);
}

ptrdiff_t Child::Read(Stream stream, char* buffer, size_t size) {
  int fd = Fd(stream);
  // The input pipe is write-only from our side, so reading it is refused.
  if (fd < 0 || stream == Stream::Input) return -1;
  for (;;) {
    ssize_t got = read(fd, buffer, size);
    if (got > 0) return got;
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN means the pipe is empty for now and gives 0. A read of 0 (end of pipe) or any other
    // error closes our end and gives -1.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    Close(stream);
    return -1;
  }
}

// Reads in chunks of at most 64 KiB until Read finds the pipe empty or the limit is reached. For
// example, with limit 100000 and 70000 bytes waiting, it reads 65536 bytes, then 4464, then gets 0
// and returns true. Bytes appended before an end stay in bytes even when the call returns false.
bool Child::ReadAvailable(Stream stream, std::string& bytes, size_t limit) {
  char chunk[65536];
  size_t taken = 0;
  while (taken < limit) {
    ptrdiff_t got = Read(stream, chunk, std::min(sizeof chunk, limit - taken));
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
    taken += static_cast<size_t>(got);
  }
  return true;
}

ptrdiff_t Child::Write(std::string_view bytes) {
  int fd = Fd(Stream::Input);
  if (fd < 0) return -1;
  // SIGPIPE is held back while writing, and one the write raised is taken before it is
  // let through again: a child that went away shows as EPIPE here.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool broken = false;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means the pipe is full, so the loop stops with what was taken. Only a real error
    // counts as broken.
    broken = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
    break;
  }
  if (broken) {
    timespec zero{};
    // With a zero timeout, this takes the pending SIGPIPE off without waiting, so restoring the
    // mask does not deliver it.
    sigtimedwait(&pipeSignal, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // When some bytes went before the error, their count is returned and the pipe stays open. The
  // next Write then fails with nothing written and returns -1.
  if (broken && written == 0) {
    Close(Stream::Input);
    return -1;
  }
  return static_cast<ptrdiff_t>(written);
}

// Can be called again safely: the slot holds -1 afterwards, so a second call does nothing.
void Child::Close(Stream stream) {
  int& fd = fds_[Index(stream)];
  if (fd >= 0) close(fd);
  fd = -1;
}

void Child::OnReadable(Stream stream) {
  if (ready_[Index(stream)]) ready_[Index(stream)]();
}

void Child::OnWritable() {
  if (ready_[Index(Stream::Input)]) ready_[Index(Stream::Input)]();
}

bool Child::Wait(uint64_t deadline) {
  pollfd fds[3];
  Stream streams[3];
  nfds_t count = 0;
  for (Stream stream : {Stream::Input, Stream::Output, Stream::Error}) {
    int fd = Fd(stream);
    if (fd < 0 || !ready_[Index(stream)]) continue;
    if (stream == Stream::Input && !watchInput_) continue;
    fds[count] = {fd, static_cast<short>(stream == Stream::Input ? POLLOUT : POLLIN), 0};
    streams[count++] = stream;
  }
  // Only open pipes that have a callback are polled, and the input only while watchInput_ is set.
  if (count == 0) return false;
  for (;;) {
    int timeout = -1;
    // The timeout is worked out again after each EINTR, so retries do not stretch the deadline.
    // For example, a deadline 2500 ms ahead gives 2500, a deadline of 0 gives 0 (a pure poll), and
    // kNoDeadline gives -1 (no limit). The value is clamped to INT_MAX because poll takes an int.
    if (deadline != kNoDeadline) {
      uint64_t now = host::clock::SteadyMs();
      timeout = deadline <= now ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX));
    }
    int ready = poll(fds, count, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    break;
  }
  bool ran = false;
  for (nfds_t i = 0; i < count; ++i) {
    // A callback before may have closed this pipe.
    if (fds[i].revents == 0 || Fd(streams[i]) != fds[i].fd) continue;
    if (streams[i] == Stream::Input)
      OnWritable();
    else
      OnReadable(streams[i]);
    ran = true;
  }
  return ran;
}

void Child::Kill(int signal) {
  if (!reaped_ && pid_ > 0) kill(pid_, signal);
}

// An exit gives {code, 0} and a signal gives {-1, signal}.
void Child::Record(int waitStatus) {
  reaped_ = true;
  if (WIFEXITED(waitStatus)) status_ = {WEXITSTATUS(waitStatus), 0};
  if (WIFSIGNALED(waitStatus)) status_ = {-1, WTERMSIG(waitStatus)};
}

bool Child::TryReap() {
  if (reaped_ || pid_ <= 0) return reaped_;
  for (;;) {
    int waitStatus = 0;
    // A result of 0 means the child is still running, so the call returns false.
    pid_t got = waitpid(pid_, &waitStatus, WNOHANG);
    if (got == pid_) {
      Record(waitStatus);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0) {
      // Reaped elsewhere (SIGCHLD ignored by another part of the program): it has ended,
      // how is not known.
      reaped_ = true;
    }
    return reaped_;
  }
}

bool Child::Reap(uint64_t deadline) {
  // With no deadline, the call blocks in waitpid. A failure other than EINTR counts as reaped,
  // with the status unknown.
  if (deadline == kNoDeadline && !reaped_ && pid_ > 0) {
    int waitStatus = 0;
    pid_t got;
    do {
      got = waitpid(pid_, &waitStatus, 0);
    } while (got < 0 && errno == EINTR);
    if (got == pid_)
      Record(waitStatus);
    else
      reaped_ = true;
    return true;
  }
  // With a deadline, it polls TryReap every millisecond. A deadline of 0 makes one attempt.
  while (!TryReap()) {
    if (host::clock::SteadyMs() >= deadline) return false;
    SleepBriefly();
  }
  return true;
}

void Child::Terminate(int waitMs) {
  // Closing the pipes first lets a child that reads its input see the end of file and stop on its
  // own within waitMs. For example, with Terminate(500): the pipes close, the call waits up to 500
  // ms, then sends SIGKILL and waits with no limit.
  for (int i = 0; i < 3; ++i) Close(static_cast<Stream>(i));
  if (pid_ <= 0) return;
  if (waitMs <= 0) Kill(SIGKILL);
  if (!Reap(host::clock::SteadyMs() + static_cast<uint64_t>(std::max(waitMs, 0)))) {
    Kill(SIGKILL);
    Reap(kNoDeadline);
  }
}

void ReapChildren() {
  ChildList& list = List();
  auto ended = [](pid_t pid) {
    int status;
    pid_t result = waitpid(pid, &status, WNOHANG);
    // ECHILD means the pid was already collected elsewhere, so it is dropped as well.
    return result == pid || (result < 0 && errno == ECHILD);
  };
  list.orphaned.erase(std::remove_if(list.orphaned.begin(), list.orphaned.end(), ended),
                      list.orphaned.end());
  for (Child* child : list.live) child->TryReap();
}

// Counts what the last reap left: orphaned pids plus live objects not yet reaped. It does not reap
// anything itself.
size_t ChildCount() {
  const ChildList& list = List();
  size_t count = list.orphaned.size();
  for (const Child* child : list.live) count += child->Reaped() ? 0 : 1;
  return count;
}

}  // namespace host::process
