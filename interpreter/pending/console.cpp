// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdTela(std::string_view) { return InvalidCommand(); }
bool CmdCor(std::string_view) { return InvalidCommand(); }
bool CmdFundo(std::string_view) { return InvalidCommand(); }
bool CmdBipa(std::string_view) { return InvalidCommand(); }
bool CmdSoletra(std::string_view) { return InvalidCommand(); }
bool CmdFalaHora(std::string_view) { return InvalidCommand(); }
bool CmdTitulo(std::string_view) { return InvalidCommand(); }
bool CmdFala(std::string_view) { return InvalidCommand(); }
bool CmdMenu(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
