// The misbehaving mbrola stand-ins, as small shell programs (a shell starts at once,
// where an interpreter could take seconds on a busy machine).
#include "support/mbrola_fakes.h"

#include <sys/stat.h>

#include "host/mbrola/mbrola.h"

namespace testing_support {

std::string WriteFakeMbrola(const TempFolder& folder, FakeMbrola kind) {
  // As mbrola does: a flush after phoneme lines gives sound, and a phoneme of no length
  // that the voice lacks (the wrapper's mark) gives no sound and two warnings.
  const std::string mark =
      "mark() {\n  echo \"Warning: _-$1 unknown, replaced with _-_\" >&2\n"
      "  echo \"Warning: $1-_ unknown, replaced with _-_\" >&2\n}\n";
  std::string body;
  switch (kind) {
    case FakeMbrola::Quiet:
      body = mark +
             "while read line; do\n  case \"$line\" in\n"
             "    \"#\") [ -n \"$sound\" ] && printf 'xxxxxxxxxx'; sound= ;;\n"
             "    [!_]*\" 0\") mark \"${line% 0}\" ;;\n    *) sound=1 ;;\n  esac\ndone\n";
      break;
    case FakeMbrola::DiesMidway:
      body = mark +
             "while read line; do\n  case \"$line\" in\n"
             "    \"#\") [ -n \"$sound\" ] && printf '%0280d' 0; sound= ;;\n"
             "    [!_]*\" 0\") mark \"${line% 0}\" ;;\n    a*) exit 3 ;;\n"
             "    *) sound=1 ;;\n  esac\ndone\n";
      break;
    case FakeMbrola::NeverAnswers:
      body = mark +
             "while read line; do\n  case \"$line\" in\n"
             "    \"#\") if [ -n \"$sound\" ]; then printf '%0280d' 0; sound=\n"
             "         elif [ -n \"$marked\" ]; then exec sleep 1000; fi ;;\n"
             "    [!_]*\" 0\") mark \"${line% 0}\"; marked=1 ;;\n    *) sound=1 ;;\n"
             "  esac\ndone\n";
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
