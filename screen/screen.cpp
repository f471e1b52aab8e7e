// The grid, writing with the control-byte rules, scrolling, the key queue and the waits.
#include "screen/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/access/access.h"
#include "host/audio/wave_out.h"
#include "host/braille/braille.h"
#include "host/clock/clock.h"
#include "host/display/loop_client.h"
#include "host/fs/path.h"
#include "host/loop/loop.h"
#include "host/media/mci.h"
#include "host/media/mci_pump.h"
#include "host/midi/midi.h"
#include "host/process/spawn.h"
#include "host/system/paths.h"
#include "host/trace/screen_dump.h"
#include "host/trace/trace.h"
#include "screen/braille_display.h"
#include "screen/config.h"
#include "screen/desktop_player.h"
#include "screen/idle_work.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

constexpr uint16_t kMidiStepMs = 20;
// A wait for a key wakes this often while a Braille display's keys may come.
constexpr int kBrailleStepMs = 100;
// A wait for a key this long with none typed ahead leaves time for work put off at
// start-up.
constexpr int kSpareTimeMs = 250;

ScreenState state;

// The end of the program, on its way to ScreenRun; only ScreenRun catches it.
struct Halt {};

int Cell(int column, int row) {
  return row * kColumns + column;
}

void PaintChanged() {
  if (state.changedFirst < state.changedEnd && state.backend)
    state.backend->PaintStretch(state.row, state.changedFirst, state.changedEnd);
  state.changedFirst = kColumns;
  state.changedEnd = 0;
}

void MarkChanged(int column) {
  state.changedFirst = std::min(state.changedFirst, column);
  state.changedEnd = std::max(state.changedEnd, column + 1);
}

void NewLineStep() {
  PaintChanged();
  if (state.row < kRows - 1) {
    ++state.row;
    return;
  }
  std::copy(state.chars.begin() + kColumns, state.chars.end(), state.chars.begin());
  std::copy(state.attrs.begin() + kColumns, state.attrs.end(), state.attrs.begin());
  std::fill(state.chars.end() - kColumns, state.chars.end(), ' ');
  std::fill(state.attrs.end() - kColumns, state.attrs.end(), state.attribute);
  state.backend->InvalidateAll();
}

// The screen's sources on the event loop, registered once: each facility the program's
// dispatch has always served, in its order, runs whenever the loop dispatches while the
// facility has something open.  They read the module's state afresh each time, so they
// outlive ScreenReset.
struct LoopSources {
  host::loop::SourceId idleWork = 0;
  // Ends the sleep of a wait now and then while NeedsSteps (StepTimer).
  host::loop::SourceId stepTimer = 0;
};
LoopSources sources;

host::loop::Want WantIf(bool wanted) {
  return wanted ? host::loop::Want::AtDispatch : host::loop::Want::No;
}

void RegisterSources() {
  // (The loop's own tests may have dropped every source.)
  if (host::loop::Registered(sources.stepTimer)) return;
  using host::loop::AddCheck;
  using host::loop::Order;
  AddCheck(
      Order::Tone, [] { return WantIf(state.toneOut && state.toneQueued); }, &TonePump);
  AddCheck(
      Order::Media, [] { return WantIf(host::media::MciPumpWanted()); }, &host::media::MciPump);
  AddCheck(
      Order::Midi, [] { return WantIf(host::midi::MidiIsOpen()); }, &host::midi::MidiPump);
  AddCheck(
      Order::Access, [] { return host::loop::Want::AtDispatch; }, &host::access::AccessPump);
  AddCheck(
      Order::Braille, [] { return WantIf(host::braille::BrailleIsOpen()); }, &BrailleDisplayPump);
  AddCheck(
      Order::Sound, [] { return WantIf(state.pumpHandler != nullptr); },
      [] { state.pumpHandler(); });
  sources.idleWork = AddCheck(
      Order::Speech, [] { return WantIf(state.idleStep != nullptr); }, [] { state.idleStep(); });
  AddCheck(
      Order::Housekeeping, [] { return host::loop::Want::AtDispatch; },
      [] {
        host::audio::CloseIdleDevices();
        // Programs the script started are collected as they end, so none stays a zombie.
        host::process::ReapChildren();
      });
  sources.stepTimer = host::loop::AddTimer(Order::Housekeeping, [] {});
}

