// The media-player interface (org.mpris.MediaPlayer2 and its Player) on the session bus,
// through sd-bus.  Calls are answered only inside MprisPump, on the program's thread.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/clock/clock.h"
#include "host/loop/loop.h"
#include "host/mpris/mpris.h"

namespace host::mpris {
namespace {

// The object path where both interfaces are served, and the path that announcements name.
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kBusName = "org.mpris.MediaPlayer2.tocalume";
// The track id the interface reserves for "no track"; TrackId gives it whenever the view has no
// item.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// How often the pump compares what the player shows with what the bus was last told.
constexpr uint64_t kChangeCheckMs = 200;

// Flushes whatever is still queued for sending before the connection is closed and released.
struct BusDeleter {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SlotDeleter {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Slot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

// Holds everything MprisStart sets up; MprisStop returns it to these defaults, and MprisRunning
// goes by whether bus is set.
struct MprisState {
  Bus bus;
  Slot rootSlot;
  Slot playerSlot;
  RequestSink sink = nullptr;
  ViewSource source = nullptr;
  // Kept so that AnnounceChanges names only the properties whose values differ from this view.
  PlayerView told;  // what the last PropertiesChanged (or the start) described
  // Monotonic milliseconds of the last comparison; Arm schedules the next one kChangeCheckMs
  // later.
  uint64_t lastCheck = 0;
  // On the event loop: the bus's descriptor, and a timer for the bus's own timeout and
  // the next look at what changed.
  host::loop::SourceId busSource = 0;
  host::loop::SourceId busTimer = 0;
};

MprisState state;

// Tells the loop what the bus waits for now: reading, or writing too while it has
// something to send, and until when.
void Arm() {
  // Before MprisStart, or after MprisStop, there is no descriptor or timer to set.
  if (!state.bus) return;
  // A negative result (an error) leaves only reading wanted; MprisPump then meets the error in
  // sd_bus_process.
  int events = sd_bus_get_events(state.bus.get());
  unsigned wanted = host::loop::kReadable;
  if (events > 0 && (events & POLLOUT)) wanted |= host::loop::kWritable;
  host::loop::SetDescriptorEvents(state.busSource, wanted);
  // The timer fires at whichever comes first: the next change check or the bus's own deadline.
  uint64_t due = state.lastCheck + kChangeCheckMs;
  uint64_t timeoutUs = 0;
  // sd_bus_get_timeout gives an absolute CLOCK_MONOTONIC time in microseconds, or UINT64_MAX when
  // the bus waits for nothing; it is turned into milliseconds from now and added to the loop's
  // clock.
  if (sd_bus_get_timeout(state.bus.get(), &timeoutUs) >= 0 && timeoutUs != UINT64_MAX) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    // Rounded up so the timer never fires early: 500,200 µs left gives (500200 + 999) / 1000 = 501
    // ms; a deadline already passed gives 0.
    uint64_t inMs = timeoutUs > nowUs ? (timeoutUs - nowUs + 999) / 1000 : 0;
    due = std::min(due, host::clock::MonotonicMs() + inMs);
  }
  host::loop::SetTimer(state.busTimer, due);
}

// Without a source (before MprisStart) every getter answers from a default view: stopped, no item.
PlayerView Current() {
  return state.source != nullptr ? state.source() : PlayerView{};
}

void Deliver(const RequestEvent& event) {
  if (state.sink != nullptr) state.sink(event);
}

const char* PlaybackText(PlayerView::Playback playback) {
  switch (playback) {
    case PlayerView::Playback::Playing:
      return "Playing";
    case PlayerView::Playback::Paused:
      return "Paused";
    case PlayerView::Playback::Stopped:
      break;
  }
  return "Stopped";
}

// The id changes with itemNumber, so a SetPosition for an earlier item no longer matches.
std::string TrackId(const PlayerView& view) {
  if (!view.hasItem) return kNoTrack;
  return "/org/mpris/MediaPlayer2/tocalume/item" + std::to_string(view.itemNumber);
}

// A host path as a file URI; addresses stay as they are.
std::string UrlOf(const std::string& target) {
  if (target.empty() || target[0] != '/') return target;
  std::string url = "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : target) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("/-._~", c) != nullptr;
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// Appends one {sv} entry holding a basic value.
template <typename Value>
int AppendEntry(sd_bus_message* m, const char* key, const char* type, Value value) {
  // Builds the dict entry as e(s v(type)); each step runs only while the previous ones succeeded,
  // and the first negative result is returned.
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", key);
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', type);
  if (r >= 0) r = sd_bus_message_append(m, type, value);
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

int AppendMetadata(sd_bus_message* m, const PlayerView& view) {
  // The track id is always present; the other entries only while there is an item, and length only
  // when known and positive, so -1 for a stream is left out.
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = AppendEntry(m, "mpris:trackid", "o", TrackId(view).c_str());
  if (view.hasItem) {
    if (r >= 0 && view.lengthUs > 0) r = AppendEntry(m, "mpris:length", "x", view.lengthUs);
    if (r >= 0 && !view.title.empty()) r = AppendEntry(m, "xesam:title", "s", view.title.c_str());
    std::string url = UrlOf(view.url);
    if (r >= 0 && !url.empty()) r = AppendEntry(m, "xesam:url", "s", url.c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// Methods.

int Empty(sd_bus_message* m) {
  // An empty reply completes the call for the caller; every method handler here ends with it.
  return sd_bus_reply_method_return(m, "");
}

// One handler per argumentless request: the request reaches the program first, then the empty
// reply is queued.
template <Request kRequest>
int Simple(sd_bus_message* m, void*, sd_bus_error*) {
  RequestEvent event;
  event.request = kRequest;
  Deliver(event);
  return Empty(m);
}

int Seek(sd_bus_message* m, void*, sd_bus_error*) {
  int64_t offset = 0;
  // A signed offset in microseconds; a message that cannot be read is answered with the error
  // sd-bus builds from r.
  int r = sd_bus_message_read(m, "x", &offset);
  if (r < 0) return r;
  RequestEvent event;
  event.request = Request::Seek;
  event.offsetUs = offset;
  Deliver(event);
  return Empty(m);
}

int SetPosition(sd_bus_message* m, void*, sd_bus_error*) {
  const char* track = nullptr;
  int64_t position = 0;
  int r = sd_bus_message_read(m, "ox", &track, &position);
  if (r < 0) return r;
  // A position for an item no longer playing is ignored, as the interface asks.
  PlayerView view = Current();
  // Compared as strings: the object path sent must equal the current item's id; otherwise the call
  // still succeeds but nothing is delivered.
  if (view.hasItem && TrackId(view) == track) {
    RequestEvent event;
    event.request = Request::SetPosition;
    event.positionUs = position;
    Deliver(event);
  }
  return Empty(m);
}

int NotSupported(sd_bus_message*, void*, sd_bus_error* error) {
  // Answers OpenUri with a NotSupported error reply instead of a return.
  return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "Tocalume opens no address here");
}

// Raise and Quit are accepted and do nothing; CanRaise and CanQuit say so.
int Nothing(sd_bus_message* m, void*, sd_bus_error*) {
  return Empty(m);
}

// Properties.

int GetBoolean(sd_bus_message* reply, bool value) {
  // The bus's boolean is written from an int, so the value is converted first.
  int b = value ? 1 : 0;
  return sd_bus_message_append(reply, "b", b);
}

int GetFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
             sd_bus_error*) {
  return GetBoolean(reply, false);
}
int GetTrue(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return GetBoolean(reply, true);
}
int GetIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "Tocalume");
}
int GetDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                    sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "tocalume");
}
int GetUriSchemes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 3, "file", "http", "https");
}
int GetMimeTypes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 4, "audio/mpeg", "audio/ogg", "audio/x-wav",
                               "audio/x-mpegurl");
}
int GetPlaybackStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                      sd_bus_error*) {
  return sd_bus_message_append(reply, "s", PlaybackText(Current().playback));
}
int GetRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  // Rate, MinimumRate and MaximumRate all read 1.0, telling listeners the rate cannot change.
  return sd_bus_message_append(reply, "d", 1.0);
}
int GetMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return AppendMetadata(reply, Current());
}
int GetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
              sd_bus_error*) {
  return sd_bus_message_append(reply, "d", Current().volume);
}
int SetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*,
              sd_bus_error*) {
  // Setting Volume only asks the program; the new value is announced once the view reports it.
  double volume = 0;
  int r = sd_bus_message_read(value, "d", &volume);
  if (r < 0) return r;
  RequestEvent event;
  event.request = Request::SetVolume;
  event.volume = volume;
  Deliver(event);
  // Zero tells sd-bus the property set succeeded; a read failure above returns its negative code
  // instead.
  return 0;
}
int GetPosition(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return sd_bus_message_append(reply, "x", Current().positionUs);
}
int GetHasItem(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
  return GetBoolean(reply, Current().hasItem);
}
int GetCanSeek(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
  PlayerView view = Current();
  // Seeking is offered only with an item whose length is known and positive.
  return GetBoolean(reply, view.hasItem && view.lengthUs > 0);
}

