// The media player over libmpv: one libmpv instance per open device.
//
// libmpv runs threads of its own; the only call they make into the program is the
// wake-up callback, which raises a flag saying events wait.  Its events are taken and its
// properties read from the program's thread only, and the queue is looked at only once
// the flag is up: an idle look costs libmpv a lock and a timed wait, and the program
// looks at every message pump.
//
// libmpv and the two hundred libraries it brings are bound at run time: loading them
// took most of the program's start-up.  They are loaded when the first device opens, or
// before, in the background, once the program waits for a key (MpvPreload).
#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "host/loop/loop.h"
#include "host/media/media_player.h"
#include "host/system/shared_library.h"

namespace host::media {
namespace {

// The libmpv functions, each pointer named as its function; the types are checked
// against libmpv's header.
struct MpvApi {
#define ORVALO_SYM(result, name, parameters)                              \
  static_assert(std::is_same_v<result(*) parameters, decltype(&::name)>); \
  result(*name) parameters = nullptr;
#include "host/media/mpv_symbols.h"
#undef ORVALO_SYM
};

// The library is loaded once for the whole process and never unloaded (its threads and
// exit handlers outlive any one device).
struct MpvBinding {
  std::once_flag loadOnce;
  bool loaded = false;
  MpvApi api;
  bool preloadAsked = false;
  std::thread preload;
};

MpvBinding& Binding() {
  static MpvBinding binding;
  return binding;
}

void Load(MpvBinding& binding) {
  void* library = host::system::OpenSharedLibrary({"libmpv.so.2", "libmpv.so.1", "libmpv.so"});
  if (library == nullptr) return;
  MpvApi& api = binding.api;
  host::system::SymbolBinder binder(library);
#define ORVALO_SYM(result, name, parameters) binder.Bind(#name, api.name);
#include "host/media/mpv_symbols.h"
#undef ORVALO_SYM
  binding.loaded = binder.Complete();
}

// The bound library, loaded on the first call (waiting for a background load under way);
// null when it cannot be loaded.
const MpvApi* Api() {
  MpvBinding& binding = Binding();
  std::call_once(binding.loadOnce, Load, binding);
  return binding.loaded ? &binding.api : nullptr;
}

struct MpvDestroy {
  decltype(&::mpv_terminate_destroy) destroy = nullptr;
  void operator()(mpv_handle* handle) const { destroy(handle); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvDestroy>;

// The audio filters: a pan that makes every item stereo (a mono item in both channels),
// then one labelled graph per channel whose volume filter carries that channel's gain.  A
// volume filter takes a new value in place ("af-command"), so the gain changes without a
// break in the sound; the whole list, which a seek builds again, is replaced only while
// nothing sounds or just before a seek.  Built from numbers only.
constexpr const char kLeftLabel[] = "orvaloesq";
constexpr const char kRightLabel[] = "orvalodir";

std::string ChannelFilters(double left, double right) {
  char text[480];
  std::snprintf(text, sizeof text,
                "@orvalopan:lavfi=[pan=stereo|FL=FL+FC|FR=FR+FC],"
                "@%s:lavfi=[channelsplit=channel_layout=stereo[e][d];[e]volume=%.7f[v];"
                "[v][d]join=inputs=2:channel_layout=stereo],"
                "@%s:lavfi=[channelsplit=channel_layout=stereo[e][d];[d]volume=%.7f[v];"
                "[e][v]join=inputs=2:channel_layout=stereo]",
                kLeftLabel, left, kRightLabel, right);
  return text;
}

// Every property read stops libmpv's core thread and waits for it, and a playing item is
// asked for its status a hundred times a second.  So what a status needs is taken from
// libmpv's reports of its changes, which its core sends at its own pace: the position
// about every 50 to 100 ms while playing, the length and the end when they change.  As
// libmpv does not promise a report of every change, an end not reported and a position
// whose report has grown old are read now and then; a reported end is read again before
// it is believed, since an old report may still wait in the queue after a seek.
//
// libmpv says the end is reached once it has handed the last sound to the output, while
// the output still holds up to half a second of it; a device closed then would cut the
// item's end.  So the end counts once what the output holds has been heard: from the
// last position reported before the end, the player's clock runs on to the length.
class MpvPlayer final : public MediaPlayer {
 public:
  MpvPlayer(const MpvApi& api, MpvHandle handle, bool heard)
      : api_(api), handle_(std::move(handle)), heard_(heard) {
    RegisterNewsWake();
    api_.mpv_set_wakeup_callback(handle_.get(), &MpvPlayer::Wake, this);
    api_.mpv_observe_property(handle_.get(), kEndProperty, "eof-reached", MPV_FORMAT_FLAG);
    api_.mpv_observe_property(handle_.get(), kLengthProperty, "duration", MPV_FORMAT_DOUBLE);
    api_.mpv_observe_property(handle_.get(), kPositionProperty, "time-pos", MPV_FORMAT_DOUBLE);
  }
  ~MpvPlayer() override { api_.mpv_set_wakeup_callback(handle_.get(), nullptr, nullptr); }
  MpvPlayer(const MpvPlayer&) = delete;
  MpvPlayer& operator=(const MpvPlayer&) = delete;

  bool StartLoad(const std::string& target) override {
    const char* command[] = {"loadfile", target.c_str(), nullptr};
    loading_ = api_.mpv_command(handle_.get(), command) >= 0;
    return loading_;
  }

  bool LoadFinished(double waitSeconds, LoadResult& result) override {
    if (!loading_) {
      result = LoadResult::Unplayable;
      return true;
    }
    mpv_event* event = api_.mpv_wait_event(handle_.get(), waitSeconds);
    while (event->event_id != MPV_EVENT_NONE) {
      Take(*event);
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        loading_ = false;
        // What was reported before the file loaded is not about it.  The length is read
        // now, so that every position reported from here on is known to be short of the
        // end or at it.
        length_.reset();
        ForgetPosition();
        LengthMs();
        result = LoadResult::Loaded;
        return true;
      }
      if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN) {
        loading_ = false;
        result = LoadResult::Unplayable;
        if (event->event_id == MPV_EVENT_END_FILE)
          result = WhyNotLoaded(*static_cast<const mpv_event_end_file*>(event->data));
        return true;
      }
      event = api_.mpv_wait_event(handle_.get(), 0);
    }
    return false;
  }

