// The MCI command interpreter: open devices, their state, and the commands on them.
#include "host/media/mci.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/clock/clock.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/media/mci_command.h"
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

// Opens element (a file or a network address) as a device named alias, or by the element
// itself without one.
MciError OpenDevice(std::string element, std::string type, const std::string& alias,
                    bool closeAtEnd, std::string& reply, Device** opened) {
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

// The commands.  Each is one entry of a table: its name, the kinds of its arguments (or a
// table of items, the first words after it, each an entry of its own) and its handler,
// which receives the arguments parsed.

// The channels a channel setting names: LEFT, RIGHT, or ALL (as no name does).
enum class Channel : uint8_t { Both, Left, Right };

struct Call {
  Call(const MciWords& commandWords, std::string& replyText)
      : words(commandWords), reply(replyText) {}

  const MciWords& words;
  std::string& reply;
  Device* device = nullptr;  // the device the command names; null for open and close
  MciArguments args;         // in the order of the entry's argument kinds
  Channel channel = Channel::Both;
};
using Handler = MciError (*)(Call& call);

struct Command;

struct Items {
  std::span<const Command> commands;
  // LEFT, RIGHT or ALL may come before the item.
  bool afterChannel = false;
  // Done to the device once an item is written, before it is looked up.
  void (*first)(Device& device) = nullptr;
};

// What the word after the verb names: nothing the command looks up (open, close), an
// open device, or an open device or else a file to open for the command (play).
enum class Target : uint8_t { None, Device, DeviceOrFile };

struct Command {
  std::string_view name;  // upper-cased; an item of two words has a blank between
  Target target = Target::None;
  MciArgSpec args[kMciMostArguments] = {};
  // Words after the fixed arguments of a command without options.
  MciError extraWords = MciError::UnrecognizedKeyword;
  Handler handler = nullptr;
  const Items* items = nullptr;
};

constexpr MciArgSpec Keyword(std::string_view keyword) {
  return {MciArgKind::Keyword, keyword};
}
constexpr MciArgSpec Fixed(MciArgKind kind) {
  return {kind, {}};
}
constexpr MciArgSpec Option(MciArgKind kind, std::string_view keyword) {
  return {kind, keyword};
}
constexpr MciArgSpec kWait = {MciArgKind::Flag, "WAIT"};
constexpr MciArgSpec kNotify = {MciArgKind::Flag, "NOTIFY"};

// open ELEMENT [type T] [alias A] [shareable] [wait] [notify]
MciError Open(Call& call) {
  return OpenDevice(call.words.device, call.args[0].word, call.args[1].word,
                    /*closeAtEnd=*/false, call.reply, nullptr);
}

// close NAME|ALL [wait] [notify]
MciError Close(Call& call) {
  if (MciUpper(call.words.device) == "ALL") {
    state.devices.clear();
    return MciError::None;
  }
  Device* device = Find(call.words.device);
  if (device == nullptr) return MciError::InvalidDeviceName;
  Close(device);
  return MciError::None;
}

// play NAME [from N] [wait] [notify]
MciError Play(Call& call) {
  Device& device = *call.device;
  if (call.args[0].given) {
    int64_t from = call.args[0].number;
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
  if (call.args[1].given) {
    while (device.run == Run::Playing) {
      device.player->Poll();
      Refresh(device);
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return MciError::None;
}

MciError Pause(Call& call) {
  Device& device = *call.device;
  Refresh(device);
  if (device.run == Run::Playing) {
    device.player->SetPaused(true);
    device.held = Position(device);
    device.run = Run::Paused;
  }
  return MciError::None;
}

MciError Resume(Call& call) {
  Device& device = *call.device;
  Refresh(device);
  if (device.run != Run::Playing && !device.atEnd) {
    device.player->SetPaused(false);
    device.run = Run::Playing;
  }
  return MciError::None;
}

// The position is kept.
MciError Stop(Call& call) {
  Device& device = *call.device;
  Refresh(device);
  device.player->SetPaused(true);
  device.held = Position(device);
  device.run = Run::Stopped;
  return MciError::None;
}

// seek NAME to START|END|N [wait] [notify]
MciError Seek(Call& call) {
  Device& device = *call.device;
  const MciArgument& where = call.args[1];
  int64_t length = device.player->LengthMs();
  int64_t to = where.number;
  if (where.end) {
    if (length < 0) return MciError::UnsupportedFunction;
    to = length;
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

MciError StatusMode(Call& call) {
  Device& device = *call.device;
  call.reply = device.run == Run::Playing  ? "playing"
               : device.run == Run::Paused ? "paused"
                                           : "stopped";
  return MciError::None;
}

MciError StatusLength(Call& call) {
  call.reply = std::to_string(Length(*call.device));
  return MciError::None;
}

MciError StatusPosition(Call& call) {
  call.reply = std::to_string(Position(*call.device, Exactness::Reported));
  return MciError::None;
}

MciError StatusReady(Call& call) {
  call.reply = "true";
  return MciError::None;
}

MciError StatusVolume(Call& call) {
  call.reply = std::to_string(call.device->volume);
  return MciError::None;
}

MciError StatusSpeed(Call& call) {
  call.reply = std::to_string(call.device->speed);
  return MciError::None;
}

// The title tag, as the program's text; empty when the file has none.
MciError StatusTitle(Call& call) {
  call.reply = base::Utf8ToCp1252(call.device->player->Title());
  for (char& c : call.reply)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return MciError::None;
}

MciError StatusTimeFormat(Call& call) {
  call.reply = "milliseconds";
  return MciError::None;
}

// set NAME speed N
MciError SetSpeed(Call& call) {
  Device& device = *call.device;
  int64_t value = call.args[0].number;
  if (value > 100000) return MciError::OutOfRange;
  // The player's slowest speed stands for 0, which it refuses: the sound crawls on.
  double factor = std::max<int64_t>(value, 10) / 1000.0;
  if (!device.player->SetSpeed(factor)) return MciError::Hardware;
  device.speed = static_cast<int>(value);
  Settle(device);
  return MciError::None;
}

// set NAME time format MILLISECONDS|MS
MciError SetTimeFormat(Call& call) {
  std::string format = MciUpper(call.args[1].word);
  return format == "MILLISECONDS" || format == "MS" ? MciError::None : MciError::BadTimeFormat;
}

// [left|right|all] on|off.  Each channel has one switch: "on" and "off" without a channel
// set both, so a channel turned on after "off" sounds, and "on" after "left off" brings
// the left channel back.
MciError Switch(Call& call, bool on) {
  Device& device = *call.device;
  if (call.channel != Channel::Right) device.leftOn = on;
  if (call.channel != Channel::Left) device.rightOn = on;
  return ApplyGains(device);
}

MciError ChannelOn(Call& call) {
  return Switch(call, true);
}

MciError ChannelOff(Call& call) {
  return Switch(call, false);
}

// [left|right|all] volume to N
MciError ChannelVolume(Call& call) {
  Device& device = *call.device;
  int64_t value = call.args[1].number;
  if (value > kVolumeMax) return MciError::OutOfRange;
  int volume = static_cast<int>(value);
  switch (call.channel) {
    case Channel::Left:
      device.left = volume;
      break;
    case Channel::Right:
      device.right = volume;
      break;
    case Channel::Both:
      device.volume = device.left = device.right = volume;
      break;
  }
  return ApplyGains(device);
}

// window NAME handle N|DEFAULT
MciError WindowHandle(Call& call) {
  return call.device->player->SetWindow(call.args[0].number) ? MciError::None : MciError::Hardware;
}

// window NAME state WORD: taken, and nothing done.
MciError WindowState(Call&) {
  return MciError::None;
}

constexpr Command kChannelCommands[] = {
    {.name = "ON", .handler = ChannelOn},
    {.name = "OFF", .handler = ChannelOff},
    {.name = "VOLUME",
     .args = {Keyword("TO"), Fixed(MciArgKind::Number)},
     .extraWords = MciError::MissingParameter,
     .handler = ChannelVolume},
};
constexpr Items kChannelItems = {.commands = kChannelCommands, .afterChannel = true};

constexpr Command kStatusCommands[] = {
    {.name = "MODE", .args = {kWait, kNotify}, .handler = StatusMode},
    {.name = "LENGTH", .args = {kWait, kNotify}, .handler = StatusLength},
    {.name = "POSITION", .args = {kWait, kNotify}, .handler = StatusPosition},
    {.name = "READY", .args = {kWait, kNotify}, .handler = StatusReady},
    {.name = "VOLUME", .args = {kWait, kNotify}, .handler = StatusVolume},
    {.name = "SPEED", .args = {kWait, kNotify}, .handler = StatusSpeed},
    {.name = "TITLE", .args = {kWait, kNotify}, .handler = StatusTitle},
    {.name = "TIME FORMAT", .args = {kWait, kNotify}, .handler = StatusTimeFormat},
};
// A status answers from the state the device is in now: the end of its sound is
// noticed first.
constexpr Items kStatusItems = {.commands = kStatusCommands, .first = Refresh};

constexpr Command kSetCommands[] = {
    {.name = "SPEED",
     .args = {Fixed(MciArgKind::Number)},
     .extraWords = MciError::MissingParameter,
     .handler = SetSpeed},
    {.name = "TIME",
     .args = {Keyword("FORMAT"), Fixed(MciArgKind::Word)},
     .extraWords = MciError::MissingParameter,
     .handler = SetTimeFormat},
    {.name = "AUDIO", .items = &kChannelItems},
};
constexpr Items kSetItems = {.commands = kSetCommands};

constexpr Command kWindowCommands[] = {
    {.name = "HANDLE",
     .args = {Fixed(MciArgKind::Handle)},
     .extraWords = MciError::MissingParameter,
     .handler = WindowHandle},
    {.name = "STATE",
     .args = {Fixed(MciArgKind::Word)},
     .extraWords = MciError::MissingParameter,
     .handler = WindowState},
};
constexpr Items kWindowItems = {.commands = kWindowCommands};

constexpr Command kVerbs[] = {
    {.name = "OPEN",
     .args = {Option(MciArgKind::WordOption, "TYPE"), Option(MciArgKind::WordOption, "ALIAS"),
              Option(MciArgKind::Flag, "SHAREABLE"), kWait, kNotify},
     .handler = Open},
    {.name = "CLOSE", .args = {kWait, kNotify}, .handler = Close},
    {.name = "PLAY",
     .target = Target::DeviceOrFile,
     .args = {Option(MciArgKind::NumberOption, "FROM"), kWait, kNotify,
              Option(MciArgKind::Refused, "TO"), Option(MciArgKind::Refused, "REPEAT"),
              Option(MciArgKind::Refused, "REVERSE")},
     .handler = Play},
    {.name = "PAUSE", .target = Target::Device, .args = {kWait, kNotify}, .handler = Pause},
    {.name = "RESUME", .target = Target::Device, .args = {kWait, kNotify}, .handler = Resume},
    {.name = "STOP", .target = Target::Device, .args = {kWait, kNotify}, .handler = Stop},
    {.name = "SEEK",
     .target = Target::Device,
     .args = {Keyword("TO"), Fixed(MciArgKind::Position), kWait, kNotify},
     .handler = Seek},
    {.name = "STATUS", .target = Target::Device, .items = &kStatusItems},
    {.name = "SET", .target = Target::Device, .items = &kSetItems},
    {.name = "SETAUDIO", .target = Target::Device, .items = &kChannelItems},
    {.name = "WINDOW", .target = Target::Device, .items = &kWindowItems},
};

const Command* VerbNamed(std::string_view verb) {
  for (const Command& command : kVerbs)
    if (command.name == verb) return &command;
  return nullptr;
}

// How many words an item's name takes at words[at], 0 when they are not its name.
size_t ItemWords(std::string_view name, std::span<const std::string> words, size_t at) {
  size_t taken = 0;
  while (!name.empty()) {
    size_t blank = name.find(' ');
    std::string_view part = name.substr(0, blank);
    if (at + taken >= words.size() || MciUpper(words[at + taken]) != part) return 0;
    ++taken;
    name = blank == std::string_view::npos ? std::string_view() : name.substr(blank + 1);
  }
  return taken;
}

// Runs a command on the words after its name: its items, or its arguments and handler.
MciError Run(const Command& command, std::span<const std::string> words, Call& call) {
  if (command.items == nullptr) {
    MciError error = ParseMciArguments(command.args, words, command.extraWords, call.args);
    return error != MciError::None ? error : command.handler(call);
  }
  const Items& items = *command.items;
  size_t at = 0;
  if (at >= words.size()) return MciError::MissingParameter;
  if (items.first != nullptr) items.first(*call.device);
  if (items.afterChannel) {
    std::string first = MciUpper(words[at]);
    if (first == "LEFT" || first == "RIGHT" || first == "ALL") {
      call.channel = first == "LEFT"    ? Channel::Left
                     : first == "RIGHT" ? Channel::Right
                                        : Channel::Both;
      if (++at >= words.size()) return MciError::MissingParameter;
    }
  }
  for (const Command& item : items.commands) {
    if (size_t taken = ItemWords(item.name, words, at))
      return Run(item, words.subspan(at + taken), call);
  }
  return MciError::UnrecognizedKeyword;
}

// "play FILE" on a name that no device has: the file opens under its own name and
// closes when its sound ends.  A name written without quotes may hold blanks.
MciError PlayUnopened(const Command& play, Call& call) {
  const MciWords& words = call.words;
  std::string element = words.device;
  std::span<const std::string> playWords = words.words;
  bool named = host::fs::IsRegularFile(host::fs::ToHostPath(words.device));
  if (!named && !words.words.empty() &&
      host::fs::IsRegularFile(host::fs::ToHostPath(words.afterVerb))) {
    element = words.afterVerb;
    playWords = {};
  }
  if (!named && playWords.size() == words.words.size() && !IsNetworkAddress(words.device))
    return MciError::InvalidDeviceName;
  std::string reply;
  MciError error = OpenDevice(element, "", "", /*closeAtEnd=*/true, reply, &call.device);
  if (error != MciError::None) return error;
  error = Run(play, playWords, call);
  if (error != MciError::None) Close(call.device);
  return error;
}

MciError Execute(std::string_view command, std::string& reply) {
  MciWords words;
  MciError error = ParseMciCommand(command, words);
  if (error != MciError::None) return error;
  const Command* verb = VerbNamed(words.verb);
  if (verb == nullptr) return MciError::UnrecognizedCommand;
  Call call{words, reply};
  if (verb->target != Target::None) {
    call.device = Find(words.device);
    if (call.device == nullptr) {
      if (verb->target == Target::DeviceOrFile) return PlayUnopened(*verb, call);
      return MciError::InvalidDeviceName;
    }
    call.device->player->Poll();
  }
  return Run(*verb, words.words, call);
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
  state = MciState{};  // the interpreter gives the pump again with every command
}

void MciReplacePlayerFactory(PlayerFactory factory) {
  state.factory = factory;
}

}  // namespace host::media
