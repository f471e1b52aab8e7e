// The screen dump of ORVALO_SCREEN: the text grid written to a file when the program ends.
#pragma once

#include <string>
#include <vector>

namespace host::trace {

// Writes the rows (Windows-1252, already without trailing spaces) to the file that
// ORVALO_SCREEN names, one UTF-8 line each; does nothing when it names none.
void DumpScreen(const std::vector<std::string>& rows);

}  // namespace host::trace
