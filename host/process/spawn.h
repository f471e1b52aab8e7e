// Starting outside programs directly, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace host::process {

// Starts program (looked up in PATH when it has no slash) with the arguments, in the
// given working folder, without waiting for it; the child is reaped when it ends.
// All texts are host strings (UTF-8). False when it could not be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);

}  // namespace host::process
