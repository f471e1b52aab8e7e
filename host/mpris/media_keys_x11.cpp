// The keyboard's media keys on a plain X session: passive grabs on the root window of a
// connection of our own, read only inside MediaKeysPump.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>

#include "host/loop/loop.h"
#include "host/mpris/mpris.h"

namespace host::mpris {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct MediaKeysState {
  std::unique_ptr<Display, DisplayCloser> display;
  RequestSink sink = nullptr;
  // On the event loop: the connection's descriptor, and a look at what Xlib has already
  // read before every sleep.
  host::loop::SourceId connection = 0;
  host::loop::SourceId queued = 0;
};

MediaKeysState& State() {
  // Made at first use, so that nothing runs before main.
  static MediaKeysState state;
  return state;
}

struct MediaKey {
  KeySym symbol;
  Request request;
};
// The play key of most keyboards plays and pauses.
constexpr MediaKey kKeys[] = {
    {XF86XK_AudioPlay, Request::PlayPause}, {XF86XK_AudioPause, Request::Pause},
    {XF86XK_AudioNext, Request::Next},      {XF86XK_AudioPrev, Request::Previous},
    {XF86XK_AudioStop, Request::Stop},      {XF86XK_AudioMute, Request::Mute},
};

// Set by the handler that stands in while the keys are grabbed: another program (the
// desktop's own media-key service) holds the key.
bool grabRefused = false;

int NoteRefusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) grabRefused = true;
  return 0;
}

}  // namespace

bool MediaKeysStart(RequestSink sink) {
  MediaKeysStop();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name));
  if (!display) return false;
  Window root = DefaultRootWindow(display.get());
  // The keys count whatever Caps Lock and Num Lock are doing.
  const unsigned int kLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  int grabbed = 0;
  XSync(display.get(), False);
  auto previous = XSetErrorHandler(NoteRefusal);
  for (const MediaKey& key : kKeys) {
    KeyCode code = XKeysymToKeycode(display.get(), key.symbol);
    if (code == 0) continue;
    grabRefused = false;
    for (unsigned int locks : kLocks)
      XGrabKey(display.get(), code, locks, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display.get(), False);
    if (grabRefused) {
      for (unsigned int locks : kLocks) XUngrabKey(display.get(), code, locks, root);
      XSync(display.get(), False);
    } else {
      ++grabbed;
    }
  }
  XSetErrorHandler(previous);
  if (grabbed == 0) return false;
  State().display = std::move(display);
  State().sink = sink;
  State().connection =
      host::loop::AddDescriptor(ConnectionNumber(State().display.get()), host::loop::kReadable,
                                host::loop::Order::Desktop, [](unsigned) { MediaKeysPump(); });
  State().queued = host::loop::AddCheck(
      host::loop::Order::Desktop,
      [] {
        return XEventsQueued(State().display.get(), QueuedAlready) > 0 ? host::loop::Want::Now
                                                                       : host::loop::Want::No;
      },
      &MediaKeysPump);
  return true;
}

void MediaKeysPump() {
  Display* display = State().display.get();
  if (display == nullptr) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != KeyPress) continue;
    KeySym symbol = XLookupKeysym(&event.xkey, 0);
    for (const MediaKey& key : kKeys) {
      if (key.symbol != symbol || State().sink == nullptr) continue;
      RequestEvent request;
      request.request = key.request;
      State().sink(request);
    }
  }
}

void MediaKeysStop() {
  host::loop::Remove(State().connection);
  host::loop::Remove(State().queued);
  State() = MediaKeysState{};
}

bool MediaKeysRunning() {
  return State().display != nullptr;
}

}  // namespace host::mpris
