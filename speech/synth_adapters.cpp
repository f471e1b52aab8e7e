// The external synthesizer adapters the program carries, by family.  Each engine fills
// its entry when it is built in; an empty entry cannot open, so the front end speaks
// with the built-in voice instead.
#include "speech/marela_driver.h"
#include "speech/sound.h"

namespace speech {

const SynthAdapter& SynthBuiltInAdapter(SynthFamily family) {
  static constexpr SynthAdapter kUnavailable{};
  switch (family) {
    case SynthFamily::Marela:
      return MarelaAdapter();
    case SynthFamily::Sapi4:
    case SynthFamily::Sapi5:
    case SynthFamily::Sapi54:
      break;
  }
  return kUnavailable;
}

}  // namespace speech
