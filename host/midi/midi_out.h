// The backends of MIDI output, shared by host/midi's files only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/midi/midi.h"

namespace host::midi {

class MidiOut {
 public:
  virtual ~MidiOut() = default;
  virtual bool Send(uint32_t message) = 0;
  virtual void Pump() {}
  virtual bool Sounding() { return false; }
};

// The software synthesizer into a wave output of its own.
std::unique_ptr<MidiOut> CreateSynthOut(const std::string& soundFont, MidiOpenError& error);
// An ALSA sequencer port ("CLIENT:PORT").
std::unique_ptr<MidiOut> CreateSequencerOut(const std::string& port, MidiOpenError& error);

}  // namespace host::midi
