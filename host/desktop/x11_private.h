// What the files of the X11 desktop share (x11.cpp puts them together): the connection
// and the extensions its server offers, the keyboard map (x11_keyboard.cpp), the window
// manager's windows (x11_window.cpp) and the synthesis of keys and mouse events through
// XTest (x11_xtest.cpp).
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/desktop/desktop.h"

namespace host::desktop::x11 {

struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

// The desktop's own connection (separate from the display's) and what its server offers.
struct Connection {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  bool hasXkb = false;
  bool hasXTest = false;
  int xkbEvent = 0;
};

// One way to make a key symbol: the key and the modifier mask its level needs.
struct KeyChoice {
  KeyCode keycode = 0;
  unsigned mods = 0;
  int level = 0;
};

// The key symbol that names a character.
KeySym KeysymOf(char32_t character);

// The keyboard map, read again whenever the server says it changed: which key and
// modifiers give each symbol, the keys of the virtual-key codes, and the spare key codes
// that characters no key gives are bound to for the moment.
class Keymap {
 public:
  explicit Keymap(const Connection& connection) : x_(connection) {}

  // Takes the connection's events, noting a changed map.
  void TakeEvents();
  void LoadIfChanged();

  const KeyChoice* ChoiceFor(char32_t character);
  // The keys to hold for a modifier mask; false when one of its modifiers has no key.
  bool ModifierKeys(unsigned mods, std::vector<KeyCode>& keys);
  // 0 when the map has no key for the virtual-key code.
  KeyCode KeycodeOfVirtualKey(uint8_t virtualKey);
  int16_t KeyScan(char32_t character);

  bool NumLockOn();
  void SetNumLock(bool on);

  // Binds keysym to the next spare key code and returns it; 0 when there is none.
  KeyCode BindSpareKey(KeySym keysym);
  void UnbindSpareKeys();

 private:
  struct KeyboardFreer {
    void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
  };
  struct ModifierMapFreer {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
  };

  static bool ModsOfLevel(XkbKeyTypePtr type, int level, unsigned& mods);
  bool IsInModifierMap(KeyCode keycode);
  KeySym BaseKeysym(KeyCode keycode, int level);
  uint8_t VirtualKeyOfKeycode(KeyCode keycode);

  static constexpr size_t kSpareKeys = 8;

  const Connection& x_;
  std::unique_ptr<XkbDescRec, KeyboardFreer> keyboard_;
  std::unique_ptr<XModifierKeymap, ModifierMapFreer> modifierMap_;
  bool keymapStale_ = true;
  int group_ = 0;
  std::unordered_map<KeySym, KeyChoice> choices_;
  std::map<std::string, KeyCode> places_;
  // Key codes without symbols that characters no key gives are bound to, in turn.
  std::vector<KeyCode> spareKeycodes_;
  size_t nextSpare_ = 0;
  std::set<KeyCode> boundSpares_;
};

// The top-level windows, through the EWMH hints of the window manager (or, without one,
// the root's children and the windows' own requests).
class Windows {
 public:
  explicit Windows(const Connection& connection) : x_(connection) {}

  std::vector<WindowInfo> List();
  WindowId Foreground();
  std::string Title(WindowId window);
  bool Act(WindowId window, WindowCommand command);
  bool Activate(WindowId window);
  bool IsOpen(WindowId window);
  bool Frame(WindowId window, Rect& outer, int& frameWidth);
  int ProcessId(WindowId window);
  bool Contains(WindowId outer, WindowId inner);

 private:
  Atom AtomOf(const char* name);
  struct PropertyData {
    std::unique_ptr<void, XFreer> owned;
    unsigned long count = 0;
  };
  bool ReadProperty(Window window, Atom property, Atom type, int format, PropertyData& out);
  bool ReadCardinals(Window window, Atom property, Atom type, std::vector<unsigned long>& items);
  bool ReadBytes(Window window, Atom property, Atom type, std::string& text);
  bool HasWindowManager();
  std::vector<Window> StackingTopFirst();
  long WmState(Window window);
  bool HasState(Window window, Atom state);
  bool IsShown(Window window);
  Window ParentOf(Window window);
  Window TopLevelOf(Window window);
  void SendToRoot(Window window, Atom type, long a, long b, long c, long d);
  void ChangeState(Window window, long action, const char* first, const char* second);
  void Close(Window window);

  const Connection& x_;
  std::map<std::string, Atom> atoms_;
};

// Keys and mouse events synthesised through XTest, as if a user made them.  FakeKey,
// MoveMouse and LeftButton send nothing when the server lacks the extension; the others
// are called only when it has it.
void FakeKey(const Connection& x, KeyCode keycode, bool down);
// Presses and releases keycode with the modifier keys held around it.
void PressWith(const Connection& x, KeyCode keycode, const std::vector<KeyCode>& modifiers);
// Presses and releases a spare key just bound, with the waits that let programs read the
// changed map first.
void PressSpareKey(const Connection& x, KeyCode keycode);
void MoveMouse(const Connection& x, int px, int py);
void LeftButton(const Connection& x, bool down);
bool CursorPosition(const Connection& x, int& px, int& py);

}  // namespace host::desktop::x11
