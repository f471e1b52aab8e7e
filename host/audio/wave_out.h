// The wave-output facility: PCM buffers queued to a device, with completion notices
// that reach the program while it pumps messages.
//
// Backends are chosen by ORVALO_AUDIO ("sdl", "capture", "null", or a comma-separated
// list); capture and null are used only when named.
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

class WaveOut {
 public:
  virtual ~WaveOut() = default;
  virtual const char* Name() const = 0;
  // The output devices by name; index 0 is the default device.
  virtual std::vector<std::string> Devices() = 0;
  virtual bool Open(int device, const PcmFormat& format) = 0;
  virtual void Close() = 0;
  // Queues a buffer (copied); its tag comes back through TakeCompleted once played.
  virtual bool Write(const uint8_t* data, size_t size, uint64_t tag) = 0;
  // Drops everything queued; the dropped buffers complete at the next pump.
  virtual void Reset() = 0;
  // Tags of the buffers that finished since the last call, in order.
  virtual std::vector<uint64_t> TakeCompleted() = 0;
};

std::unique_ptr<WaveOut> CreateWaveOut();
std::unique_ptr<WaveOut> CreateNullWaveOut();
std::unique_ptr<WaveOut> CreateCaptureWaveOut();

// A buffer as the capture backend recorded it.
struct CapturedBuffer {
  PcmFormat format;
  std::vector<uint8_t> data;
};

// What the capture backend of this process has recorded so far (tests read it).
const std::vector<CapturedBuffer>& Captured();
void ClearCaptured();

}  // namespace host::audio
