// The engines behind the system voices, one file each; used by voices.cpp only.
#pragma once

#include <memory>
#include <vector>

#include "host/voices/voices.h"

namespace host::voices::internal {

// espeak-ng (espeak.cpp): every installed voice.
std::vector<VoiceInfo> EspeakListVoices();
std::unique_ptr<Voice> EspeakOpen(const VoiceInfo& info, const VoiceSettings& settings);
void EspeakReset();

// RHVoice (rhvoice.cpp), loaded at run time: no voices when the library or its voice
// data is missing.
std::vector<VoiceInfo> RhVoiceListVoices();
std::unique_ptr<Voice> RhVoiceOpen(const VoiceInfo& info, const VoiceSettings& settings);
void RhVoiceReset();

// The voice classes reach the protected constructor through this.
class VoiceBase : public Voice {
 protected:
  using Voice::Voice;
};

}  // namespace host::voices::internal