// The window's events, handed to the window procedure as the loop finds them.
// Whether the window had any event since the flag was last cleared.
bool displayInput = false;

void TakeDisplayEvents() {
  host::display::Event event;
  while (state.backend && state.backend->PollEvent(event)) {
    displayInput = true;
    ScreenHandleEvent(event);
  }
}

// The display in the loop: through its own sources, or asked at every dispatch.
host::display::LoopClient* DisplayClient() {
  return dynamic_cast<host::display::LoopClient*>(state.backend.get());
}
host::loop::SourceId plainDisplay = 0;

void AttachDisplay() {
  if (host::display::LoopClient* client = DisplayClient()) {
    client->Attach(&TakeDisplayEvents);
  } else {
    plainDisplay = host::loop::AddCheck(
        host::loop::Order::Display, [] { return host::loop::Want::AtDispatch; },
        &TakeDisplayEvents);
  }
}

void DetachDisplay() {
  if (host::display::LoopClient* client = DisplayClient()) client->Detach();
  host::loop::Remove(plainDisplay);
  plainDisplay = 0;
}

void SetWaitingForKey(bool waiting) {
  if (host::display::LoopClient* client = DisplayClient()) client->SetWaitingForKey(waiting);
}

// True while a sounding synthesizer needs the program's thread now and then: waits for a
// key and pauses then go in short steps so that it keeps its sound coming.  So does media
// lowered under speech, so that its level comes back on time.
bool NeedsSteps() {
  return host::midi::MidiSounding() || (state.idlePending != nullptr && state.idlePending()) ||
         host::media::MciDuckActive();
}

// Runs the loop until done holds or the deadline comes, waking every kMidiStepMs from the
// start while NeedsSteps, so that whatever is sounding is fed; the steps stop short of
// the deadline, which ends the wait itself.
bool RunSteppedUntil(const std::function<bool()>& done, uint64_t deadline) {
  RegisterSources();
  uint64_t next = host::clock::MonotonicMs() + kMidiStepMs;
  auto step = [&] {
    bool stepping = next < deadline && NeedsSteps();
    host::loop::SetTimer(sources.stepTimer, stepping ? next : host::loop::kNever);
  };
  step();
  bool result = host::loop::RunUntil(
      [&] {
        if (done && done()) return true;
        if (host::loop::TimerDeadline(sources.stepTimer) == host::loop::kNever &&
            host::clock::MonotonicMs() >= next) {
          next += kMidiStepMs;
          step();
        }
        return false;
      },
      deadline);
  host::loop::SetTimer(sources.stepTimer, host::loop::kNever);
  return result;
}

bool FirstLetterIsS(const std::string& value) {
  return !value.empty() && base::UpperByte(static_cast<unsigned char>(value[0])) == 'S';
}

int NumberOr(const std::string& value, int fallback) {
  if (value.empty()) return fallback;
  return ConfigParseInt(value).value;
}

// A size in pixels from its key, or 0 when the key is absent or empty.
int PixelSize(const std::string& value) {
  if (value.empty()) return 0;
  return std::clamp(ConfigParseInt(value).value, 0, 1000);
}

// A window key's value, read into an 80-byte buffer as the window always did.
std::string ConfigReadRawOr(std::string_view section, std::string_view key,
                            std::string_view fallback) {
  return screen::ConfigReadRawOr(section, key, fallback).substr(0, 79);
}

