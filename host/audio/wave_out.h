// The wave-output facility: PCM buffers queued to a device, with completion notices
// that reach the program while it pumps messages.
//
// Backends are chosen by ORVALO_AUDIO ("sdl", "capture", "null", or a comma-separated
// list); capture and null are used only when named.  Everything here runs on the
// program's one thread: a backend never calls back into the program, it only answers
// TakeCompleted and TakeFault when the program asks during its message pump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::audio {

struct PcmFormat {
  uint32_t sampleRate = 11025;
  uint16_t bitsPerSample = 8;
  uint16_t channels = 1;
  bool operator==(const PcmFormat&) const = default;
};

// Bytes of one sample frame (all channels), and the format's byte rate.
inline uint32_t FrameBytes(const PcmFormat& format) {
  return static_cast<uint32_t>(format.channels) * (format.bitsPerSample / 8u);
}

// Result codes, numbered as the wave-output codes that the program's callers know.
enum class WaveError : int32_t {
  None = 0,
  Error = 1,          // unspecified failure
  BadDeviceId = 2,    // no device with that index
  Allocated = 4,      // the device is in use
  InvalidHandle = 5,  // the device handle is no longer valid
  NoDriver = 6,       // no driver, or the device disappeared
  NoMemory = 7,
  BadFormat = 32,     // the device cannot play this format
  StillPlaying = 33,  // a buffer is still in the queue
};

// The contract of a backend:
// - Devices lists the output devices by name (Windows-1252 text) in device order; the
//   index of a name there is what Open takes, and -1 means the system's default device.
// - Open starts a device for one PCM format (closing any device it had open first); on
//   failure OpenError says why.  Close stops the device at once.
// - Write copies a buffer into the device's queue; the buffer's tag comes back through
//   TakeCompleted once it has been played, in the order written.
// - Reset drops everything queued; the dropped buffers complete at the next
//   TakeCompleted.  Close completes them too.
// - TakeFault reports, once, a fault that ended playback on its own (the device
//   vanished or stopped consuming); the buffers it held have completed by then.
class WaveOut {
 public:
  virtual ~WaveOut() = default;
  virtual const char* Name() const = 0;
  virtual std::vector<std::string> Devices() = 0;
  virtual bool Open(int device, const PcmFormat& format) = 0;
  virtual WaveError OpenError() const { return WaveError::Error; }
  virtual void Close() = 0;
  virtual bool Write(const uint8_t* data, size_t size, uint64_t tag) = 0;
  virtual void Reset() = 0;
  virtual std::vector<uint64_t> TakeCompleted() = 0;
  virtual WaveError TakeFault() { return WaveError::None; }
};

std::unique_ptr<WaveOut> CreateWaveOut();
std::unique_ptr<WaveOut> CreateNullWaveOut();
std::unique_ptr<WaveOut> CreateCaptureWaveOut();
// SDL2 audio through its queue; null when SDL audio cannot start or no device opens.
std::unique_ptr<WaveOut> CreateSdlWaveOut();

// An SDL device the program keeps open with nothing to play is closed underneath after a
// few seconds and opens again with its next buffer, in a few milliseconds: an open SDL
// device costs processor time even when silent.  The program's wait for a key calls
// CloseIdleDevices when IdleCloseDueMs (milliseconds until the next close, -1 for none
// due) has passed.
int IdleCloseDueMs();
void CloseIdleDevices();

// Switches that make the null and capture devices misbehave, for tests.
struct DeviceSwitches {
  // Buffers finish when the clock (host/clock) has passed their playing time, instead of
  // at the next pump; with a fixed test clock only the program's pauses move it.
  bool paced = false;
  // Open fails with this code.
  WaveError failOpen = WaveError::None;
  // The device disappears after this many buffers have been written (-1: never).
  int vanishAfterWrites = -1;
};
void SetDeviceSwitches(const DeviceSwitches& switches);

// A buffer as the capture backend recorded it.
struct CapturedBuffer {
  PcmFormat format;
  std::vector<uint8_t> data;
};

// What the capture backends of this process have recorded since the last ClearCaptured
// (tests read it; until a test first calls ClearCaptured nothing is kept in memory).
const std::vector<CapturedBuffer>& Captured();
// How many times a capture device was reset since the last ClearCaptured.
int CapturedResets();
// Forgets what was captured and keeps every buffer written from now on for Captured().
void ClearCaptured();
// Puts the facility back to its start state: forgets what was captured, turns the
// switches off, closes the capture file and forgets the fallback last reported.
void AudioReset();

// Writes a line about a backend that could not start to standard error, unless it is the
// line written last.
void ReportFallbackOnce(const std::string& line);

}  // namespace host::audio
