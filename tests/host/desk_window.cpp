// A small X11 client for the desktop tests: a window that reports what it receives, and
// the two sides of the clipboard.
//
//   desk_window window TITLE LOG [options]
//     Shows a window titled TITLE (UTF-8) and appends to LOG, one line each, flushed:
//       ready                   once it is shown
//       press NAME / release NAME   each key event, by key symbol name
//       button N X Y            each button press, at its screen position
//       close                   when asked to close (it then ends, unless --ignore-close)
//       copy                    when it has put its field on the clipboard
//     and writes every character typed into it, as UTF-8, to LOG.text.
//     Options: --ignore-close; --at X Y W H (position and size, default 0 0 600 500);
//     --modal TITLE (a modal dialog over the window); --field TEXT (Ctrl+Insert puts
//     TEXT on the clipboard).
//   desk_window clipboard-get        prints the clipboard's text (UTF-8); status 1 if none
//   desk_window clipboard-leave      asks for the clipboard's text and closes the window
//                                    that was to receive it before any answer can come
//   desk_window clipboard-set TEXT SECONDS   holds TEXT on the clipboard for SECONDS
//   desk_window numlock              prints "on" or "off"
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cp1252.h"

namespace {

// Opened once in main, which also sets the four atoms; every function below reads them, so none
// may run before main has set them.
Display* display;
Atom clipboardAtom, targetsAtom, utf8Atom, propertyAtom;
// The text handed out on selection requests, set by ClipboardSet or by Ctrl+Insert in a window
// that has a field.
std::string clipboardText;

// With only_if_exists False the server creates the atom if it is new, so a name never yet interned
// still gets a usable atom.
Atom AtomOf(const char* name) {
  return XInternAtom(display, name, False);
}

// The character a key symbol types, 0 for none: Latin-1 and Unicode symbols, and the
// few others that Windows-1252 holds.
unsigned long CharacterOf(KeySym keysym) {
  // Printable ASCII and Latin-1 key symbols equal their code points (0xE9 gives 0xE9); Unicode key
  // symbols carry 0x01000000, which the mask strips (0x010020AC gives 0x20AC).
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  if ((keysym & 0xFF000000) == 0x01000000) return keysym & 0x00FFFFFF;
  if (keysym == XK_Return) return '\n';
  // Older key symbols are looked up one by one in this table; a symbol not found gives 0, so the
  // key types nothing.
  struct {
    KeySym keysym;
    unsigned long cp;
  } static const legacy[] = {
      {0x20AC, 0x20AC}, {0xafd, 0x201A}, {0x8f6, 0x0192},  {0xafe, 0x201E}, {0xaae, 0x2026},
      {0xaf1, 0x2020},  {0xaf2, 0x2021}, {0xad5, 0x2030},  {0x1a9, 0x0160}, {0x13bc, 0x0152},
      {0x1ae, 0x017D},  {0xad0, 0x2018}, {0xad1, 0x2019},  {0xad2, 0x201C}, {0xad3, 0x201D},
      {0xae6, 0x2022},  {0xaaa, 0x2013}, {0xaa9, 0x2014},  {0xac9, 0x2122}, {0x1b9, 0x0161},
      {0x13bd, 0x0153}, {0x1be, 0x017E}, {0x13be, 0x0178},
  };
  for (const auto& entry : legacy)
    if (entry.keysym == keysym) return entry.cp;
  return 0;
}

void ServeSelectionRequest(const XSelectionRequestEvent& request) {
  // The reply starts as a refusal (property None) and only a supported target fills it in; it is
  // sent either way, so the requestor never waits for an answer that will not come.
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // A requestor that names no property gets the answer in a property named after the target.
  Atom property = request.property != None ? request.property : request.target;
  if (request.target == targetsAtom) {
    // Asking for TARGETS gets the three targets served here, as 32-bit atoms.
    Atom targets[] = {targetsAtom, utf8Atom, XA_STRING};
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), 3);
    reply.property = property;
  } else if (request.target == utf8Atom || request.target == XA_STRING) {
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(clipboardText.data()),
                    static_cast<int>(clipboardText.size()));
    reply.property = property;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
}

