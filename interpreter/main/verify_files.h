// roteiral --verifica: the script checker on files, and the warning given as a script loads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

// Checks each file (host paths) and prints "FILE:LINE: message" on standard output for
// every finding; returns the exit status: 1 when anything was found or a file could not be
// read, else 0.
int VerifyScriptFiles(const std::vector<std::string>& paths);

// Writes one warning on standard error ("NAME:LINE: aviso: ...", as the line of a run
// error) for each label the loaded script defines more than once; the run is unchanged
// (jumps reach the first definition).
void WarnDuplicateLabels(std::string_view displayName, const std::vector<std::string>& lines);

}  // namespace interpreter
