// The sensor matrix on the parallel port: up to 32 switches scanned through the
// port-access library.
#include "automation/automation.h"
#include "automation/automation_state.h"
#include "base/cp1252.h"
#include "host/clock/clock.h"
#include "host/fs/path.h"
#include "screen/config.h"
#include "speech/speech.h"

namespace automation {
namespace {

// The first parallel port's registers.
constexpr uint16_t kDataPort = 888;
constexpr uint16_t kStatusPort = 889;
constexpr uint16_t kControlPort = 890;
constexpr char kDefaultLibrary[] = "libinpout.so";

// The library's name as the settings give it (Windows-1252).
std::string ConfiguredLibrary() {
  std::string name = screen::ConfigRead("ORVALO", "BIBLIOTECAPORTAS");
  return name.empty() ? kDefaultLibrary : name;
}

}  // namespace

void SensorPortOpen() {
  AutomationState& state = State();
  if (state.portLibrary) return;
  std::string name = ConfiguredLibrary();
  std::string hostName =
      name.find('/') != std::string::npos ? host::fs::ToHostPath(name) : base::Cp1252ToUtf8(name);
  state.portLibrary = host::port::PortLibrary::Load(hostName);
  if (!state.portLibrary) {
    speech::Beep();
    speech::WriteLineSpeak(name + " n\xE3o dispon\xEDvel.");
    return;
  }
  host::port::PortLibrary& port = *state.portLibrary;
  port.Write(kControlPort, 255);
  host::clock::Sleep(1);
  port.Write(kDataPort, 1);
  host::clock::Sleep(1);
  state.sensorBaseline = port.Read(kStatusPort);
}

void SensorScan() {
  AutomationState& state = State();
  if (!state.portLibrary) return;
  host::port::PortLibrary& port = *state.portLibrary;
  for (int i = 0; i < 8; ++i) {
    port.Write(kControlPort, 255);
    host::clock::Sleep(1);
    // One drive line low, D7 first.
    port.Write(kDataPort, static_cast<uint8_t>(~(0x80u >> i)));
    host::clock::Sleep(1);
    uint8_t sensed = port.Read(kStatusPort) ^ state.sensorBaseline;
    // Status bits 7, 6, 5 and 4 are the sense lines of sensors 4i + 1 ... 4i + 4.
    for (int k = 0; k < 4; ++k) state.sensorStates[4 * i + k] = (sensed & (0x80u >> k)) != 0;
  }
}

int FirstActiveSensor() {
  const AutomationState& state = State();
  for (int n = 1; n <= kSensorCount; ++n)
    if (state.sensorStates[n - 1]) return n;
  return 0;
}

}  // namespace automation
