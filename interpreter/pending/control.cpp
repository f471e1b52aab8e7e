// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdCmd(std::string_view) { return InvalidCommand(); }
bool CmdDesvia(std::string_view) { return InvalidCommand(); }
bool CmdSe(std::string_view) { return InvalidCommand(); }
bool CmdSenao(std::string_view) { return InvalidCommand(); }
bool CmdEnquanto(std::string_view) { return InvalidCommand(); }
bool CmdRepete(std::string_view) { return InvalidCommand(); }
bool CmdFim(std::string_view) { return InvalidCommand(); }
bool CmdTermina(std::string_view) { return InvalidCommand(); }
bool CmdChama(std::string_view) { return InvalidCommand(); }
bool CmdRetorna(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
