// The desktop facility: other programs' top-level windows, and keys and mouse events
// synthesised into the system's input stream as if a user made them.
//
// Keys are named by the Windows virtual-key codes that scripts use (65 the A key, 13
// Enter, 16 Shift, 112 F1, 186 the key right of L, ...); a backend maps them to its own
// keys. Texts at this border are UTF-8. The X11 backend (EWMH window manager, XTest) is
// chosen when DISPLAY names a server that answers; otherwise the empty backend finds no
// windows and drops every event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::desktop {

using WindowId = uint64_t;

struct WindowInfo {
  WindowId id = 0;
  std::string title;
  bool visible = false;    // shown on the screen
  bool minimised = false;  // iconified
  bool disabled = false;   // a modal window of its own is open over it
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class WindowCommand : uint8_t { Close, Normal, Maximise, Minimise };

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual const char* Name() const = 0;

  // Presses (down) or releases the key of a virtual-key code; keys the keyboard map
  // lacks are not sent.
  virtual void SendKey(uint8_t virtualKey, bool down) = 0;
  // The key-scan value of a Unicode character on the current keyboard map: the virtual
  // key in the low byte, the modifiers its level needs in the high byte (1 Shift, 2 Ctrl,
  // 4 Alt; a third-level key reports Ctrl+Alt, as Windows does for AltGr); -1 when no key
  // gives the character or its key has no virtual-key code.
  virtual int16_t KeyScan(char32_t character) = 0;
  // Types a Unicode character: the key that gives it with the modifiers its level needs,
  // or, when no key gives it, a spare key code bound to the character for the moment.
  // False when the character cannot be typed at all.
  virtual bool TypeCharacter(char32_t character) = 0;
  // Num Lock's state, and switching it (the lock itself, without key events).
  virtual bool NumLockOn() = 0;
  virtual void SetNumLock(bool on) = 0;

  // The pointer, in screen pixels.
  virtual void MoveMouse(int x, int y) = 0;
  virtual void LeftButton(bool down) = 0;
  virtual bool CursorPosition(int& x, int& y) = 0;

  // The top-level windows, the top of the stacking order first.
  virtual std::vector<WindowInfo> Windows() = 0;
  // The active window; 0 when there is none.
  virtual WindowId Foreground() = 0;
  virtual std::string Title(WindowId window) = 0;
  // Asks the window manager to act on the window; false when the window is gone.
  virtual bool Act(WindowId window, WindowCommand command) = 0;
  // Makes the window the active one.
  virtual bool Activate(WindowId window) = 0;
  // True while the window exists and is shown or minimised.
  virtual bool IsOpen(WindowId window) = 0;
  // The window's outer rectangle with its frame, and the width of the frame's left edge.
  virtual bool Frame(WindowId window, Rect& outer, int& frameWidth) = 0;
  // The process that owns the window, as the window says; 0 when unknown.
  virtual int ProcessId(WindowId window) = 0;
  // True when inner is the window outer itself or lies inside it (a terminal's text area
  // inside the terminal's top-level window, for example).
  virtual bool Contains(WindowId outer, WindowId inner) = 0;
  // Returns once the system has taken every request sent so far.
  virtual void Sync() = 0;
};

// X11 when a server answers on DISPLAY, else the empty desktop.
std::unique_ptr<Desktop> CreateDesktop();
std::unique_ptr<Desktop> CreateEmpty();
// Nullptr when no X server answers.
std::unique_ptr<Desktop> CreateX11();

}  // namespace host::desktop