// Properties with this flag are the ones AnnounceChanges may name; sd-bus reads their new values
// through the getters when it emits.
constexpr uint64_t kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

const sd_bus_vtable kRootTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", Nothing, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", Nothing, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", GetFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", GetFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", GetFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", GetIdentity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", GetDesktopEntry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", GetUriSchemes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", GetMimeTypes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kPlayerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", Simple<Request::Next>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", Simple<Request::Previous>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", Simple<Request::Pause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", Simple<Request::PlayPause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", Simple<Request::Stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", Simple<Request::Play>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", Seek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", SetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", NotSupported, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("PlaybackStatus", "s", GetPlaybackStatus, 0, kChanges),
    SD_BUS_PROPERTY("Rate", "d", GetRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", GetRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", GetRate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", GetMetadata, 0, kChanges),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", GetVolume, SetVolume, 0, kChanges),
    // The position changes all the time; listeners ask for it.
    SD_BUS_PROPERTY("Position", "x", GetPosition, 0, 0),
    SD_BUS_PROPERTY("CanGoNext", "b", GetHasItem, 0, kChanges),
    SD_BUS_PROPERTY("CanGoPrevious", "b", GetHasItem, 0, kChanges),
    SD_BUS_PROPERTY("CanPlay", "b", GetHasItem, 0, kChanges),
    SD_BUS_PROPERTY("CanPause", "b", GetHasItem, 0, kChanges),
    SD_BUS_PROPERTY("CanSeek", "b", GetCanSeek, 0, kChanges),
    SD_BUS_PROPERTY("CanControl", "b", GetTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// Tells the bus which of the properties listeners follow have changed.
void AnnounceChanges() {
  // Each comparison maps a field of the view to the properties that depend on it; an item change
  // touches Metadata and CanSeek, and a flip of hasItem adds the four Can properties that read
  // GetHasItem.
  PlayerView now = Current();
  const PlayerView& told = state.told;
  std::vector<const char*> names;
  if (now.playback != told.playback) names.push_back("PlaybackStatus");
  bool itemChanged = now.hasItem != told.hasItem || now.itemNumber != told.itemNumber ||
                     now.title != told.title || now.url != told.url ||
                     now.lengthUs != told.lengthUs;
  if (itemChanged) {
    names.push_back("Metadata");
    names.push_back("CanSeek");
  }
  if (now.hasItem != told.hasItem) {
    for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause"})
      names.push_back(name);
  }
  if (now.volume != told.volume) names.push_back("Volume");
  // Stored before emitting, so a change is announced once even if sending fails.
  state.told = now;
  if (names.empty()) return;
  // The strv form needs a null-terminated list of names.
  names.push_back(nullptr);
  sd_bus_emit_properties_changed_strv(state.bus.get(), kObjectPath, kPlayerInterface,
                                      const_cast<char**>(names.data()));
}

}  // namespace

