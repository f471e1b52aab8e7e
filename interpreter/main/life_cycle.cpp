// Starting, resetting and stopping the modules in layer order.
#include "interpreter/main/life_cycle.h"

#include "automation/automation.h"
#include "console/console.h"
#include "engines/diphone/diphone.h"
#include "engines/marela/marela.h"
#include "host/host.h"
#include "host/media/mci.h"
#include "host/midi/midi.h"
#include "host/system/paths.h"
#include "host/trace/trace.h"
#include "interpreter/channel.h"
#include "interpreter/interpreter.h"
#include "net/net.h"
#include "screen/screen.h"
#include "speech/speech.h"

namespace interpreter {

void StartModules() {
  host::system::PrepareProcess();
  ResetModules();
}

void ResetModules() {
  StopModules();
  // host, every facility
  host::HostReset();
  // screen (the console core and its configuration)
  screen::ScreenReset();
  // engines
  diphone::DiphoneReset();
  marela::MarelaReset();
  // speech
  speech::SpeechReset();
  // console, net, automation
  console::ConsoleReset();
  net::NetReset();
  automation::AutomationReset();
  // interpreter
  InterpreterReset();
}

void StopModules() {
  host::trace::Close();
  ChannelsReset();
  net::NetReset();
  speech::SpeechClose();
  marela::MarelaReset();
  screen::ScreenClose();
  host::media::MciReset();
  host::midi::MidiReset();
}

}  // namespace interpreter
