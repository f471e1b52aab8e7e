// The terminal display: the grid drawn in the controlling terminal with ANSI sequences,
// keys read raw and decoded from the terminal's escape sequences.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "base/cp1252.h"
#include "host/clock/clock.h"
#include "host/display/display.h"
#include "host/display/loop_client.h"
#include "host/display/terminal_keys.h"
#include "host/system/desktop_display.h"

namespace host::display {
namespace {

// How long a lone ESC waits for the rest of a sequence before it counts as the key.
constexpr int kEscapeWaitMs = 40;

// What a signal handler needs to give the terminal back.  Signal handlers can reach no
// object, so this one record lives at file scope; it is filled while the terminal is in
// raw mode and emptied when it is restored.
struct RestoreRecord {
  // Marked set only after raw mode is in place; RestoreTerminal clears it before anything else, so
  // whichever of Close, the exit hook or a signal handler runs first does the restore and every
  // later call returns at once.
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  int wakeWrite = -1;  // the self-pipe that a window-size change writes to
};
// One record for the whole process: each Open overwrites the descriptor, the saved settings and
// the pipe end, so only the terminal opened last is restored.
RestoreRecord restoreRecord;

// Resets colours, shows the cursor again (a full repaint hides it) and moves to a fresh line; the
// "- 1" in the write leaves out the terminating zero.
constexpr const char kLeaveSequence[] = "\x1b[0m\x1b[?25h\r\n";

// Called from Close, from the exit hook and from the fatal-signal handler; it does no allocation,
// only one write and one tcsetattr.
void RestoreTerminal() {
  if (!restoreRecord.active) return;
  restoreRecord.active = 0;
  ssize_t ignored = write(restoreRecord.fd, kLeaveSequence, sizeof kLeaveSequence - 1);
  (void)ignored;
  // TCSAFLUSH drops any typed input that has not been read before the saved settings come back.
  tcsetattr(restoreRecord.fd, TCSAFLUSH, &restoreRecord.saved);
}

// Signals whose default action ends the process; the terminal must leave raw mode before that
// happens.
constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

// After restoring, the default action is put back and the signal raised again, so the process ends
// with the status that signal would have given.
void OnFatalSignal(int signal) {
  RestoreTerminal();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Only writes one byte to the self-pipe; ReadInput then drains the pipe, reads the new size and
// marks the screen for a full repaint.
void OnResize(int) {
  if (restoreRecord.wakeWrite >= 0) {
    char b = 'r';
    ssize_t ignored = write(restoreRecord.wakeWrite, &b, 1);
    (void)ignored;
  }
}

struct Rgb {
  int r, g, b;
};

// Splits 0xRRGGBB into channels: 0x336699 gives {51, 102, 153}.
Rgb Split(uint32_t rgb) {
  return {static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
          static_cast<int>(rgb & 255)};
}

// Squared distance; it is only compared, so no square root is needed.
int Distance(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// xterm's default colours for the sixteen ANSI colour numbers.
constexpr uint32_t kAnsiColours[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                       0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

enum class ColourDepth { Ansi8, Ansi16, Xterm256, Direct };

// Searches only the first count palette entries, so count 8 leaves out the bright colours; on a
// tie the lower index is kept because the comparison is strict.
int NearestAnsi(uint32_t rgb, int count) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (Distance(Split(rgb), Split(kAnsiColours[i])) <
        Distance(Split(rgb), Split(kAnsiColours[best])))
      best = i;
  return best;
}

// The nearest of the 6x6x6 cube and the grey ramp of the 256-colour palette.
int NearestXterm256(uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  Rgb c = Split(rgb);
  // Index of the nearest cube level; ties go to the lower one, so 115 (20 from both 95 and 135)
  // gives index 1.
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(v - kLevels[i]) < std::abs(v - kLevels[best])) best = i;
    return best;
  };
  int r = level(c.r), g = level(c.g), b = level(c.b);
  // Cube entries start at 16 with red as the slowest digit: levels (5, 0, 0) give 16 + 180 = 196.
  int cube = 16 + 36 * r + 6 * g + b;
  Rgb cubeRgb{kLevels[r], kLevels[g], kLevels[b]};
  // Grey ramp entries 232..255 have value 8 + 10k: a channel average of 128 gives (128 - 8) / 10 =
  // 12, value 128, entry 244.
  int grey = std::clamp((c.r + c.g + c.b) / 3 - 8, 0, 230) / 10;
  int greyValue = 8 + 10 * grey;
  Rgb greyRgb{greyValue, greyValue, greyValue};
  // The grey is used only when strictly closer; a tie keeps the cube entry.
  return Distance(c, greyRgb) < Distance(c, cubeRgb) ? 232 + grey : cube;
}

// COLORTERM is checked before TERM, so a truecolor COLORTERM wins even when TERM is "linux".
ColourDepth DetectDepth() {
  const char* colourTerm = std::getenv("COLORTERM");
  const char* term = std::getenv("TERM");
  std::string t = term != nullptr ? term : "";
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
    return ColourDepth::Direct;
  if (t.find("256color") != std::string::npos) return ColourDepth::Xterm256;
  // The Linux console shows only eight background colours.
  if (t == "linux") return ColourDepth::Ansi8;
  return ColourDepth::Ansi16;
}

// Start opens the terminal and the pipe, Open switches to raw mode and paints, and Close leaves
// the text in place and restores the terminal; input is decoded into pending_ and handed out one
// event at a time.
class TerminalBackend final : public Backend, public LoopClient {
 public:
  // Close runs first because it still writes to fd_.
  ~TerminalBackend() override {
    Close();
    if (fd_ >= 0) ::close(fd_);
    for (int end : wakePipe_)
      if (end >= 0) ::close(end);
  }

