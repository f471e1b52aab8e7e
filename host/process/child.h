// A child process with pipes: started directly (the arguments reach the program as they
// are, no shell), its standard streams each a pipe, /dev/null or ours, every pipe of ours
// non-blocking.
//
// A stream may carry a readiness callback. Wait (or an event loop that watches Fd(stream)
// and calls OnReadable / OnWritable) calls it when the pipe can be read or written; the
// callback then reads with Read / ReadAvailable or writes with Write. A stream without a
// callback is read or written when its owner wants, and never waited on. The input's
// writability is watched only while WatchInput(true) says there is something to write,
// since an empty pipe is always writable.
//
// The child belongs to its object until it has been reaped: Reap, Terminate, or
// ReapChildren (spawn.h), which also collects the children of live objects and keeps
// their exit status. An object destroyed before its child has ended closes the pipes (a
// child still writing gets a broken pipe instead of waiting for ever) and leaves the child
// to ReapChildren.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::process {

enum class Stream : uint8_t { Input, Output, Error };

// What a standard stream of the child is.
enum class StreamMode : uint8_t {
  Null,     // /dev/null
  Pipe,     // a pipe to us
  Inherit,  // the same as ours
};

struct StreamSetup {
  StreamMode mode = StreamMode::Null;
  // Called when the pipe is ready: readable (or at its end) for the output and the
  // error, writable (or broken) for the input.
  std::function<void()> ready;
};

struct ChildOptions {
  // A name with a slash is a path (relative to our working folder); a bare name is looked
  // up in PATH, once, here.
  std::string program;
  std::vector<std::string> arguments;  // after argv[0], which is the program's path
  std::string workingFolder;           // empty: ours
  StreamSetup input, output, error;
  // A session of its own: the child neither ends with our terminal nor reads from it.
  bool ownSession = false;
};

// How a reaped child ended.
struct ExitStatus {
  int code = -1;   // the exit status, or -1 when a signal ended it
  int signal = 0;  // the signal that ended it, or 0
};

class Child {
 public:
  // Starts the child. Nullptr when the program is not found or cannot be started, or a
  // pipe cannot be made; error then holds the errno value.
  static std::unique_ptr<Child> Start(const ChildOptions& options, int* error = nullptr);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Our end of a stream's pipe, -1 when it is not a pipe or has been closed.
  int Fd(Stream stream) const { return fds_[static_cast<int>(stream)]; }

  // One read of at most size bytes without waiting: the count read, 0 when nothing is
  // waiting, -1 at the end of the pipe (which is then closed) or when it is not open.
  ptrdiff_t Read(Stream stream, char* buffer, size_t size);
  // Appends what the pipe holds now, up to limit bytes; false at its end (then closed).
  bool ReadAvailable(Stream stream, std::string& bytes, size_t limit = SIZE_MAX);

  // Writes as much of bytes as the input pipe takes now, never waiting: the count taken,
  // or -1 when the child has closed its input (our end is then closed). A broken pipe is
  // an answer here, never a signal that ends this program.
  ptrdiff_t Write(std::string_view bytes);
  // Closes our end of a pipe: for the input, the child reads its end.
  void Close(Stream stream);
  // Whether Wait and an event loop should look for the input to be writable.
  void WatchInput(bool watch) { watchInput_ = watch; }
  bool WatchingInput() const { return watchInput_ && Fd(Stream::Input) >= 0; }

  // The step functions an event loop calls for a ready descriptor: they run the stream's
  // callback.
  void OnReadable(Stream stream);
  void OnWritable();

  // Waits until a watched pipe is ready and runs the callbacks of those that are, or until
  // deadline (host::clock::SteadyMs; 0: do not wait at all, kNoDeadline: no limit). True
  // when a callback ran; false when the deadline passed or nothing is watched.
  static constexpr uint64_t kNoDeadline = UINT64_MAX;
  bool Wait(uint64_t deadline);

  // Sends a signal to a child not yet reaped.
  void Kill(int signal = SIGKILL);
  // Collects the child if it has ended, without waiting; true once it has been reaped.
  bool TryReap();
  // Waits for the child to end until deadline (as in Wait); true once it has been reaped.
  bool Reap(uint64_t deadline);
  // Closes every pipe, gives the child waitMs to end (0: kills it at once), kills it when
  // it has not, and reaps it: it is gone when this returns.
  void Terminate(int waitMs);

  bool Reaped() const { return reaped_; }
  // How the child ended, once reaped.
  const ExitStatus& Status() const { return status_; }

 private:
  Child() = default;
  void Record(int waitStatus);

  pid_t pid_ = -1;
  int fds_[3] = {-1, -1, -1};
  std::function<void()> ready_[3];
  bool watchInput_ = false;
  bool reaped_ = false;
  ExitStatus status_;
};

// The program a ChildOptions names: a name with a slash when it is an executable file, else
// the first executable of that name in PATH. Empty when there is none.
std::string FindInPath(const std::string& name);

}  // namespace host::process
