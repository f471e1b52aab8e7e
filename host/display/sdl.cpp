// The SDL2 display: a real window with the grid drawn by SDL2_ttf into its surface.
//
// Test door: ORVALO_SCREENSHOT names a BMP file that receives the window's pixels when
// the window closes.
#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "base/cp1252.h"
#include "host/display/display.h"
#include "host/display/font.h"
#include "host/display/loop_client.h"
#include "host/display/x11_loss.h"
#include "host/system/desktop_display.h"
#include "host/system/x11_errors.h"

// Last: it brings in X11's headers, whose macros (None, ...) clash with our names.
#include <SDL_syswm.h>

namespace host::display {
namespace {

// SDL turns SIGINT and SIGTERM into a quit event, but only at its next look at its
// queue; the loop may be asleep then, on any thread the signal reaches.  So the handlers
// SDL installed are wrapped: after SDL's, a write to this descriptor wakes the loop, which
// takes SDL's events.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};
int signalWakeFd = -1;
struct sigaction sdlHandlers[2];

void OnQuitSignal(int signal) {
  for (size_t i = 0; i < 2; ++i) {
    if (kQuitSignals[i] != signal) continue;
    void (*handler)(int) = sdlHandlers[i].sa_handler;
    if (!(sdlHandlers[i].sa_flags & SA_SIGINFO) && handler != SIG_DFL && handler != SIG_IGN &&
        handler != nullptr)
      handler(signal);
  }
  uint64_t one = 1;
  ssize_t written = write(signalWakeFd, &one, sizeof one);
  (void)written;
}

void WrapQuitSignals() {
  if (signalWakeFd < 0) signalWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (size_t i = 0; i < 2; ++i) {
    struct sigaction wrapped {};
    wrapped.sa_handler = OnQuitSignal;
    sigemptyset(&wrapped.sa_mask);
    wrapped.sa_flags = SA_RESTART;
    sigaction(kQuitSignals[i], &wrapped, &sdlHandlers[i]);
  }
}

void UnwrapQuitSignals() {
  for (size_t i = 0; i < 2; ++i) {
    struct sigaction current {};
    sigaction(kQuitSignals[i], nullptr, &current);
    if (current.sa_handler == OnQuitSignal) sigaction(kQuitSignals[i], &sdlHandlers[i], nullptr);
  }
}

constexpr const char* kFallbackFace = "DejaVu Sans Mono";
constexpr int kFallbackWeight = 700;

// SDL's video subsystem and SDL_ttf, initialised for the life of the backend.
class SdlVideo {
 public:
  SdlVideo() {
    // SDL puts its own handler of X errors in place, which ends the program at the first,
    // and gives back the one it found when its video stops. Ours is in place before, so
    // that what SDL gives back, and what its handler hands errors on to, is ours too.
    host::system::HandleXErrors();
    ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    host::system::HandleXErrors();
    if (ok_ && TTF_Init() != 0) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      ok_ = false;
    }
  }
  ~SdlVideo() {
    if (!ok_) return;
    TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    host::system::HandleXErrors();
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct FontDeleter {
  void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using FontHandle = std::unique_ptr<TTF_Font, FontDeleter>;

// A font at one size, with its rendered glyphs kept for reuse.
struct SizedFont {
  FontHandle font;
  int cellWidth = 0;
  int cellHeight = 0;
  int ascent = 0;
  std::map<uint8_t, SurfaceHandle> glyphs;

  SDL_Surface* Glyph(uint8_t c) {
    auto found = glyphs.find(c);
    if (found != glyphs.end()) return found->second.get();
    SDL_Surface* rendered = nullptr;
    char32_t cp = base::Cp1252ToCodePoint(c);
    if (c > ' ' && cp >= 0x20 && TTF_GlyphIsProvided32(font.get(), static_cast<Uint32>(cp)))
      rendered =
          TTF_RenderGlyph32_Blended(font.get(), static_cast<Uint32>(cp), {255, 255, 255, 255});
    return glyphs.emplace(c, SurfaceHandle(rendered)).first->second.get();
  }
};

SDL_Color ToColor(uint32_t rgb) {
  return SDL_Color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                   static_cast<Uint8>(rgb), 255};
}

Key KeyOf(const SDL_Keysym& sym, char& symbol) {
  symbol = 0;
  SDL_Keycode code = sym.sym;
  if (code >= SDLK_a && code <= SDLK_z) {
    symbol = static_cast<char>('A' + (code - SDLK_a));
    return Key::Letter;
  }
  if (code >= SDLK_0 && code <= SDLK_9) {
    symbol = static_cast<char>('0' + (code - SDLK_0));
    return Key::Digit;
  }
  bool numLock = (sym.mod & KMOD_NUM) != 0;
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_F1:
      return Key::F1;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F3:
      return Key::F3;
    case SDLK_F4:
      return Key::F4;
    case SDLK_F5:
      return Key::F5;
    case SDLK_F6:
      return Key::F6;
    case SDLK_F7:
      return Key::F7;
    case SDLK_F8:
      return Key::F8;
    case SDLK_F9:
      return Key::F9;
    case SDLK_F10:
      return Key::F10;
    case SDLK_F11:
      return Key::F11;
    case SDLK_F12:
      return Key::F12;
    case SDLK_PAUSE:
    case SDLK_CANCEL:
      return Key::Break;
    default:
      break;
  }
  // With Ctrl and Alt, X keyboard maps turn the function keys into console switches;
  // the key's position still tells which it is.
  if (sym.scancode >= SDL_SCANCODE_F1 && sym.scancode <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sym.scancode - SDL_SCANCODE_F1));
  // The keypad's own keys move the cursor while Num Lock is off.
  if (!numLock) {
    switch (code) {
      case SDLK_KP_8:
        return Key::Up;
      case SDLK_KP_2:
        return Key::Down;
      case SDLK_KP_4:
        return Key::Left;
      case SDLK_KP_6:
        return Key::Right;
      case SDLK_KP_7:
        return Key::Home;
      case SDLK_KP_1:
        return Key::End;
      case SDLK_KP_9:
        return Key::PageUp;
      case SDLK_KP_3:
        return Key::PageDown;
      case SDLK_KP_0:
        return Key::Insert;
      case SDLK_KP_PERIOD:
        return Key::Delete;
      default:
        break;
    }
  }
  return Key::Other;
}

// Scales a cell of width by height pixels down, keeping its proportions, until columns by
// rows of them fit in the space given.
void FitCells(int spaceWidth, int spaceHeight, int columns, int rows, int& width, int& height) {
  if (spaceWidth <= 0 || spaceHeight <= 0) return;
  if (columns * width <= spaceWidth && rows * height <= spaceHeight) return;
  // In whole numbers, so that a cell that exactly fits is never a pixel short.
  if (static_cast<int64_t>(spaceWidth) * rows * height <=
      static_cast<int64_t>(spaceHeight) * columns * width) {
    int fitted = spaceWidth / columns;
    height = height * fitted / width;
    width = fitted;
  } else {
    int fitted = spaceHeight / rows;
    width = width * fitted / height;
    height = fitted;
  }
  width = std::max(width, 4);
  height = std::max(height, 6);
}

// The frame the window manager will put around the window (title bar and borders), asked
// for before the window is shown: SDL learns it only once the window is on the screen,
// too late to fit the grid, whose last row then lay under the screen's edge.  A window
// manager that follows the EWMH hints answers _NET_REQUEST_FRAME_EXTENTS by setting
// _NET_FRAME_EXTENTS on the window; false when there is none, or no answer comes.
bool AskFrameExtents(SDL_Window* window, int& top, int& left, int& bottom, int& right) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  ::Window id = info.info.x11.window;
  ::Window root = DefaultRootWindow(display);
  Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  // Only a window manager that says it answers is asked, so that a display without one
  // does not wait.
  bool answers = false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) answers = answers || atoms[i] == request;
    }
    XFree(data);
  }
  if (!answers) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  for (int tries = 0; tries < 50; ++tries) {
    data = nullptr;
    if (XGetWindowProperty(display, id, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      bool got = format == 32 && count == 4;
      if (got) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        left = static_cast<int>(values[0]);
        right = static_cast<int>(values[1]);
        top = static_cast<int>(values[2]);
        bottom = static_cast<int>(values[3]);
      }
      XFree(data);
      if (got) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

Modifiers ModifiersOf(Uint16 mod) {
  Modifiers mods;
  mods.shift = (mod & KMOD_SHIFT) != 0;
  mods.ctrl = (mod & KMOD_CTRL) != 0;
  mods.alt = (mod & KMOD_ALT) != 0;
  return mods;
}

class SdlBackend final : public Backend, public LoopClient {
 public:
  bool Start() {
    // Only the desktop drivers make a window a user can see; without a display SDL
    // would fall back to drivers that draw nowhere.
    host::system::DesktopDisplay desktop = host::system::FindDesktopDisplay();
    if (!desktop.Any()) return false;
    if (const char* driver = desktop.OnlyDriver()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // The window is drawn on its plain framebuffer (shared memory under X11).  Left to
    // choose, SDL opens an OpenGL context to probe the graphics card first, which under a
    // software OpenGL took half a second of start-up; a text grid gains nothing from it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    video_ = std::make_unique<SdlVideo>();
    if (!video_->ok()) {
      video_.reset();
      return false;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    return true;
  }

  const char* Name() const override { return "sdl"; }
  bool StaysAfterEnd() const override { return true; }
  bool HasSystemClipboard() const override { return true; }

  uint64_t WindowId() const override {
    if (!window_) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_.get(), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
  }

  bool Open(const GridView& grid, const WindowSettings& settings, std::string_view title) override {
    grid_ = grid;
    settings_ = settings;
    SDL_Rect work{0, 0, 1024, 734};
    if (SDL_GetDisplayUsableBounds(0, &work) != 0 || work.w <= 0 || work.h <= 0)
      work = SDL_Rect{0, 0, 1024, 734};
    // Halves round to even, as the work-area rule asks.
    int width = settings.charWidth > 0 ? settings.charWidth
                                       : static_cast<int>(std::nearbyint(work.w / 1024.0 * 13));
    int height = settings.charHeight > 0 ? settings.charHeight
                                         : static_cast<int>(std::nearbyint(work.h / 734.0 * 28));
    width = std::clamp(width, 4, 200);
    height = std::clamp(height, 6, 400);

    CatchDisplayLoss();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (settings.maximised) flags |= SDL_WINDOW_MAXIMIZED;
    window_.reset(SDL_CreateWindow(Utf8(title).c_str(), work.x, work.y, grid.columns * width,
                                   grid.rows * height, flags));
    if (!window_) {
      std::fprintf(stderr, "display: cannot create the window: %s\n", SDL_GetError());
      return false;
    }
    // The grid must fit the work area with the window's frame: larger cells are scaled
    // down, keeping their proportions, so no column or row is ever off the screen.
    int top = 0, left = 0, bottom = 0, right = 0;
    bool asked = AskFrameExtents(window_.get(), top, left, bottom, right);
    if (!asked && SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0)
      top = left = bottom = right = 0;
    FitCells(work.w - left - right, work.h - top - bottom, grid.columns, grid.rows, width, height);
    if (!OpenFonts(width, height)) {
      window_.reset();
      return false;
    }
    const SizedFont& cell = *fonts_.at(1);
    int windowWidth = grid.columns * cell.cellWidth;
    int windowHeight = grid.rows * cell.cellHeight;
    SDL_SetWindowSize(window_.get(), windowWidth, windowHeight);
    // Centred in the work area, and never outside it.
    int x = work.x + left + std::max(0, (work.w - left - right - windowWidth) / 2);
    int y = work.y + top + std::max(0, (work.h - top - bottom - windowHeight) / 2);
    // SDL places the frame's corner there when it knows the frame itself; the frame we
    // asked for is not known to it, so the frame's corner is given.
    if (asked)
      SDL_SetWindowPosition(window_.get(), x - left, y - top);
    else
      SDL_SetWindowPosition(window_.get(), x, y);
    SDL_SetWindowMinimumSize(window_.get(), 16 * cell.cellWidth, 4 * cell.cellHeight);
    SDL_SetWindowMaximumSize(window_.get(), std::min(windowWidth, work.w),
                             std::min(windowHeight, work.h));
    SDL_ShowWindow(window_.get());
    SDL_StartTextInput();
    dirty_ = true;
    PaintIfDirty();
    return true;
  }

  void Close() override {
    Detach();
    if (!window_) return;
    PaintIfDirty();
    const char* shot = std::getenv("ORVALO_SCREENSHOT");
    if (shot != nullptr && *shot != '\0') {
      SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
      if (surface == nullptr || SDL_SaveBMP(surface, shot) != 0)
        std::fprintf(stderr, "ORVALO_SCREENSHOT: cannot write %s\n", shot);
    }
    SDL_StopTextInput();
    fonts_.clear();
    pictureSurface_.reset();
    window_.reset();
    pending_.clear();
  }

  void SetTitle(std::string_view title) override {
    if (window_) SDL_SetWindowTitle(window_.get(), Utf8(title).c_str());
  }

  void Show(ShowCommand command) override {
    if (!window_) return;
    switch (command) {
      case ShowCommand::Normal:
        SDL_ShowWindow(window_.get());
        break;
      case ShowCommand::Maximised:
        SDL_MaximizeWindow(window_.get());
        break;
      case ShowCommand::Restore:
        SDL_RestoreWindow(window_.get());
        break;
      case ShowCommand::Hide:
        SDL_HideWindow(window_.get());
        break;
      case ShowCommand::RestoreToTop:
        SDL_RestoreWindow(window_.get());
        SDL_RaiseWindow(window_.get());
        break;
    }
  }

  void PaintStretch(int row, int firstColumn, int endColumn) override {
    if (!window_ || dirty_) return;  // a full repaint is already due
    SDL_Surface* surface = Surface();
    if (surface == nullptr) return;
    firstColumn = std::clamp(firstColumn, 0, grid_.columns);
    endColumn = std::clamp(endColumn, firstColumn, grid_.columns);
    if (row < 0 || row >= grid_.rows || firstColumn == endColumn) return;
    PaintCells(surface, row, firstColumn, endColumn);
    const SizedFont& cell = *fonts_.at(1);
    SDL_Rect rect{firstColumn * cell.cellWidth, row * cell.cellHeight,
                  (endColumn - firstColumn) * cell.cellWidth, cell.cellHeight};
    PaintPicture(surface, &rect);
    if (caretShown_ && caretRow_ == row) PaintCaret(surface);
    SDL_UpdateWindowSurfaceRects(window_.get(), &rect, 1);
  }

  void InvalidateAll() override { dirty_ = true; }

  void SetCaret(bool shown, int column, int row) override {
    if (!window_) return;
    bool wasShown = caretShown_;
    int oldColumn = caretColumn_, oldRow = caretRow_;
    caretShown_ = shown;
    caretColumn_ = std::min(column, grid_.columns - 1);
    caretRow_ = row;
    if (wasShown) PaintStretch(oldRow, oldColumn, oldColumn + 1);
    if (shown) PaintStretch(caretRow_, caretColumn_, caretColumn_ + 1);
  }

  void ShowMagnifiedLine(const MagnifiedLine& line) override {
    if (!window_) return;
    PaintIfDirty();
    SDL_Surface* surface = Surface();
    SizedFont* font = FontFor(line.factor);
    if (surface == nullptr || font == nullptr) return;
    const SizedFont& cell = *fonts_.at(1);
    int x = 0;
    int y = line.row * cell.cellHeight;
    auto draw = [&](const std::string& text, uint8_t colour) {
      for (char c : text) {
        PaintCell(surface, *font, x, y, static_cast<uint8_t>(c),
                  ColourOf(grid_.colourTable, colour),
                  ColourOf(grid_.colourTable, line.backColour));
        x += font->cellWidth;
      }
    };
    draw(line.before, line.textColour);
    draw(line.cursor, line.cursorColour);
    draw(line.rest, line.textColour);
    SDL_Rect rect{0, y, std::min(x, surface->w), font->cellHeight};
    SDL_UpdateWindowSurfaceRects(window_.get(), &rect, 1);
  }

  void SetPicture(const Picture* picture) override {
    pictureSurface_.reset();
    if (picture == nullptr || picture->pixels.empty()) return;
    pictureSurface_.reset(SDL_CreateRGBSurfaceWithFormat(0, picture->width, picture->height, 32,
                                                         SDL_PIXELFORMAT_RGB888));
    if (!pictureSurface_) return;
    SDL_LockSurface(pictureSurface_.get());
    for (int y = 0; y < picture->height; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pictureSurface_->pixels) +
                                            y * pictureSurface_->pitch);
      std::copy_n(&picture->pixels[static_cast<size_t>(y) * picture->width], picture->width, row);
    }
    SDL_UnlockSurface(pictureSurface_.get());
    pictureX_ = picture->x;
    pictureY_ = picture->y;
    // The picture shows at once, over whatever is there.
    if (SDL_Surface* surface = Surface(); surface != nullptr && !dirty_) {
      PaintPicture(surface, nullptr);
      SDL_UpdateWindowSurface(window_.get());
    }
  }

  // X's events wake the loop through the connection's descriptor; what SDL or Xlib has
  // already read into its own queue, and a grid waiting to be painted, through a check
  // before every sleep; events other threads push, through a wake-up.
  void Attach(std::function<void()> onInput) override {
    Detach();
    using host::loop::Order;
    xDisplay_ = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ && SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11)
      xDisplay_ = info.info.x11.display;
    if (xDisplay_ != nullptr)
      sources_.push_back(host::loop::AddDescriptor(ConnectionNumber(xDisplay_),
                                                   host::loop::kReadable, Order::Display,
                                                   [onInput](unsigned) { onInput(); }));
    WrapQuitSignals();
    sources_.push_back(host::loop::AddDescriptor(
        signalWakeFd, host::loop::kReadable, Order::Display, [onInput](unsigned) {
          uint64_t count;
          while (read(signalWakeFd, &count, sizeof count) > 0) {
          }
          onInput();
        }));
    loopThread_ = std::this_thread::get_id();
    wake_ = host::loop::AddWake(Order::Display, onInput);
    sources_.push_back(wake_);
    SDL_AddEventWatch(&WatchEvents, this);
    sources_.push_back(host::loop::AddCheck(
        Order::Display,
        [this] { return InputWaiting() ? host::loop::Want::Now : host::loop::Want::No; }, onInput));
  }

  void Detach() override {
    SDL_DelEventWatch(&WatchEvents, this);
    if (!sources_.empty()) UnwrapQuitSignals();
    LoopClient::Detach();
    wake_ = 0;
  }

  bool PollEvent(Event& event) override {
    SDL_Event raw;
    while (pending_.empty() && SDL_PollEvent(&raw)) Translate(raw);
    PaintIfDirty();
    if (pending_.empty()) return false;
    event = pending_.front();
    pending_.pop_front();
    return true;
  }

  bool WaitEvent() override {
    PaintIfDirty();
    if (!pending_.empty()) return true;
    SDL_Event raw;
    if (!SDL_WaitEvent(&raw)) return false;
    Translate(raw);
    return true;
  }

  void PostWake(int message) override {
    if (wakeEvent_ == static_cast<Uint32>(-1)) return;
    SDL_Event wake{};
    wake.type = wakeEvent_;
    wake.user.code = message;
    SDL_PushEvent(&wake);
  }

  Modifiers KeyState() override { return ModifiersOf(static_cast<Uint16>(SDL_GetModState())); }

 private:
  static std::string Utf8(std::string_view text) { return base::Cp1252ToUtf8(text); }

  // Events pushed on the program's thread are taken by the dispatch that pushes them (SDL
  // pushes one at every poll, to mark the poll's end); only another thread's wake the loop.
  static int WatchEvents(void* self, SDL_Event*) {
    auto* backend = static_cast<SdlBackend*>(self);
    if (std::this_thread::get_id() != backend->loopThread_) host::loop::Wake(backend->wake_);
    return 0;
  }

  // True when events wait in a queue of ours, SDL's or Xlib's, or the grid is to be
  // painted; without the X connection's descriptor, SDL is asked to look every time.
  bool InputWaiting() {
    if (dirty_ || !pending_.empty()) return true;
    if (xDisplay_ == nullptr)
      SDL_PumpEvents();
    else if (XEventsQueued(xDisplay_, QueuedAlready) > 0)
      return true;
    // The mark of a poll's end is not an event of ours.
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) > 0 ||
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_POLLSENTINEL + 1, SDL_LASTEVENT) > 0;
  }

  // Opens the grid's font so that a cell is width by height pixels: the height through
  // the point size, the width through the horizontal resolution.
  bool OpenFonts(int width, int height) {
    std::string face = Utf8(settings_.fontFace);
    fontFile_ = FindFontFile(face, settings_.weight);
    if (fontFile_.empty()) {
      fontFile_ = FindFontFile(kFallbackFace, kFallbackWeight);
      std::fprintf(stderr, "display: font \"%s\" not found, using %s Bold\n", face.c_str(),
                   kFallbackFace);
      if (fontFile_.empty()) {
        std::fprintf(stderr, "display: no usable font (%s is missing)\n", kFallbackFace);
        return false;
      }
    }
    FontHandle probe(TTF_OpenFontDPI(fontFile_.c_str(), height, 72, 72));
    if (!probe) {
      std::fprintf(stderr, "display: cannot open font %s: %s\n", fontFile_.c_str(), TTF_GetError());
      return false;
    }
    int naturalHeight = std::max(TTF_FontHeight(probe.get()), 1);
    int naturalAdvance = 0;
    TTF_GlyphMetrics32(probe.get(), 'M', nullptr, nullptr, nullptr, nullptr, &naturalAdvance);
    pointSize_ = std::max(1, height * height / naturalHeight);
    // The advance at the final point size, scaled to the wanted width.
    double advance = std::max(1, naturalAdvance) * static_cast<double>(pointSize_) / height;
    hdpi_ = static_cast<unsigned>(std::clamp(72.0 * width / advance, 8.0, 2000.0));
    cellWidth_ = width;
    cellHeight_ = height;
    return FontFor(1) != nullptr;
  }

  SizedFont* FontFor(int factor) {
    factor = std::clamp(factor, 1, 10);
    auto found = fonts_.find(factor);
    if (found != fonts_.end()) return found->second.get();
    FontHandle font(TTF_OpenFontDPI(fontFile_.c_str(), pointSize_ * factor, hdpi_, 72));
    if (!font) return nullptr;
    auto sized = std::make_unique<SizedFont>();
    sized->font = std::move(font);
    sized->cellWidth = cellWidth_ * factor;
    sized->cellHeight = cellHeight_ * factor;
    sized->ascent = std::min(TTF_FontAscent(sized->font.get()), sized->cellHeight - 2);
    return fonts_.emplace(factor, std::move(sized)).first->second.get();
  }

  SDL_Surface* Surface() { return window_ ? SDL_GetWindowSurface(window_.get()) : nullptr; }

  Uint32 Mapped(SDL_Surface* surface, uint32_t rgb) {
    return SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
  }

  void PaintCell(SDL_Surface* surface, SizedFont& font, int x, int y, uint8_t c, uint32_t fore,
                 uint32_t back) {
    SDL_Rect rect{x, y, font.cellWidth, font.cellHeight};
    SDL_FillRect(surface, &rect, Mapped(surface, back));
    SDL_Surface* glyph = font.Glyph(c);
    if (glyph == nullptr) return;
    SDL_Color colour = ToColor(fore);
    SDL_SetSurfaceColorMod(glyph, colour.r, colour.g, colour.b);
    SDL_Rect source{0, 0, std::min(glyph->w, font.cellWidth), std::min(glyph->h, font.cellHeight)};
    SDL_Rect target{x, y, source.w, source.h};
    SDL_BlitSurface(glyph, &source, surface, &target);
  }

  void PaintCells(SDL_Surface* surface, int row, int first, int end) {
    SizedFont& cell = *fonts_.at(1);
    for (int column = first; column < end; ++column) {
      size_t at = static_cast<size_t>(row) * grid_.columns + column;
      uint8_t attr = grid_.attrs[at];
      PaintCell(surface, cell, column * cell.cellWidth, row * cell.cellHeight, grid_.chars[at],
                ColourOf(grid_.colourTable, attr & 15), ColourOf(grid_.colourTable, attr >> 4));
    }
  }

  void PaintCaret(SDL_Surface* surface) {
    SizedFont& cell = *fonts_.at(1);
    size_t at = static_cast<size_t>(caretRow_) * grid_.columns + caretColumn_;
    SDL_Rect rect{caretColumn_ * cell.cellWidth, caretRow_ * cell.cellHeight + cell.ascent,
                  cell.cellWidth, 2};
    SDL_FillRect(surface, &rect,
                 Mapped(surface, ColourOf(grid_.colourTable, grid_.attrs[at] & 15)));
  }

  void PaintPicture(SDL_Surface* surface, const SDL_Rect* clip) {
    if (!pictureSurface_) return;
    SDL_Rect target{pictureX_, pictureY_, pictureSurface_->w, pictureSurface_->h};
    if (clip != nullptr) {
      SDL_Rect overlap;
      if (!SDL_IntersectRect(&target, clip, &overlap)) return;
    }
    SDL_BlitSurface(pictureSurface_.get(), nullptr, surface, &target);
  }

  void PaintIfDirty() {
    if (!dirty_ || !window_) return;
    SDL_Surface* surface = Surface();
    if (surface == nullptr) return;
    dirty_ = false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (int row = 0; row < grid_.rows; ++row) PaintCells(surface, row, 0, grid_.columns);
    PaintPicture(surface, nullptr);
    if (caretShown_) PaintCaret(surface);
    SDL_UpdateWindowSurface(window_.get());
  }

  void Push(Event event) { pending_.push_back(event); }

  void Translate(const SDL_Event& raw) {
    Event event;
    switch (raw.type) {
      case SDL_QUIT:
        event.type = Event::Type::Close;
        Push(event);
        break;
      case SDL_WINDOWEVENT:
        switch (raw.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            event.type = Event::Type::Close;
            Push(event);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.type = Event::Type::FocusGained;
            event.anyButtonDown = SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
            Push(event);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            event.type = Event::Type::FocusLost;
            Push(event);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            dirty_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        event.key = KeyOf(raw.key.keysym, event.symbol);
        event.mods = ModifiersOf(raw.key.keysym.mod);
        if (raw.type == SDL_KEYUP) {
          event.type = Event::Type::KeyUp;
          Push(event);
          break;
        }
        event.type =
            event.mods.alt && !event.mods.ctrl ? Event::Type::SystemKeyDown : Event::Type::KeyDown;
        Push(event);
        // The keys whose characters SDL does not report as text.
        if (event.mods.alt) break;
        int typed = -1;
        switch (event.key) {
          case Key::Enter:
            typed = 13;
            break;
          case Key::Escape:
            typed = 27;
            break;
          case Key::Tab:
            typed = event.mods.ctrl ? -1 : 9;
            break;
          case Key::Backspace:
            typed = 8;
            break;
          case Key::Letter:
            if (event.mods.ctrl) typed = event.symbol - 'A' + 1;
            break;
          default:
            break;
        }
        if (typed >= 0) {
          Event ch;
          ch.type = Event::Type::Char;
          ch.ch = static_cast<uint8_t>(typed);
          ch.mods = event.mods;
          Push(ch);
        }
        break;
      }
      case SDL_TEXTINPUT: {
        Modifiers mods = KeyState();
        // Alt without Ctrl makes system keys, which type nothing; Ctrl combinations are
        // handled with their key-downs.
        if (mods.ctrl || mods.alt) break;
        std::string text = base::Utf8ToCp1252(raw.text.text);
        for (char c : text) {
          Event ch;
          ch.type = Event::Type::Char;
          ch.ch = static_cast<uint8_t>(c);
          ch.mods = mods;
          Push(ch);
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        event.type = Event::Type::MouseDown;
        if (raw.button.button == SDL_BUTTON_LEFT)
          event.button = MouseButton::Left;
        else if (raw.button.button == SDL_BUTTON_RIGHT)
          event.button = MouseButton::Right;
        else if (raw.button.button == SDL_BUTTON_MIDDLE)
          event.button = MouseButton::Middle;
        else
          break;
        Push(event);
        break;
      case SDL_MOUSEWHEEL: {
        int y = raw.wheel.y;
        if (raw.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        if (y == 0) break;
        event.type = Event::Type::Wheel;
        event.wheel = y > 0 ? 120 : -120;
        Push(event);
        break;
      }
      default:
        if (raw.type == wakeEvent_) {
          event.type = Event::Type::Wake;
          event.message = raw.user.code;
          Push(event);
        }
        break;
    }
  }

  std::unique_ptr<SdlVideo> video_;
  WindowHandle window_;
  GridView grid_;
  WindowSettings settings_;
  std::string fontFile_;
  int pointSize_ = 0;
  unsigned hdpi_ = 72;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  // The grid's font is factor 1; the magnifier's fonts are the larger factors.
  std::map<int, std::unique_ptr<SizedFont>> fonts_;
  SurfaceHandle pictureSurface_;
  int pictureX_ = 0;
  int pictureY_ = 0;
  ::Display* xDisplay_ = nullptr;
  host::loop::SourceId wake_ = 0;
  std::thread::id loopThread_;
  bool dirty_ = false;
  bool caretShown_ = false;
  int caretColumn_ = 0;
  int caretRow_ = 0;
  Uint32 wakeEvent_ = static_cast<Uint32>(-1);
  std::deque<Event> pending_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdl() {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Start()) return nullptr;
  return backend;
}

}  // namespace host::display