  bool Start() {
    // The controlling terminal is opened directly, so redirected standard streams do not matter;
    // O_NOCTTY keeps it from becoming the controlling terminal if there is none.
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (!isatty(fd_)) return false;
    // Non-blocking, so the resize handler's write cannot stall and the drain loop in ReadInput
    // stops once the pipe is empty.
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    return true;
  }

  const char* Name() const override { return "terminal"; }
  bool ReportsKeyReleases() const override { return false; }

  // The terminal emulator's window, when it tells its programs which one it is.
  uint64_t WindowId() const override {
    const char* id = std::getenv("WINDOWID");
    if (id == nullptr || *id == '\0') return 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(id, &end, 10);
    // Any character after the decimal digits makes the value count as absent (0).
    return end != nullptr && *end == '\0' ? value : 0;
  }

  // A terminal on a desktop shares the desktop's clipboard.
  bool HasSystemClipboard() const override { return host::system::FindDesktopDisplay().Any(); }

  bool Open(const GridView& grid, const WindowSettings&, std::string_view title) override {
    grid_ = grid;
    depth_ = DetectDepth();
    termios raw{};
    if (tcgetattr(fd_, &raw) != 0) return false;
    restoreRecord.fd = fd_;
    restoreRecord.saved = raw;
    restoreRecord.wakeWrite = wakePipe_[1];
    cfmakeraw(&raw);
    // With both zero a read returns at once with whatever has arrived; all waiting happens in
    // poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSAFLUSH, &raw) != 0) return false;
    restoreRecord.active = 1;
    open_ = true;
    // Registered on every Open; the active flag makes repeat calls do nothing.
    std::atexit(RestoreTerminal);
    for (int s : kFatalSignals) ::signal(s, OnFatalSignal);
    ::signal(SIGWINCH, OnResize);
    ReadSize();
    out_ += "\x1b[0m\x1b[2J\x1b[H";
    SetTitle(title);
    // Setting dirty_ makes the next call draw the whole grid.
    dirty_ = true;
    PaintIfDirty();
    return true;
  }

