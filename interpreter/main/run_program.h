// What both executables do: set up, load the lines, run and end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/config.h"
#include "screen/screen.h"

namespace interpreter {

// Runs the lines as the program on the given form of the support library; returns the
// process's exit status (1 after a run that ended with an error).
// With AtProgramEnd::WindowCloses the window closes when the run ends instead of
// staying until the user closes it.
int RunProgram(std::string_view programName, const std::vector<std::string>& lines,
               std::vector<std::string> params, screen::Variant variant = screen::Variant::Full,
               screen::AtProgramEnd atEnd = screen::AtProgramEnd::WindowStays);

enum class LoadResult : uint8_t { Ok, NotFound, Folder, AccessDenied, ReadError, TooManyLines };

// Reads a script file (a host path) into lines of Windows-1252 text.
LoadResult LoadScriptFile(const std::string& hostPath, std::vector<std::string>& lines);

// Shows and speaks why a script cannot run, for a user with no terminal to read standard
// error; returns the exit status 1.
int ShowLoadFailure(std::string_view programName, std::string_view message);

}  // namespace interpreter
