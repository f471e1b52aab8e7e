// Registry string values from our key files.
#include "host/registry/registry.h"

#include "base/bytes.h"
#include "host/fs/path.h"
#include "host/profile/ini.h"
#include "host/system/paths.h"

namespace host::registry {

// The split is at the last backslash: "SOFTWARE\X\Path" gives key path "SOFTWARE\X" and value name
// "Path". A path with no backslash fails, and value is left untouched on every failure.
bool ReadString(Root root, std::string_view path, std::string& value) {
  size_t split = path.rfind('\\');
  if (split == std::string_view::npos) return false;
  std::string_view keyPath = path.substr(0, split);
  std::string_view valueName = path.substr(split + 1);

  // The whole path is compared upper-cased, and only under CurrentUser.
  if (root == Root::CurrentUser &&
      base::UpperLatin1(path) ==
          "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS\\APPDATA") {
    value = host::fs::FromHostPath(host::system::UserConfigHome());
    return true;
  }

  std::string section = root == Root::CurrentUser ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\";
  section += keyPath;
  // The per-user file comes first, and the first file that holds the key wins.
  for (const std::string& folder :
       {host::system::UserConfigHome() + "/Orvalo", host::system::InstallConfigFolder()}) {
    if (auto found = host::profile::ReadString(folder + "/registry.ini", section, valueName)) {
      value = *found;
      return true;
    }
  }
  return false;
}

}  // namespace host::registry