// Returns false once timeoutMs have passed with no event. Events Xlib has already queued come back
// at once; otherwise poll sleeps on the connection for the time left, recomputed on each pass, so
// a wakeup that brings no whole event still keeps within the limit.
bool WaitForEvent(XEvent& event, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (XPending(display) == 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
  XNextEvent(display, &event);
  return true;
}

Window MakeWindow(const std::string& title, int x, int y, int width, int height) {
  // The USPosition and USSize hints ask the window manager to keep the geometry from --at; the
  // title goes both in UTF-8 _NET_WM_NAME and in the older WM_NAME.
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0,
                                      BlackPixel(display, 0), WhitePixel(display, 0));
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XChangeProperty(display, window, AtomOf("_NET_WM_NAME"), utf8Atom, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XStoreName(display, window, title.c_str());
  Atom deleteWindow = AtomOf("WM_DELETE_WINDOW");
  // With WM_DELETE_WINDOW registered, a close arrives as a ClientMessage, which the event loop
  // logs.
  XSetWMProtocols(display, window, &deleteWindow, 1);
  // StructureNotifyMask brings the MapNotify that produces "ready".
  XSelectInput(display, window,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | StructureNotifyMask);
  return window;
}

int RunWindow(int argc, char** argv) {
  std::string title = argv[2];
  std::string logName = argv[3];
  bool ignoreClose = false;
  int x = 0, y = 0, width = 600, height = 500;
  std::string modalTitle, field;
  for (int i = 4; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--ignore-close") {
      ignoreClose = true;
    } else if (option == "--at" && i + 4 < argc) {
      x = std::atoi(argv[++i]);
      y = std::atoi(argv[++i]);
      width = std::atoi(argv[++i]);
      height = std::atoi(argv[++i]);
    } else if (option == "--modal" && i + 1 < argc) {
      modalTitle = argv[++i];
    } else if (option == "--field" && i + 1 < argc) {
      field = argv[++i];
    }
  }
  // The log is opened for appending, so earlier lines stay; a log that cannot be opened ends the
  // program with status 2.
  FILE* log = std::fopen(logName.c_str(), "a");
  if (log == nullptr) return 2;
  auto note = [&](const std::string& line) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
  };
  std::string typed;
  auto saveTyped = [&] {
    FILE* out = std::fopen((logName + ".text").c_str(), "w");
    if (out == nullptr) return;
    std::fwrite(typed.data(), 1, typed.size(), out);
    std::fclose(out);
  };
  // The text file is truncated before the window shows, so a reader never finds text from an
  // earlier run.
  saveTyped();

  Window window = MakeWindow(title, x, y, width, height);
  XMapWindow(display, window);
  Window modal = 0;
  if (!modalTitle.empty()) {
    // The modal dialog sits 50 pixels inside the window at 200 by 100 and is marked transient for
    // it and modal.
    modal = MakeWindow(modalTitle, x + 50, y + 50, 200, 100);
    XSetTransientForHint(display, modal, window);
    Atom state = AtomOf("_NET_WM_STATE_MODAL");
    XChangeProperty(display, modal, AtomOf("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&state), 1);
    XMapWindow(display, modal);
  }
  Atom protocols = AtomOf("WM_PROTOCOLS");
  Atom deleteWindow = AtomOf("WM_DELETE_WINDOW");
  bool ready = false;
  while (true) {
    XEvent event;
    // The loop blocks on each event and leaves only through a close of the main window.
    XNextEvent(display, &event);
    switch (event.type) {
      case MapNotify:
        // Only the first map of the main window counts; the modal's map and later remaps log
        // nothing.
        if (event.xmap.window == window && !ready) {
          ready = true;
          note("ready");
        }
        break;
      case MappingNotify:
        // After a keyboard remap the lookups below would otherwise use the old mapping.
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      case KeyPress:
      case KeyRelease: {
        char buffer[32];
        KeySym keysym = NoSymbol;
        XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
        // The name comes from the unshifted symbol, so Shift+a logs "a"; when that slot is empty
        // the looked-up symbol is used.
        KeySym base = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(base != NoSymbol ? base : keysym);
        note(std::string(event.type == KeyPress ? "press " : "release ") +
             (name != nullptr ? name : "?"));
        if (event.type != KeyPress) break;
        // Ctrl+Insert takes the clipboard only when --field gave text, and it types nothing.
        if (keysym == XK_Insert && (event.xkey.state & ControlMask) && !field.empty()) {
          clipboardText = field;
          XSetSelectionOwner(display, clipboardAtom, window, event.xkey.time);
          note("copy");
          break;
        }
        // Keys held with Ctrl or Alt (Mod1) are logged but type no character.
        if (event.xkey.state & (ControlMask | Mod1Mask)) break;
        if (unsigned long cp = CharacterOf(keysym)) {
          base::AppendUtf8(typed, static_cast<char32_t>(cp));
          // The whole typed text is rewritten after each character, so the file is complete at any
          // moment.
          saveTyped();
        }
        break;
      }
      case ButtonPress:
        // Root coordinates are logged, so the position is on the screen, not in the window.
        note("button " + std::to_string(event.xbutton.button) + " " +
             std::to_string(event.xbutton.x_root) + " " + std::to_string(event.xbutton.y_root));
        break;
      case SelectionRequest:
        ServeSelectionRequest(event.xselectionrequest);
        break;
      case ClientMessage:
        if (event.xclient.message_type == protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
          note("close");
          // A close aimed at the modal dialog, or any close under --ignore-close, is logged and
          // the window stays.
          if (!ignoreClose && event.xclient.window == window) {
            std::fclose(log);
            return 0;
          }
        }
        break;
      default:
        break;
    }
  }
}

int ClipboardGet() {
  // An unmapped one-pixel window receives the answer: the owner is asked to put the text, as
  // UTF8_STRING, in this program's own property on it.
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(display, clipboardAtom, utf8Atom, propertyAtom, window, CurrentTime);
  XFlush(display);
  XEvent event;
  // Each wait allows three seconds and other events are skipped; no answer in time gives status 1.
  while (WaitForEvent(event, 3000)) {
    if (event.type != SelectionNotify) continue;
    // A None property means there is no owner or it refused the request.
    if (event.xselection.property == None) return 1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Up to 1 << 20 32-bit units are read and the property is deleted as it is read.
    XGetWindowProperty(display, window, propertyAtom, 0, 1 << 20, True, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    if (data == nullptr) return 1;
    std::fwrite(data, 1, count, stdout);
    XFree(data);
    return 0;
  }
  return 1;
}

int ClipboardLeave() {
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(display, clipboardAtom, utf8Atom, propertyAtom, window, CurrentTime);
  // The window is destroyed right after the request and XSync sends both before the program exits,
  // so the owner's answer has no window to reach.
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

int ClipboardSet(const char* text, int seconds) {
  clipboardText = text;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, clipboardAtom, window, CurrentTime);
  // Another client may have taken the clipboard at the same moment; the program then ends with
  // status 1 without printing "ready".
  if (XGetSelectionOwner(display, clipboardAtom) != window) return 1;
  // "ready" on stdout tells the caller that the text can be asked for from now on.
  std::printf("ready\n");
  std::fflush(stdout);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  XEvent event;
  // Requests are served until the time runs out or another client takes the clipboard
  // (SelectionClear).
  while (std::chrono::steady_clock::now() < end) {
    if (!WaitForEvent(event, 200)) continue;
    if (event.type == SelectionRequest) ServeSelectionRequest(event.xselectionrequest);
    if (event.type == SelectionClear) break;
  }
  return 0;
}

int NumLock() {
  XkbStateRec state;
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return 1;
  // The Num Lock symbol's modifier bits are looked up; 0 means no modifier carries it, which
  // prints "off".
  unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  std::printf("%s\n", mask != 0 && (state.locked_mods & mask) ? "on" : "off");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Missing arguments or no display give status 2, as does an unknown mode; window mode needs both
  // TITLE and LOG.
  if (argc < 2) return 2;
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "desk_window: no X display\n");
    return 2;
  }
  clipboardAtom = AtomOf("CLIPBOARD");
  targetsAtom = AtomOf("TARGETS");
  utf8Atom = AtomOf("UTF8_STRING");
  propertyAtom = AtomOf("DESK_WINDOW_SELECTION");
  std::string mode = argv[1];
  if (mode == "window" && argc >= 4) return RunWindow(argc, argv);
  if (mode == "clipboard-get") return ClipboardGet();
  if (mode == "clipboard-leave") return ClipboardLeave();
  if (mode == "numlock") return NumLock();
  if (mode == "clipboard-set" && argc >= 4) return ClipboardSet(argv[2], std::atoi(argv[3]));
  return 2;
}