// Reads the window's own [VIDEO] and [BRAILLE] keys, straight from the file.
void ReadWindowSettings() {
  ParseColourTable(ConfigReadRawOr("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"),
                   state.colourTable);
  state.coloursFixed = FirstLetterIsS(ConfigReadRawOr("VIDEO", "CORESFIXAS", "N"));
  state.scrollByCopy = FirstLetterIsS(ConfigReadRawOr("VIDEO", "LENTO", "N"));
  int back = NumberOr(ConfigReadRawOr("VIDEO", "CORFUNDO", "0"), 0);
  int fore = NumberOr(ConfigReadRawOr("VIDEO", "CORLETRA", "15"), 7);
  state.attribute = static_cast<uint8_t>(back * 16 + fore);
  std::string mode = ConfigReadRawOr("BRAILLE", "MODO", "0");
  state.brailleMode = mode.empty() ? 0 : static_cast<unsigned char>(mode[0]) & 3;
  host::display::WindowSettings& window = state.window;
  window.fontFace = ConfigReadRawOr("VIDEO", "FONTE", "Lucida Console");
  window.charWidth = PixelSize(ConfigReadRawOr("VIDEO", "LARGURALETRA", ""));
  window.charHeight = PixelSize(ConfigReadRawOr("VIDEO", "ALTURALETRA", ""));
  window.weight = NumberOr(ConfigReadRawOr("VIDEO", "PESOLETRA", "700"), 0);
  window.maximised = !FirstLetterIsS(ConfigReadRawOr("VIDEO", "CANTOTELA", "SIM"));
  window.scrollByCopy = state.scrollByCopy;
}

}  // namespace

ScreenState& State() {
  return state;
}

void ParseColourTable(std::string_view text, std::array<uint8_t, 16>& table) {
  for (int i = 0; i < 16; ++i) table[i] = static_cast<uint8_t>(i);
  size_t start = 0;
  for (int entry = 0; entry < 16 && start <= text.size(); ++entry) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = base::TrimView(text.substr(start, comma - start));
    uint32_t value = 0;
    size_t digits = 0;
    while (digits < item.size() && base::IsDigit(static_cast<unsigned char>(item[digits])))
      value = value * 10 + static_cast<uint32_t>(item[digits++] - '0');
    table[entry] = static_cast<uint8_t>(value);
    // An entry that is not entirely a number still takes its leading digits, and ends
    // the list.
    if (digits == 0 || digits != item.size()) break;
    start = comma + 1;
  }
}

void ScreenOpen() {
  if (state.created) return;
  ReadWindowSettings();
  state.backend = host::display::CreateBackend();
  std::fill(state.chars.begin(), state.chars.end(), ' ');
  std::fill(state.attrs.begin(), state.attrs.end(), state.attribute);
  host::display::GridView grid;
  grid.chars = state.chars.data();
  grid.attrs = state.attrs.data();
  grid.colourTable = state.colourTable.data();
  grid.cursorColumn = &state.column;
  grid.cursorRow = &state.row;
  if (!state.backend->Open(grid, state.window, state.title)) {
    std::fprintf(stderr, "display: %s could not open its window, using headless\n",
                 state.backend->Name());
    state.backend = host::display::CreateHeadless();
    state.backend->Open(grid, state.window, state.title);
  }
  state.created = true;
  RegisterSources();
  AttachDisplay();
  state.clipboard = host::clipboard::CreateClipboard(state.backend->HasSystemClipboard()
                                                         ? host::clipboard::Kind::System
                                                         : host::clipboard::Kind::InProcess);
  if (state.brailleMode != 0) BrailleKeyboardMode(state.brailleMode);
  BrailleDisplayStart();
}

