// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/channel.h"
#include "interpreter/commands.h"

namespace interpreter {

bool CmdTamArq(std::string_view) { return InvalidCommand(); }
bool CmdAbre(std::string_view) { return InvalidCommand(); }
bool CmdFecha(std::string_view) { return InvalidCommand(); }
bool CmdCheca(std::string_view) { return InvalidCommand(); }
bool CmdRemove(std::string_view) { return InvalidCommand(); }
bool CmdRenomeia(std::string_view) { return InvalidCommand(); }
bool CmdReplica(std::string_view) { return InvalidCommand(); }
bool CmdDir(std::string_view) { return InvalidCommand(); }
bool CmdBusca(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter

namespace interpreter {

// No channel can be opened yet.
bool ChannelWriteText(int, std::string_view, bool) { return false; }

}  // namespace interpreter
