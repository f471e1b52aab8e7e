// Where the program and its folders are on this machine (host paths, UTF-8).
#pragma once

#include <string>

namespace host::system {

// Process-wide settings made once at start: a file-size limit reached while writing
// gives a write error (reported as a full disk) instead of ending the program.
void PrepareProcess();

// True when the process can reach a terminal: standard error is one, or it has a
// controlling terminal (/dev/tty opens).  A program started from a desktop has neither.
bool HasTerminal();

// The full path of the running executable.
std::string ExecutablePath();

// The folder of the running executable, without a trailing slash.
std::string ExecutableFolder();

// The home folder: ORVALO_HOME, else HOME, else the password database's entry.
std::string HomeFolder();

// $XDG_CONFIG_HOME when set, else the home folder's .config.
std::string UserConfigHome();

// The installation's configuration folder, <prefix>/etc/orvalo beside the executable's
// folder, or /etc/orvalo for the prefix /usr (<root>/etc/orvalo for <root>/usr); it
// stands in for the Windows folder.
std::string InstallConfigFolder();

// The installation's data folder, <prefix>/share/orvalo.
std::string InstallDataFolder();

// The folder that holds the executable's folder, normalised ("/usr" for "/usr/bin").
std::string InstallPrefix();

}  // namespace host::system
