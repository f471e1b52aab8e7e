// Desktop automation: keys and mouse synthesised into the system's input stream, the
// desktop's top-level windows, and running other programs.
//
// Texts are Windows-1252. Keys are virtual-key codes (65 the A key, 13 Enter, 16 Shift,
// 112 F1, ...). Without a display the desktop is empty: no window is ever found and
// synthesised events go nowhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/image/jpeg.h"

namespace automation {

// Keyboard and mouse.

enum class Release : uint8_t { Never, EachTime };

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// Presses the key count times, releasing it after each press with Release::EachTime.
// Num Lock (144) is switched instead: the count and release are not used.
void KeyPress(uint8_t key, int count, Release release);
void KeyRelease(uint8_t key);
// Holds the modifiers of the high byte (1 Shift, 2 Ctrl, 4 Alt), presses the low byte's
// key, then lets the modifiers go, each in the order Shift, Ctrl, Alt.
void KeyPressWithState(uint16_t keyScan, int count, Release release);
// The character's key pressed and released without its modifiers.
void KeyTapPlain(uint8_t character);
// One character by whatever keys it takes, then a plain sleep of delayMs.
void TypeChar(uint8_t character, int delayMs);
void TypeText(std::string_view text, int delayMs);
// The key with the chosen modifiers held, then a plain sleep of delayMs.
void KeyCombo(uint8_t key, Modifiers modifiers, int delayMs);
// The key-scan value of a character on the current keyboard map; -1 when none.
int16_t VkKeyScan(uint8_t character);

void MouseMoveTo(int x, int y);
void MouseClick(int x, int y);
void MouseDoubleClick(int x, int y);
// The pointer's screen position.
void CursorPosition(int& x, int& y);
// Where window-relative positions count from: the foreground window's left edge plus
// the width of its frame, and its top edge plus 4 pixels; 0, 0 without one.
void ForegroundOrigin(int& x, int& y);

// Windows.

using WindowId = uint64_t;

WindowId ForegroundWindow();
// The window's title, at most maxChars characters.
std::string WindowTitle(WindowId window, size_t maxChars);
// The program's own window; 0 when it has none on the desktop.
WindowId OwnWindow();
// True when the foreground window is the program's own (or holds it).
bool OwnWindowInFront();

// A title pattern: the upper-cased text; a "*" in front asks the title to begin with it,
// and then a "*" at its end asks the title to end with it.
struct TitlePattern {
  std::string text;
  bool atBegin = false;
  bool atEnd = false;
};
TitlePattern ParseTitlePattern(std::string_view upperPattern);
// The title (upper-cased) holds the pattern where it asks; an empty pattern never matches.
bool TitleMatches(std::string_view upperTitle, const TitlePattern& pattern);
// The first window from the top of the stacking order that is enabled, shown or
// minimised, has a title (its first 143 characters count) and matches; 0 when none.
WindowId FindWindowByTitle(const TitlePattern& pattern);

enum class WindowAction : uint8_t { Close, Normal, Maximise, Minimise };
// Close asks the window to close and waits until it has gone (a few seconds at most,
// the program's window kept alive meanwhile); Normal and Maximise also activate it.
void ActOnWindow(WindowId window, WindowAction action);

// Programs.

enum class ProgramForm : uint8_t { ShownWaiting, Shown, Hidden, Captured };

// The program and its parameters in a command text: a program in double quotes ends at
// the closing quote (the parameters after it are trimmed), otherwise at the first space.
// At most 999 characters become the parameters.
void SplitProgram(std::string_view text, std::string& program, std::string& parameters);
// Parameters cut into arguments by the quoting rules of a Windows command line: blanks
// separate, double quotes group, backslashes before a quote escape it, and "" inside
// quotes is a quote.
std::vector<std::string> SplitArguments(std::string_view parameters);
// Starts the program of a command text in the form asked for, after speech has ended;
// traced as "exec FORM COMMANDLINE". False when it could not be started.
bool RunProgram(std::string_view text, ProgramForm form);
// Waits until the user has gone to another window and come back to the program's own,
// then pauses [ORVALO] TEMPOESPERAPROGVOLTAR milliseconds.
void WaitForReturn();
// Starts the program with pipes for its standard streams; the previous captured
// program's pipes are closed.
bool ProcessStartCaptured(std::string_view program, std::string_view parameters);
enum class Pipe : uint8_t { Output, Error };
// What the captured program has written to the pipe since the last read, up to its first
// zero byte, as Windows-1252 (UTF-8 output is converted).
std::string PipeReadAvailable(Pipe pipe);
// The output, then CR LF and the error output when there was output; CR LF at the end
// when anything came. Empty before any program was started this way.
std::string ProcessReadOutput();
// True when a running process has that name; a final ".exe" may be left on it.
bool ProcessExists(std::string_view name);

// Pictures over the text screen.

// A decoded picture as a Windows bitmap file: 24 bits per pixel, or 8 with a grey
// palette for a grey picture.
std::string BitmapFileBytes(const host::image::DecodedPicture& picture);
// Decodes JPEG bytes into the bytes of a bitmap file; false when they cannot be decoded.
bool JpegBytesToBitmap(std::string_view jpeg, std::string& bitmap);
// Decodes a JPEG file into a bitmap file (host paths). The target is replaced by an empty
// file first, which stays empty when the source cannot be read or decoded.
bool JpegToBitmap(const std::string& sourceHostPath, const std::string& targetHostPath);
// Removes the picture, then shows the file's picture (a bitmap, or a JPEG named .jpg or
// .jpeg in any case, decoded through a temporary bitmap file that is removed again) with
// its top-left corner at pixel x, y of the window. True when the name is empty or the
// picture was shown; false when it could not be loaded.
bool ShowPictureFile(std::string_view file, int x, int y);

// The sensor matrix: up to 32 switches wired to the first parallel port, read through the
// port-access library ([ORVALO] BIBLIOTECAPORTAS, default libinpout.so).

constexpr int kSensorCount = 32;
// Loads the port library once and reads the baseline; when it cannot be loaded, beeps and
// says so, and the next call tries again.
void SensorPortOpen();
// Drives the eight lines in turn and refreshes the sensors' states; nothing without the
// library.
void SensorScan();
// The lowest-numbered active sensor of the last scan, 0 when none.
int FirstActiveSensor();

// Accessibility: events of the desktop's accessibility interface (the foreground window
// changed, an object received the keyboard focus) and the properties of one object.

// Event codes kept in the queue.
constexpr int32_t kEventForeground = 3;
constexpr int32_t kEventFocus = 32773;
constexpr size_t kAccEventQueueSize = 100;

// Starts collecting the two events while the program pumps messages; false without an
// accessibility bus. Starting again while collecting keeps the one collection.
bool AccMonitorStart();
// Releases the current object and stops collecting.
void AccMonitorStop();
// Takes the oldest event and reads its object; false when the queue is empty or the
// object cannot be had (the properties then keep their texts).
bool AccTakeEvent();
// The deepest object at a screen point becomes the current one; its properties are read
// either way. True when an object was found.
bool AccObjectAtPoint(int x, int y);
// Reads every property of the current object again.
void AccReadProperties();

// The properties last read, as MSAA CAPTURA and CHECA leave them (texts Windows-1252).
struct AccProperties {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string name;
  int32_t role = 0;
  std::string roleText;
  std::string state;  // "marcado", "indisponível" or empty
  std::string value;
  bool operator==(const AccProperties&) const = default;
};
const AccProperties& AccCurrentProperties();

// Puts the module back to its start state; for tests.
void AutomationReset();

}  // namespace automation
