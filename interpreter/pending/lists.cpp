// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdLista(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
