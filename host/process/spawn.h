// Starting outside programs directly, never through a shell; the list of running
// processes. A child with pipes is a Child (child.h).
//
// Every child this module starts is remembered until it has been reaped, so that none
// stays behind as a zombie: ReapChildren collects those that have ended, and runs on
// every start and every process-list query (the screen's pump calls it too). Texts at
// this border are host strings (UTF-8).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/process/child.h"

namespace host::process {

// The program file a name stands for: a name with a slash is taken as a path (relative
// to the working folder); a bare name is looked for first in the working folder (as the
// Windows shell does) and then in PATH. Only regular files with execute permission
// count. Empty when there is none.
std::string FindProgram(const std::string& name, const std::string& workingFolder);

// True when the path names a regular file that may be executed.
bool IsExecutableFile(const std::string& path);

// Starts program (looked up in PATH when it has no slash) with the arguments, in the
// given working folder, without waiting for it. The child runs in a session of its own
// with its standard streams on /dev/null, so it neither draws over a terminal screen
// nor ends with it. False when it could not be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);

// Collects every child of ours that has ended: those whose object has gone, and those
// of live Child objects, which keep their exit status.
void ReapChildren();
// The children started and not yet reaped.
size_t ChildCount();

// True when a running process (zombies do not count) is called name, compared without
// regard to ASCII letter case with, for each process: the base name and the full path of
// its executable (/proc/PID/exe, without " (deleted)"), the base name of its argv[0], and
// its kernel name (comm, which the kernel cuts at 15 characters). A source that cannot be
// read (another user's process) is skipped.
bool ProcessExists(const std::string& name);

// Reaps what has ended; children still running stay on the list and are reaped later.
// For tests.
void ProcessReset();

}  // namespace host::process