bool MprisStart(RequestSink sink, ViewSource view) {
  MprisStop();
  sd_bus* raw = nullptr;
  // sd_bus_open_user connects to the session bus; on failure raw may stay null, which Bus holds
  // harmlessly.
  int r = sd_bus_open_user(&raw);
  // Bus and slots are owned at once, so every early return below releases them, the slots before
  // the bus since they are declared after it.
  Bus bus(raw);
  sd_bus_slot* rootSlot = nullptr;
  sd_bus_slot* playerSlot = nullptr;
  if (r >= 0)
    r = sd_bus_add_object_vtable(bus.get(), &rootSlot, kObjectPath, kRootInterface, kRootTable,
                                 nullptr);
  Slot root(rootSlot);
  if (r >= 0)
    r = sd_bus_add_object_vtable(bus.get(), &playerSlot, kObjectPath, kPlayerInterface,
                                 kPlayerTable, nullptr);
  Slot player(playerSlot);
  // The first call to the bus shows whether one answers.
  if (r >= 0) r = sd_bus_request_name(bus.get(), kBusName, 0);
  // -EEXIST means another connection owns the name; a second name with ".instance" and the process
  // id is tried instead.
  if (r == -EEXIST) {
    std::string own = std::string(kBusName) + ".instance" + std::to_string(getpid());
    r = sd_bus_request_name(bus.get(), own.c_str(), 0);
  }
  // Any failure here, from opening to the second name request, leaves the state untouched.
  if (r < 0) {
    std::fprintf(stderr,
                 "mpris: no session bus (%s); the desktop's media controls do not reach the "
                 "player\n",
                 std::strerror(-r));
    return false;
  }
  state.bus = std::move(bus);
  state.rootSlot = std::move(root);
  state.playerSlot = std::move(player);
  state.sink = sink;
  state.source = view;
  // Recording the view now keeps the first change check from announcing every property.
  state.told = Current();
  state.lastCheck = host::clock::MonotonicMs();
  state.busSource =
      host::loop::AddDescriptor(sd_bus_get_fd(state.bus.get()), host::loop::kReadable,
                                host::loop::Order::Desktop, [](unsigned) { MprisPump(); });
  state.busTimer = host::loop::AddTimer(host::loop::Order::Desktop, &MprisPump);
  // Sets the first descriptor events and timer; without it the timer would never fire.
  Arm();
  return true;
}

