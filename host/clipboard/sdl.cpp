// The system clipboard through SDL, which holds its video subsystem open while in use.
#include <SDL.h>

#include <cstdio>

#include "host/clipboard/clipboard.h"
#include "host/system/desktop_display.h"
#include "host/system/x11_errors.h"

namespace host::clipboard {

std::unique_ptr<Clipboard> CreateInProcessClipboard();

namespace {

// Keeps SDL's video subsystem initialised for the life of the clipboard.
class VideoSubsystem {
 public:
  VideoSubsystem() {
    // Without a desktop display SDL would pick a driver that has no clipboard to share.
    host::system::DesktopDisplay desktop = host::system::FindDesktopDisplay();
    if (!desktop.Any()) return;
    if (const char* driver = desktop.OnlyDriver()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // Ours before SDL's and after it: see the display's SdlVideo.
    host::system::HandleXErrors();
    ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    host::system::HandleXErrors();
  }
  ~VideoSubsystem() {
    if (!ok_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    host::system::HandleXErrors();
  }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// A text that SDL allocated, freed with SDL_free.
class SdlText {
 public:
  explicit SdlText(char* text) : text_(text) {}
  ~SdlText() { SDL_free(text_); }
  SdlText(const SdlText&) = delete;
  SdlText& operator=(const SdlText&) = delete;
  const char* get() const { return text_; }

 private:
  char* text_;
};

class SdlClipboard final : public Clipboard {
 public:
  const char* Name() const override { return "sdl"; }
  bool ok() const { return video_.ok(); }
  bool Put(std::string_view text) override {
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
  }
  bool Get(std::string& text) override {
    text.clear();
    if (!SDL_HasClipboardText()) return true;
    SdlText held(SDL_GetClipboardText());
    if (held.get() == nullptr) return false;
    text = held.get();
    return true;
  }

 private:
  VideoSubsystem video_;
};

}  // namespace

std::unique_ptr<Clipboard> CreateClipboard(Kind kind) {
  if (kind == Kind::System) {
    auto sdl = std::make_unique<SdlClipboard>();
    if (sdl->ok()) return sdl;
    std::fprintf(stderr, "clipboard: system clipboard not available, using in-process\n");
  }
  return CreateInProcessClipboard();
}

}  // namespace host::clipboard
