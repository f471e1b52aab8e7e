// The player as the desktop sees it: the media-player interface on the session bus
// (org.mpris.MediaPlayer2), and the keyboard's media keys grabbed on a plain X session.
//
// Both only hand requests to the program and answer from what it reports: a request is
// delivered by MprisPump or MediaKeysPump, on the program's thread, inside its waits.
// Texts at this border are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace host::mpris {

enum class Request : uint8_t {
  PlayPause,
  Play,
  Pause,
  Stop,
  Next,
  Previous,
  Seek,         // by offsetUs from the position
  SetPosition,  // to positionUs
  SetVolume,    // to volume, 0 to 1
  Mute,         // the keyboard's mute key
};

struct RequestEvent {
  Request request = Request::PlayPause;
  int64_t offsetUs = 0;
  int64_t positionUs = 0;
  double volume = 0;
};
using RequestSink = void (*)(const RequestEvent& event);

// What the player shows now.
struct PlayerView {
  enum class Playback : uint8_t { Stopped, Playing, Paused } playback = Playback::Stopped;
  bool hasItem = false;
  int64_t itemNumber = 0;  // changes whenever another item is opened
  int64_t positionUs = 0;
  int64_t lengthUs = -1;  // -1 when not known (a stream)
  double volume = 0;      // 0 to 1
  std::string title;
  std::string url;
};
using ViewSource = PlayerView (*)();

// Takes the name org.mpris.MediaPlayer2.tocalume (or, when another player holds it, a
// name of its own with the process id) on the session bus.  False, with one line on
// standard error, when no session bus answers.
bool MprisStart(RequestSink sink, ViewSource view);
// Answers the calls that have come, and tells the bus what changed since the last time.
void MprisPump();
void MprisStop();
bool MprisRunning();

// Grabs XF86AudioPlay, Pause, Next, Prev, Stop and Mute on the X display, if there is
// one; keys that another program already holds (a desktop that routes them to the media
// interface) are left to it.  False when no key could be grabbed.
bool MediaKeysStart(RequestSink sink);
void MediaKeysPump();
void MediaKeysStop();
bool MediaKeysRunning();

}  // namespace host::mpris
