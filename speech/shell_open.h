// Opening a program, a document or an address the way the desktop's shell does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

enum class ShowMode : uint8_t { Normal, Hidden };

// The shell's answer codes: above 31 is success.
constexpr int kShellOpened = 42;
constexpr int kShellNotFound = 2;
constexpr int kShellNoAssociation = 31;

// Opens program (Windows-1252 text) in the working folder (a host path):
// - a web address (http://, https://, ftp://, www., mailto:) goes to [ORVALO] PROG.HTM,
//   or to xdg-open when that is empty;
// - a program file (a path, or a bare name found in the working folder or in PATH; a
//   name ending in ".exe" or ".com" that is not found is tried again without it) is
//   started directly with the arguments;
// - any other existing file or folder is a document: it goes to [ORVALO] PROG.EXT for
//   its extension, or to xdg-open when that is empty.
// Nothing passes through a shell: every argument reaches the program as one argument,
// converted to UTF-8 unless it already is. On Linux a program cannot be told to keep its
// windows hidden, so both show modes start it the same way, with its standard streams
// on /dev/null.
int ShellOpen(std::string_view program, const std::string& workingFolder,
              const std::vector<std::string>& arguments, ShowMode show);

// A script's text as one argument for a program (UTF-8 unless it already is).
std::string HostArgument(std::string_view text);

// The program file a script's program text names (host path), found as ShellOpen finds
// programs; empty when there is none.
std::string ProgramPath(std::string_view program, const std::string& workingFolder);

}  // namespace speech
