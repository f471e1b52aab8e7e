// The MIDI output in use, chosen by the settings, and the trace of its messages.
#include "host/midi/midi.h"

#include <cstdio>
#include <memory>

#include "host/midi/midi_out.h"
#include "host/trace/trace.h"

namespace host::midi {
namespace {

struct MidiState {
  std::unique_ptr<MidiOut> out;
};

MidiState& State() {
  // Made at first use, so that nothing runs before main.
  static MidiState state;
  return state;
}

}  // namespace

MidiOpenError MidiOpen(const MidiSettings& settings) {
  MidiClose();
  MidiOpenError error = MidiOpenError::None;
  if (settings.output.empty()) {
    std::string font = settings.soundFont.empty() ? kDefaultSoundFont : settings.soundFont;
    State().out = CreateSynthOut(font, error);
  } else {
    State().out = CreateSequencerOut(settings.output, error);
  }
  if (!State().out && error == MidiOpenError::None) error = MidiOpenError::NoSynthesizer;
  return State().out ? MidiOpenError::None : error;
}

void MidiClose() {
  State().out.reset();
}

bool MidiIsOpen() {
  return State().out != nullptr;
}

bool MidiShortMessage(uint32_t message) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", message);
  host::trace::Write("midi", hex);
  if (!State().out) return false;
  return State().out->Send(message);
}

void MidiPump() {
  if (State().out) State().out->Pump();
}

bool MidiSounding() {
  return State().out && State().out->Sounding();
}

void MidiReset() {
  State() = MidiState{};
}

}  // namespace host::midi