void ScreenWriteBuffer(const char* bytes, size_t length) {
  ScreenOpen();
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    switch (b) {
      case 7:
        host::trace::Write("beep");
        break;
      case 8:
        if (state.column > 0) {
          --state.column;
          state.chars[Cell(state.column, state.row)] = ' ';
          state.attrs[Cell(state.column, state.row)] = state.attribute;
          MarkChanged(state.column);
        }
        break;
      case 10:
        NewLineStep();
        state.column = 0;
        break;
      case 13:
        state.column = 0;
        break;
      default:
        if (b < 32) break;
        if (state.column == kColumns) {
          state.column = 0;
          NewLineStep();
        }
        state.chars[Cell(state.column, state.row)] = b;
        state.attrs[Cell(state.column, state.row)] = state.attribute;
        MarkChanged(state.column);
        ++state.column;
    }
  }
  PaintChanged();
}

void ScreenWriteChar(char c) {
  ScreenWriteBuffer(&c, 1);
}

void ScreenFlush() {
  ScreenOpen();
  PaintChanged();
  PumpAllMessages();
}

void ScreenCursorTo(int column, int row) {
  ScreenOpen();
  PaintChanged();
  state.column = std::clamp(column, 1, kColumns) - 1;
  state.row = std::clamp(row, 1, kRows) - 1;
}

void ScreenCursorRestore(int column, int row) {
  ScreenOpen();
  PaintChanged();
  state.column = std::clamp(column, 1, kColumns + 1) - 1;
  state.row = std::clamp(row, 1, kRows) - 1;
}

int ScreenColumn() {
  ScreenOpen();
  return state.column + 1;
}

int ScreenRow() {
  ScreenOpen();
  return state.row + 1;
}

void ScreenClear() {
  ScreenOpen();
  std::fill(state.chars.begin(), state.chars.end(), ' ');
  std::fill(state.attrs.begin(), state.attrs.end(), state.attribute);
  state.column = 0;
  state.row = 0;
  state.changedFirst = kColumns;
  state.changedEnd = 0;
  state.backend->InvalidateAll();
}

void ScreenClearToEol() {
  ScreenOpen();
  int first = std::min(state.column, kColumns);
  for (int c = first; c < kColumns; ++c) {
    state.chars[Cell(c, state.row)] = ' ';
    state.attrs[Cell(c, state.row)] = state.attribute;
  }
  if (first < kColumns) state.backend->PaintStretch(state.row, first, kColumns);
}

// The colour setters open the window first: its settings give the initial attribute and
// say whether colours are fixed, and a change must come after them.
void ScreenSetTextColour(uint8_t index) {
  ScreenOpen();
  if (state.coloursFixed) return;
  state.attribute = static_cast<uint8_t>((state.attribute & 0xF0) | (index & 0x0F));
}

void ScreenSetBackColour(uint8_t index) {
  ScreenOpen();
  if (state.coloursFixed) return;
  state.attribute = static_cast<uint8_t>((state.attribute & 0x0F) | ((index & 0x0F) << 4));
}

uint8_t ScreenCurrentAttribute() {
  return state.attribute;
}
uint8_t ScreenColourTableEntry(int index) {
  return state.colourTable[index & 15];
}
bool ScreenColoursFixed() {
  return state.coloursFixed;
}
void ScreenSetCurrentAttribute(uint8_t attribute) {
  ScreenOpen();
  state.attribute = attribute;
}

uint8_t ScreenCharAt(int column, int row) {
  ScreenOpen();
  return state.chars[Cell(std::clamp(column, 1, kColumns) - 1, std::clamp(row, 1, kRows) - 1)];
}

uint8_t ScreenAttrAt(int column, int row) {
  ScreenOpen();
  return state.attrs[Cell(std::clamp(column, 1, kColumns) - 1, std::clamp(row, 1, kRows) - 1)];
}

uint8_t ScreenCharAtChecked(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return ' ';
  return ScreenCharAt(column, row);
}

uint8_t ScreenAttrAtChecked(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return 0;
  return ScreenAttrAt(column, row);
}

void WindowInvalidate() {
  ScreenOpen();
  state.backend->InvalidateAll();
}

