// Fuzz target: any prosody file, then texts through classification, patterns and timing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/marela/marela.h"

// Each input starts from a reset engine with the same small rule set and diphone list, so only the
// fuzzed prosody file differs between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  marela::MarelaReset();
  marela::MarelaParseRules(
      "(A)=a|\n(B)=b|\n(S)%=s2|\n(S)=s|\n(K)=k&s|\n(E)=\xA8"
      "e|\n");
  marela::MarelaParseDiphoneList("_ a\na b\nb a\na _\ns2 _\n");
  marela::MarelaParseProsody(std::string_view(reinterpret_cast<const char*>(data), size));
  // Four fixed texts, one of them empty, go through classification, pattern assignment,
  // transcription and timing under whatever prosody the input left loaded.
  for (std::string_view text : {"aba, basa. ab? ba! ...", "", "k e s", "a\xA8 b\xE1 -- ,,"}) {
    std::vector<std::string> items =
        marela::MarelaAssignPatterns(marela::MarelaClassify(text), true);
    marela::MarelaTimeAndPitch(marela::MarelaTranscribe(items), 2.0, 0.1);
  }
  return 0;
}
