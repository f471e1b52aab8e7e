// The ten numbered channels #0 .. #9, each a file or a network connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/fs/files.h"

namespace interpreter {

enum class ChannelKind : uint8_t { Closed, File, Network };

struct Channel {
  ChannelKind kind = ChannelKind::Closed;
  std::string name;     // the name the script opened it with
  host::fs::File file;  // its mode (reading or appending) and its read buffer
};

// Writes text to an open channel, with a line end (CR LF) unless lineEnd is false.
// Returns false when the channel is not open (the caller reports it); sets ioStatus.
bool ChannelWriteText(int channel, std::string_view text, bool lineEnd);

// Reads one line from a file channel into line; sets ioStatus (1 at the end of the file,
// and also when the channel is not open for reading).
void ChannelReadLine(int channel, std::string& line);

// Closes whatever the channel holds; the code of the close.
int32_t ChannelClose(int channel);

// Closes every channel; used when the interpreter is reset.
void ChannelsReset();

}  // namespace interpreter
