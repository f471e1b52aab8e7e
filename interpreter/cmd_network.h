// What the network commands give the rest of the program: the network's waits tied to the
// window and the settings, and TRAZDAREDE's download as the user meets it.
#pragma once

#include <string_view>

namespace interpreter {

// Ties the network's waits to the window (pauses and looks that keep it alive and let keys
// in), to TIMEOUT_REDE and to the screen; every network command does it first.
void NetworkHooksInstall();

// Downloads address into the file as TRAZDAREDE does: the click after each block, Enter
// for the spoken progress, Space for the click, Esc to ask whether to stop, and the
// messages of what went wrong. True when the file holds the whole resource or an
// open-ended stream ended.
bool DownloadSpeaking(std::string_view address, std::string_view fileName, bool click,
                      std::string_view userAgent, std::string_view cookie);

}  // namespace interpreter
