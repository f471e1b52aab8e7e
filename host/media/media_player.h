// One open media device's player: the backend under the MCI command interpreter.
//
// A player is made for one file or address, which it loads paused at position 0.  It
// never calls back: its state is read by asking, from the program's thread, and Poll
// takes the news its library has queued.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host::media {

// How a player sounds.
enum class AudioSink : uint8_t {
  System,  // the system's sound output (a silent one when none opens)
  Null,    // the library's null output, in real time
  File,    // a WAV file (PlayerOptions::captureFile), as fast as the machine allows
};

struct PlayerOptions {
  AudioSink sink = AudioSink::System;
  std::string captureFile;  // host path, with AudioSink::File
};

// Why a load ended: NotMedia when the library knows no format for the file, NoDecoder
// when it found streams but can decode none of them.
enum class LoadResult : uint8_t { Loaded, NotFound, NotMedia, NoDecoder, Unplayable, TimedOut };

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  // Starts loading a host path or a network address, paused.
  virtual bool StartLoad(const std::string& target) = 0;
  // Takes queued news without waiting (waitSeconds 0) or up to waitSeconds; answers
  // once loading has ended, Loaded until then.
  virtual bool LoadFinished(double waitSeconds, LoadResult& result) = 0;
  virtual void Poll() = 0;
  virtual void SetPaused(bool paused) = 0;
  // Seeks exactly; also drops sound that was prepared before (so settings changed
  // while stopped apply from the first sample).
  virtual bool Seek(int64_t ms) = 0;
  virtual int64_t PositionMs() = 0;
  // The position as the player last reported it on its own, which may lag the sound by
  // a tenth of a second; cheaper than asking, for a status asked many times a second.
  virtual int64_t ReportedPositionMs() { return PositionMs(); }
  // -1 when the length is not known (a stream).
  virtual int64_t LengthMs() = 0;
  virtual bool EndReached() = 0;
  // Linear gains of the left and right outputs, 0 to 1; while playing they change
  // without a break in the sound.
  virtual bool SetGains(double left, double right) = 0;
  virtual bool SetSpeed(double factor) = 0;
  // Shows the video in the X11 window with this id (0: no video window).
  virtual bool SetWindow(int64_t windowId) = 0;
  // The title the file's own tags give (UTF-8), empty when it has none.
  virtual std::string Title() { return {}; }
};

std::unique_ptr<MediaPlayer> CreateMpvPlayer(const PlayerOptions& options);

// Starts loading libmpv on a thread of its own, once per process, so that the first
// device opens without waiting for it.
void MpvPreload();
// Waits for a load MpvPreload started; nothing when none runs.
void MpvPreloadFinish();

}  // namespace host::media
