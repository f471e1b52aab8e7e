// The MBROLA library calls over a child `mbrola` process: starting and restarting it,
// the pipes and their queues, recognising the end of a flush, and its error messages.
#include "host/mbrola/mbrola.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace host::mbrola {
namespace {

// Error numbers of lastError_MBR.
constexpr int kErrorMessage = 1;   // the child wrote an error on its standard error
constexpr int kErrorDied = 2;      // the child ended or could not be started
constexpr int kErrorNoAnswer = 3;  // the child left a flush unanswered too long

// Limits on what a misbehaving child can make us keep.
constexpr size_t kErrorLineMax = 4096;
constexpr size_t kWarningsMax = 100000;
constexpr size_t kReadChunk = 65536;

// A file descriptor that closes with the object.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct MbrolaState {
  std::string program = "mbrola";
  std::string database;
  int32_t rate = 0;
  bool noError = false;
  int answerTimeoutMs = 3000;

  // The running child and our ends of its three pipes.
  pid_t pid = 0;
  Fd input, output, errors;

  std::string pending;     // bytes of lines not yet in the pipe
  bool midLine = false;    // the pipe holds the head of a line whose rest is pending
  bool unflushed = false;  // lines went in since the last flush
  bool flushOutstanding = false;
  // A child that keeps dying is started again at most once per utterance.
  int restarts = 0;
  std::string audio;  // bytes read and not yet handed out, from audioAt
  size_t audioAt = 0;
  std::string errorLine;  // a standard-error line not yet ended
  std::vector<std::string> warnings;

  int lastError = 0;
  std::string lastErrorStr;
};

MbrolaState state;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetError(int code, std::string_view text) {
  if (state.lastError != 0) return;  // the first cause is the one worth telling
  state.lastError = code;
  state.lastErrorStr = std::string(text);
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits up to waitMs for the child to end, then kills it; never leaves a zombie.  A child
// already reaped elsewhere (SIGCHLD ignored by another part of the program) counts as
// ended.
void Reap(pid_t pid, int waitMs) {
  if (pid <= 0) return;
  int64_t deadline = NowMs() + waitMs;
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) return;
    if (got == 0 && NowMs() >= deadline) break;
    usleep(1000);
  }
  kill(pid, SIGKILL);
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid, &status, 0);
    if (got == pid || (got < 0 && errno != EINTR)) return;
  }
}

// Ends the child: its input is closed so that it finishes on its own, and it is killed
// when it does not.
void StopChild(int waitMs) {
  state.input.Close();
  state.output.Close();
  state.errors.Close();
  if (state.pid > 0) {
    if (waitMs == 0) kill(state.pid, SIGKILL);
    Reap(state.pid, waitMs);
  }
  state.pid = 0;
  state.pending.clear();
  state.midLine = false;
  state.unflushed = false;
  state.flushOutstanding = false;
  state.errorLine.clear();
}

void ChildEnded() {
  std::string why = state.errorLine.empty() ? "mbrola terminou" : state.errorLine;
  SetError(kErrorDied, why);
  // The child is gone already; reading its end of file proves it, so no wait is needed.
  StopChild(200);
}

void TakeErrorText(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c != '\n' && c != '\r') {
      if (state.errorLine.size() < kErrorLineMax) state.errorLine += c;
      continue;
    }
    if (state.errorLine.empty()) continue;
    if (state.errorLine.rfind("Warning", 0) == 0) {
      if (state.warnings.size() < kWarningsMax) state.warnings.push_back(state.errorLine);
      // Without setNoError_MBR a missing diphone is an error, as in the library.
      if (!state.noError) SetError(kErrorMessage, state.errorLine);
    } else {
      SetError(kErrorMessage, state.errorLine);
    }
    state.errorLine.clear();
  }
}

