// What both executables do: set up, load the lines, run and end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

int RunProgram(std::string_view programName, const std::vector<std::string>& lines,
               std::vector<std::string> params);

}  // namespace interpreter
