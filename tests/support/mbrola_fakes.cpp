// The misbehaving mbrola stand-ins, as small shell programs (a shell starts at once,
// where an interpreter could take seconds on a busy machine).
#include "support/mbrola_fakes.h"

#include <sys/stat.h>

#include "host/mbrola/mbrola.h"

namespace testing_support {

std::string WriteFakeMbrola(const TempFolder& folder, FakeMbrola kind) {
  std::string body;
  switch (kind) {
    case FakeMbrola::Quiet:
      body = "while read line; do [ \"$line\" = \"#\" ] && printf 'xxxxxxxxxx'; done\n";
      break;
    case FakeMbrola::DiesMidway:
      body =
          "while read line; do\n  case \"$line\" in\n    \"#\") printf '%0280d' 0 ;;\n"
          "    a*) exit 3 ;;\n  esac\ndone\n";
      break;
    case FakeMbrola::NeverAnswers:
      body =
          "while read line; do\n  if [ \"$line\" = \"#\" ]; then printf '%0280d' 0; exec sleep "
          "1000; "
          "fi\ndone\n";
      break;
    case FakeMbrola::NeverStarts:
      body = "exec sleep 1000\n";
      break;
    case FakeMbrola::DiesAtStart:
      body = "echo 'FATAL ERROR : cannot find file voz' >&2\nexit 216\n";
      break;
  }
  std::string path = folder.Write("mbrola-fake", "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

bool RealMbrolaPresent() {
  struct stat info {};
  return host::mbrola::ProgramAvailable() && stat(RealVoice().c_str(), &info) == 0;
}

std::string RealVoice() {
#ifdef MARELA_VOICE
  return MARELA_VOICE;
#else
  return "/usr/share/mbrola/br4/br4";
#endif
}

}  // namespace testing_support
