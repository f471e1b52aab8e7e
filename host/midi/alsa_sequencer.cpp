// MIDI output to an ALSA sequencer port (a hardware synthesizer or another program),
// named "CLIENT:PORT" in the settings.
#include <alsa/asoundlib.h>

#include <memory>

#include "host/midi/midi_out.h"

namespace host::midi {
namespace {

// The ALSA library writes its complaints to the program's terminal; they become the
// spoken message of the caller instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

struct SequencerClose {
  void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};

class SequencerOut final : public MidiOut {
 public:
  SequencerOut(std::unique_ptr<snd_seq_t, SequencerClose> seq, int port)
      : seq_(std::move(seq)), port_(port) {}

  // Unpacks a message packed low byte first: status, then two data bytes cut to 7 bits. For
  // example, 0x00403C90 becomes a note-on on channel 0 for note 0x3C with velocity 0x40.
  bool Send(uint32_t message) override {
    int status = static_cast<int>(message & 0xFF);
    int first = static_cast<int>((message >> 8) & 0x7F);
    int second = static_cast<int>((message >> 16) & 0x7F);
    int channel = status & 0x0F;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    switch (status & 0xF0) {
      case 0x80:
        snd_seq_ev_set_noteoff(&event, channel, first, second);
        break;
      case 0x90:
        snd_seq_ev_set_noteon(&event, channel, first, second);
        break;
      case 0xA0:
        snd_seq_ev_set_keypress(&event, channel, first, second);
        break;
      case 0xB0:
        snd_seq_ev_set_controller(&event, channel, first, second);
        break;
      case 0xC0:
        snd_seq_ev_set_pgmchange(&event, channel, first);
        break;
      case 0xD0:
        snd_seq_ev_set_chanpress(&event, channel, first);
        break;
      case 0xE0:
        // The two data bytes form a 14-bit bend, and ALSA wants it as an offset from the centre.
        // For example, first 0 and second 0x40 give 8192 - 8192 = 0, which means no bend.
        snd_seq_ev_set_pitchbend(&event, channel, (first | (second << 7)) - 8192);
        break;
      default:
        // Other statuses in the 0xF0 group are also dropped and reported as sent.
        if (status != 0xFF) return true;  // a data byte alone carries no message
        event.type = SND_SEQ_EVENT_RESET;
        break;
    }
    // The event goes out from our own port to every subscriber, which is the connected
    // destination. It is delivered at once, not through a queue.
    snd_seq_ev_set_source(&event, port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    if (snd_seq_event_output_direct(seq_.get(), &event) < 0) return false;
    return true;
  }

 private:
  std::unique_ptr<snd_seq_t, SequencerClose> seq_;
  int port_;
};

}  // namespace

std::unique_ptr<MidiOut> CreateSequencerOut(const std::string& port, MidiOpenError& error) {
  // Starts as NoPort so that every early return reports it. The deleter closes the sequencer on
  // those returns.
  error = MidiOpenError::NoPort;
  snd_lib_error_set_handler(QuietAlsa);
  snd_seq_t* raw = nullptr;
  if (snd_seq_open(&raw, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return nullptr;
  std::unique_ptr<snd_seq_t, SequencerClose> seq(raw);
  snd_seq_set_client_name(seq.get(), "Tocalume");
  snd_seq_addr_t destination;
  if (snd_seq_parse_address(seq.get(), &destination, port.c_str()) < 0) return nullptr;
  // The port must be readable and open to subscription, or the destination could not be connected
  // to receive from it.
  int own = snd_seq_create_simple_port(
      seq.get(), "MIDI", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (own < 0) return nullptr;
  // This connection is the subscription that Send addresses through snd_seq_ev_set_subs.
  if (snd_seq_connect_to(seq.get(), own, destination.client, destination.port) < 0) return nullptr;
  error = MidiOpenError::None;
  return std::make_unique<SequencerOut>(std::move(seq), own);
}

}  // namespace host::midi
