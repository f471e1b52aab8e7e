// The display facility: a window that shows the character grid and reports input.
//
// A backend draws the grid it is given and turns the platform's input into the events
// below, which the screen module handles as a window procedure would.  Backends are
// chosen by ORVALO_DISPLAY ("sdl", "terminal", "headless", or a comma-separated list to
// try in order); the default is sdl with a display, terminal with a terminal, else
// headless.  Headless is also what tests name explicitly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::display {

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const Modifiers&) const = default;
};

// Keys by role, independent of any platform's key codes.
enum class Key : uint8_t {
  None,
  Enter,
  Escape,
  Tab,
  Backspace,
  Space,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Letter,  // Event::symbol holds 'A'..'Z'
  Digit,   // Event::symbol holds '0'..'9'
  Break,   // Ctrl+Break / Ctrl+Pause
  Other,
};

enum class MouseButton : uint8_t { Left, Right, Middle };

struct Event {
  enum class Type : uint8_t {
    KeyDown,        // a key went down (with Alt only when Ctrl is held too)
    SystemKeyDown,  // a key went down with Alt held and Ctrl not held
    KeyUp,
    Char,  // a typed character, as a Windows-1252 byte
    MouseDown,
    Wheel,  // wheel > 0 turned away from the user
    FocusGained,
    FocusLost,
    Close,  // the user closed the window
    Wake,   // a wake-up post (message holds its number)
  };
  Type type = Type::KeyDown;
  Key key = Key::None;
  char symbol = 0;
  Modifiers mods;
  uint8_t ch = 0;
  MouseButton button = MouseButton::Left;
  int wheel = 0;
  bool anyButtonDown = false;  // with FocusGained
  int message = 0;             // with Wake
};

// What a backend draws: the screen module's grid, read on every paint.
struct GridView {
  int columns = 80;
  int rows = 25;
  const uint8_t* chars = nullptr;
  const uint8_t* attrs = nullptr;
  const uint8_t* colourTable = nullptr;  // 16 entries: colour index -> physical colour
  const int* cursorColumn = nullptr;     // 0-based; may equal columns
  const int* cursorRow = nullptr;
};

// How the window looks, from the [VIDEO] settings.
struct WindowSettings {
  std::string fontFace = "Lucida Console";  // Windows-1252
  int charWidth = 0;                        // pixels; 0: from the work area
  int charHeight = 0;                       // pixels; 0: from the work area
  int weight = 700;
  bool maximised = false;
  bool scrollByCopy = false;
  bool operator==(const WindowSettings&) const = default;
};

// The fixed palette of the physical colour numbers, as 0xRRGGBB.
constexpr uint32_t kPalette[16] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0x8E008E,
                                   0x442222, 0xC0C0C0, 0x282828, 0x8080FF, 0x80FF80, 0x80FFFF,
                                   0xFF8080, 0xFF80FF, 0xFFFF00, 0xFFFFFF};

// The RGB of a colour index through the colour table; numbers above 15 draw black.
inline uint32_t ColourOf(const uint8_t* colourTable, uint8_t index) {
  uint8_t physical = colourTable != nullptr ? colourTable[index & 15] : (index & 15);
  return physical < 16 ? kPalette[physical] : 0x000000;
}

// The magnifier's enlarged line: three pieces of Windows-1252 text, drawn one after the
// other from the left edge at the top of a grid row, each character factor cells wide.
struct MagnifiedLine {
  int factor = 1;
  int row = 0;  // 0-based grid row whose top edge the line starts at
  std::string before;
  std::string cursor;
  std::string rest;
  uint8_t textColour = 14;  // colour indices, mapped through the colour table
  uint8_t backColour = 6;
  uint8_t cursorColour = 3;
};

// A picture painted over the grid, unscaled, at a pixel position.
struct Picture {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top to bottom
  bool operator==(const Picture&) const = default;
};

enum class ShowCommand : uint8_t { Normal, Maximised, Restore, Hide, RestoreToTop };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // Creates the window; grid stays valid until Close.  False, with nothing left open,
  // when the window cannot be made.
  virtual bool Open(const GridView& grid, const WindowSettings& settings,
                    std::string_view title) = 0;
  virtual void Close() = 0;
  virtual void SetTitle(std::string_view title) = 0;
  virtual void Show(ShowCommand command) = 0;

  // Paints columns [firstColumn, endColumn) of one row from the grid.
  virtual void PaintStretch(int row, int firstColumn, int endColumn) = 0;
  // Repaints the whole grid (after scrolling, clearing or an overlay).
  virtual void InvalidateAll() = 0;
  virtual void SetCaret(bool shown, int column, int row) = 0;
  // Draws the enlarged line over the grid until the next full repaint.
  virtual void ShowMagnifiedLine(const MagnifiedLine&) {}
  // The picture painted over the grid from now on; null removes it.
  virtual void SetPicture(const Picture*) {}
  // True when the window stays on screen after the program's orderly end, until the
  // user closes it.
  virtual bool StaysAfterEnd() const { return false; }
  // True when the system clipboard is reachable through this display.
  virtual bool HasSystemClipboard() const { return false; }
  // True when the display reports key releases (six-key Braille chords need them).
  virtual bool ReportsKeyReleases() const { return true; }
  // The desktop's identifier of the window the grid is shown in (an X11 window id);
  // 0 when there is none.
  virtual uint64_t WindowId() const { return 0; }

  // Takes the next pending event without waiting.  The program's waits run the event
  // loop, which the backend joins through LoopClient (loop_client.h).
  virtual bool PollEvent(Event& event) = 0;
  // Blocks until an event is pending, outside the event loop: only for the window that
  // stays on screen after the program's end.  False: no event can ever come again.
  virtual bool WaitEvent() = 0;
  // A pause of the program ended while the key queue was empty.
  virtual void Paused() {}
  // Posts a wake-up message that ends a WaitEvent.
  virtual void PostWake(int message) = 0;
  // The modifier keys held down now.
  virtual Modifiers KeyState() = 0;
};

// Chooses a backend from ORVALO_DISPLAY and the environment, saying on standard error
// when a requested one cannot start.
std::unique_ptr<Backend> CreateBackend();

std::unique_ptr<Backend> CreateHeadless();
std::unique_ptr<Backend> CreateSdl();
std::unique_ptr<Backend> CreateTerminal();

}  // namespace host::display