  void Poll() override {
    if (!eventsWaiting_.exchange(false)) return;
    for (mpv_event* event = api_.mpv_wait_event(handle_.get(), 0);
         event->event_id != MPV_EVENT_NONE; event = api_.mpv_wait_event(handle_.get(), 0))
      Take(*event);
  }

  void SetPaused(bool paused) override {
    int flag = paused ? 1 : 0;
    api_.mpv_set_property(handle_.get(), "pause", MPV_FORMAT_FLAG, &flag);
    paused_ = paused;
    // The clock runs from where the sound starts until libmpv reports it moving: a
    // sound shorter than what the output holds ends before any report.  Just after a
    // seek the position read can stand short of where the seek went by what the output
    // holds: it is the clock's start only, where short means a later end, never a cut.
    if (!paused && !draining_) {
      beforeEnd_.reset();
      NoteBeforeEnd(PositionMs(), Clock::now());
    }
  }

  bool Seek(int64_t ms) override {
    std::string seconds = std::to_string(static_cast<double>(ms) / 1000.0);
    const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
    Poll();
    // A seek builds the filters again from their list: it must hold the gains that were
    // changed in place.
    if (filtersStale_) ReplaceFilters();
    if (api_.mpv_command(handle_.get(), command) < 0) return false;
    // The seek runs on the player's own thread; the position is read after it has
    // landed, so that a status right after a seek answers where it went.  A seek to the
    // very end may never restart, hence the bound.
    for (int waits = 0; waits < 100; ++waits) {
      mpv_event* event = api_.mpv_wait_event(handle_.get(), 0.01);
      Take(*event);
      if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) break;
      if (event->event_id == MPV_EVENT_NONE && waits >= 10 && ReadEndReached()) break;
    }
    ForgetPosition();
    return true;
  }

