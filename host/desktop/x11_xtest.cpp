// The X11 desktop's synthesis: keys and mouse events put into the server's input stream
// through the XTest extension, as if a user made them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include "host/desktop/x11_private.h"

namespace host::desktop::x11 {
namespace {

constexpr useconds_t kSpareKeyWaitUs = 25000;
constexpr int kButtonWaitSteps = 1500;
constexpr useconds_t kButtonWaitStepUs = 2000;

}  // namespace

void FakeKey(const Connection& x, KeyCode keycode, bool down) {
  if (!x.hasXTest) return;
  XTestFakeKeyEvent(x.display, keycode, down ? True : False, CurrentTime);
  XFlush(x.display);
}

void PressWith(const Connection& x, KeyCode keycode, const std::vector<KeyCode>& modifiers) {
  Display* d = x.display;
  for (KeyCode modifier : modifiers) XTestFakeKeyEvent(d, modifier, True, CurrentTime);
  XTestFakeKeyEvent(d, keycode, True, CurrentTime);
  XTestFakeKeyEvent(d, keycode, False, CurrentTime);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
}

// The waits let programs read the changed map before the key.
void PressSpareKey(const Connection& x, KeyCode keycode) {
  Display* d = x.display;
  usleep(kSpareKeyWaitUs);
  XTestFakeKeyEvent(d, keycode, True, CurrentTime);
  XTestFakeKeyEvent(d, keycode, False, CurrentTime);
  XSync(d, False);
  usleep(kSpareKeyWaitUs);
}

void MoveMouse(const Connection& x, int px, int py) {
  if (!x.hasXTest) return;
  XTestFakeMotionEvent(x.display, x.screen, px, py, CurrentTime);
  XFlush(x.display);
}

void LeftButton(const Connection& x, bool down) {
  if (!x.hasXTest) return;
  XTestFakeButtonEvent(x.display, 1, down ? True : False, CurrentTime);
  XSync(x.display, False);
  // A window manager that takes clicks first holds the pointer until it lets the click
  // through; a click synthesised meanwhile would be handled where the pointer has moved
  // to since. The button's state shows when the server has handled the event: after a
  // release, that the held click has gone through.
  for (int i = 0; i < kButtonWaitSteps; ++i) {
    Window rootReturn, child;
    int rootX, rootY, windowX, windowY;
    unsigned mask = 0;
    XQueryPointer(x.display, x.root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY,
                  &mask);
    if (((mask & Button1Mask) != 0) == down) break;
    usleep(kButtonWaitStepUs);
  }
}

bool CursorPosition(const Connection& x, int& px, int& py) {
  Window rootReturn, child;
  int windowX, windowY;
  unsigned mask;
  return XQueryPointer(x.display, x.root, &rootReturn, &child, &px, &py, &windowX, &windowY,
                       &mask) != 0;
}

}  // namespace host::desktop::x11
