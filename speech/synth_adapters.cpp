// The external synthesizer adapters the program carries, by family: the Marela driver
// and the three system-voice kinds.
#include "speech/marela_driver.h"
#include "speech/sapi.h"
#include "speech/sound.h"

namespace speech {

const SynthAdapter& SynthBuiltInAdapter(SynthFamily family) {
  switch (family) {
    case SynthFamily::Marela:
      return MarelaAdapter();
    case SynthFamily::Sapi4:
      return Sapi4Adapter();
    case SynthFamily::Sapi54:
      return Sapi54Adapter();
    case SynthFamily::Sapi5:
      break;
  }
  return Sapi5Adapter();
}

}  // namespace speech