void ScreenSetTitle(std::string_view title) {
  state.title = std::string(title.substr(0, 255));
  if (state.created) state.backend->SetTitle(state.title);
}

std::string ScreenTitle() {
  return state.title;
}

void ScreenShow(host::display::ShowCommand command) {
  ScreenOpen();
  state.backend->Show(command);
}

uint64_t ScreenWindowId() {
  ScreenOpen();
  return state.backend->WindowId();
}

bool KeyAvailable() {
  ScreenOpen();
  PumpAllMessages();
  return state.keyCount > 0;
}

uint8_t KeyRead() {
  ScreenOpen();
  PumpAllMessages();
  if (state.keyCount == 0) {
    state.waitingForKey = true;
    state.backend->SetCaret(state.focused, state.column, state.row);
    auto keyCame = [] { return state.keyCount > 0; };
    while (state.keyCount == 0) {
      SetWaitingForKey(true);
      // Sounding MIDI notes and a speaking system voice go on while the program waits for
      // a key.
      uint64_t now = host::clock::MonotonicMs();
      if (NeedsSteps()) {
        RunSteppedUntil(keyCame, now + kMidiStepMs);
      } else if (host::braille::BrailleIsOpen() && state.spareTimeUsed) {
        host::loop::RunUntil(keyCame, now + kBrailleStepMs);
      } else if (!state.spareTimeUsed) {
        displayInput = false;
        if (!host::loop::RunUntil(keyCame, now + kSpareTimeMs) && !displayInput) {
          // Nobody is typing ahead: the media library, left out of start-up, loads now.
          state.spareTimeUsed = true;
          host::media::MciPreload();
        }
      } else if (int due = host::audio::IdleCloseDueMs(); due >= 0) {
        // A sound device left open closes once it has been idle a while.
        host::loop::RunUntil(keyCame, now + static_cast<uint64_t>(std::max(due, 1)));
      } else {
        host::loop::RunUntil(keyCame);
      }
      PumpAllMessages();
    }
    state.backend->SetCaret(false, state.column, state.row);
    state.waitingForKey = false;
  }
  uint8_t b = state.keys[0];
  std::copy(state.keys.begin() + 1, state.keys.begin() + state.keyCount, state.keys.begin());
  --state.keyCount;
  state.keyModifiers = state.backend->KeyState();
  return b;
}

void KeyQueuePush(uint8_t b) {
  if (state.keyCount >= kKeyQueueSize) return;
  state.keys[state.keyCount++] = b;
  // The wait is over: a headless run hands over no more keys until the next.
  SetWaitingForKey(false);
  if (state.backend) state.backend->PostWake(0);
}

host::display::Modifiers KeyModifiers() {
  return state.keyModifiers;
}

size_t ScreenReadLine(char* buffer, size_t capacity) {
  size_t count = 0;
  while (true) {
    uint8_t b = KeyRead();
    if (b == 13) break;
    if (b == 8) {
      if (count > 0) {
        --count;
        ScreenWriteChar(8);
      }
    } else if (b >= 32 && count + 2 < capacity) {
      buffer[count++] = static_cast<char>(b);
      ScreenWriteChar(static_cast<char>(b));
    }
  }
  if (count + 2 <= capacity) {
    buffer[count++] = '\r';
    buffer[count++] = '\n';
  }
  ScreenWrite("\r\n");
  return count;
}

