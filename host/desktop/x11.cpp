// The X11 desktop: windows through the EWMH hints of the window manager (x11_window.cpp),
// keys and mouse through the XTest extension (x11_xtest.cpp), characters through the XKB
// keyboard map (x11_keyboard.cpp).
//
// The connection is our own, separate from the display's. X errors on it (a window that
// vanished between two requests) pass in silence and show as failed results.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

#include "host/desktop/desktop.h"
#include "host/desktop/x11_private.h"
#include "host/system/x11_errors.h"

namespace host::desktop {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const {
    host::system::EndQuietXErrors(display);
    XCloseDisplay(display);
  }
};

class X11Desktop final : public Desktop {
 public:
  bool Start() {
    display_.reset(XOpenDisplay(nullptr));
    if (!display_) return false;
    Display* d = display_.get();
    host::system::QuietXErrorsOn(d);
    host::system::HandleXErrors();
    x_.display = d;
    x_.screen = DefaultScreen(d);
    x_.root = RootWindow(d, x_.screen);
    int event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    x_.hasXkb = XkbQueryExtension(d, nullptr, &x_.xkbEvent, &error, &major, &minor) != 0;
    if (x_.hasXkb)
      XkbSelectEvents(d, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                      XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    int xtestMajor, xtestMinor;
    x_.hasXTest = XTestQueryExtension(d, &event, &error, &xtestMajor, &xtestMinor) != 0;
    return true;
  }

  ~X11Desktop() override { keymap_.UnbindSpareKeys(); }

  const char* Name() const override { return "x11"; }

  // Keyboard.

  void SendKey(uint8_t virtualKey, bool down) override {
    KeyCode keycode = keymap_.KeycodeOfVirtualKey(virtualKey);
    if (keycode == 0) return;
    x11::FakeKey(x_, keycode, down);
  }

  int16_t KeyScan(char32_t character) override { return keymap_.KeyScan(character); }

  bool TypeCharacter(char32_t character) override {
    if (!x_.hasXTest || character < 0x20 || (character >= 0x7F && character < 0xA0)) return false;
    keymap_.LoadIfChanged();
    if (const x11::KeyChoice* choice = keymap_.ChoiceFor(character)) {
      std::vector<KeyCode> modifiers;
      if (keymap_.ModifierKeys(choice->mods, modifiers)) {
        x11::PressWith(x_, choice->keycode, modifiers);
        return true;
      }
    }
    KeyCode spare = keymap_.BindSpareKey(x11::KeysymOf(character));
    if (spare == 0) return false;
    x11::PressSpareKey(x_, spare);
    return true;
  }

  bool NumLockOn() override { return keymap_.NumLockOn(); }
  void SetNumLock(bool on) override { keymap_.SetNumLock(on); }

  // Mouse.

  void MoveMouse(int x, int y) override { x11::MoveMouse(x_, x, y); }
  void LeftButton(bool down) override { x11::LeftButton(x_, down); }
  bool CursorPosition(int& x, int& y) override { return x11::CursorPosition(x_, x, y); }

  // Windows.

  std::vector<WindowInfo> Windows() override { return windows_.List(); }
  WindowId Foreground() override { return windows_.Foreground(); }
  std::string Title(WindowId window) override { return windows_.Title(window); }
  bool Act(WindowId window, WindowCommand command) override {
    return windows_.Act(window, command);
  }
  bool Activate(WindowId window) override { return windows_.Activate(window); }
  bool IsOpen(WindowId window) override { return windows_.IsOpen(window); }
  bool Frame(WindowId window, Rect& outer, int& frameWidth) override {
    return windows_.Frame(window, outer, frameWidth);
  }
  int ProcessId(WindowId window) override { return windows_.ProcessId(window); }
  bool Contains(WindowId outer, WindowId inner) override { return windows_.Contains(outer, inner); }

  void Sync() override {
    XSync(display_.get(), False);
    keymap_.TakeEvents();
  }

 private:
  // The connection closes after the parts that hold its resources are gone.
  std::unique_ptr<Display, DisplayCloser> display_;
  x11::Connection x_;
  x11::Windows windows_{x_};
  x11::Keymap keymap_{x_};
};

}  // namespace

std::unique_ptr<Desktop> CreateX11() {
  auto desktop = std::make_unique<X11Desktop>();
  if (!desktop->Start()) return nullptr;
  return desktop;
}

}  // namespace host::desktop