// Reads whatever a pipe holds now; false at its end.
bool Drain(Fd& fd, bool isAudio, bool& progress) {
  char chunk[kReadChunk];
  while (fd.valid()) {
    ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got > 0) {
      progress = true;
      if (isAudio)
        state.audio.append(chunk, static_cast<size_t>(got));
      else
        TakeErrorText(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return true;  // EAGAIN: nothing more now
  }
  return true;
}

// Writes queued input as far as the pipe takes it.  SIGPIPE is held back while writing so
// that a child that died turns into an error here rather than ending the program.
bool Feed(bool& progress) {
  if (state.pending.empty() || !state.input.valid()) return true;
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool alive = true;
  size_t written = 0;
  while (written < state.pending.size()) {
    ssize_t n =
        ::write(state.input.get(), state.pending.data() + written, state.pending.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) alive = false;
    break;
  }
  if (!alive) {
    // Take the pending signal, if the write raised one, before unblocking.
    timespec zero{};
    sigtimedwait(&pipeSignal, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (written > 0) {
    progress = true;
    state.midLine = state.pending[written - 1] != '\n';
    state.pending.erase(0, written);
  }
  return alive;
}

// One round of moving bytes: waits up to timeoutUs microseconds (0: not at all) for a
// pipe to be ready.  Returns whether anything moved; the child ending is noticed here.
bool Pump(int timeoutUs) {
  if (state.pid <= 0) return false;
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = {state.output.get(), POLLIN, 0};
  fds[count++] = {state.errors.get(), POLLIN, 0};
  if (!state.pending.empty()) fds[count++] = {state.input.get(), POLLOUT, 0};
  timespec wait{timeoutUs / 1000000, static_cast<long>(timeoutUs % 1000000) * 1000};
  ppoll(fds, count, &wait, nullptr);
  bool progress = false;
  bool alive = Feed(progress);
  alive = Drain(state.errors, false, progress) && alive;
  alive = Drain(state.output, true, progress) && alive;
  if (!alive) ChildEnded();
  return progress;
}

// Bytes waiting in a pipe, whichever end fd is.
int PipeBytes(const Fd& fd) {
  int bytes = 0;
  if (!fd.valid() || ioctl(fd.get(), FIONREAD, &bytes) != 0) return -1;
  return bytes;
}

// The child's scheduling state from /proc ('S' while it waits in a read), or 0 when it
// cannot be read.
char ChildState() {
  std::string path = "/proc/" + std::to_string(state.pid) + "/stat";
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return 0;
  char text[512];
  ssize_t got = ::read(fd.get(), text, sizeof text - 1);
  if (got <= 0) return 0;
  text[got] = '\0';
  // The command name may hold spaces and parentheses; the state follows the last ')'.
  const char* close = std::strrchr(text, ')');
  if (close == nullptr || close[1] != ' ') return 0;
  return close[2];
}

// Waits until the child has taken every byte we gave it and has nothing more to say: it
// sleeps with both pipes empty, so everything it produced is in our hands.  False when it
// died or stopped answering (then it has been ended).
bool WaitIdle() {
  int64_t lastProgress = NowMs();
  int quietRounds = 0;
  while (state.pid > 0) {
    bool progress = Pump(0);
    if (state.pid <= 0) return false;
    if (progress) {
      lastProgress = NowMs();
      quietRounds = 0;
    }
    if (state.pending.empty() && PipeBytes(state.input) == 0 && PipeBytes(state.output) == 0 &&
        PipeBytes(state.errors) == 0) {
      char childState = ChildState();
      if (childState == 'S') {
        // A write squeezed in before the state was read would show in the pipes now.
        if (!Pump(0) && PipeBytes(state.output) == 0 && state.pid > 0) return true;
        continue;
      }
      // Without /proc, a quiet spell after the input has gone stands for the same.
      if (childState == 0 && ++quietRounds > 200) return true;
    }
    if (NowMs() - lastProgress > state.answerTimeoutMs) {
      SetError(kErrorNoAnswer, "mbrola n\xE3o responde");
      StopChild(0);
      return false;
    }
    Pump(progress ? 0 : 100);
  }
  return false;
}

bool IsExecutable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgram() {
  if (state.program.find('/') != std::string::npos)
    return IsExecutable(state.program) ? state.program : std::string();
  const char* pathList = std::getenv("PATH");
  std::string_view paths = pathList != nullptr ? pathList : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = paths.find(':');
    std::string folder(paths.substr(0, colon));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + state.program;
    if (IsExecutable(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    paths.remove_prefix(colon + 1);
  }
  return {};
}

bool StartChild() {
  StopChild(0);
  std::string program = FindProgram();
  if (program.empty()) {
    SetError(kErrorDied, "programa mbrola ausente");
    return false;
  }
  int toChild[2], fromChild[2], errorsFromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return false;
  Fd childIn(toChild[0]), input(toChild[1]);
  if (pipe2(fromChild, O_CLOEXEC) != 0) return false;
  Fd output(fromChild[0]), childOut(fromChild[1]);
  if (pipe2(errorsFromChild, O_CLOEXEC) != 0) return false;
  Fd errors(errorsFromChild[0]), childErr(errorsFromChild[1]);

  // A database path that starts with "-" would read as an option.
  std::string database = state.database;
  if (!database.empty() && database[0] != '/') database = "./" + database;
  // The child always goes on past a missing diphone; whether that counts as an error is
  // decided here (setNoError_MBR), so that changing it needs no new child.
  std::vector<std::string> argv = {program, "-e"};
  argv.push_back(database);
  argv.push_back("-");
  argv.push_back("-");
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, childOut.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, childErr.get(), 2);
  // The child gets the default signal handling, so that it ends on a broken pipe when
  // this program is gone even if this program ignores that signal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    SetError(kErrorDied,
             "mbrola n\xE3o p\xF4"
             "de ser iniciado");
    return false;
  }
  if (!SetNonBlocking(input.get()) || !SetNonBlocking(output.get()) ||
      !SetNonBlocking(errors.get())) {
    kill(pid, SIGKILL);
    Reap(pid, 0);
    return false;
  }
  state.pid = pid;
  state.input = std::move(input);
  state.output = std::move(output);
  state.errors = std::move(errors);
  return true;
}

// A running child with the current settings, started when needed.
bool EnsureChild() {
  if (state.pid > 0) return true;
  if (state.database.empty()) {
    SetError(kErrorDied, "mbrola sem voz");
    return false;
  }
  if (state.pid <= 0 && ++state.restarts > 1) return false;
  return StartChild();
}

void Queue(std::string_view line) {
  std::string clean(line);
  while (!clean.empty() && (clean.back() == '\n' || clean.back() == '\r')) clean.pop_back();
  // One line stays one line.
  for (char& c : clean)
    if (c == '\n' || c == '\r') c = ' ';
  state.pending += clean;
  state.pending += '\n';
}

bool IsPauseLine(std::string_view line) {
  return !line.empty() && line[0] == '_' && (line.size() == 1 || line[1] == ' ' || line[1] == '\t');
}

uint32_t Le(std::string_view bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

}  // namespace

void SetProgram(std::string_view program) {
  state.program = program.empty() ? std::string("mbrola") : std::string(program);
}

bool ProgramAvailable() {
  return !FindProgram().empty();
}

int init_MBR(const std::string& databasePath) {
  close_MBR();
  state.lastError = 0;
  state.lastErrorStr.clear();
  // The program cannot read a file that is not a voice without crashing, so the header
  // is checked first.
  DiphoneTable table;
  std::string why;
  if (!ReadDiphoneTable(databasePath, table, why)) {
    SetError(kErrorDied, why);
    return -1;
  }
  state.database = databasePath;
  state.rate = table.sampleRate;
  if (!StartChild()) return -1;
  // A short silence proves that the child loaded the voice and answers.
  Queue("_ 10");
  Queue("#");
  state.unflushed = false;
  if (!WaitIdle() || state.audio.empty()) {
    SetError(kErrorDied, "mbrola n\xE3o respondeu");
    StopChild(0);
    state.database.clear();
    return -2;
  }
  state.audio.clear();
  state.audioAt = 0;
  state.warnings.clear();
  return 0;
}

void setNoError_MBR(int noError) {
  state.noError = noError != 0;
}

void reset_MBR() {
  state.restarts = 0;
  state.lastError = 0;
  state.lastErrorStr.clear();
  if (state.pid > 0) {
    // Lines already in the pipe cannot be taken back: a flush makes the child finish them,
    // and their sound is dropped.  The rest of a line cut by a full pipe still goes, so
    // that the child never sees half a line.
    if (state.midLine) {
      size_t end = state.pending.find('\n');
      state.pending.erase(end == std::string::npos ? state.pending.size() : end + 1);
    } else {
      state.pending.clear();
    }
    if (state.unflushed || !state.pending.empty()) {
      Queue("#");
      WaitIdle();
    }
  }
  state.pending.clear();
  state.unflushed = false;
  state.flushOutstanding = false;
  state.audio.clear();
  state.audioAt = 0;
  state.lastError = 0;
  state.lastErrorStr.clear();
}

int write_MBR(std::string_view line) {
  if (!EnsureChild()) return -1;
  Queue(line);
  if (IsPauseLine(line)) {
    // The child sends nothing before a flush; at a pause the cut is silent.
    Queue("#");
    state.unflushed = false;
    state.flushOutstanding = true;
  } else {
    state.unflushed = true;
  }
  Pump(0);
  return 0;
}

int flush_MBR() {
  if (state.pid <= 0) return 0;
  if (state.unflushed) {
    Queue("#");
    state.unflushed = false;
    state.flushOutstanding = true;
  }
  Pump(0);
  return 0;
}

int read_MBR(int16_t* buffer, int maxSamples) {
  if (maxSamples <= 0) return 0;
  for (;;) {
    Pump(0);
    size_t available = (state.audio.size() - state.audioAt) / 2;
    if (available > 0) {
      size_t count =
          available < static_cast<size_t>(maxSamples) ? available : static_cast<size_t>(maxSamples);
      std::memcpy(buffer, state.audio.data() + state.audioAt, count * 2);
      state.audioAt += count * 2;
      if (state.audioAt == state.audio.size()) {
        state.audio.clear();
        state.audioAt = 0;
      } else if (state.audioAt > kReadChunk * 4) {
        state.audio.erase(0, state.audioAt);
        state.audioAt = 0;
      }
      return static_cast<int>(count);
    }
    if (!state.flushOutstanding) return state.pid > 0 || state.lastError == 0 ? 0 : -1;
    if (!WaitIdle()) {
      state.flushOutstanding = false;
      return -1;
    }
    state.flushOutstanding = false;
  }
}

int lastError_MBR() {
  return state.lastError;
}
std::string lastErrorStr_MBR() {
  return state.lastErrorStr;
}

void close_MBR() {
  StopChild(500);
  state.audio.clear();
  state.audioAt = 0;
  state.database.clear();
}

int32_t SampleRate() {
  return state.rate;
}

std::vector<std::string> TakeWarnings() {
  std::vector<std::string> taken;
  taken.swap(state.warnings);
  return taken;
}

int ChildPid() {
  return state.pid;
}

void SetAnswerTimeoutMs(int milliseconds) {
  state.answerTimeoutMs = milliseconds;
}

void Reset() {
  StopChild(0);
  state = MbrolaState{};
}

bool ParseDiphoneTable(std::string_view bytes, DiphoneTable& table, std::string& error) {
  table = DiphoneTable{};
  auto cut = [&]() {
    error = "voz cortada";
    return false;
  };
  if (bytes.size() < 11 || bytes.substr(0, 6) != "MBROLA") {
    error = "n\xE3o \xE9 uma voz MBROLA";
    return false;
  }
  table.version = std::string(bytes.substr(6, 5));
  size_t at = 11;
  if (bytes.size() < at + 4) return cut();
  uint32_t count = Le(bytes, at, 2);
  uint32_t markers = Le(bytes, at + 2, 2);
  at += 4;
  if (markers == 0) {
    if (bytes.size() < at + 4) return cut();
    at += 4;  // the size in 32 bits
  }
  if (bytes.size() < at + 8) return cut();
  at += 4;  // raw data size
  table.sampleRate = static_cast<uint16_t>(Le(bytes, at, 2));
  at += 4;  // rate, analysis period, coding
  auto name = [&](std::string& out) {
    size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) return false;
    out = std::string(bytes.substr(at, end - at));
    at = end + 1;
    return true;
  };
  table.diphones.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string left, right;
    if (!name(left) || !name(right) || bytes.size() < at + 4) return cut();
    at += 4;  // half-segment, frames, wave frames
    table.diphones.emplace_back(std::move(left), std::move(right));
  }
  return true;
}

bool ReadDiphoneTable(const std::string& databasePath, DiphoneTable& table, std::string& error) {
  Fd fd(::open(databasePath.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "voz ausente: " + databasePath;
    return false;
  }
  // The table sits at the start: a header of 27 bytes and a few bytes per diphone.  Read
  // in growing pieces until it parses or the file ends.
  std::string bytes;
  size_t want = 65536;
  for (;;) {
    char chunk[65536];
    while (bytes.size() < want) {
      ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    if (ParseDiphoneTable(bytes, table, error)) return true;
    if (bytes.size() < want || want >= (64u << 20)) return false;
    want *= 4;
  }
}

}  // namespace host::mbrola
