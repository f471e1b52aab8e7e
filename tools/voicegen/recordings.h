// Every recording the program plays from its letters folder: the names it asks for and
// what each one says.
#pragma once

#include <string>
#include <vector>

namespace voicegen {

struct Recording {
  std::string name;  // file name without ".wav"
  std::string text;  // what it says, UTF-8 Portuguese text
};

// Characters "_" + code, "_unknown", the prompts, the letters' phonetic words, and the
// number, hour and date words.
std::vector<Recording> Recordings();

// The touch-tone file names: "dtmf_0" ... "dtmf_9", "dtmf_X" (the star) and "dtmf_#".
std::vector<std::string> TouchToneNames();

}  // namespace voicegen
