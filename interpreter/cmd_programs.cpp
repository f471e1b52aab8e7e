// EXECUTA and EXISTEPROG: starting programs and asking whether one runs.
#include "automation/automation.h"
#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"

namespace interpreter {

// Trailing "&" are counted, with spaces allowed between them: none gives ShownWaiting, one gives
// Shown, two give Hidden, three give Captured, and four or more fall back to Shown. For example,
// "prog & &" starts hidden. Only one operand may follow.
bool CmdExecuta(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  // The number of final "&" chooses how the program starts.
  int ampersands = 0;
  while (!rest.empty() && rest.back() == '&') {
    rest = base::TrimView(rest.substr(0, rest.size() - 1));
    ++ampersands;
  }
  automation::ProgramForm form = automation::ProgramForm::Shown;
  if (ampersands == 0) form = automation::ProgramForm::ShownWaiting;
  if (ampersands == 2) form = automation::ProgramForm::Hidden;
  if (ampersands == 3) form = automation::ProgramForm::Captured;
  std::string value;
  if (!ReadOperand(rest, value)) return false;
  if (!base::TrimView(rest).empty()) return false;
  return automation::RunProgram(value, form);
}

bool CmdExisteProg(std::string_view argument) {
  std::string_view rest = argument;
  std::string name;
  if (!ReadOperand(rest, name)) return false;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  // The target receives "1" when ProcessExists finds the name, and "0" otherwise.
  Variable(code) = automation::ProcessExists(name) ? "1" : "0";
  return true;
}

}  // namespace interpreter
