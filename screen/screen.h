// The text screen: an 80 x 25 grid of characters and attributes, the key queue, pauses
// and the window they live in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
int ScreenColumn();                        // 1-based; 81 after filling the last column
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

// Six-key Braille input: 0 off, 1 plain, 2 with capital and number signs (above 2
// counts as 1).  Sounds the mode's signal.
void BrailleKeyboardMode(int mode);
int BrailleMode();

// Timing and messages.
void PauseMs(uint16_t ms);
void PumpAllMessages();
void PumpWindowMessages();
void PostWake(int message);
// The sound module installs a handler that takes the wave output's completion notices;
// it runs whenever messages are dispatched.
void ScreenSetPumpHandler(void (*handler)());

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

// Ending.
[[noreturn]] void ScreenCloseAndHalt();
// The orderly end of the program: the title says so and the window stays until closed.
void ScreenProgramEnd();

// Tests and fuzz targets that must survive the end of the program install a hook that
// runs instead of ending the process; it must not return (it throws or jumps away).
using HaltHook = void (*)();
void ScreenSetHaltHook(HaltHook hook);

// Writes ORVALO_SCREEN (the 25 rows, right-trimmed, UTF-8) when it is set.
void ScreenDumpIfRequested();

// The [VIDEO] TABCORES rule: up to 16 comma-separated numbers; the first entry that is
// not entirely a number takes its leading digits and ends the list.
void ParseColourTable(std::string_view text, std::array<uint8_t, 16>& table);
uint8_t ScreenColourTableEntry(int index);
bool ScreenColoursFixed();

// Puts the module back to its state at program start; for tests.
void ScreenReset();

// Handles one window event as the window procedure does.
void ScreenHandleEvent(const host::display::Event& event);

}  // namespace screen
