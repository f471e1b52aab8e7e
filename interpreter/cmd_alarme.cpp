// ALARME: an audible signal of a given frequency and duration.
#include <cstdint>
#include <string>

#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "screen/screen.h"

namespace interpreter {

// ALARME frequency duration: a square-wave tone of frequency hertz for duration
// milliseconds; the program waits while it sounds.  Both must be integers and the
// duration may not be negative.
bool CmdAlarme(std::string_view argument) {
  std::string_view rest = argument;
  std::string frequencyText;
  std::string durationText;
  if (!ReadOperand(rest, frequencyText) || !ReadOperand(rest, durationText) || !rest.empty())
    return false;
  int32_t frequency = 0;
  int32_t duration = 0;
  if (!ToInteger(frequencyText, frequency) || !ToInteger(durationText, duration) || duration < 0)
    return false;
  screen::ToneStart(frequency);
  // Short steps keep the window alive while the tone sounds: it repaints, takes keys
  // and notices a closed window or a lost display within a step.
  constexpr int32_t kStepMs = 50;
  while (duration > 0) {
    int32_t step = duration > kStepMs ? kStepMs : duration;
    screen::PauseMs(static_cast<uint16_t>(step));
    duration -= step;
  }
  screen::ToneStop();
  return true;
}

}  // namespace interpreter
