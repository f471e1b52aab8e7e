// Commands of this family that are not built yet: they fail as unknown words do.
#include "interpreter/commands.h"

namespace interpreter {

bool CmdAnsiParaUtf8(std::string_view) { return InvalidCommand(); }
bool CmdUtf8ParaAnsi(std::string_view) { return InvalidCommand(); }
bool CmdCodBase64(std::string_view) { return InvalidCommand(); }
bool CmdDecodBase64(std::string_view) { return InvalidCommand(); }
bool CmdAdQuoted(std::string_view) { return InvalidCommand(); }
bool CmdRemoveQuoted(std::string_view) { return InvalidCommand(); }
bool CmdCodArqBase64(std::string_view) { return InvalidCommand(); }
bool CmdDecodArqBase64(std::string_view) { return InvalidCommand(); }

}  // namespace interpreter
