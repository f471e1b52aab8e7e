// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdInternet(std::string_view) { return InvalidCommand(); }
bool CmdConecta(std::string_view) { return InvalidCommand(); }
bool CmdAtivaSsl(std::string_view) { return InvalidCommand(); }
bool CmdServe(std::string_view) { return InvalidCommand(); }
bool CmdObserva(std::string_view) { return InvalidCommand(); }
bool CmdIp(std::string_view) { return InvalidCommand(); }
bool CmdHttp(std::string_view) { return InvalidCommand(); }
bool CmdTrazDaRede(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
