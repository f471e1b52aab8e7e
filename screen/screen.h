// The text screen: an 80 x 25 grid of characters and attributes, the key queue, pauses
// and the window they live in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/display/display.h"

namespace screen {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr size_t kKeyQueueSize = 64;

// Window and grid.  Every grid and key operation opens the window first.
void ScreenOpen();
void ScreenWriteBuffer(const char* bytes, size_t length);
inline void ScreenWrite(std::string_view text) {
  ScreenWriteBuffer(text.data(), text.size());
}
void ScreenWriteChar(char c);
// Flushes written text to the window and dispatches pending messages.
void ScreenFlush();
void ScreenCursorTo(int column, int row);  // 1-based, clamped
// Puts the cursor back where ScreenColumn and ScreenRow reported it (column 81 too).
void ScreenCursorRestore(int column, int row);
int ScreenColumn();  // 1-based; 81 after filling the last column
int ScreenRow();
void ScreenClear();
void ScreenClearToEol();
void ScreenSetTextColour(uint8_t index);
void ScreenSetBackColour(uint8_t index);
uint8_t ScreenCurrentAttribute();
void ScreenSetCurrentAttribute(uint8_t attribute);
uint8_t ScreenCharAt(int column, int row);  // 1-based, unchecked beyond clamping
uint8_t ScreenAttrAt(int column, int row);
// Bounds-tested forms, (row, column): a space and 0 outside the grid.
uint8_t ScreenCharAtChecked(int row, int column);
uint8_t ScreenAttrAtChecked(int row, int column);
void WindowInvalidate();
void ScreenSetTitle(std::string_view title);
std::string ScreenTitle();
void ScreenShow(host::display::ShowCommand command);
// The desktop's identifier of the program's window (an X11 window id), 0 without one.
uint64_t ScreenWindowId();

// Keyboard.
bool KeyAvailable();
uint8_t KeyRead();
void KeyQueuePush(uint8_t b);
// The modifier keys held when the last key was taken from the queue.
host::display::Modifiers KeyModifiers();
// Cooked line input into buffer (characters, then CR LF); returns the length.
size_t ScreenReadLine(char* buffer, size_t capacity);
// Line input as the standard input stream gives it: at most 126 characters, no line end.
std::string ScreenReadLineText();

// The screen's own key actions.  Each has its first combination and a second one that
// reaches the program where the first cannot: X servers, Wayland compositors and the
// Linux console keep Ctrl+Alt+F1 ... F12 for switching consoles, and a terminal has no
// window to close.  The second combinations are Ctrl+Alt with a letter, which every
// terminal sends as ESC and the control byte.
enum class ScreenKeyAction : uint8_t {
  None,
  Quit,          // Ctrl+Alt+S (and Alt+F4 in the window): ends the program as closing does
  ScreenReview,  // Ctrl+Alt+F9 or Ctrl+Alt+R: read as 0 102 with Ctrl and Alt held
  BrailleNext,   // Ctrl+Alt+F11 or Ctrl+Alt+B: the next six-key Braille mode
  BrailleOff,    // Ctrl+Alt+F12 or Ctrl+Alt+N: six-key Braille off
};
constexpr char kQuitLetter = 'S';
constexpr char kScreenReviewLetter = 'R';
constexpr char kBrailleNextLetter = 'B';
constexpr char kBrailleOffLetter = 'N';
// The special code that the screen review keys give after the byte 0 (Ctrl+F9).
constexpr uint8_t kScreenReviewCode = 102;

// The action of a key-down event, None for ordinary keys.
ScreenKeyAction ScreenKeyActionOf(const host::display::Event& event);
// After a 0 byte, true when the special code read is the screen review key (Ctrl+F9 with
// Alt held, as either combination gives it).  The field editor and the menus ask this.
bool IsScreenReviewKey(uint8_t specialCode);

// Six-key Braille input: 0 off, 1 plain, 2 with capital and number signs (above 2
// counts as 1).  Sounds the mode's signal.
void BrailleKeyboardMode(int mode);
int BrailleMode();

// Timing and messages.
void PauseMs(uint16_t ms);
// Dispatches every pending message: the window's events, the tone, media and MIDI
// notices, the sound module's handler, and ended child programs.
void PumpAllMessages();
void PostWake(int message);
// The sound module installs a handler that takes the wave output's completion notices;
// it runs whenever messages are dispatched.
void ScreenSetPumpHandler(void (*handler)());
// Work another module does between messages (a system voice making its next piece of
// sound): step runs whenever messages are dispatched, and while pending answers true the
// waits for a key and the pauses wake every few milliseconds so that the work goes on.
void ScreenSetIdleWork(bool (*pending)(), void (*step)());

// Clipboard, as plain Windows-1252 text.
void ClipboardPutText(std::string_view text);
// At most capacity - 1 characters and a terminating zero; nothing when capacity is 0.
void ClipboardGetText(char* buffer, size_t capacity);
std::string ClipboardGetText();

// A square-wave tone, looping until ToneStop; frequencies 1 to 11025 Hz.
void ToneStart(int hz);
void ToneStop();
// The tone's in-memory WAV image: the 44-byte header and the samples it announces.
std::vector<uint8_t> ToneImage(int hz);

// The picture overlay.
bool ImageLoadBitmap(std::string_view path);
// The same checks on a file's bytes; the picture replaces the current one on success.
bool ImageLoadBitmapBytes(std::string_view bytes);
void ImageShowAt(int x, int y);
void ImageClear();
// The loaded picture's size, 0 by 0 without one.
void ImageSize(int& width, int& height);

// Date and time.
void TodayDate(int& year, int& month, int& day, int& weekday);
void NowTime(int& hour, int& minute, int& second, int& hundredths);

// Ending.  The program ends in one place: ScreenCloseAndHalt (the window closed, the
// quit keys, Ctrl+Break, or the keys of a headless run ran out) writes the screen dump,
// stops the tone and unwinds to the ScreenRun that runs the program.  Nothing on the way
// catches it; the grid stays as it was for the caller of ScreenRun to read, and closing
// the window is left to the program's stop.
[[noreturn]] void ScreenCloseAndHalt();
// How a run ended: its body returned, or ScreenCloseAndHalt ended the program.
enum class RunEnd : uint8_t { Returned, Halted };
// Runs body as the program; the one boundary the end of the program unwinds to, used by
// the programs' main functions, the tests, the fuzz targets and the benchmarks alike.
RunEnd ScreenRun(const std::function<void()>& body);
// The process's exit status from now on, also when the user closes the window (0 at start;
// a run that ended with an error sets 1).
void ScreenSetExitStatus(int status);
int ScreenExitStatus();
// What the window does at the orderly end of the program.
enum class AtProgramEnd : uint8_t {
  WindowStays,   // the title says so and the window stays until closed
  WindowCloses,  // the window closes at once (the player, whose user may not see it)
};
// The orderly end of the program.
void ScreenProgramEnd(AtProgramEnd atEnd = AtProgramEnd::WindowStays);

// Writes ORVALO_SCREEN (the 25 rows, right-trimmed, UTF-8) when it is set.
void ScreenDumpIfRequested();

// The [VIDEO] TABCORES rule: up to 16 comma-separated numbers; the first entry that is
// not entirely a number takes its leading digits and ends the list.
void ParseColourTable(std::string_view text, std::array<uint8_t, 16>& table);
uint8_t ScreenColourTableEntry(int index);
bool ScreenColoursFixed();

// Stops the tone and closes the window, leaving the rest of the state as it is.
void ScreenClose();
// Closes the window and puts the module (grid, keys, window settings, configuration)
// back to its state at program start.
void ScreenReset();

// Handles one window event as the window procedure does.
void ScreenHandleEvent(const host::display::Event& event);

}  // namespace screen
