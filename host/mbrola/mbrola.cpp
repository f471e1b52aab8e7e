// The MBROLA library calls over a child `mbrola` process: starting and restarting it,
// the queue of lines, recognising the end of a flush, and its error messages.
//
// The end of a flush.  mbrola writes nothing to say that a flush is done: its audio just
// stops, and the audio may end in silence, so no count or pattern of samples tells the
// end either.  Every flush line "#" is therefore followed by a mark: a line naming a
// phoneme no voice has, of no length, and a second "#".  mbrola makes no sound for it
// (a zero-length unknown diphone is replaced by a zero-length silence) and leaves the
// state of the next utterance as a bare "#" would; but while it takes the mark it writes
// "Warning: _-MARK unknown, replaced with _-_" (and "MARK-_") to its standard error.  The
// program does one thing at a time: that warning is written after the flush before it
// has written all its audio into the output pipe.  So once the warning has been read,
// one more read of the output pipe holds the rest of the flush's audio, and the number
// of marks answered against the number sent says whether a flush is still outstanding.
// Nothing is guessed from the child's scheduling state or a quiet spell.
#include "host/mbrola/mbrola.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/clock/clock.h"
#include "host/process/child.h"

namespace host::mbrola {
namespace {

using host::process::Child;
using host::process::Stream;

// Error numbers of lastError_MBR.
constexpr int kErrorMessage = 1;   // the child wrote an error on its standard error
constexpr int kErrorDied = 2;      // the child ended or could not be started
constexpr int kErrorNoAnswer = 3;  // the child left a flush unanswered too long

// Limits on what a misbehaving child can make us keep.
constexpr size_t kErrorLineMax = 4096;
constexpr size_t kWarningsMax = 100000;
constexpr size_t kErrorReadMax = 65536;
constexpr size_t kReadChunk = 65536;

// The phoneme of the mark after each flush: no voice names a phoneme so.
constexpr std::string_view kMark = "fim.da.descarga";

struct MbrolaState {
  std::string program = "mbrola";
  std::string database;
  bool noError = false;
  int answerTimeoutMs = 3000;

  std::unique_ptr<Child> child;
  bool moved = false;  // bytes went in or came out since Pump began
  bool ended = false;  // a pipe met its end: the child has gone