  void Close() override {
    Detach();
    if (!open_) return;
    PaintIfDirty();
    // The text stays on the terminal; the prompt continues below it.
    out_ += "\x1b[" + std::to_string(std::min(grid_.rows, rows_)) + ";1H";
    Flush();
    RestoreTerminal();
    ::signal(SIGWINCH, SIG_DFL);
    for (int s : kFatalSignals) ::signal(s, SIG_DFL);
    restoreRecord.wakeWrite = -1;
    open_ = false;
  }

  void SetTitle(std::string_view title) override {
    const char* term = std::getenv("TERM");
    // Nothing is sent to the Linux console or before Open.
    if (!open_ || term == nullptr || std::strcmp(term, "linux") == 0) return;
    std::string clean;
    // Control bytes and DEL are dropped so the title cannot end the OSC sequence early; BEL closes
    // it.
    for (char c : base::Cp1252ToUtf8(title))
      if (static_cast<unsigned char>(c) >= 32 && c != 127) clean += c;
    out_ += "\x1b]0;" + clean + "\x07";
    Flush();
  }

  void Show(ShowCommand) override {}

  void PaintStretch(int row, int firstColumn, int endColumn) override {
    // While a full repaint is pending, a partial paint would be drawn over anyway.
    if (!open_ || dirty_) return;
    PaintRow(row, firstColumn, endColumn);
    PlaceCursor();
    Flush();
  }

  void InvalidateAll() override { dirty_ = true; }

  void SetCaret(bool, int, int) override {
    if (!open_) return;
    PlaceCursor();
    Flush();
  }

  // The terminal cannot enlarge text: the line shows on its grid row in the
  // magnifier's colours.
  void ShowMagnifiedLine(const MagnifiedLine& line) override {
    if (!open_) return;
    PaintIfDirty();
    if (line.row >= rows_) return;
    out_ += "\x1b[" + std::to_string(line.row + 1) + ";1H";
    int column = 0;
    auto draw = [&](const std::string& text, uint8_t colour) {
      if (text.empty()) return;
      out_ +=
          Sgr(ColourOf(grid_.colourTable, colour), ColourOf(grid_.colourTable, line.backColour));
      for (char c : text) {
        // Clipped to the narrower of grid and terminal; column is shared by the three pieces, so
        // later pieces stop too.
        if (column >= std::min(grid_.columns, columns_)) return;
        base::AppendUtf8(out_, base::Cp1252ToCodePoint(static_cast<unsigned char>(c)));
        ++column;
      }
    };
    draw(line.before, line.textColour);
    draw(line.cursor, line.cursorColour);
    draw(line.rest, line.textColour);
    out_ += "\x1b[0m";
    PlaceCursor();
    Flush();
  }

  // The terminal's input and the wake-up pipe wake the loop; an escape sequence left
  // unfinished is completed or taken as typed once its time is up.
  void Attach(std::function<void()> onInput) override {
    Detach();
    using host::loop::Order;
    auto input = [onInput](unsigned) { onInput(); };
    inputSource_ = host::loop::AddDescriptor(fd_, host::loop::kReadable, Order::Display, input);
    sources_.push_back(inputSource_);
    sources_.push_back(
        host::loop::AddDescriptor(wakePipe_[0], host::loop::kReadable, Order::Display, input));
    escapeTimer_ = host::loop::AddTimer(Order::Display, onInput);
    sources_.push_back(escapeTimer_);
    sources_.push_back(host::loop::AddCheck(
        Order::Display,
        [this] {
          // The deadline is counted from the last byte read, not from now.
          if (decoder_.HasPending() &&
              host::loop::TimerDeadline(escapeTimer_) == host::loop::kNever)
            host::loop::SetTimer(escapeTimer_, lastInputMs_ + kEscapeWaitMs);
          return dirty_ || !pending_.empty() ? host::loop::Want::Now : host::loop::Want::No;
        },
        onInput));
  }