  int64_t PositionMs() override {
    if (draining_) return DrainPosition(Clock::now());
    double seconds = 0;
    if (api_.mpv_get_property(handle_.get(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) return 0;
    return PositionToMs(seconds);
  }

  int64_t ReportedPositionMs() override {
    Clock::time_point now = Clock::now();
    if (draining_) return DrainPosition(now);
    if (!reported_ || now - reportedAt_ >= kReportAge) Note(PositionMs(), now);
    return *reported_;
  }

  int64_t LengthMs() override {
    if (!length_) {
      double seconds = 0;
      bool known =
          api_.mpv_get_property(handle_.get(), "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0;
      length_ = known ? ToMs(seconds) : -1;
    }
    return *length_;
  }

  bool EndReached() override {
    Clock::time_point now = Clock::now();
    if (!draining_) {
      bool ended = (endReported_ || now - endReadAt_ >= kEndReadInterval) && ReadEndReached();
      if (!ended) return false;
      StartDrain(now);
    }
    return now >= drainUntil_;
  }

  // While playing, the gains change in place: no break in the sound, heard once what
  // libmpv and the sound server hold has played (about half a second).
  bool SetGains(double left, double right) override {
    Gains wanted{Rounded(left), Rounded(right)};
    if (wanted.left == gains_.left && wanted.right == gains_.right) return true;
    gains_ = wanted;
    if (paused_) return ReplaceFilters();
    // The filters answer a command only once sound has passed through them, which it has
    // while playing.  libmpv reports a failure whenever any filter of the graph does
    // not know the command (its format converters never do), so the answer says nothing.
    SendGain(kLeftLabel, gains_.left);
    SendGain(kRightLabel, gains_.right);
    filtersStale_ = true;
    return true;
  }

  bool SetSpeed(double factor) override {
    if (api_.mpv_set_property(handle_.get(), "speed", MPV_FORMAT_DOUBLE, &factor) < 0) return false;
    speed_ = factor;
    return true;
  }

  bool SetWindow(int64_t windowId) override {
    mpv_handle* h = handle_.get();
    if (api_.mpv_set_property(h, "wid", MPV_FORMAT_INT64, &windowId) < 0) return false;
    if (api_.mpv_set_property_string(h, "vo", windowId != 0 ? "gpu,xv,x11" : "null") < 0)
      return false;
    // The video output takes the new window only when the video track starts again.
    api_.mpv_set_property_string(h, "vid", "no");
    return api_.mpv_set_property_string(h, "vid", "auto") >= 0;
  }

  std::string Title() override {
    // Tag names are compared without regard to letter case (TITLE in Vorbis comments).
    char* title = api_.mpv_get_property_string(handle_.get(), "metadata/by-key/title");
    std::string text = title != nullptr ? title : "";
    api_.mpv_free(title);
    return text;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr uint64_t kEndProperty = 1;
  static constexpr uint64_t kLengthProperty = 2;
  static constexpr uint64_t kPositionProperty = 3;
  static constexpr std::chrono::milliseconds kEndReadInterval{500};
  static constexpr std::chrono::milliseconds kReportAge{500};
  // More than any output holds; a clock gone wrong never holds the end longer.
  static constexpr std::chrono::milliseconds kLongestDrain{1500};

  struct Gains {
    double left = 1;
    double right = 1;
  };

  static double Rounded(double gain) { return std::round(gain * 1e7) / 1e7; }

  void SendGain(const char* label, double gain) {
    char value[32];
    std::snprintf(value, sizeof value, "%.7f", gain);
    const char* command[] = {"af-command", label, "volume", value, nullptr};
    api_.mpv_command(handle_.get(), command);
  }

  // Replaces the filter list by one that holds the gains; the list reads back with the
  // labels only when libmpv took it.
  bool ReplaceFilters() {
    std::string filters = ChannelFilters(gains_.left, gains_.right);
    if (api_.mpv_set_property_string(handle_.get(), "af", filters.c_str()) < 0) return false;
    filtersStale_ = false;
    char* now = api_.mpv_get_property_string(handle_.get(), "af");
    bool taken = now != nullptr && std::string(now).find(kRightLabel) != std::string::npos;
    api_.mpv_free(now);
    return taken;
  }

  static LoadResult WhyNotLoaded(const mpv_event_end_file& end) {
    if (end.reason != MPV_END_FILE_REASON_ERROR) return LoadResult::Unplayable;
    switch (end.error) {
      case MPV_ERROR_UNKNOWN_FORMAT:
        return LoadResult::NotMedia;
      case MPV_ERROR_NOTHING_TO_PLAY:
        return LoadResult::NoDecoder;
      default:
        return LoadResult::Unplayable;
    }
  }

  // -1 for a length that is not a finite, non-negative number of seconds.
  static int64_t ToMs(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return -1;
    return static_cast<int64_t>(std::llround(seconds * 1000.0));
  }

  static int64_t PositionToMs(double seconds) {
    return seconds > 0 ? static_cast<int64_t>(std::llround(seconds * 1000.0)) : 0;
  }

  // Runs on a libmpv thread.
  // Called on libmpv's thread: the news is taken on the program's thread, by the event
  // loop's next dispatch, which this wakes.
  static void Wake(void* player) {
    static_cast<MpvPlayer*>(player)->eventsWaiting_.store(true);
    host::loop::Wake(NewsWake().load());
  }

  // One wake-up of the loop for every player: the loop's dispatch pumps the devices.
  static std::atomic<host::loop::SourceId>& NewsWake() {
    static std::atomic<host::loop::SourceId> id{0};
    return id;
  }
  static void RegisterNewsWake() {
    if (!host::loop::Registered(NewsWake().load()))
      NewsWake().store(host::loop::AddWake(host::loop::Order::Media, [] {}));
  }

  void Take(const mpv_event& event) {
    if (event.event_id != MPV_EVENT_PROPERTY_CHANGE) return;
    const auto& change = *static_cast<const mpv_event_property*>(event.data);
    if (event.reply_userdata == kEndProperty) {
      endReported_ = change.format == MPV_FORMAT_FLAG && *static_cast<int*>(change.data) != 0;
    } else if (event.reply_userdata == kLengthProperty) {
      length_ = change.format == MPV_FORMAT_DOUBLE ? ToMs(*static_cast<double*>(change.data)) : -1;
    } else if (event.reply_userdata == kPositionProperty) {
      if (change.format != MPV_FORMAT_DOUBLE) {
        reported_.reset();
        return;
      }
      Note(PositionToMs(*static_cast<double*>(change.data)), Clock::now());
    }
  }

  void Note(int64_t ms, Clock::time_point at) {
    // Between seeks the position only grows; a report older than a read is not taken.
    reported_ = reported_ ? std::max(*reported_, ms) : ms;
    reportedAt_ = at;
    NoteBeforeEnd(ms, at);
  }

  void NoteBeforeEnd(int64_t ms, Clock::time_point at) {
    // At the end libmpv reports the length itself, before it is heard.
    if (!length_ || *length_ < 0 || ms < *length_) {
      beforeEnd_ = ms;
      beforeEndAt_ = at;
    }
  }

  void ForgetPosition() {
    reported_.reset();
    beforeEnd_.reset();
    draining_ = false;
  }

  // Where the sound is at `now`, as the clock runs on from the last position reported
  // before the end; the length when nothing was reported.
  int64_t HeardPosition(Clock::time_point now) {
    int64_t length = LengthMs();
    if (!heard_ || !beforeEnd_ || length < 0) return std::max<int64_t>(0, length);
    return RunOn(*beforeEnd_, beforeEndAt_, now);
  }

  // The position `from` at `at`, run on at the playing speed to `now`, no further than
  // the length.
  int64_t RunOn(int64_t from, Clock::time_point at, Clock::time_point now) {
    double since = std::chrono::duration<double, std::milli>(now - at).count();
    return std::min(LengthMs(), from + static_cast<int64_t>(since * speed_));
  }

  void StartDrain(Clock::time_point now) {
    draining_ = true;
    drainFrom_ = HeardPosition(now);
    drainStart_ = now;
    int64_t length = std::max<int64_t>(0, LengthMs());
    auto left = std::chrono::duration<double, std::milli>(static_cast<double>(length - drainFrom_) /
                                                          (speed_ > 0 ? speed_ : 1.0));
    drainUntil_ = now + std::min(std::chrono::duration_cast<Clock::duration>(left),
                                 std::chrono::duration_cast<Clock::duration>(kLongestDrain));
  }

  int64_t DrainPosition(Clock::time_point now) {
    if (now >= drainUntil_) return std::max<int64_t>(0, LengthMs());
    return RunOn(drainFrom_, drainStart_, now);
  }

  bool ReadEndReached() {
    int flag = 0;
    bool read = api_.mpv_get_property(handle_.get(), "eof-reached", MPV_FORMAT_FLAG, &flag) >= 0;
    endReported_ = read && flag != 0;
    endReadAt_ = Clock::now();
    return endReported_;
  }

  const MpvApi& api_;
  MpvHandle handle_;
  // Whether the sound is heard in real time (not written to a file).
  bool heard_;
  double speed_ = 1.0;
  // Devices load paused.
  bool paused_ = true;
  // The channels' gains, and whether the filter list still holds older ones (they were
  // changed in place while playing).
  Gains gains_;
  bool filtersStale_ = false;
  // Up from the start: the events of the open itself wait.
  std::atomic<bool> eventsWaiting_{true};
  bool loading_ = false;
  // The length last reported or read; none until it is read once the file has loaded.
  std::optional<int64_t> length_;
  bool endReported_ = false;
  Clock::time_point endReadAt_{};
  // The position last reported or read, and when; none after a seek until one comes.
  std::optional<int64_t> reported_;
  Clock::time_point reportedAt_{};
  // The last position reported below the length while playing, and when.
  std::optional<int64_t> beforeEnd_;
  Clock::time_point beforeEndAt_{};
  // Once libmpv has reached the end: where the sound was then, and when it is heard out.
  bool draining_ = false;
  int64_t drainFrom_ = 0;
  Clock::time_point drainStart_{};
  Clock::time_point drainUntil_{};
};

}  // namespace

std::unique_ptr<MediaPlayer> CreateMpvPlayer(const PlayerOptions& options) {
  const MpvApi* api = Api();
  if (api == nullptr) return nullptr;
  MpvHandle handle(api->mpv_create(), MpvDestroy{api->mpv_terminate_destroy});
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
      // The built-in scripts (statistics, console, automatic profiles) would start a
      // scripting thread in every device.
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      // A quarter of a second queued at the sound server: with libmpv's 100 ms its
      // audio threads woke so often that they alone took 2 % of a core while an item
      // played.  Pause, stop and seek still act at once (the stream is corked or
      // flushed); a volume, balance or speed change is heard after what is queued.
      {"pulse-buffer", "250"},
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
  for (const Option& option : kOptions) api->mpv_set_option_string(h, option.name, option.value);
  switch (options.sink) {
    case AudioSink::System:
      // The sound server first: libmpv's own first choice, PipeWire, prints warnings on
      // standard error for every item where no PipeWire client set-up is installed,
      // and PipeWire systems serve the PulseAudio protocol too.
      api->mpv_set_option_string(h, "ao", "pulse,alsa,pipewire");
      break;
    case AudioSink::Null:
      api->mpv_set_option_string(h, "ao", "null");
      break;
    case AudioSink::File:
      api->mpv_set_option_string(h, "ao", "pcm");
      api->mpv_set_option_string(h, "ao-pcm-file", options.captureFile.c_str());
      api->mpv_set_option_string(h, "ao-pcm-waveheader", "yes");
      api->mpv_set_option_string(h, "audio-format", "s16");
      break;
  }
  // The channel filters are in place from the start, so that later changes keep the
  // output's channel layout and never reopen the output.
  api->mpv_set_option_string(h, "af", ChannelFilters(1, 1).c_str());
  if (api->mpv_initialize(h) < 0) return nullptr;
  return std::make_unique<MpvPlayer>(*api, std::move(handle), options.sink != AudioSink::File);
}

void MpvPreload() {
  MpvBinding& binding = Binding();
  if (binding.preloadAsked) return;
  binding.preloadAsked = true;
  binding.preload = std::thread([&binding] { std::call_once(binding.loadOnce, Load, binding); });
}

void MpvPreloadFinish() {
  MpvBinding& binding = Binding();
  if (binding.preload.joinable()) binding.preload.join();
}

}  // namespace host::media
