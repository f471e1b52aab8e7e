// The X11 desktop: windows through the EWMH hints of the window manager, keys and mouse
// through the XTest extension, characters through the XKB keyboard map.
//
// The connection is our own, separate from the display's. X errors on it (a window that
// vanished between two requests) pass in silence and show as failed results.
// The publishing symbols name the typographic quotes and dashes of Windows-1252.
#define XK_PUBLISHING
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "host/desktop/desktop.h"
#include "host/system/x11_errors.h"

namespace host::desktop {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const {
    host::system::EndQuietXErrors(display);
    XCloseDisplay(display);
  }
};
struct KeyboardFreer {
  void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};
struct ModifierMapFreer {
  void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};
struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

// Virtual-key codes and the keys they name: by key symbol, or, for the keys that sit at
// a place of the keyboard whatever they print, by the XKB name of that place.
struct VirtualKeyEntry {
  uint8_t virtualKey;
  KeySym keysym;
  const char* place;
};

constexpr VirtualKeyEntry kVirtualKeys[] = {
    {8, XK_BackSpace, nullptr},
    {9, XK_Tab, nullptr},
    {12, XK_Clear, nullptr},
    {13, XK_Return, nullptr},
    {16, XK_Shift_L, nullptr},
    {17, XK_Control_L, nullptr},
    {18, XK_Alt_L, nullptr},
    {19, XK_Pause, nullptr},
    {20, XK_Caps_Lock, nullptr},
    {27, XK_Escape, nullptr},
    {32, XK_space, nullptr},
    {33, XK_Prior, nullptr},
    {34, XK_Next, nullptr},
    {35, XK_End, nullptr},
    {36, XK_Home, nullptr},
    {37, XK_Left, nullptr},
    {38, XK_Up, nullptr},
    {39, XK_Right, nullptr},
    {40, XK_Down, nullptr},
    {41, XK_Select, nullptr},
    {44, XK_Print, nullptr},
    {42, XK_Print, nullptr},
    {43, XK_Execute, nullptr},
    {45, XK_Insert, nullptr},
    {46, XK_Delete, nullptr},
    {47, XK_Help, nullptr},
    {91, XK_Super_L, "LWIN"},
    {92, XK_Super_R, "RWIN"},
    {93, XK_Menu, "COMP"},
    {95, XF86XK_Sleep, nullptr},
    {96, XK_KP_0, "KP0"},
    {97, XK_KP_1, "KP1"},
    {98, XK_KP_2, "KP2"},
    {99, XK_KP_3, "KP3"},
    {100, XK_KP_4, "KP4"},
    {101, XK_KP_5, "KP5"},
    {102, XK_KP_6, "KP6"},
    {103, XK_KP_7, "KP7"},
    {104, XK_KP_8, "KP8"},
    {105, XK_KP_9, "KP9"},
    {106, XK_KP_Multiply, "KPMU"},
    {107, XK_KP_Add, "KPAD"},
    {108, XK_KP_Separator, nullptr},
    {109, XK_KP_Subtract, "KPSU"},
    {110, XK_KP_Decimal, "KPDL"},
    {111, XK_KP_Divide, "KPDV"},
    {112, XK_F1, nullptr},
    {113, XK_F2, nullptr},
    {114, XK_F3, nullptr},
    {115, XK_F4, nullptr},
    {116, XK_F5, nullptr},
    {117, XK_F6, nullptr},
    {118, XK_F7, nullptr},
    {119, XK_F8, nullptr},
    {120, XK_F9, nullptr},
    {121, XK_F10, nullptr},
    {122, XK_F11, nullptr},
    {123, XK_F12, nullptr},
    {124, XK_F13, nullptr},
    {125, XK_F14, nullptr},
    {126, XK_F15, nullptr},
    {127, XK_F16, nullptr},
    {128, XK_F17, nullptr},
    {129, XK_F18, nullptr},
    {130, XK_F19, nullptr},
    {131, XK_F20, nullptr},
    {132, XK_F21, nullptr},
    {133, XK_F22, nullptr},
    {134, XK_F23, nullptr},
    {135, XK_F24, nullptr},
    {144, XK_Num_Lock, nullptr},
    {145, XK_Scroll_Lock, nullptr},
    {160, XK_Shift_L, "LFSH"},
    {161, XK_Shift_R, "RTSH"},
    {162, XK_Control_L, "LCTL"},
    {163, XK_Control_R, "RCTL"},
    {164, XK_Alt_L, "LALT"},
    {165, XK_Alt_R, "RALT"},
    {166, XF86XK_Back, nullptr},
    {167, XF86XK_Forward, nullptr},
    {168, XF86XK_Refresh, nullptr},
    {169, XF86XK_Stop, nullptr},
    {170, XF86XK_Search, nullptr},
    {171, XF86XK_Favorites, nullptr},
    {172, XF86XK_HomePage, nullptr},
    {173, XF86XK_AudioMute, nullptr},
    {174, XF86XK_AudioLowerVolume, nullptr},
    {175, XF86XK_AudioRaiseVolume, nullptr},
    {176, XF86XK_AudioNext, nullptr},
    {177, XF86XK_AudioPrev, nullptr},
    {178, XF86XK_AudioStop, nullptr},
    {179, XF86XK_AudioPlay, nullptr},
    {180, XF86XK_Mail, nullptr},
    {182, XF86XK_MyComputer, nullptr},
    {183, XF86XK_Calculator, nullptr},
    {186, NoSymbol, "AC10"},
    {187, NoSymbol, "AE12"},
    {188, NoSymbol, "AB08"},
    {189, NoSymbol, "AE11"},
    {190, NoSymbol, "AB09"},
    {191, NoSymbol, "AB10"},
    {192, NoSymbol, "TLDE"},
    {219, NoSymbol, "AD11"},
    {220, NoSymbol, "BKSL"},
    {221, NoSymbol, "AD12"},
    {222, NoSymbol, "AC11"},
    {226, NoSymbol, "LSGT"},
};

