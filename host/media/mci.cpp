// The MCI command interpreter: open devices, their state, and the commands on them.
#include "host/media/mci.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/clock/clock.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/media/mci_pump.h"
#include "host/media/media_player.h"
#include "host/system/backend_choice.h"
#include "host/trace/trace.h"

namespace host::media {
namespace {

constexpr int kMaxDevices = 64;
constexpr int kVolumeMax = 1000;
// How long an open may take before it gives up; libmpv's own network timeout (10 s)
// normally ends a silent server's wait first.
constexpr double kLocalLoadSeconds = 15;
constexpr double kNetworkLoadSeconds = 25;

enum class Run : uint8_t { Stopped, Playing, Paused };
enum class DeviceKind : uint8_t { WaveAudio, Any };

struct Device {
  int id = 0;
  std::string name;       // as written
  std::string upperName;  // for look-ups without regard to letter case
  std::unique_ptr<MediaPlayer> player;
  Run run = Run::Stopped;
  bool atEnd = false;
  bool closeAtEnd = false;  // opened by "play FILE"
  // Where a device that is not playing stands: the player's own position is not to be
  // trusted then (after a seek it counts the sound it prepared ahead).
  int64_t held = 0;
  int volume = kVolumeMax;
  int left = kVolumeMax;
  int right = kVolumeMax;
  bool leftOn = true;
  bool rightOn = true;
  int speed = 1000;
  std::string target;  // the host path or address it was opened with
  // The speech-over factor its player's gains hold (MciState::duck when it last had them).
  double duck = 1;
};

struct MciState {
  std::vector<std::unique_ptr<Device>> devices;
  void (*pump)() = nullptr;
  bool sinkRead = false;
  AudioSink sink = AudioSink::System;
  std::string captureBase;          // capture file path without ".wav"
  PlayerFactory factory = nullptr;  // null: libmpv
  // The factor every device's gains are multiplied by while the program speaks, and when
  // it goes back to 1 (the clock's milliseconds).
  double duck = 1;
  std::optional<uint64_t> duckReleaseAt;
};

MciState state;

void ReadSink() {
  if (state.sinkRead) return;
  state.sinkRead = true;
  // The media devices follow the first wave output named.
  std::string first = host::system::RequestedBackends("ORVALO_AUDIO");
  first = first.substr(0, first.find(','));
  if (first == "null") {
    state.sink = AudioSink::Null;
  } else if (first == "capture") {
    state.sink = AudioSink::Null;
    const char* capture = std::getenv("ORVALO_AUDIO_CAPTURE");
    if (capture != nullptr && *capture != '\0') {
      std::string path = capture;
      size_t slash = path.rfind('/');
      size_t dot = path.rfind('.');
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
      state.captureBase = path;
      state.sink = AudioSink::File;
    }
  }
}

// A device's name as part of a file name: letters, digits, "-", "_" and "." (never
// first), at most 40 bytes.
std::string FileNamePart(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  std::string out;
  for (char c : name.substr(0, 40)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || (c == '.' && !out.empty());
    out += plain ? c : '_';
  }
  return out;
}

Device* Find(std::string_view name) {
  std::string upper = base::UpperLatin1(name);
  for (auto& device : state.devices)
    if (device->upperName == upper) return device.get();
  return nullptr;
}

int LowestFreeId() {
  for (int id = 1;; ++id) {
    bool used = std::any_of(state.devices.begin(), state.devices.end(),
                            [id](const auto& device) { return device->id == id; });
    if (!used) return id;
  }
}

void Close(Device* device) {
  auto it = std::find_if(state.devices.begin(), state.devices.end(),
                         [device](const auto& d) { return d.get() == device; });
  if (it != state.devices.end()) state.devices.erase(it);
}

// Notices the end of the sound: the device stops there, its position at its length.
void Refresh(Device& device) {
  if (device.run == Run::Playing && device.player->EndReached()) {
    device.run = Run::Stopped;
    device.atEnd = true;
  }
}

int64_t Length(Device& device) {
  return std::max<int64_t>(0, device.player->LengthMs());
}

// A status takes the position the player last reported (Exactness::Reported); a pause or
// stop, which keeps it, asks for it.
enum class Exactness : uint8_t { Asked, Reported };

int64_t Position(Device& device, Exactness exactness = Exactness::Asked) {
  int64_t length = device.player->LengthMs();
  if (device.atEnd && length >= 0) return length;
  int64_t position = device.held;
  if (device.run == Run::Playing)
    position = exactness == Exactness::Reported ? device.player->ReportedPositionMs()
                                                : device.player->PositionMs();
  // The decoders' position can stop short of, or pass, the announced length.
  if (length >= 0) position = std::min(position, length);
  return std::max<int64_t>(0, position);
}

bool IsNetworkAddress(std::string_view text) {
  static constexpr std::string_view kSchemes[] = {"HTTP://", "HTTPS://", "RTSP://", "RTMP://",
                                                  "MMS://",  "MMSH://",  "FTP://"};
  std::string upper = MciUpper(text.substr(0, 8));
  for (std::string_view scheme : kSchemes)
    if (upper.compare(0, scheme.size(), scheme) == 0) return true;
  return false;
}

bool IsWaveFile(const std::string& hostPath) {
  host::fs::File file;
  if (file.Open(hostPath, host::fs::File::Mode::Read) != host::fs::kIoOk) return false;
  char header[12];
  size_t got = 0;
  if (file.ReadBlock(header, sizeof header, got) != host::fs::kIoOk || got != sizeof header)
    return false;
  return std::string_view(header, 4) == "RIFF" && std::string_view(header + 8, 4) == "WAVE";
}

void Pump() {
  if (state.pump != nullptr) state.pump();
}

// Settings changed while the device is not sounding apply from its first sample: the
// sound the player prepared ahead is dropped by seeking where it stands.
void Settle(Device& device) {
  if (device.run != Run::Playing && !device.atEnd) device.player->Seek(Position(device));
}

// An MCI volume is a level in decibels: (volume - 1000) / 20, so that each step of 20
// is one decibel; 0 is silence.
double VolumeGain(int volume) {
  if (volume <= 0) return 0;
  return std::pow(10.0, (std::min(volume, kVolumeMax) - kVolumeMax) / 400.0);
}

// Gives the player the channels' gains with the speech-over factor in them.
bool SendGains(Device& device) {
  auto gain = [](int volume, bool on) { return on ? VolumeGain(volume) * state.duck : 0.0; };
  device.duck = state.duck;
  return device.player->SetGains(gain(device.left, device.leftOn),
                                 gain(device.right, device.rightOn));
}

MciError ApplyGains(Device& device) {
  if (!SendGains(device)) return MciError::Hardware;
  Settle(device);
  return MciError::None;
}

// A new speech-over factor reaches the playing devices at once, in place; the others
// take it when they start playing, as their filters are rebuilt then.
void SetDuck(double factor) {
  state.duck = factor;
  for (auto& device : state.devices)
    if (device->run == Run::Playing) SendGains(*device);
}

// open ELEMENT [type T] [alias A] [shareable] [wait] [notify]
MciError Open(const MciWords& words, bool closeAtEnd, std::string& reply, Device** opened) {
  std::string element = words.device;
  std::string type;
  std::string alias;
  for (size_t i = 0; i < words.words.size(); ++i) {
    std::string keyword = MciUpper(words.words[i]);
    if (keyword == "TYPE" || keyword == "ALIAS") {
      if (i + 1 >= words.words.size()) return MciError::MissingParameter;
      (keyword == "TYPE" ? type : alias) = words.words[++i];
    } else if (keyword != "SHAREABLE" && keyword != "WAIT" && keyword != "NOTIFY") {
      return MciError::UnrecognizedKeyword;
    }
  }
  size_t bang = element.find('!');
  if (bang != std::string::npos) {
    type = element.substr(0, bang);
    element.erase(0, bang + 1);
  }
  if (element.empty()) return MciError::UnsupportedFunction;
  DeviceKind kind = MciUpper(type) == "WAVEAUDIO" ? DeviceKind::WaveAudio : DeviceKind::Any;
  for (char c : alias)
    if (static_cast<unsigned char>(c) < ' ') return MciError::BadConstant;
  std::string name = alias.empty() ? element : alias;
  if (Find(name) != nullptr) return MciError::DuplicateAlias;
  if (static_cast<int>(state.devices.size()) >= kMaxDevices) return MciError::OutOfMemory;

  std::string target;
  bool network = IsNetworkAddress(element);
  if (network) {
    if (kind == DeviceKind::WaveAudio) return MciError::InvalidFile;
    target = element;
  } else {
    target = host::fs::ToHostPath(element);
    if (!host::fs::IsRegularFile(target)) return MciError::FileNotFound;
    if (target.front() != '/') {
      std::string folder;
      if (host::fs::CurrentFolder(folder) != 0) return MciError::FileNotFound;
      target = folder + "/" + target;
    }
    if (kind == DeviceKind::WaveAudio && !IsWaveFile(target)) return MciError::InvalidFile;
  }

  auto device = std::make_unique<Device>();
  device->id = LowestFreeId();
  device->name = name;
  device->upperName = base::UpperLatin1(name);
  device->closeAtEnd = closeAtEnd;
  device->target = target;
  ReadSink();
  PlayerOptions options;
  options.sink = state.sink;
  if (state.sink == AudioSink::File)
    options.captureFile =
        state.captureBase + "-mci" + std::to_string(device->id) + "-" + FileNamePart(name) + ".wav";
  device->player = state.factory != nullptr ? state.factory(options) : CreateMpvPlayer(options);
  if (!device->player) return MciError::Hardware;
  if (!device->player->StartLoad(target)) return MciError::InvalidFile;

  // The open answers once the file has loaded or failed; the program's messages are
  // pumped meanwhile.
  auto start = std::chrono::steady_clock::now();
  double limit = network ? kNetworkLoadSeconds : kLocalLoadSeconds;
  LoadResult result = LoadResult::Loaded;
  while (!device->player->LoadFinished(0.01, result)) {
    Pump();
    std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (waited.count() > limit) {
      result = LoadResult::TimedOut;
      break;
    }
  }
  switch (result) {
    case LoadResult::Loaded:
      break;
    case LoadResult::NotFound:
      return MciError::FileNotFound;
    case LoadResult::NotMedia:
      return MciError::InvalidFile;
    case LoadResult::NoDecoder:
      return MciError::CannotLoadDriver;
    case LoadResult::Unplayable:
    case LoadResult::TimedOut:
      return MciError::Internal;
  }
  reply = std::to_string(device->id);
  if (opened != nullptr) *opened = device.get();
  state.devices.push_back(std::move(device));
  return MciError::None;
}

MciError Play(Device& device, const std::vector<std::string>& words) {
  bool wait = false;
  int64_t from = -1;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string keyword = MciUpper(words[i]);
    if (keyword == "FROM") {
      if (i + 1 >= words.size()) return MciError::MissingParameter;
      if (!ParseMciNumber(words[++i], from)) return MciError::BadInteger;
    } else if (keyword == "WAIT") {
      wait = true;
    } else if (keyword == "TO" || keyword == "REPEAT" || keyword == "REVERSE") {
      return MciError::UnsupportedFunction;
    } else if (keyword != "NOTIFY") {
      return MciError::UnrecognizedKeyword;
    }
  }
  if (from >= 0) {
    int64_t length = device.player->LengthMs();
    if (length >= 0 && from > length) return MciError::OutOfRange;
    device.player->Seek(from);
    device.held = from;
    device.atEnd = length >= 0 && from == length;
  }
  Refresh(device);
  if (device.atEnd) {
    device.run = Run::Stopped;
    return MciError::None;
  }
  if (device.duck != state.duck) ApplyGains(device);
  device.player->SetPaused(false);
  device.run = Run::Playing;
  if (wait) {
    while (device.run == Run::Playing) {
      device.player->Poll();
      Refresh(device);
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return MciError::None;
}

MciError Seek(Device& device, const std::vector<std::string>& words) {
  if (words.size() < 2 || MciUpper(words[0]) != "TO") return MciError::MissingParameter;
  for (size_t i = 2; i < words.size(); ++i) {
    std::string keyword = MciUpper(words[i]);
    if (keyword != "WAIT" && keyword != "NOTIFY") return MciError::UnrecognizedKeyword;
  }
  std::string where = MciUpper(words[1]);
  int64_t length = device.player->LengthMs();
  int64_t to = 0;
  if (where == "START") {
    to = 0;
  } else if (where == "END") {
    if (length < 0) return MciError::UnsupportedFunction;
    to = length;
  } else if (!ParseMciNumber(words[1], to)) {
    return MciError::BadInteger;
  } else if (length >= 0 && to > length) {
    return MciError::OutOfRange;
  }
  // A seek leaves the device stopped where it went.
  device.player->SetPaused(true);
  device.run = Run::Stopped;
  device.player->Seek(to);
  device.held = to;
  device.atEnd = length >= 0 && to == length;
  return MciError::None;
}

MciError Status(Device& device, const std::vector<std::string>& words, std::string& reply) {
  if (words.empty()) return MciError::MissingParameter;
  std::string item = MciUpper(words[0]);
  size_t used = 1;
  Refresh(device);
  if (item == "MODE") {
    reply = device.run == Run::Playing  ? "playing"
            : device.run == Run::Paused ? "paused"
                                        : "stopped";
  } else if (item == "LENGTH") {
    reply = std::to_string(Length(device));
  } else if (item == "POSITION") {
    reply = std::to_string(Position(device, Exactness::Reported));
  } else if (item == "READY") {
    reply = "true";
  } else if (item == "VOLUME") {
    reply = std::to_string(device.volume);
  } else if (item == "SPEED") {
    reply = std::to_string(device.speed);
  } else if (item == "TITLE") {
    // The title tag, as the program's text; empty when the file has none.
    reply = base::Utf8ToCp1252(device.player->Title());
    for (char& c : reply)
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
  } else if (item == "TIME" && words.size() >= 2 && MciUpper(words[1]) == "FORMAT") {
    reply = "milliseconds";
    used = 2;
  } else {
    return MciError::UnrecognizedKeyword;
  }
  for (size_t i = used; i < words.size(); ++i) {
    std::string keyword = MciUpper(words[i]);
    if (keyword != "WAIT" && keyword != "NOTIFY") {
      reply.clear();
      return MciError::UnrecognizedKeyword;
    }
  }
  return MciError::None;
}

// [left|right|all] volume to N, [left|right|all] on|off.  Each channel has one switch:
// "on" and "off" without a channel set both, so a channel turned on after "off" sounds,
// and "on" after "left off" brings the left channel back.
MciError ChannelSetting(Device& device, const std::vector<std::string>& words, size_t at) {
  if (at >= words.size()) return MciError::MissingParameter;
  std::string first = MciUpper(words[at]);
  int* volume = nullptr;
  bool setsLeft = true;
  bool setsRight = true;
  if (first == "LEFT" || first == "RIGHT" || first == "ALL") {
    if (first != "ALL") {
      volume = first == "LEFT" ? &device.left : &device.right;
      setsLeft = first == "LEFT";
      setsRight = !setsLeft;
    }
    if (++at >= words.size()) return MciError::MissingParameter;
  }
  std::string what = MciUpper(words[at]);
  if (what == "ON" || what == "OFF") {
    if (at + 1 != words.size()) return MciError::UnrecognizedKeyword;
    if (setsLeft) device.leftOn = what == "ON";
    if (setsRight) device.rightOn = what == "ON";
    return ApplyGains(device);
  }
  if (what != "VOLUME") return MciError::UnrecognizedKeyword;
  if (at + 3 != words.size() || MciUpper(words[at + 1]) != "TO") return MciError::MissingParameter;
  int64_t value = 0;
  if (!ParseMciNumber(words[at + 2], value)) return MciError::BadInteger;
  if (value > kVolumeMax) return MciError::OutOfRange;
  if (volume != nullptr) {
    *volume = static_cast<int>(value);
  } else {
    device.volume = device.left = device.right = static_cast<int>(value);
  }
  return ApplyGains(device);
}

MciError Set(Device& device, const std::vector<std::string>& words) {
  if (words.empty()) return MciError::MissingParameter;
  std::string item = MciUpper(words[0]);
  if (item == "SPEED") {
    int64_t value = 0;
    if (words.size() != 2) return MciError::MissingParameter;
    if (!ParseMciNumber(words[1], value)) return MciError::BadInteger;
    if (value > 100000) return MciError::OutOfRange;
    // The player's slowest speed stands for 0, which it refuses: the sound crawls on.
    double factor = std::max<int64_t>(value, 10) / 1000.0;
    if (!device.player->SetSpeed(factor)) return MciError::Hardware;
    device.speed = static_cast<int>(value);
    Settle(device);
    return MciError::None;
  }
  if (item == "TIME") {
    if (words.size() != 3 || MciUpper(words[1]) != "FORMAT") return MciError::MissingParameter;
    std::string format = MciUpper(words[2]);
    return format == "MILLISECONDS" || format == "MS" ? MciError::None : MciError::BadTimeFormat;
  }
  if (item == "AUDIO") return ChannelSetting(device, words, 1);
  return MciError::UnrecognizedKeyword;
}

MciError Window(Device& device, const std::vector<std::string>& words) {
  if (words.empty()) return MciError::MissingParameter;
  std::string item = MciUpper(words[0]);
  if (item == "HANDLE") {
    if (words.size() != 2) return MciError::MissingParameter;
    int64_t handle = 0;
    if (MciUpper(words[1]) != "DEFAULT" && !ParseMciNumber(words[1], handle))
      return MciError::BadInteger;
    return device.player->SetWindow(handle) ? MciError::None : MciError::Hardware;
  }
  if (item == "STATE") return words.size() == 2 ? MciError::None : MciError::MissingParameter;
  return MciError::UnrecognizedKeyword;
}

MciError Close(const MciWords& words) {
  for (const std::string& word : words.words) {
    std::string keyword = MciUpper(word);
    if (keyword != "WAIT" && keyword != "NOTIFY") return MciError::UnrecognizedKeyword;
  }
  if (MciUpper(words.device) == "ALL") {
    state.devices.clear();
    return MciError::None;
  }
  Device* device = Find(words.device);
  if (device == nullptr) return MciError::InvalidDeviceName;
  Close(device);
  return MciError::None;
}

// "play FILE" on a name that no device has: the file opens under its own name and
// closes when its sound ends.  A name written without quotes may hold blanks.
MciError PlayUnopened(const MciWords& words) {
  MciWords open;
  open.verb = "OPEN";
  std::string reply;
  Device* device = nullptr;
  std::vector<std::string> playWords = words.words;
  open.device = words.device;
  bool named = host::fs::IsRegularFile(host::fs::ToHostPath(words.device));
  if (!named && !words.words.empty() &&
      host::fs::IsRegularFile(host::fs::ToHostPath(words.afterVerb))) {
    open.device = words.afterVerb;
    playWords.clear();
  }
  if (!named && playWords.size() == words.words.size() && !IsNetworkAddress(words.device))
    return MciError::InvalidDeviceName;
  MciError error = Open(open, /*closeAtEnd=*/true, reply, &device);
  if (error != MciError::None) return error;
  error = Play(*device, playWords);
  if (error != MciError::None) Close(device);
  return error;
}

MciError Execute(std::string_view command, std::string& reply) {
  MciWords words;
  MciError error = ParseMciCommand(command, words);
  if (error != MciError::None) return error;
  if (words.verb == "OPEN") return Open(words, /*closeAtEnd=*/false, reply, nullptr);
  if (words.verb == "CLOSE") return Close(words);
  static constexpr std::string_view kDeviceVerbs[] = {
      "PLAY", "PAUSE", "RESUME", "STOP", "SEEK", "STATUS", "SET", "SETAUDIO", "WINDOW"};
  if (std::find(std::begin(kDeviceVerbs), std::end(kDeviceVerbs), words.verb) ==
      std::end(kDeviceVerbs))
    return MciError::UnrecognizedCommand;
  Device* device = Find(words.device);
  if (device == nullptr) {
    if (words.verb == "PLAY") return PlayUnopened(words);
    return MciError::InvalidDeviceName;
  }
  device->player->Poll();
  if (words.verb == "PLAY") return Play(*device, words.words);
  if (words.verb == "SEEK") return Seek(*device, words.words);
  if (words.verb == "STATUS") return Status(*device, words.words, reply);
  if (words.verb == "SET") return Set(*device, words.words);
  if (words.verb == "SETAUDIO") return ChannelSetting(*device, words.words, 0);
  if (words.verb == "WINDOW") return Window(*device, words.words);
  for (const std::string& word : words.words) {
    std::string keyword = MciUpper(word);
    if (keyword != "WAIT" && keyword != "NOTIFY") return MciError::UnrecognizedKeyword;
  }
  Refresh(*device);
  if (words.verb == "PAUSE") {
    if (device->run == Run::Playing) {
      device->player->SetPaused(true);
      device->held = Position(*device);
      device->run = Run::Paused;
    }
  } else if (words.verb == "RESUME") {
    if (device->run != Run::Playing && !device->atEnd) {
      device->player->SetPaused(false);
      device->run = Run::Playing;
    }
  } else {  // STOP: the position is kept
    device->player->SetPaused(true);
    device->held = Position(*device);
    device->run = Run::Stopped;
  }
  return MciError::None;
}

}  // namespace

MciError MciSendString(std::string_view command, std::string& reply) {
  reply.clear();
  MciError error = Execute(command, reply);
  if (error != MciError::None) reply.clear();
  if (reply.size() >= kMciReplyBytes) reply.resize(kMciReplyBytes - 1);
  if (host::trace::Enabled()) {
    std::string line(command.substr(0, kMciCommandBytes));
    line += " => ";
    line += reply;
    host::trace::Write("mci", line);
  }
  return error;
}

void MciSetPump(void (*pump)()) {
  state.pump = pump;
}

void MciPump() {
  if (state.duckReleaseAt && host::clock::MonotonicMs() >= *state.duckReleaseAt) {
    state.duckReleaseAt.reset();
    SetDuck(1);
  }
  for (size_t i = 0; i < state.devices.size();) {
    Device& device = *state.devices[i];
    device.player->Poll();
    // Only the devices that close at their end are watched here; the others notice
    // their end at their next command, which spares the player a question each pump.
    if (device.closeAtEnd) {
      Refresh(device);
      if (device.atEnd) {
        state.devices.erase(state.devices.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
}

bool MciPumpWanted() {
  return !state.devices.empty() || state.duckReleaseAt.has_value();
}

void MciDuck(double decibels) {
  state.duckReleaseAt.reset();
  double factor = std::pow(10.0, -std::max(0.0, decibels) / 20.0);
  if (factor != state.duck) SetDuck(factor);
}

void MciDuckRelease(int64_t afterMs) {
  if (state.duck == 1) return;
  uint64_t at = host::clock::MonotonicMs() + static_cast<uint64_t>(std::max<int64_t>(0, afterMs));
  if (!state.duckReleaseAt || at < *state.duckReleaseAt) state.duckReleaseAt = at;
}

bool MciDuckActive() {
  return state.duck != 1 && !state.devices.empty();
}

void MciPreload() {
  if (state.factory == nullptr) MpvPreload();
}

int MciOpenDevices() {
  return static_cast<int>(state.devices.size());
}

bool MciViewDevice(std::string_view name, MciDeviceView& view) {
  Device* device = Find(name);
  if (device == nullptr) return false;
  Refresh(*device);
  using Mode = MciDeviceView::Mode;
  view.mode = device->run == Run::Playing  ? Mode::Playing
              : device->run == Run::Paused ? Mode::Paused
                                           : Mode::Stopped;
  view.positionMs = Position(*device, Exactness::Reported);
  view.lengthMs = device->player->LengthMs();
  view.left = device->leftOn ? device->left : 0;
  view.right = device->rightOn ? device->right : 0;
  view.target = device->target;
  return true;
}

void MciReset() {
  MpvPreloadFinish();
  void (*pump)() = state.pump;
  state = MciState{};
  state.pump = pump;
}

void MciReplacePlayerFactory(PlayerFactory factory) {
  state.factory = factory;
}

}  // namespace host::media
