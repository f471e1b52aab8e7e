// The X11 desktop's windows: the top-level windows through the EWMH hints of the window
// manager, and the windows' own requests where no manager runs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string_view>

#include "host/desktop/x11_private.h"

namespace host::desktop::x11 {
namespace {

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::vector<WindowInfo> Windows::List() {
  std::vector<Window> stack = StackingTopFirst();
  // X has no disabled windows; a window is taken as disabled while a shown modal window
  // is transient for it, as a dialog's owner is on other systems.
  std::set<Window> owners;
  Atom modal = AtomOf("_NET_WM_STATE_MODAL");
  for (Window window : stack) {
    Window owner = 0;
    if (!XGetTransientForHint(x_.display, window, &owner) || owner == 0 || owner == x_.root)
      continue;
    if (IsShown(window) && HasState(window, modal)) owners.insert(owner);
  }
  std::vector<WindowInfo> windows;
  for (Window window : stack) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x_.display, window, &attributes)) continue;
    WindowInfo info;
    info.id = window;
    info.title = Title(window);
    long wmState = WmState(window);
    info.minimised = wmState == IconicState || HasState(window, AtomOf("_NET_WM_STATE_HIDDEN"));
    info.visible = !info.minimised &&
                   (wmState == NormalState || (wmState < 0 && attributes.map_state == IsViewable));
    info.disabled = owners.count(window) != 0;
    windows.push_back(std::move(info));
  }
  return windows;
}

WindowId Windows::Foreground() {
  std::vector<unsigned long> active;
  if (ReadCardinals(x_.root, AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW, active))
    return active.empty() ? 0 : active[0];
  // No window manager that says which window is active: the focus's top-level window.
  Window focus;
  int revert;
  XGetInputFocus(x_.display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == x_.root) return 0;
  return TopLevelOf(focus);
}

std::string Windows::Title(WindowId window) {
  std::string title;
  if (ReadBytes(window, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"), title)) return title;
  XTextProperty property{};
  if (!XGetWMName(x_.display, window, &property) || property.value == nullptr) return {};
  std::unique_ptr<void, XFreer> owned(property.value);
  std::string_view raw(reinterpret_cast<const char*>(property.value), property.nitems);
  if (property.encoding == XA_STRING) return Latin1ToUtf8(raw);
  if (property.encoding == AtomOf("UTF8_STRING")) return std::string(raw);
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(x_.display, &property, &list, &count) >= Success &&
      list != nullptr) {
    if (count > 0 && list[0] != nullptr) title = list[0];
    XFreeStringList(list);
  }
  return title;
}

bool Windows::Act(WindowId window, WindowCommand command) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_.display, window, &attributes)) return false;
  switch (command) {
    case WindowCommand::Close:
      Close(window);
      break;
    case WindowCommand::Minimise:
      XIconifyWindow(x_.display, window, x_.screen);
      break;
    case WindowCommand::Maximise:
      ChangeState(window, 1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
      Activate(window);
      break;
    case WindowCommand::Normal:
      ChangeState(window, 0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
      Activate(window);
      break;
  }
  XSync(x_.display, False);
  return true;
}

bool Windows::Activate(WindowId window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_.display, window, &attributes)) return false;
  if (HasWindowManager()) {
    // Source 2: a request on the user's behalf, which managers carry out at once.
    SendToRoot(window, AtomOf("_NET_ACTIVE_WINDOW"), 2, CurrentTime, Foreground(), 0);
  } else {
    XMapRaised(x_.display, window);
    XSetInputFocus(x_.display, window, RevertToParent, CurrentTime);
  }
  XSync(x_.display, False);
  return true;
}

bool Windows::IsOpen(WindowId window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_.display, window, &attributes)) return false;
  std::vector<unsigned long> clients;
  if (ReadCardinals(x_.root, AtomOf("_NET_CLIENT_LIST"), XA_WINDOW, clients))
    return std::find(clients.begin(), clients.end(), window) != clients.end();
  return attributes.map_state == IsViewable || WmState(window) == IconicState;
}

bool Windows::Frame(WindowId window, Rect& outer, int& frameWidth) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_.display, window, &attributes)) return false;
  int x = 0, y = 0;
  Window child;
  if (!XTranslateCoordinates(x_.display, window, x_.root, 0, 0, &x, &y, &child)) return false;
  std::vector<unsigned long> extents;
  long left = 0, right = 0, top = 0, bottom = 0;
  if (ReadCardinals(window, AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL, extents) &&
      extents.size() >= 4) {
    left = static_cast<long>(extents[0]);
    right = static_cast<long>(extents[1]);
    top = static_cast<long>(extents[2]);
    bottom = static_cast<long>(extents[3]);
  }
  outer.x = x - static_cast<int>(left);
  outer.y = y - static_cast<int>(top);
  outer.width = attributes.width + static_cast<int>(left + right);
  outer.height = attributes.height + static_cast<int>(top + bottom);
  frameWidth = static_cast<int>(left);
  return true;
}

int Windows::ProcessId(WindowId window) {
  std::vector<unsigned long> pid;
  if (!ReadCardinals(window, AtomOf("_NET_WM_PID"), XA_CARDINAL, pid) || pid.empty()) return 0;
  return static_cast<int>(pid[0]);
}

