// The desktop without a display: no windows, and events that go nowhere.
#include "host/desktop/desktop.h"
#include "host/system/desktop_display.h"

namespace host::desktop {
namespace {

class EmptyDesktop final : public Desktop {
 public:
  const char* Name() const override { return "none"; }
  void SendKey(uint8_t, bool) override {}
  int16_t KeyScan(char32_t) override { return -1; }
  bool TypeCharacter(char32_t) override { return false; }
  bool NumLockOn() override { return numLock_; }
  void SetNumLock(bool on) override { numLock_ = on; }
  void MoveMouse(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void LeftButton(bool) override {}
  bool CursorPosition(int& x, int& y) override {
    x = x_;
    y = y_;
    return true;
  }
  std::vector<WindowInfo> Windows() override { return {}; }
  WindowId Foreground() override { return 0; }
  std::string Title(WindowId) override { return {}; }
  bool Act(WindowId, WindowCommand) override { return false; }
  bool Activate(WindowId) override { return false; }
  bool IsOpen(WindowId) override { return false; }
  bool Frame(WindowId, Rect&, int&) override { return false; }
  int ProcessId(WindowId) override { return 0; }
  bool Contains(WindowId outer, WindowId inner) override { return outer != 0 && outer == inner; }
  void Sync() override {}

 private:
  // The pointer and the lock keep what they were told, as a screen of no size would.
  bool numLock_ = false;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> CreateEmpty() {
  return std::make_unique<EmptyDesktop>();
}

std::unique_ptr<Desktop> CreateDesktop() {
  // The desktop facility drives X11 only.
  if (host::system::FindDesktopDisplay().x11) {
    if (auto x11 = CreateX11()) return x11;
  }
  return CreateEmpty();
}

}  // namespace host::desktop