void MprisPump() {
  if (!state.bus) return;
  int r;
  // sd_bus_process handles one item per call and returns positive while there may be more, so it
  // runs until it returns 0 (idle) or an error.
  while ((r = sd_bus_process(state.bus.get(), nullptr)) > 0) {
  }
  if (r < 0) {
    std::fprintf(stderr, "mpris: the session bus went away (%s)\n", std::strerror(-r));
    MprisStop();
    return;
  }
  uint64_t now = host::clock::MonotonicMs();
  // Unsigned subtraction; the check runs at most once per kChangeCheckMs however often the pump is
  // woken.
  if (now - state.lastCheck >= kChangeCheckMs) {
    state.lastCheck = now;
    AnnounceChanges();
    // Pushes the signal out now rather than waiting for the next wake-up.
    sd_bus_flush(state.bus.get());
  }
  // Processing and sending change what the bus waits for and its deadline, so the loop is re-armed
  // on every pump.
  Arm();
}

void MprisStop() {
  // The loop's sources are removed first, so the loop stops watching the descriptor before the bus
  // closes it.
  host::loop::Remove(state.busSource);
  host::loop::Remove(state.busTimer);
  // Slots are dropped before the bus they belong to.
  state.playerSlot.reset();
  state.rootSlot.reset();
  state.bus.reset();
  state = MprisState{};
}

bool MprisRunning() {
  return state.bus != nullptr;
}

}  // namespace host::mpris
