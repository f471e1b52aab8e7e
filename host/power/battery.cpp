// The power state from /sys/class/power_supply: batteries report capacity, mains
// supplies report online.
#include "host/power/battery.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace host::power {
namespace {

std::string ReadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

PowerStatus ReadPowerStatus() {
  const char* folder = std::getenv("ORVALO_POWER_SUPPLY");
  std::filesystem::path root =
      folder != nullptr && *folder != '\0' ? folder : "/sys/class/power_supply";
  PowerStatus status;
  bool sawMains = false;
  bool mainsOnline = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    std::string type = ReadLine(entry.path() / "type");
    if (type == "Battery") {
      std::string capacity = ReadLine(entry.path() / "capacity");
      if (capacity.empty() || status.hasBattery) continue;
      status.hasBattery = true;
      status.percent = std::atoi(capacity.c_str());
    } else if (type == "Mains" || type == "USB") {
      sawMains = true;
      if (ReadLine(entry.path() / "online") == "1") mainsOnline = true;
    }
  }
  // Without a mains supply listed, a battery that is discharging means no mains power.
  if (sawMains)
    status.onMains = mainsOnline;
  else if (status.hasBattery)
    status.onMains = ReadLine(root / "BAT0" / "status") != "Discharging";
  return status;
}

}  // namespace host::power
