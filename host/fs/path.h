// The one conversion between a script's file or folder text and a host path.
#pragma once

#include <string>
#include <string_view>

namespace host::fs {

// A script's text (Windows-1252, or UTF-8 when it already holds multi-byte sequences)
// as a host path: a leading "~" is the home folder.
std::string ToHostPath(std::string_view text);

// A host file name or path as Windows-1252 text for the script.
std::string FromHostPath(std::string_view hostPath);

}  // namespace host::fs
