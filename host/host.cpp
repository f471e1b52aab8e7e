// The host layer's reset, facility by facility.
#include "host/host.h"

#include "host/access/access.h"
#include "host/audio/wave_out.h"
#include "host/braille/braille.h"
#include "host/clock/clock.h"
#include "host/mbrola/mbrola.h"
#include "host/media/mci.h"
#include "host/midi/midi.h"
#include "host/mpris/mpris.h"
#include "host/process/spawn.h"
#include "host/trace/trace.h"
#include "host/voices/voices.h"

namespace host {

// Each facility's own reset runs once, in this fixed sequence, with the clock and the trace first
// and the desktop's media controls last.
void HostReset() {
  clock::Reset();
  trace::Reset();
  audio::AudioReset();
  media::MciReset();
  midi::MidiReset();
  process::ProcessReset();
  access::AccessReset();
  voices::VoicesReset();
  mbrola::Reset();
  // The Braille display and the media controls have no reset call here: closing and stopping them
  // is what puts them back.
  braille::BrailleClose();
  mpris::MprisStop();
  mpris::MediaKeysStop();
}

}  // namespace host
