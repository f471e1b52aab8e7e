// The media player over libmpv: one libmpv instance per open device.
//
// libmpv runs threads of its own; none of them ever calls into the program (no wake-up
// callback is set).  Its events are taken and its properties read from the program's
// thread only.
#include <mpv/client.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "host/media/media_player.h"

namespace host::media {
namespace {

struct MpvDestroy {
  void operator()(mpv_handle* handle) const { mpv_terminate_destroy(handle); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvDestroy>;

// The pan filter carries the left and right gains; it is built from numbers only.
std::string PanFilter(double left, double right) {
  char text[160];
  std::snprintf(text, sizeof text,
                "@orvalopan:lavfi=[pan=stereo|FL=%.4f*FL+%.4f*FC|FR=%.4f*FR+%.4f*FC]", left, left,
                right, right);
  return text;
}

class MpvPlayer final : public MediaPlayer {
 public:
  explicit MpvPlayer(MpvHandle handle) : handle_(std::move(handle)) {}

  bool StartLoad(const std::string& target) override {
    const char* command[] = {"loadfile", target.c_str(), nullptr};
    loading_ = mpv_command(handle_.get(), command) >= 0;
    return loading_;
  }

  bool LoadFinished(double waitSeconds, LoadResult& result) override {
    if (!loading_) {
      result = LoadResult::Unplayable;
      return true;
    }
    mpv_event* event = mpv_wait_event(handle_.get(), waitSeconds);
    while (event->event_id != MPV_EVENT_NONE) {
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        loading_ = false;
        result = LoadResult::Loaded;
        return true;
      }
      if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN) {
        loading_ = false;
        result = LoadResult::Unplayable;
        return true;
      }
      event = mpv_wait_event(handle_.get(), 0);
    }
    return false;
  }

  void Poll() override {
    // Nothing the program needs arrives as an event once a file is loaded; the queue is
    // emptied so that it never fills.
    while (mpv_wait_event(handle_.get(), 0)->event_id != MPV_EVENT_NONE) {
    }
  }

  void SetPaused(bool paused) override {
    int flag = paused ? 1 : 0;
    mpv_set_property(handle_.get(), "pause", MPV_FORMAT_FLAG, &flag);
  }

  bool Seek(int64_t ms) override {
    std::string seconds = std::to_string(static_cast<double>(ms) / 1000.0);
    const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
    Poll();
    if (mpv_command(handle_.get(), command) < 0) return false;
    // The seek runs on the player's own thread; the position is read after it has
    // landed, so that a status right after a seek answers where it went.  A seek to the
    // very end may never restart, hence the bound.
    for (int waits = 0; waits < 100; ++waits) {
      mpv_event* event = mpv_wait_event(handle_.get(), 0.01);
      if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) break;
      if (event->event_id == MPV_EVENT_NONE && waits >= 10 && EndReached()) break;
    }
    return true;
  }

  int64_t PositionMs() override {
    double seconds = 0;
    if (mpv_get_property(handle_.get(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) return 0;
    return seconds > 0 ? static_cast<int64_t>(std::llround(seconds * 1000.0)) : 0;
  }

  int64_t LengthMs() override {
    double seconds = 0;
    if (mpv_get_property(handle_.get(), "duration", MPV_FORMAT_DOUBLE, &seconds) < 0) return -1;
    if (!std::isfinite(seconds) || seconds < 0) return -1;
    return static_cast<int64_t>(std::llround(seconds * 1000.0));
  }

  bool EndReached() override {
    int flag = 0;
    if (mpv_get_property(handle_.get(), "eof-reached", MPV_FORMAT_FLAG, &flag) < 0) return false;
    return flag != 0;
  }

  bool SetGains(double left, double right) override {
    std::string filter = PanFilter(left, right);
    if (mpv_set_property_string(handle_.get(), "af", filter.c_str()) < 0) return false;
    // The filter list reads back with the label only when the filter was taken.
    char* now = mpv_get_property_string(handle_.get(), "af");
    bool taken = now != nullptr && std::string(now).find("@orvalopan:") != std::string::npos;
    mpv_free(now);
    return taken;
  }

  bool SetSpeed(double factor) override {
    return mpv_set_property(handle_.get(), "speed", MPV_FORMAT_DOUBLE, &factor) >= 0;
  }

  bool SetWindow(int64_t windowId) override {
    mpv_handle* h = handle_.get();
    if (mpv_set_property(h, "wid", MPV_FORMAT_INT64, &windowId) < 0) return false;
    if (mpv_set_property_string(h, "vo", windowId != 0 ? "gpu,xv,x11" : "null") < 0) return false;
    // The video output takes the new window only when the video track starts again.
    mpv_set_property_string(h, "vid", "no");
    return mpv_set_property_string(h, "vid", "auto") >= 0;
  }

 private:
  MpvHandle handle_;
  bool loading_ = false;
};

}  // namespace

std::unique_ptr<MediaPlayer> CreateMpvPlayer(const PlayerOptions& options) {
  MpvHandle handle(mpv_create());
  if (!handle) return nullptr;
  mpv_handle* h = handle.get();
  struct Option {
    const char* name;
    const char* value;
  };
  // Opened devices stay stopped at position 0 and keep their last frame at the end;
  // nothing of the user's own player set-up, scripts, key bindings or outside helpers
  // is loaded.
  static constexpr Option kOptions[] = {
      {"config", "no"},
      {"terminal", "no"},
      {"idle", "yes"},
      {"keep-open", "yes"},
      {"pause", "yes"},
      {"vo", "null"},
      {"osc", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"input-cursor", "no"},
      {"audio-display", "no"},
      {"hr-seek", "yes"},
      {"network-timeout", "10"},
      {"audio-fallback-to-null", "yes"},
      {"save-position-on-quit", "no"},
      {"resume-playback", "no"},
      // Video is drawn only into the program's X11 window.
      {"gpu-context", "x11egl,x11"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
  };
  for (const Option& option : kOptions) mpv_set_option_string(h, option.name, option.value);
  switch (options.sink) {
    case AudioSink::System:
      break;
    case AudioSink::Null:
      mpv_set_option_string(h, "ao", "null");
      break;
    case AudioSink::File:
      mpv_set_option_string(h, "ao", "pcm");
      mpv_set_option_string(h, "ao-pcm-file", options.captureFile.c_str());
      mpv_set_option_string(h, "ao-pcm-waveheader", "yes");
      mpv_set_option_string(h, "audio-format", "s16");
      break;
  }
  // The pan filter is in place from the start, so that later volume changes keep the
  // output's channel layout and never reopen the output.
  mpv_set_option_string(h, "af", PanFilter(1, 1).c_str());
  if (mpv_initialize(h) < 0) return nullptr;
  return std::make_unique<MpvPlayer>(std::move(handle));
}

}  // namespace host::media