const VirtualKeyEntry* EntryOf(uint8_t virtualKey) {
  for (const VirtualKeyEntry& entry : kVirtualKeys)
    if (entry.virtualKey == virtualKey) return &entry;
  return nullptr;
}

// Windows-1252 characters outside Latin-1 and their X key symbols.
constexpr std::pair<char32_t, KeySym> kLegacyKeysyms[] = {
    {0x20AC, XK_EuroSign},
    {0x201A, XK_singlelowquotemark},
    {0x0192, 0x8f6 /* function */},
    {0x201E, XK_doublelowquotemark},
    {0x2026, XK_ellipsis},
    {0x2020, XK_dagger},
    {0x2021, XK_doubledagger},
    {0x2030, XK_permille},
    {0x0160, XK_Scaron},
    {0x0152, XK_OE},
    {0x017D, XK_Zcaron},
    {0x2018, XK_leftsinglequotemark},
    {0x2019, XK_rightsinglequotemark},
    {0x201C, XK_leftdoublequotemark},
    {0x201D, XK_rightdoublequotemark},
    {0x2022, XK_enfilledcircbullet},
    {0x2013, XK_endash},
    {0x2014, XK_emdash},
    {0x2122, XK_trademark},
    {0x0161, XK_scaron},
    {0x0153, XK_oe},
    {0x017E, XK_zcaron},
    {0x0178, XK_Ydiaeresis},
};

// The key symbol that names a character: Latin-1 symbols are the code points themselves,
// a few others have symbols of their own, and every character has a Unicode symbol.
KeySym KeysymOf(char32_t character) {
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
    return character;
  for (const auto& [code, keysym] : kLegacyKeysyms)
    if (code == character) return keysym;
  return 0x1000000 | character;
}

// One way to make a key symbol: the key and the modifier mask its level needs.
struct KeyChoice {
  KeyCode keycode = 0;
  unsigned mods = 0;
  int level = 0;
};

int BitCount(unsigned mask) {
  return __builtin_popcount(mask);
}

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