  bool PollEvent(Event& event) override {
    // A terminal that has gone closes the window, once.
    if (!ReadInput(0) && !gone_) {
      gone_ = true;
      host::loop::SetDescriptorEvents(inputSource_, 0);
      Event close;
      close.type = Event::Type::Close;
      pending_.push_back(close);
    }
    PaintIfDirty();
    if (pending_.empty()) return false;
    event = pending_.front();
    pending_.pop_front();
    return true;
  }

  bool WaitEvent() override {
    PaintIfDirty();
    while (pending_.empty()) {
      // With a partial escape sequence pending the wait is cut to kEscapeWaitMs so a lone ESC is
      // delivered; false means the terminal is gone.
      if (!ReadInput(decoder_.HasPending() ? kEscapeWaitMs : -1)) return false;
      PaintIfDirty();
      // A resize ends the wait even when no event was queued, so the caller sees true with
      // pending_ empty.
      if (woken_) {
        woken_ = false;
        break;
      }
    }
    return true;
  }

  // Only queued; the next PollEvent or WaitEvent hands it out.
  void PostWake(int message) override {
    Event wake;
    wake.type = Event::Type::Wake;
    wake.message = message;
    pending_.push_back(wake);
  }

  Modifiers KeyState() override { return lastMods_; }

 private:
  // Waits up to timeoutMs (-1: for ever) for input and decodes it; false when the
  // terminal is gone.
  bool ReadInput(int timeoutMs) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    int ready = poll(fds, 2, timeoutMs);
    // An interrupted poll, for example by SIGWINCH, still counts as a live terminal; the pipe byte
    // is seen on the next call.
    if (ready < 0) return errno == EINTR;
    std::vector<Event> events;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      // Several resizes may have written several bytes; one size read covers them all.
      while (read(wakePipe_[0], drain, sizeof drain) > 0) {
      }
      ReadSize();
      dirty_ = true;
      woken_ = true;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // A hang-up that still has data waiting is read first; the terminal counts as gone once read
      // returns 0.
      if (!(fds[0].revents & POLLIN)) return false;
    }
    if (fds[0].revents & POLLIN) {
      char buffer[256];
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
      if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), events);
        lastInputMs_ = host::clock::MonotonicMs();
      }
    } else if (ready == 0 && decoder_.HasPending()) {
      decoder_.Flush(events);
    }
    // With a zero timeout poll never waits, so elapsed time since the last byte decides the flush
    // instead.
    if (decoder_.HasPending() && timeoutMs == 0 &&
        host::clock::MonotonicMs() - lastInputMs_ >= kEscapeWaitMs)
      decoder_.Flush(events);
    for (const Event& e : events) {
      // Character events do not carry the modifier state, so only key events update it.
      if (e.type != Event::Type::Char) lastMods_ = e.mods;
      pending_.push_back(e);
    }
    return true;
  }

  void ReadSize() {
    winsize size{};
    // 80x25 is used when the size cannot be read or is reported as zero.
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
    } else {
      columns_ = 80;
      rows_ = 25;
    }
  }

  std::string ColourCode(uint32_t rgb, bool background) {
    switch (depth_) {
      case ColourDepth::Direct: {
        Rgb c = Split(rgb);
        return std::string(background ? "48" : "38") + ";2;" + std::to_string(c.r) + ";" +
               std::to_string(c.g) + ";" + std::to_string(c.b);
      }
      case ColourDepth::Xterm256:
        return std::string(background ? "48" : "38") + ";5;" + std::to_string(NearestXterm256(rgb));
      case ColourDepth::Ansi8:
      case ColourDepth::Ansi16: {
        // The eight-colour limit applies to backgrounds only; foregrounds still use sixteen.
        int count = depth_ == ColourDepth::Ansi8 && background ? 8 : 16;
        int n = NearestAnsi(rgb, count);
        // Bright colours use the 90/100 bases: n = 9 as foreground gives 90 + 1 = 91, n = 3 as
        // background gives 43.
        int base = background ? (n < 8 ? 40 : 100) : (n < 8 ? 30 : 90);
        return std::to_string(base + n % 8);
      }
    }
    return "0";
  }

  std::string Sgr(uint32_t fore, uint32_t back) {
    // Starts with 0 so each run sets both colours from a reset state.
    return "\x1b[0;" + ColourCode(fore, false) + ";" + ColourCode(back, true) + "m";
  }

  void PaintRow(int row, int first, int end) {
    // Rows and columns are clipped to both the grid and the terminal.
    if (row < 0 || row >= std::min(grid_.rows, rows_)) return;
    end = std::min({end, grid_.columns, columns_});
    first = std::max(first, 0);
    if (first >= end) return;
    out_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(first + 1) + "H";
    // -1 matches no byte value, so the first cell always emits its colours.
    int lastAttr = -1;
    for (int column = first; column < end; ++column) {
      size_t at = static_cast<size_t>(row) * grid_.columns + column;
      uint8_t attr = grid_.attrs[at];
      if (attr != lastAttr) {
        // Low nibble is the foreground, high nibble the background: attribute 0x1F gives
        // foreground 15 on background 1.
        out_ += Sgr(ColourOf(grid_.colourTable, attr & 15), ColourOf(grid_.colourTable, attr >> 4));
        lastAttr = attr;
      }
      uint8_t c = grid_.chars[at];
      // Bytes below 32 are drawn as spaces.
      base::AppendUtf8(out_, c < 32 ? U' ' : base::Cp1252ToCodePoint(c));
    }
    out_ += "\x1b[0m";
  }

  void PlaceCursor() {
    int column = grid_.cursorColumn != nullptr ? *grid_.cursorColumn : 0;
    int row = grid_.cursorRow != nullptr ? *grid_.cursorRow : 0;
    column = std::clamp(column, 0, std::min(grid_.columns, columns_) - 1);
    row = std::clamp(row, 0, std::min(grid_.rows, rows_) - 1);
    out_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  }

  void PaintIfDirty() {
    if (!dirty_ || !open_) return;
    dirty_ = false;
    // The cursor is hidden while the screen is cleared and redrawn.
    out_ += "\x1b[?25l\x1b[0m\x1b[2J";
    for (int row = 0; row < grid_.rows; ++row) PaintRow(row, 0, grid_.columns);
    PlaceCursor();
    out_ += "\x1b[?25h";
    Flush();
  }

  void Flush() {
    size_t done = 0;
    while (done < out_.size()) {
      ssize_t n = write(fd_, out_.data() + done, out_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // The buffer is cleared even after a failed write so it cannot grow without bound.
      if (n <= 0) break;  // the terminal is gone; input will tell
      done += static_cast<size_t>(n);
    }
    out_.clear();
  }

  int fd_ = -1;
  int wakePipe_[2] = {-1, -1};
  bool open_ = false;
  // Set by InvalidateAll, Open and resizes; PaintIfDirty clears it after a full repaint.
  bool dirty_ = false;
  bool gone_ = false;
  host::loop::SourceId inputSource_ = 0;
  host::loop::SourceId escapeTimer_ = 0;
  // Set when a resize arrives, so WaitEvent returns for a redraw.
  bool woken_ = false;
  GridView grid_;
  ColourDepth depth_ = ColourDepth::Ansi16;
  int columns_ = 80;
  int rows_ = 25;
  std::string out_;
  TerminalKeyDecoder decoder_;
  // Monotonic time of the last byte read; escape timeouts are measured from it.
  uint64_t lastInputMs_ = 0;
  Modifiers lastMods_;
  std::deque<Event> pending_;
};

}  // namespace

std::unique_ptr<Backend> CreateTerminal() {
  auto backend = std::make_unique<TerminalBackend>();
  // No terminal means nullptr, when /dev/tty cannot be opened, is not a terminal or the pipe
  // cannot be made.
  if (!backend->Start()) return nullptr;
  return backend;
}

}  // namespace host::display
