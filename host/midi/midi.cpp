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

MidiState state;

}  // namespace

MidiOpenError MidiOpen(const MidiSettings& settings) {
  MidiClose();
  MidiOpenError error = MidiOpenError::None;
  if (settings.output.empty()) {
    std::string font = settings.soundFont.empty() ? kDefaultSoundFont : settings.soundFont;
    state.out = CreateSynthOut(font, error);
  } else {
    state.out = CreateSequencerOut(settings.output, error);
  }
  if (!state.out && error == MidiOpenError::None) error = MidiOpenError::NoSynthesizer;
  return state.out ? MidiOpenError::None : error;
}

void MidiClose() {
  state.out.reset();
}

bool MidiIsOpen() {
  return state.out != nullptr;
}

bool MidiShortMessage(uint32_t message) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", message);
  host::trace::Write("midi", hex);
  if (!state.out) return false;
  return state.out->Send(message);
}

void MidiPump() {
  if (state.out) state.out->Pump();
}

bool MidiSounding() {
  return state.out && state.out->Sounding();
}

void MidiReset() {
  state = MidiState{};
}

}  // namespace host::midi
