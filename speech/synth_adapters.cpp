// The external synthesizer adapters the program carries, by family.  Each engine fills
// its entry when it is built in; an empty entry cannot open, so the front end speaks
// with the built-in voice instead.
#include "speech/sound.h"

namespace speech {

const SynthAdapter& SynthBuiltInAdapter(SynthFamily family) {
  static constexpr SynthAdapter kUnavailable{};
  switch (family) {
    case SynthFamily::Marela:
    case SynthFamily::Sapi4:
    case SynthFamily::Sapi5:
    case SynthFamily::Sapi54:
      break;
  }
  return kUnavailable;
}

}  // namespace speech
