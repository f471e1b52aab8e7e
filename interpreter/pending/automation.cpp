// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdMsaa(std::string_view) { return InvalidCommand(); }
bool CmdImagem(std::string_view) { return InvalidCommand(); }
bool CmdSensor(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
