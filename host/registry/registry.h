// A stand-in for the registry's string values, read from key files of ours.
//
// The values live in "registry.ini" files, looked up first in the per-user configuration
// folder ($XDG_CONFIG_HOME/Orvalo) and then in the installation's configuration folder
// (<prefix>/etc/orvalo). Each section is a root and key path, each entry a value name:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\TCTS\Mbrola\databases\br4]
//   Path=/usr/share/mbrola/br4/br4
//
// The per-user application data folder of Windows is answered without a file: it is the
// per-user configuration folder ($XDG_CONFIG_HOME, default ~/.config).
#pragma once

#include <string>
#include <string_view>

namespace host::registry {

enum class Root { CurrentUser, LocalMachine };

// Reads a string value; path is a key path and a value name joined by a backslash.
bool ReadString(Root root, std::string_view path, std::string& value);

}  // namespace host::registry
