// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdSoma(std::string_view) { return InvalidCommand(); }
bool CmdSubtrai(std::string_view) { return InvalidCommand(); }
bool CmdMultiplica(std::string_view) { return InvalidCommand(); }
bool CmdDivide(std::string_view) { return InvalidCommand(); }
bool CmdConcatena(std::string_view) { return InvalidCommand(); }
bool CmdCopia(std::string_view) { return InvalidCommand(); }
bool CmdDeleta(std::string_view) { return InvalidCommand(); }
bool CmdSubstitui(std::string_view) { return InvalidCommand(); }
bool CmdRandomiza(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
