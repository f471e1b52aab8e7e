// The media control facility: MCI command strings and their text replies, over one
// media player per open device (host/media/mpv.cpp).
//
// Devices are named by their alias (or, without one, by the file name they were opened
// with) and numbered from 1, the lowest free number first.  Every command and its reply
// go to the trace as "mci COMMAND => REPLY".  Everything runs on the program's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/media/mci_command.h"
#include "host/media/media_player.h"

namespace host::media {

// Runs one command string.  reply receives the answer (at most kMciReplyBytes - 1
// bytes): the device number for open, the item asked for by status, else empty; it is
// empty whenever the result is not MciError::None.
MciError MciSendString(std::string_view command, std::string& reply);

// The program's message pump, run while a command waits (an open loading its file, a
// play with "wait").
void MciSetPump(void (*pump)());

// Takes every device's news and closes the devices that "play FILE" opened once their
// sound has ended; the program's message pump calls it.
void MciPump();

// The program has time to spare (it waits for a key): the media library is loaded in
// the background, so that the first open does not wait for it.
void MciPreload();

// Speech over a playing item.  MciDuck lowers every device by `decibels` at once, in
// place and without a break in the sound (as a volume change while playing: heard once
// what libmpv and the sound server hold ahead has played, about half a second), and
// forgets a release under way; MciDuckRelease brings the level back `afterMs` from now,
// at a pump.  The MCI volumes a status answers do not change.
void MciDuck(double decibels);
void MciDuckRelease(int64_t afterMs);
// True while the level is lowered and some device is open: the program's waits go in
// short steps then, so that the level comes back on time.
bool MciDuckActive();

// The number of open devices.
int MciOpenDevices();

// What the desktop's media controls show of one open device, read without a trace line.
struct MciDeviceView {
  enum class Mode : uint8_t { Stopped, Playing, Paused } mode = Mode::Stopped;
  int64_t positionMs = 0;
  int64_t lengthMs = -1;  // -1 for a stream
  int left = 0;           // the MCI volumes, 0 to 1000
  int right = 0;
  std::string target;  // the host path or the address it plays
};
// False when no device has that name.
bool MciViewDevice(std::string_view name, MciDeviceView& view);

// Closes every device and forgets the settings read from the environment; for tests.
void MciReset();

// A test door: devices opened from now on get their player from factory instead of
// libmpv, until MciReset (null: libmpv again).  Fuzz targets put a player there that
// loads nothing and whose time is the program's clock.
using PlayerFactory = std::unique_ptr<MediaPlayer> (*)(const PlayerOptions& options);
void MciReplacePlayerFactory(PlayerFactory factory);

}  // namespace host::media