  std::string pending;     // bytes of lines not yet in the pipe
  bool midLine = false;    // the pipe holds the head of a line whose rest is pending
  bool unflushed = false;  // lines went in since the last flush
  uint64_t marksSent = 0;  // flushes sent, each with its mark
  uint64_t marksSeen = 0;  // marks the child has answered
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

void SetError(int code, std::string_view text) {
  if (state.lastError != 0) return;  // the first cause is the one worth telling
  state.lastError = code;
  state.lastErrorStr = std::string(text);
}

// Ends the child: its pipes are closed so that it finishes on its own, and it is killed
// when it does not within waitMs.
void StopChild(int waitMs) {
  if (state.child) state.child->Terminate(waitMs);
  state.child.reset();
  state.ended = false;
  state.pending.clear();
  state.midLine = false;
  state.unflushed = false;
  state.marksSent = 0;
  state.marksSeen = 0;
  state.errorLine.clear();
}

void ChildEnded() {
  std::string why = state.errorLine.empty() ? "mbrola terminou" : state.errorLine;
  SetError(kErrorDied, why);
  // The child is gone already; the end of its pipe proves it, so no long wait is needed.
  StopChild(200);
}

// The child's output is readable: everything it holds joins the audio.
void ReadAudio() {
  size_t before = state.audio.size();
  if (!state.child->ReadAvailable(Stream::Output, state.audio)) state.ended = true;
  if (state.audio.size() != before) state.moved = true;
}

// The warnings the mark draws: "Warning: X-MARK unknown ..." (the first, counted) and
// "Warning: MARK-X unknown ...".
bool IsMarkAnswer(std::string_view line, bool& first) {
  constexpr std::string_view kWarning = "Warning: ";
  if (line.substr(0, kWarning.size()) != kWarning) return false;
  line.remove_prefix(kWarning.size());
  size_t unknown = line.find(" unknown");
  if (unknown == std::string_view::npos) return false;
  std::string_view pair = line.substr(0, unknown);
  first = pair.size() > kMark.size() && pair.substr(pair.size() - kMark.size()) == kMark &&
          pair[pair.size() - kMark.size() - 1] == '-';
  bool second = pair.size() > kMark.size() && pair.substr(0, kMark.size()) == kMark &&
                pair[kMark.size()] == '-';
  return first || second;
}

void TakeErrorText(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c != '\n' && c != '\r') {
      if (state.errorLine.size() < kErrorLineMax) state.errorLine += c;
      continue;
    }
    if (state.errorLine.empty()) continue;
    bool first = false;
    if (IsMarkAnswer(state.errorLine, first)) {
      if (first) {
        // Every flush before this mark has written its audio: take what the pipe holds.
        ++state.marksSeen;
        ReadAudio();
      }
    } else if (state.errorLine.rfind("Warning", 0) == 0) {
      if (state.warnings.size() < kWarningsMax) state.warnings.push_back(state.errorLine);
      // Without setNoError_MBR a missing diphone is an error, as in the library.
      if (!state.noError) SetError(kErrorMessage, state.errorLine);
    } else {
      SetError(kErrorMessage, state.errorLine);
    }
    state.errorLine.clear();
  }
}

// The child's standard error is readable.
void ReadErrors() {
  std::string text;
  bool open = state.child->ReadAvailable(Stream::Error, text, kErrorReadMax);
  if (!text.empty()) state.moved = true;
  TakeErrorText(text.data(), text.size());
  if (!open) state.ended = true;
}

// The child's input takes more: queued lines go in as far as the pipe takes them.
void Feed() {
  if (state.pending.empty()) return;
  ptrdiff_t written = state.child->Write(state.pending);
  if (written < 0) {
    state.ended = true;
    return;
  }
  if (written == 0) return;
  size_t count = static_cast<size_t>(written);
  state.moved = true;
  state.midLine = state.pending[count - 1] != '\n';
  state.pending.erase(0, count);
}

// One round of moving bytes: waits until deadline (host::clock::SteadyMs; 0: not at all)
// for a pipe to be ready.  Returns whether anything moved; the child ending is noticed
// here, after the callbacks, which never end the child themselves.
bool Pump(uint64_t deadline) {
  if (!state.child) return false;
  state.moved = false;
  state.child->WatchInput(!state.pending.empty());
  state.child->Wait(deadline);
  if (state.ended) ChildEnded();
  return state.moved;
}

// Waits until the child has answered every mark sent, so that the audio of every flush
// is in our hands.  False when it died or stopped answering (no byte taken or given for
// the answer time; then it has been ended).
bool WaitFlushed() {
  uint64_t lastMove = host::clock::SteadyMs();
  while (state.child) {
    if (state.marksSeen >= state.marksSent) return true;
    uint64_t giveUp = lastMove + static_cast<uint64_t>(state.answerTimeoutMs);
    if (host::clock::SteadyMs() >= giveUp) {
      SetError(kErrorNoAnswer, "mbrola n\xE3o responde");
      StopChild(0);
      return false;
    }
    if (Pump(giveUp)) lastMove = host::clock::SteadyMs();
  }
  return false;
}

bool StartChild() {
  StopChild(0);
  host::process::ChildOptions options;
  options.program = state.program;
  // A database path that starts with "-" would read as an option.
  std::string database = state.database;
  if (!database.empty() && database[0] != '/') database = "./" + database;
  // The child always goes on past a missing diphone; whether that counts as an error is
  // decided here (setNoError_MBR), so that changing it needs no new child.
  options.arguments = {"-e", database, "-", "-"};
  options.input = {host::process::StreamMode::Pipe, Feed};
  options.output = {host::process::StreamMode::Pipe, ReadAudio};
  options.error = {host::process::StreamMode::Pipe, ReadErrors};
  int error = 0;
  state.child = Child::Start(options, &error);
  if (state.child) return true;
  if (error == ENOENT)
    SetError(kErrorDied, "programa mbrola ausente");
  else
    SetError(kErrorDied,
             "mbrola n\xE3o p\xF4"
             "de ser iniciado");
  return false;
}

// A running child with the current settings, started when needed.
bool EnsureChild() {
  if (state.child) return true;
  if (state.database.empty()) {
    SetError(kErrorDied, "mbrola sem voz");
    return false;
  }
  if (++state.restarts > 1) return false;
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

// A flush and its mark.
void QueueFlush() {
  Queue("#");
  Queue(std::string(kMark) + " 0");
  Queue("#");
  ++state.marksSent;
  state.unflushed = false;
}

bool IsPauseLine(std::string_view line) {
  return !line.empty() && line[0] == '_' && (line.size() == 1 || line[1] == ' ' || line[1] == '\t');
}

}  // namespace

void SetProgram(std::string_view program) {
  state.program = program.empty() ? std::string("mbrola") : std::string(program);
}

bool ProgramAvailable() {
  return !host::process::FindInPath(state.program).empty();
}

int init_MBR(const std::string& databasePath) {
  close_MBR();
  state.lastError = 0;
  state.lastErrorStr.clear();
  state.database = databasePath;
  if (!StartChild()) return -1;
  // A short silence proves that the child loaded the voice and answers.
  Queue("_ 10");
  QueueFlush();
  if (!WaitFlushed() || state.audio.empty()) {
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
  if (state.child) {
    // Lines already in the pipe cannot be taken back: a flush makes the child finish them,
    // and their sound is dropped.  The rest of a line cut by a full pipe still goes, so
    // that the child never sees half a line.
    if (state.midLine) {
      size_t end = state.pending.find('\n');
      state.pending.erase(end == std::string::npos ? state.pending.size() : end + 1);
    } else {
      state.pending.clear();
    }
    if (state.unflushed || !state.pending.empty()) QueueFlush();
    // The sound of a flush still outstanding is dropped too, not left for the next
    // utterance.
    if (state.marksSeen < state.marksSent) WaitFlushed();
  }
  state.pending.clear();
  state.unflushed = false;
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
    QueueFlush();
  } else {
    state.unflushed = true;
  }
  Pump(0);
  return 0;
}

int flush_MBR() {
  if (!state.child) return 0;
  if (state.unflushed) QueueFlush();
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
    if (state.marksSeen >= state.marksSent) return state.child || state.lastError == 0 ? 0 : -1;
    if (!WaitFlushed()) return -1;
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

std::vector<std::string> TakeWarnings() {
  std::vector<std::string> taken;
  taken.swap(state.warnings);
  return taken;
}

int ChildPid() {
  return state.child ? state.child->Pid() : 0;
}

void SetAnswerTimeoutMs(int milliseconds) {
  state.answerTimeoutMs = milliseconds;
}

void Reset() {
  StopChild(0);
  state = MbrolaState{};
}

}  // namespace host::mbrola
