// The accessibility, picture and sensor commands: MSAA, IMAGEM and SENSOR.
#include <string>

#include "automation/automation.h"
#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "screen/screen.h"

namespace interpreter {
namespace {

// Skips leading blanks, reads one operand and converts it; rest is left after the operand, and
// false comes from either step failing.
bool ReadInteger(std::string_view& rest, int32_t& value) {
  std::string text;
  rest = base::TrimView(rest);
  return ReadOperand(rest, text) && ToInteger(text, value);
}

// Reads a variable and stores the text in it; false without a variable.
bool StoreInto(std::string_view& rest, std::string text) {
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  Variable(code) = std::move(text);
  return true;
}

// One form per subcommand word of MSAA; kMsaaWords maps each word to its form.
enum class MsaaForm : uint8_t {
  Monitor,
  Stop,
  Check,
  Capture,
  Area,
  Name,
  Role,
  RoleText,
  State,
  Value,
};

struct MsaaWord {
  const char* word;
  MsaaForm form;
};

// In the order they are tried; each is recognised at the front of the upper-cased
// argument.
constexpr MsaaWord kMsaaWords[] = {
    {"MONITORA", MsaaForm::Monitor},
    {"FIM", MsaaForm::Stop},
    {"CHECA", MsaaForm::Check},
    {"CAPTURA", MsaaForm::Capture},
    {"AREA", MsaaForm::Area},
    {"NOME", MsaaForm::Name},
    {"CODIGO", MsaaForm::Role},
    {"C\xD3"
     "DIGO",
     MsaaForm::Role},
    {"TIPO", MsaaForm::RoleText},
    {"ESTADO", MsaaForm::State},
    {"VALOR", MsaaForm::Value},
};

}  // namespace

// The first table entry whose word begins the argument wins, so the table order decides between
// overlapping words; whatever follows the matched word stays in rest for the operands.
bool CmdMsaa(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  const MsaaWord* found = nullptr;
  for (const MsaaWord& word : kMsaaWords) {
    if (base::StartsWithUpper(rest, word.word)) {
      found = &word;
      break;
    }
  }
  if (found == nullptr) return false;
  rest.remove_prefix(std::string_view(found->word).size());
  // Fetched before the switch and read only by the forms that store a property.
  const automation::AccProperties& properties = automation::AccCurrentProperties();
  switch (found->form) {
    case MsaaForm::Monitor:
      automation::AccMonitorStart();
      return true;
    case MsaaForm::Stop:
      automation::AccMonitorStop();
      return true;
    case MsaaForm::Check: {
      int code = 0;
      if (!ReadTarget(rest, code)) return false;
      // Stores "1" when AccTakeEvent reports an event and "0" otherwise.
      Variable(code) = automation::AccTakeEvent() ? "1" : "0";
      return true;
    }
    case MsaaForm::Capture: {
      int32_t x = 0, y = 0;
      if (!ReadInteger(rest, x) || !ReadInteger(rest, y)) return false;
      automation::AccObjectAtPoint(x, y);
      return true;
    }
    case MsaaForm::Area: {
      // Area needs four variables, filled in the order left, top, width, height; a missing one
      // fails the command after the earlier ones were already stored.
      const int32_t values[] = {properties.left, properties.top, properties.width,
                                properties.height};
      for (int32_t value : values)
        if (!StoreInto(rest, std::to_string(value))) return false;
      return true;
    }
    case MsaaForm::Name:
      return StoreInto(rest, properties.name);
    case MsaaForm::Role:
      return StoreInto(rest, std::to_string(properties.role));
    case MsaaForm::RoleText:
      return StoreInto(rest, properties.roleText);
    case MsaaForm::State:
      return StoreInto(rest, properties.state);
    case MsaaForm::Value:
      return StoreInto(rest, properties.value);
  }
  return false;
}

bool CmdImagem(std::string_view argument) {
  std::string_view rest = base::TrimView(argument);
  // A bare IMAGEM clears the picture instead of showing one.
  if (rest.empty()) {
    screen::ImageClear();
    return true;
  }
  bool quiet = false;
  // A trailing '&' is taken off before the operands are read; it makes a picture that cannot be
  // shown still count as success.
  if (rest.back() == '&') {
    rest.remove_suffix(1);
    rest = base::TrimView(rest);
    quiet = true;
  }
  std::string file;
  if (!ReadOperand(rest, file)) return false;
  int32_t x = 0, y = 0;
  // Coordinates are optional and default to 0, 0; when given, both must be present and nothing may
  // follow them.
  if (!base::TrimView(rest).empty()) {
    if (!ReadInteger(rest, x) || !ReadInteger(rest, y)) return false;
    if (!base::TrimView(rest).empty()) return false;
  }
  return automation::ShowPictureFile(file, x, y) || quiet;
}

bool CmdSensor(std::string_view argument) {
  // The port is opened before the variable is read, so it is opened even when the command then
  // fails for lack of a variable.
  automation::SensorPortOpen();
  std::string_view rest = argument;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  automation::SensorScan();
  // The scan result is stored as decimal text.
  Variable(code) = std::to_string(automation::FirstActiveSensor());
  return true;
}

}  // namespace interpreter