class X11Desktop final : public Desktop {
 public:
  bool Start() {
    display_.reset(XOpenDisplay(nullptr));
    if (!display_) return false;
    Display* d = display_.get();
    host::system::QuietXErrorsOn(d);
    host::system::HandleXErrors();
    screen_ = DefaultScreen(d);
    root_ = RootWindow(d, screen_);
    int event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    hasXkb_ = XkbQueryExtension(d, nullptr, &xkbEvent_, &error, &major, &minor) != 0;
    if (hasXkb_)
      XkbSelectEvents(d, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                      XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    int xtestMajor, xtestMinor;
    hasXTest_ = XTestQueryExtension(d, &event, &error, &xtestMajor, &xtestMinor) != 0;
    return true;
  }

  ~X11Desktop() override { UnbindSpareKeys(); }

  const char* Name() const override { return "x11"; }

  // Keyboard.

  void SendKey(uint8_t virtualKey, bool down) override {
    KeyCode keycode = KeycodeOfVirtualKey(virtualKey);
    if (keycode == 0 || !hasXTest_) return;
    XTestFakeKeyEvent(display_.get(), keycode, down ? True : False, CurrentTime);
    XFlush(display_.get());
  }

  int16_t KeyScan(char32_t character) override {
    LoadKeymapIfChanged();
    const KeyChoice* choice = ChoiceFor(character);
    if (choice == nullptr) return -1;
    uint8_t virtualKey = VirtualKeyOfKeycode(choice->keycode);
    if (virtualKey == 0) return -1;
    unsigned state = 0;
    if (choice->mods & ShiftMask) state |= 1;
    if (choice->mods & ControlMask) state |= 2;
    if (choice->mods & Mod1Mask) state |= 4;
    if (choice->mods & (Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask)) state |= 6;
    return static_cast<int16_t>(state << 8 | virtualKey);
  }

  bool TypeCharacter(char32_t character) override {
    if (!hasXTest_ || character < 0x20 || (character >= 0x7F && character < 0xA0)) return false;
    LoadKeymapIfChanged();
    if (const KeyChoice* choice = ChoiceFor(character)) {
      std::vector<KeyCode> modifiers;
      if (ModifierKeys(choice->mods, modifiers)) {
        PressWith(choice->keycode, modifiers);
        return true;
      }
    }
    return TypeThroughSpareKey(KeysymOf(character));
  }

  bool NumLockOn() override {
    if (!hasXkb_) return false;
    XkbStateRec state;
    if (XkbGetState(display_.get(), XkbUseCoreKbd, &state) != Success) return false;
    unsigned mask = XkbKeysymToModifiers(display_.get(), XK_Num_Lock);
    return mask != 0 && (state.locked_mods & mask) != 0;
  }

  void SetNumLock(bool on) override {
    if (!hasXkb_) return;
    unsigned mask = XkbKeysymToModifiers(display_.get(), XK_Num_Lock);
    if (mask == 0) return;
    XkbLockModifiers(display_.get(), XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(display_.get(), False);
  }

  // Mouse.

  void MoveMouse(int x, int y) override {
    if (!hasXTest_) return;
    XTestFakeMotionEvent(display_.get(), screen_, x, y, CurrentTime);
    XFlush(display_.get());
  }

  void LeftButton(bool down) override {
    if (!hasXTest_) return;
    XTestFakeButtonEvent(display_.get(), 1, down ? True : False, CurrentTime);
    XSync(display_.get(), False);
    // A window manager that takes clicks first holds the pointer until it lets the click
    // through; a click synthesised meanwhile would be handled where the pointer has moved
    // to since. The button's state shows when the server has handled the event: after a
    // release, that the held click has gone through.
    for (int i = 0; i < kButtonWaitSteps; ++i) {
      Window rootReturn, child;
      int rootX, rootY, windowX, windowY;
      unsigned mask = 0;
      XQueryPointer(display_.get(), root_, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY,
                    &mask);
      if (((mask & Button1Mask) != 0) == down) break;
      usleep(kButtonWaitStepUs);
    }
  }

  bool CursorPosition(int& x, int& y) override {
    Window rootReturn, child;
    int windowX, windowY;
    unsigned mask;
    return XQueryPointer(display_.get(), root_, &rootReturn, &child, &x, &y, &windowX, &windowY,
                         &mask) != 0;
  }

  // Windows.

  std::vector<WindowInfo> Windows() override {
    std::vector<Window> stack = StackingTopFirst();
    // X has no disabled windows; a window is taken as disabled while a shown modal window
    // is transient for it, as a dialog's owner is on other systems.
    std::set<Window> owners;
    Atom modal = AtomOf("_NET_WM_STATE_MODAL");
    for (Window window : stack) {
      Window owner = 0;
      if (!XGetTransientForHint(display_.get(), window, &owner) || owner == 0 || owner == root_)
        continue;
      if (IsShown(window) && HasState(window, modal)) owners.insert(owner);
    }
    std::vector<WindowInfo> windows;
    for (Window window : stack) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_.get(), window, &attributes)) continue;
      WindowInfo info;
      info.id = window;
      info.title = Title(window);
      long wmState = WmState(window);
      info.minimised = wmState == IconicState || HasState(window, AtomOf("_NET_WM_STATE_HIDDEN"));
      info.visible = !info.minimised && (wmState == NormalState ||
                                         (wmState < 0 && attributes.map_state == IsViewable));
      info.disabled = owners.count(window) != 0;
      windows.push_back(std::move(info));
    }
    return windows;
  }

  WindowId Foreground() override {
    std::vector<unsigned long> active;
    if (ReadCardinals(root_, AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW, active))
      return active.empty() ? 0 : active[0];
    // No window manager that says which window is active: the focus's top-level window.
    Window focus;
    int revert;
    XGetInputFocus(display_.get(), &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == root_) return 0;
    return TopLevelOf(focus);
  }

  std::string Title(WindowId window) override {
    std::string title;
    if (ReadBytes(window, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"), title)) return title;
    XTextProperty property{};
    if (!XGetWMName(display_.get(), window, &property) || property.value == nullptr) return {};
    std::unique_ptr<void, XFreer> owned(property.value);
    std::string_view raw(reinterpret_cast<const char*>(property.value), property.nitems);
    if (property.encoding == XA_STRING) return Latin1ToUtf8(raw);
    if (property.encoding == AtomOf("UTF8_STRING")) return std::string(raw);
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_.get(), &property, &list, &count) >= Success &&
        list != nullptr) {
      if (count > 0 && list[0] != nullptr) title = list[0];
      XFreeStringList(list);
    }
    return title;
  }

  bool Act(WindowId window, WindowCommand command) override {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_.get(), window, &attributes)) return false;
    switch (command) {
      case WindowCommand::Close:
        Close(window);
        break;
      case WindowCommand::Minimise:
        XIconifyWindow(display_.get(), window, screen_);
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
    XSync(display_.get(), False);
    return true;
  }

  bool Activate(WindowId window) override {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_.get(), window, &attributes)) return false;
    if (HasWindowManager()) {
      // Source 2: a request on the user's behalf, which managers carry out at once.
      SendToRoot(window, AtomOf("_NET_ACTIVE_WINDOW"), 2, CurrentTime, Foreground(), 0);
    } else {
      XMapRaised(display_.get(), window);
      XSetInputFocus(display_.get(), window, RevertToParent, CurrentTime);
    }
    XSync(display_.get(), False);
    return true;
  }

  bool IsOpen(WindowId window) override {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_.get(), window, &attributes)) return false;
    std::vector<unsigned long> clients;
    if (ReadCardinals(root_, AtomOf("_NET_CLIENT_LIST"), XA_WINDOW, clients))
      return std::find(clients.begin(), clients.end(), window) != clients.end();
    return attributes.map_state == IsViewable || WmState(window) == IconicState;
  }

  bool Frame(WindowId window, Rect& outer, int& frameWidth) override {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_.get(), window, &attributes)) return false;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(display_.get(), window, root_, 0, 0, &x, &y, &child)) return false;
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

  int ProcessId(WindowId window) override {
    std::vector<unsigned long> pid;
    if (!ReadCardinals(window, AtomOf("_NET_WM_PID"), XA_CARDINAL, pid) || pid.empty()) return 0;
    return static_cast<int>(pid[0]);
  }

  bool Contains(WindowId outer, WindowId inner) override {
    Window window = inner;
    for (int depth = 0; depth < 64 && window != 0 && window != root_; ++depth) {
      if (window == outer) return true;
      window = ParentOf(window);
    }
    return false;
  }

  void Sync() override {
    XSync(display_.get(), False);
    DrainEvents();
  }

 private:
  Atom AtomOf(const char* name) {
    auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    Atom atom = XInternAtom(display_.get(), name, False);
    atoms_.emplace(name, atom);
    return atom;
  }

  // A property of 32-bit items (windows, atoms, cardinals); false when absent.
  bool ReadCardinals(Window window, Atom property, Atom type, std::vector<unsigned long>& items) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), window, property, 0, 1 << 16, False, type, &actualType,
                           &format, &count, &after, &data) != Success)
      return false;
    std::unique_ptr<void, XFreer> owned(data);
    if (actualType != type || format != 32 || data == nullptr) return false;
    // Xlib hands 32-bit items over as longs.
    const long* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
    for (unsigned long& item : items) item &= 0xFFFFFFFFul;
    return true;
  }

  bool ReadBytes(Window window, Atom property, Atom type, std::string& text) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), window, property, 0, 1 << 16, False, type, &actualType,
                           &format, &count, &after, &data) != Success)
      return false;
    std::unique_ptr<void, XFreer> owned(data);
    if (actualType != type || format != 8 || data == nullptr) return false;
    text.assign(reinterpret_cast<const char*>(data), count);
    return true;
  }

  bool HasWindowManager() {
    std::vector<unsigned long> check;
    return ReadCardinals(root_, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, check) &&
           !check.empty() && check[0] != 0;
  }

  // The top-level windows, top first: the manager's stacking list, or without one the
  // root's shown children.
  std::vector<Window> StackingTopFirst() {
    std::vector<unsigned long> clients;
    std::vector<Window> windows;
    if (ReadCardinals(root_, AtomOf("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, clients)) {
      windows.assign(clients.rbegin(), clients.rend());
      return windows;
    }
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_.get(), root_, &rootReturn, &parent, &children, &count)) return {};
    std::unique_ptr<void, XFreer> owned(children);
    for (unsigned i = count; i-- > 0;) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_.get(), children[i], &attributes) &&
          !attributes.override_redirect)
        windows.push_back(children[i]);
    }
    return windows;
  }

  // WM_STATE's state field, -1 when the window has none.
  long WmState(Window window) {
    std::vector<unsigned long> values;
    Atom wmState = AtomOf("WM_STATE");
    if (!ReadCardinals(window, wmState, wmState, values) || values.empty()) return -1;
    return static_cast<long>(values[0]);
  }

  bool HasState(Window window, Atom state) {
    std::vector<unsigned long> states;
    if (!ReadCardinals(window, AtomOf("_NET_WM_STATE"), XA_ATOM, states)) return false;
    return std::find(states.begin(), states.end(), state) != states.end();
  }

  bool IsShown(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_.get(), window, &attributes) &&
           attributes.map_state == IsViewable;
  }

  Window ParentOf(Window window) {
    Window rootReturn, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_.get(), window, &rootReturn, &parent, &children, &count)) return 0;
    if (children != nullptr) XFree(children);
    return parent;
  }

  Window TopLevelOf(Window window) {
    for (int depth = 0; depth < 64; ++depth) {
      Window parent = ParentOf(window);
      if (parent == 0 || parent == root_) return window;
      window = parent;
    }
    return window;
  }

  void SendToRoot(Window window, Atom type, long a, long b, long c, long d) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    XSendEvent(display_.get(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }

  // Adds (1) or removes (0) two _NET_WM_STATE flags.
  void ChangeState(Window window, long action, const char* first, const char* second) {
    SendToRoot(window, AtomOf("_NET_WM_STATE"), action, static_cast<long>(AtomOf(first)),
               static_cast<long>(AtomOf(second)), 2);
  }

  void Close(Window window) {
    if (HasWindowManager()) {
      SendToRoot(window, AtomOf("_NET_CLOSE_WINDOW"), CurrentTime, 2, 0, 0);
      return;
    }
    // Without a manager, the window's own close request, when it takes one.
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display_.get(), window, &protocols, &count)) return;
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
    XSendEvent(display_.get(), window, False, NoEventMask, &event);
  }

  // The keyboard map.

  void DrainEvents() {
    Display* d = display_.get();
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        keymapStale_ = true;
      } else if (hasXkb_ && event.type == xkbEvent_) {
        keymapStale_ = true;
      }
    }
  }

  void LoadKeymapIfChanged() {
    DrainEvents();
    if (keyboard_ && !keymapStale_) return;
    keymapStale_ = false;
    choices_.clear();
    places_.clear();
    bool findSpares = spareKeycodes_.empty();
    keyboard_.reset();
    modifierMap_.reset(XGetModifierMapping(display_.get()));
    if (!hasXkb_) return;
    keyboard_.reset(XkbGetMap(display_.get(), XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    if (!keyboard_) return;
    XkbGetNames(display_.get(), XkbKeyNamesMask, keyboard_.get());
    XkbStateRec state{};
    XkbGetState(display_.get(), XkbUseCoreKbd, &state);
    group_ = state.group;
    XkbDescPtr xkb = keyboard_.get();
    for (int keycode = xkb->max_key_code; keycode >= xkb->min_key_code; --keycode) {
      KeyCode code = static_cast<KeyCode>(keycode);
      if (xkb->names != nullptr && xkb->names->keys != nullptr) {
        std::string place(xkb->names->keys[keycode].name,
                          strnlen(xkb->names->keys[keycode].name, XkbKeyNameLength));
        if (!place.empty()) places_[place] = code;
      }
      int groups = XkbKeyNumGroups(xkb, code);
      bool bound = false;
      if (groups > 0) {
        int group = group_ % groups;
        XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, group);
        int width = XkbKeyGroupWidth(xkb, code, group);
        for (int level = 0; level < width; ++level) {
          KeySym keysym = XkbKeySymEntry(xkb, code, level, group);
          if (keysym == NoSymbol) continue;
          bound = true;
          unsigned mods = 0;
          if (!ModsOfLevel(type, level, mods)) continue;
          auto [at, added] = choices_.try_emplace(keysym, KeyChoice{code, mods, level});
          const KeyChoice& old = at->second;
          // Fewer modifiers win, then the lower level, then the lower key code.
          if (!added && (BitCount(mods) < BitCount(old.mods) ||
                         (BitCount(mods) == BitCount(old.mods) && level <= old.level)))
            at->second = KeyChoice{code, mods, level};
        }
      }
      if (findSpares && !bound && spareKeycodes_.size() < kSpareKeys && !IsInModifierMap(code))
        spareKeycodes_.push_back(code);
    }
  }

  // The modifiers that select a level of a key type, never with Lock: typing must not
  // depend on Caps Lock's state.
  static bool ModsOfLevel(XkbKeyTypePtr type, int level, unsigned& mods) {
    if (level == 0) {
      mods = 0;
      return true;
    }
    bool found = false;
    for (int i = 0; i < type->map_count; ++i) {
      const XkbKTMapEntryRec& entry = type->map[i];
      if (!entry.active || entry.level != level || (entry.mods.mask & LockMask)) continue;
      if (!found || BitCount(entry.mods.mask) < BitCount(mods)) mods = entry.mods.mask;
      found = true;
    }
    return found;
  }

  bool IsInModifierMap(KeyCode keycode) {
    if (!modifierMap_) return false;
    int count = 8 * modifierMap_->max_keypermod;
    return std::find(modifierMap_->modifiermap, modifierMap_->modifiermap + count, keycode) !=
           modifierMap_->modifiermap + count;
  }

  KeySym BaseKeysym(KeyCode keycode, int level) {
    XkbDescPtr xkb = keyboard_.get();
    if (xkb == nullptr) return NoSymbol;
    int groups = XkbKeyNumGroups(xkb, keycode);
    if (groups == 0) return NoSymbol;
    int group = group_ % groups;
    if (level >= XkbKeyGroupWidth(xkb, keycode, group)) return NoSymbol;
    return XkbKeySymEntry(xkb, keycode, level, group);
  }

  // The keys to hold for a modifier mask: for each bit, a key of the modifier map that
  // is not Mode_switch (whose group change would select other symbols altogether).
  bool ModifierKeys(unsigned mods, std::vector<KeyCode>& keys) {
    if (mods == 0) return true;
    if (!modifierMap_) return false;
    for (int bit = 0; bit < 8; ++bit) {
      if (!(mods & (1u << bit))) continue;
      KeyCode chosen = 0;
      for (int i = 0; i < modifierMap_->max_keypermod && chosen == 0; ++i) {
        KeyCode keycode = modifierMap_->modifiermap[bit * modifierMap_->max_keypermod + i];
        if (keycode != 0 && BaseKeysym(keycode, 0) != XK_Mode_switch) chosen = keycode;
      }
      if (chosen == 0) return false;
      keys.push_back(chosen);
    }
    return true;
  }

  const KeyChoice* ChoiceFor(char32_t character) {
    for (KeySym keysym : {KeysymOf(character), static_cast<KeySym>(0x1000000 | character)}) {
      auto found = choices_.find(keysym);
      if (found != choices_.end()) return &found->second;
    }
    return nullptr;
  }

  void PressWith(KeyCode keycode, const std::vector<KeyCode>& modifiers) {
    Display* d = display_.get();
    for (KeyCode modifier : modifiers) XTestFakeKeyEvent(d, modifier, True, CurrentTime);
    XTestFakeKeyEvent(d, keycode, True, CurrentTime);
    XTestFakeKeyEvent(d, keycode, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
      XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XSync(d, False);
  }

  // A character no key gives: bound to one of the key codes at the top of the range that
  // have no symbols. The symbol goes on both levels, or X would take it as a lower and
  // upper case pair and type the capital small. A receiving program looks the symbol up
  // when it handles the key, which may be well after the key was sent, so a binding stays
  // until its key code is needed again (the spare keys are taken in turn) or until the
  // connection closes; the waits let programs read the changed map before the key.
  bool TypeThroughSpareKey(KeySym keysym) {
    if (spareKeycodes_.empty()) return false;
    Display* d = display_.get();
    KeyCode keycode = spareKeycodes_[nextSpare_];
    nextSpare_ = (nextSpare_ + 1) % spareKeycodes_.size();
    KeySym symbols[2] = {keysym, keysym};
    XChangeKeyboardMapping(d, keycode, 2, symbols, 1);
    boundSpares_.insert(keycode);
    keymapStale_ = true;
    XSync(d, False);
    usleep(kSpareKeyWaitUs);
    XTestFakeKeyEvent(d, keycode, True, CurrentTime);
    XTestFakeKeyEvent(d, keycode, False, CurrentTime);
    XSync(d, False);
    usleep(kSpareKeyWaitUs);
    return true;
  }

  void UnbindSpareKeys() {
    if (!display_ || boundSpares_.empty()) return;
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (KeyCode keycode : boundSpares_)
      XChangeKeyboardMapping(display_.get(), keycode, 2, none, 1);
    boundSpares_.clear();
    XSync(display_.get(), False);
  }

  KeyCode KeycodeOfVirtualKey(uint8_t virtualKey) {
    LoadKeymapIfChanged();
    KeySym keysym = NoSymbol;
    const char* place = nullptr;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
      keysym = XK_a + (virtualKey - 'A');
    } else if (virtualKey >= '0' && virtualKey <= '9') {
      keysym = XK_0 + (virtualKey - '0');
    } else if (const VirtualKeyEntry* entry = EntryOf(virtualKey)) {
      keysym = entry->keysym;
      place = entry->place;
    }
    if (keysym != NoSymbol) {
      auto found = choices_.find(keysym);
      if (found != choices_.end()) return found->second.keycode;
      if (!keyboard_) {
        if (KeyCode keycode = XKeysymToKeycode(display_.get(), keysym)) return keycode;
      }
    }
    if (place != nullptr) {
      auto found = places_.find(place);
      if (found != places_.end()) return found->second;
    }
    return 0;
  }

  // The virtual key a key code stands for: its letter or digit, its named key, or the
  // place it sits at.
  uint8_t VirtualKeyOfKeycode(KeyCode keycode) {
    for (int level = 0; level < 2; ++level) {
      KeySym keysym = BaseKeysym(keycode, level);
      if (keysym >= XK_a && keysym <= XK_z) return static_cast<uint8_t>('A' + (keysym - XK_a));
      if (keysym >= XK_A && keysym <= XK_Z) return static_cast<uint8_t>(keysym);
      if (keysym >= XK_0 && keysym <= XK_9) return static_cast<uint8_t>(keysym);
    }
    KeySym base = BaseKeysym(keycode, 0);
    for (const VirtualKeyEntry& entry : kVirtualKeys)
      if (entry.keysym != NoSymbol && entry.keysym == base) return entry.virtualKey;
    for (const VirtualKeyEntry& entry : kVirtualKeys) {
      if (entry.place == nullptr) continue;
      auto found = places_.find(entry.place);
      if (found != places_.end() && found->second == keycode) return entry.virtualKey;
    }
    return 0;
  }

  static constexpr useconds_t kSpareKeyWaitUs = 25000;
  static constexpr size_t kSpareKeys = 8;
  static constexpr int kButtonWaitSteps = 1500;
  static constexpr useconds_t kButtonWaitStepUs = 2000;

  std::unique_ptr<Display, DisplayCloser> display_;
  int screen_ = 0;
  Window root_ = 0;
  bool hasXkb_ = false;
  bool hasXTest_ = false;
  int xkbEvent_ = 0;
  std::map<std::string, Atom> atoms_;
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

}  // namespace

std::unique_ptr<Desktop> CreateX11() {
  auto desktop = std::make_unique<X11Desktop>();
  if (!desktop->Start()) return nullptr;
  return desktop;
}

}  // namespace host::desktop