bool Windows::Contains(WindowId outer, WindowId inner) {
  Window window = inner;
  for (int depth = 0; depth < 64 && window != 0 && window != x_.root; ++depth) {
    if (window == outer) return true;
    window = ParentOf(window);
  }
  return false;
}

Atom Windows::AtomOf(const char* name) {
  auto found = atoms_.find(name);
  if (found != atoms_.end()) return found->second;
  Atom atom = XInternAtom(x_.display, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

// A property of the given type and item format (8 or 32 bits); false when absent.
bool Windows::ReadProperty(Window window, Atom property, Atom type, int format, PropertyData& out) {
  Atom actualType;
  int actualFormat;
  unsigned long after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x_.display, window, property, 0, 1 << 16, False, type, &actualType,
                         &actualFormat, &out.count, &after, &data) != Success)
    return false;
  out.owned.reset(data);
  return actualType == type && actualFormat == format && data != nullptr;
}

// A property of 32-bit items (windows, atoms, cardinals); false when absent.
bool Windows::ReadCardinals(Window window, Atom property, Atom type,
                            std::vector<unsigned long>& items) {
  PropertyData data;
  if (!ReadProperty(window, property, type, 32, data)) return false;
  // Xlib hands 32-bit items over as longs.
  const long* values = static_cast<const long*>(data.owned.get());
  items.assign(values, values + data.count);
  for (unsigned long& item : items) item &= 0xFFFFFFFFul;
  return true;
}

bool Windows::ReadBytes(Window window, Atom property, Atom type, std::string& text) {
  PropertyData data;
  if (!ReadProperty(window, property, type, 8, data)) return false;
  text.assign(static_cast<const char*>(data.owned.get()), data.count);
  return true;
}

bool Windows::HasWindowManager() {
  std::vector<unsigned long> check;
  return ReadCardinals(x_.root, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, check) &&
         !check.empty() && check[0] != 0;
}

// The top-level windows, top first: the manager's stacking list, or without one the
// root's shown children.
std::vector<Window> Windows::StackingTopFirst() {
  std::vector<unsigned long> clients;
  std::vector<Window> windows;
  if (ReadCardinals(x_.root, AtomOf("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, clients)) {
    windows.assign(clients.rbegin(), clients.rend());
    return windows;
  }
  Window rootReturn, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x_.display, x_.root, &rootReturn, &parent, &children, &count)) return {};
  std::unique_ptr<void, XFreer> owned(children);
  for (unsigned i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_.display, children[i], &attributes) && !attributes.override_redirect)
      windows.push_back(children[i]);
  }
  return windows;
}

// WM_STATE's state field, -1 when the window has none.
long Windows::WmState(Window window) {
  std::vector<unsigned long> values;
  Atom wmState = AtomOf("WM_STATE");
  if (!ReadCardinals(window, wmState, wmState, values) || values.empty()) return -1;
  return static_cast<long>(values[0]);
}

bool Windows::HasState(Window window, Atom state) {
  std::vector<unsigned long> states;
  if (!ReadCardinals(window, AtomOf("_NET_WM_STATE"), XA_ATOM, states)) return false;
  return std::find(states.begin(), states.end(), state) != states.end();
}

bool Windows::IsShown(Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(x_.display, window, &attributes) &&
         attributes.map_state == IsViewable;
}

Window Windows::ParentOf(Window window) {
  Window rootReturn, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x_.display, window, &rootReturn, &parent, &children, &count)) return 0;
  if (children != nullptr) XFree(children);
  return parent;
}

Window Windows::TopLevelOf(Window window) {
  for (int depth = 0; depth < 64; ++depth) {
    Window parent = ParentOf(window);
    if (parent == 0 || parent == x_.root) return window;
    window = parent;
  }
  return window;
}

void Windows::SendToRoot(Window window, Atom type, long a, long b, long c, long d) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = a;
  event.xclient.data.l[1] = b;
  event.xclient.data.l[2] = c;
  event.xclient.data.l[3] = d;
  XSendEvent(x_.display, x_.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Adds (1) or removes (0) two _NET_WM_STATE flags.
void Windows::ChangeState(Window window, long action, const char* first, const char* second) {
  SendToRoot(window, AtomOf("_NET_WM_STATE"), action, static_cast<long>(AtomOf(first)),
             static_cast<long>(AtomOf(second)), 2);
}

void Windows::Close(Window window) {
  if (HasWindowManager()) {
    SendToRoot(window, AtomOf("_NET_CLOSE_WINDOW"), CurrentTime, 2, 0, 0);
    return;
  }
  // Without a manager, the window's own close request, when it takes one.
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(x_.display, window, &protocols, &count)) return;
  std::unique_ptr<void, XFreer> owned(protocols);
  Atom deleteWindow = AtomOf("WM_DELETE_WINDOW");
  if (std::find(protocols, protocols + count, deleteWindow) == protocols + count) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = AtomOf("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_.display, window, False, NoEventMask, &event);
}

}  // namespace host::desktop::x11