std::string ScreenReadLineText() {
  char buffer[128];
  size_t length = ScreenReadLine(buffer, sizeof buffer);
  std::string line(buffer, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void PauseMs(uint16_t ms) {
  // The loop runs for the pause: sounding MIDI notes are rendered as it goes, in steps
  // shorter than the sound the synthesizer keeps queued ahead, and a speaking system
  // voice is fed the same way.
  RunSteppedUntil(nullptr, host::clock::MonotonicMs() + ms);
  if (!state.created) return;
  if (state.keyCount == 0) state.backend->Paused();
  PumpAllMessages();
}

void PumpAllMessages() {
  RegisterSources();
  host::loop::RunReady();
}

bool ScreenRunIdleWork(const std::function<void()>& work) {
  RegisterSources();
  return host::loop::RunInSource(sources.idleWork, work);
}

void PostWake(int message) {
  if (state.backend) state.backend->PostWake(message);
}

void TodayDate(int& year, int& month, int& day, int& weekday) {
  host::clock::LocalTime now = host::clock::Now();
  year = now.year;
  month = now.month;
  day = now.day;
  weekday = now.weekday;
}

void NowTime(int& hour, int& minute, int& second, int& hundredths) {
  host::clock::LocalTime now = host::clock::Now();
  hour = now.hour;
  minute = now.minute;
  second = now.second;
  hundredths = now.hundredths;
}

void ScreenDumpIfRequested() {
  std::vector<std::string> rows(kRows);
  for (int row = 0; row < kRows && state.created; ++row) {
    int end = kColumns;
    while (end > 0 && state.chars[Cell(end - 1, row)] == ' ') --end;
    rows[row].assign(reinterpret_cast<const char*>(&state.chars[Cell(0, row)]),
                     static_cast<size_t>(end));
  }
  host::trace::DumpScreen(rows);
}

void ScreenCloseAndHalt() {
  ScreenDumpIfRequested();
  ToneStop();
  state.keyCount = 0;
  // Outside a ScreenRun nothing catches this, and the process ends as after any
  // uncaught exception: a fault of the program that called.
  throw Halt{};
}

RunEnd ScreenRun(const std::function<void()>& body) {
  try {
    body();
  } catch (const Halt&) {
    return RunEnd::Halted;
  }
  return RunEnd::Returned;
}

void ScreenSetExitStatus(int status) {
  state.exitStatus = status;
}
int ScreenExitStatus() {
  return state.exitStatus;
}

void ScreenSetPumpHandler(void (*handler)()) {
  state.pumpHandler = handler;
}
void ScreenSetIdleWork(bool (*pending)(), void (*step)()) {
  state.idlePending = pending;
  state.idleStep = step;
}

void ScreenProgramEnd(AtProgramEnd atEnd) {
  if (state.ended) return;
  state.ended = true;
  ToneStop();
  ScreenDumpIfRequested();
  if (!state.created) return;
  DetachDisplay();
  if (atEnd == AtProgramEnd::WindowCloses) {
    state.backend->Close();
    state.created = false;
    return;
  }
  ScreenSetTitle("Programa terminado");
  state.breakChecking = false;
  state.waitingForKey = false;
  // A real window stays with its last text until the user closes it; keys do nothing
  // any more.
  if (state.backend->StaysAfterEnd()) {
    host::display::Event event;
    bool open = true;
    using Type = host::display::Event::Type;
    while (open && state.backend->WaitEvent()) {
      while (open && state.backend->PollEvent(event)) {
        bool altF4 = event.type == Type::SystemKeyDown && event.key == host::display::Key::F4;
        bool quit = ScreenKeyActionOf(event) == ScreenKeyAction::Quit;
        if (event.type == Type::Close || altF4 || quit) open = false;
      }
    }
  }
  state.backend->Close();
  state.created = false;
}

void ScreenClose() {
  ToneStop();
  DesktopPlayerStop();
  BrailleDisplayStop();
  if (state.created && state.backend) {
    DetachDisplay();
    state.backend->Close();
  }
  state.created = false;
}

void ScreenReset() {
  ScreenClose();
  // The sound module installs its handlers again when it next opens its device or a
  // voice (speech's reset, after this one, closes both).
  state = ScreenState{};
  // The title starts as the program file's full path, as the window's default.
  std::string exe = host::fs::FromHostPath(host::system::ExecutablePath());
  state.title = exe.substr(0, 79);
}

}  // namespace screen
