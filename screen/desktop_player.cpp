// The desktop's media controls and media keys as keys of the player's key table.
#include "screen/desktop_player.h"

#include <algorithm>
#include <cstdio>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/media/mci.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

// The player's device and the window title it gives an item.
constexpr const char* kPlayerAlias = "musica";
constexpr std::string_view kTitlePrefix = "Tocalume - ";

// Keys of the player's key table.
constexpr char kPlayPauseKey = ' ';
constexpr char kStopKey = '.';
constexpr char kGoToTimeKey = 'I';
constexpr char kAskVolumeKey = 22;  // Ctrl+V
constexpr char kSoundOnOffKey = 'Q';
constexpr unsigned char kPageDownCode = 81;
constexpr unsigned char kPageUpCode = 73;

bool SettingOn(std::string_view key) {
  std::string value = ConfigReadRawOr("TOCALUME", key, "SIM");
  if (value.empty()) return true;
  unsigned char first = base::UpperByte(static_cast<unsigned char>(value[0]));
  return first != 'N' && first != '0';
}

std::string Special(unsigned char code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// "I", the time as hh:mm:ss, Enter: the player's go-to-time key and its answer.
std::string GoToTime(int64_t ms, int64_t lengthMs) {
  ms = std::clamp<int64_t>(ms, 0, lengthMs);
  int64_t seconds = ms / 1000;
  if (seconds / 3600 > 99) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return kGoToTimeKey + std::string(text) + '\r';
}

void Push(const host::mpris::RequestEvent& event) {
  std::string keys = DesktopPlayerKeys(event);
  ScreenState& state = State();
  // A request goes in whole or not at all: half of one would be read as other keys.
  if (keys.empty() || state.keyCount + keys.size() > kKeyQueueSize) return;
  for (char c : keys) KeyQueuePush(static_cast<uint8_t>(c));
}

host::mpris::PlayerView View() {
  host::mpris::PlayerView view;
  host::media::MciDeviceView device;
  if (!host::media::MciViewDevice(kPlayerAlias, device)) return view;
  ScreenState::DesktopPlayer& desktop = State().desktop;
  if (device.target != desktop.lastTarget) {
    desktop.lastTarget = device.target;
    ++desktop.itemNumber;
  }
  using Playback = host::mpris::PlayerView::Playback;
  using Mode = host::media::MciDeviceView::Mode;
  view.playback = device.mode == Mode::Playing  ? Playback::Playing
                  : device.mode == Mode::Paused ? Playback::Paused
                                                : Playback::Stopped;
  view.hasItem = true;
  view.itemNumber = desktop.itemNumber;
  view.positionUs = device.positionMs * 1000;
  view.lengthUs = device.lengthMs > 0 ? device.lengthMs * 1000 : -1;
  view.volume = std::max(device.left, device.right) / 1000.0;
  // Host paths are the file system's bytes; an address is the script's text.
  view.url =
      device.target.empty() || device.target[0] == '/' || base::IsMultiByteUtf8(device.target)
          ? device.target
          : base::Cp1252ToUtf8(device.target);
  std::string title = ScreenTitle();
  if (title.size() > kTitlePrefix.size() &&
      title.compare(0, kTitlePrefix.size(), kTitlePrefix) == 0)
    view.title = base::Cp1252ToUtf8(title.substr(kTitlePrefix.size()));
  else
    view.title = view.url.substr(view.url.find_last_of('/') + 1);
  return view;
}

}  // namespace

std::string DesktopPlayerKeys(const host::mpris::RequestEvent& event) {
  host::media::MciDeviceView device;
  // Without an item the player is not in its key loop: the keys would be typed into a
  // question instead.
  if (!host::media::MciViewDevice(kPlayerAlias, device)) return "";
  bool playing = device.mode == host::media::MciDeviceView::Mode::Playing;
  using Request = host::mpris::Request;
  switch (event.request) {
    case Request::PlayPause:
      return std::string(1, kPlayPauseKey);
    case Request::Play:
      return playing ? "" : std::string(1, kPlayPauseKey);
    case Request::Pause:
      return playing ? std::string(1, kPlayPauseKey) : "";
    case Request::Stop:
      return std::string(1, kStopKey);
    case Request::Next:
      return Special(kPageDownCode);
    case Request::Previous:
      return Special(kPageUpCode);
    case Request::Seek:
      if (device.lengthMs <= 0) return "";
      return GoToTime(device.positionMs + event.offsetUs / 1000, device.lengthMs);
    case Request::SetPosition:
      if (device.lengthMs <= 0 || event.positionUs < 0 || event.positionUs / 1000 > device.lengthMs)
        return "";
      return GoToTime(event.positionUs / 1000, device.lengthMs);
    case Request::SetVolume: {
      int percent = static_cast<int>(std::clamp(event.volume, 0.0, 1.0) * 100 + 0.5);
      return kAskVolumeKey + std::to_string(percent) + '\r';
    }
    case Request::Mute:
      return std::string(1, kSoundOnOffKey);
  }
  return "";
}

void DesktopPlayerStart() {
  DesktopPlayerStop();
  if (SettingOn("MPRIS")) host::mpris::MprisStart(Push, View);
  if (SettingOn("TECLASMIDIA")) host::mpris::MediaKeysStart(Push);
}

void DesktopPlayerStop() {
  host::mpris::MprisStop();
  host::mpris::MediaKeysStop();
  State().desktop = ScreenState::DesktopPlayer{};
}

}  // namespace screen
