// The ten numbered channels #0 .. #9, each a file or a network connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace interpreter {

enum class ChannelKind : uint8_t { Closed, File, Network };

struct Channel {
  ChannelKind kind = ChannelKind::Closed;
  std::string name;
};

// Writes text to an open channel, with a line end unless lineEnd is false.  Returns
// false when the channel is not open (the caller reports it); sets ioStatus.
bool ChannelWriteText(int channel, std::string_view text, bool lineEnd);

}  // namespace interpreter
