// The event trace of ORVALO_TRACE: one UTF-8 line per audible or outside event.
#pragma once

#include <string_view>

namespace host::trace {

// True when ORVALO_TRACE names a file.
bool Enabled();

// Writes "kind text" (or just "kind" when text is empty); text is Windows-1252.
void Write(std::string_view kind, std::string_view text = {});

// Writes a line that is already UTF-8.
void WriteUtf8(std::string_view line);

// Closes the file for the rest of the run: later lines go nowhere, so nothing that the
// program's stop does reaches the trace.
void Close();
// Closes the file and reads ORVALO_TRACE again on the next write.
void Reset();

}  // namespace host::trace
