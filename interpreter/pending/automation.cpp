// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdEspera(std::string_view) { return InvalidCommand(); }
bool CmdDigita(std::string_view) { return InvalidCommand(); }
bool CmdAciona(std::string_view) { return InvalidCommand(); }
bool CmdClica(std::string_view) { return InvalidCommand(); }
bool CmdCaptura(std::string_view) { return InvalidCommand(); }
bool CmdTransfere(std::string_view) { return InvalidCommand(); }
bool CmdJanela(std::string_view) { return InvalidCommand(); }
bool CmdExecuta(std::string_view) { return InvalidCommand(); }
bool CmdExisteProg(std::string_view) { return InvalidCommand(); }
bool CmdMsaa(std::string_view) { return InvalidCommand(); }
bool CmdImagem(std::string_view) { return InvalidCommand(); }
bool CmdSensor(std::string_view) { return InvalidCommand(); }
bool CmdHandle(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
