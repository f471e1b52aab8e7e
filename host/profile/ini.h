// Reading keys from ini files, as the system's profile functions do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::profile {

// The value of key in section of the ini file at hostPath, or nothing when the file,
// the section or the key is missing. Section and key names are compared without regard
// to letter case; the value is trimmed, loses one pair of enclosing quotes and is cut to
// 255 bytes.
std::optional<std::string> ReadString(const std::string& hostPath, std::string_view section,
                                      std::string_view key);

}  // namespace host::profile
