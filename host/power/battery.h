// The power state: the battery's charge and whether the machine runs on mains power.
#pragma once

namespace host::power {

struct PowerStatus {
  bool hasBattery = false;
  int percent = 0;  // 0..100 when there is a battery
  bool onMains = true;
};

// Read from the power-supply class of sysfs; ORVALO_POWER_SUPPLY names another folder
// of the same shape (tests use it).
PowerStatus ReadPowerStatus();

}  // namespace host::power
