// MIDI output: short messages to a software synthesizer that renders into the program's
// own wave output (the default), or to an ALSA sequencer port when the settings name one.
//
// The synthesizer renders on the program's thread: MidiPump, run by the message pump
// and by pauses, keeps a little sound queued ahead of the device.  Every short message
// goes to the trace as "midi HEX" (the message as one 32-bit value: status byte lowest).
#pragma once

#include <cstdint>
#include <string>

namespace host::midi {

struct MidiSettings {
  // Empty: the software synthesizer.  "CLIENT:PORT" (numbers or a client name): that
  // ALSA sequencer port.
  std::string output;
  // The synthesizer's sound font (host path); empty: the system's General MIDI font.
  std::string soundFont;
};

// The system's General MIDI sound font.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

enum class MidiOpenError : uint8_t { None, NoSoundFont, NoSynthesizer, NoPort };

MidiOpenError MidiOpen(const MidiSettings& settings);
void MidiClose();
bool MidiIsOpen();
// False when the output refused the message.
bool MidiShortMessage(uint32_t message);
// Renders what is due; cheap when nothing sounds.
void MidiPump();
// True while the synthesizer has notes sounding (pauses then keep it fed).
bool MidiSounding();
// Closes the output; for tests.
void MidiReset();

}  // namespace host::midi
