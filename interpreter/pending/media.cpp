// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdMidi(std::string_view) { return InvalidCommand(); }
bool CmdToca(std::string_view) { return InvalidCommand(); }
bool CmdMci(std::string_view) { return InvalidCommand(); }
bool CmdMensagem(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
