// Running programs: the command text, the four ways of starting, captured output and
// the process list.
#include "automation/automation.h"
#include "automation/automation_state.h"
#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/fs/files.h"
#include "host/process/spawn.h"
#include "host/trace/trace.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/shell_open.h"
#include "speech/speech.h"

namespace automation {
namespace {

constexpr size_t kMaxParameters = 999;
constexpr size_t kPipeReadBytes = 65535;
constexpr int32_t kDefaultReturnPause = 1000;

std::string WorkingFolder() {
  std::string folder;
  host::fs::CurrentFolder(folder);
  return folder;
}

std::vector<std::string> HostArguments(std::string_view parameters) {
  std::vector<std::string> arguments;
  for (const std::string& argument : SplitArguments(parameters))
    arguments.push_back(speech::HostArgument(argument));
  return arguments;
}

// How many bytes at the end begin a UTF-8 sequence that the rest of the read would
// complete; 0 when the end is whole (or is not UTF-8 at all).
size_t IncompleteTail(std::string_view bytes) {
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    return length > back ? back : 0;
  }
  return 0;
}

int32_t ReturnPause() {
  std::string text = screen::ConfigRead("ORVALO", "TEMPOESPERAPROGVOLTAR");
  screen::ConfigNumber number = screen::ConfigParseInt(text);
  if (!number.whole || number.value < 0 || number.value > 1000) return kDefaultReturnPause;
  return number.value;
}

}  // namespace

void SplitProgram(std::string_view text, std::string& program, std::string& parameters) {
  program.clear();
  parameters.clear();
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    size_t quote = text.find('"');
    if (quote == std::string_view::npos) {
      program = text;
      return;
    }
    program = text.substr(0, quote);
    parameters = base::Trim(text.substr(quote + 1, kMaxParameters));
    return;
  }
  size_t space = text.find(' ');
  if (space == std::string_view::npos) {
    program = text;
    return;
  }
  program = text.substr(0, space);
  parameters = text.substr(space + 1, kMaxParameters);
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    std::string argument;
    bool quoted = false;
    while (i < n) {
      char c = text[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t count = 0;
        while (i < n && text[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && text[i] == '"') {
          // 2n backslashes before a quote are n backslashes and the quote still groups;
          // 2n + 1 are n backslashes and a quote of the argument.
          argument.append(count / 2, '\\');
          if (count % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(count, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          argument += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += c;
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

bool RunProgram(std::string_view text, ProgramForm form) {
  std::string program, parameters;
  SplitProgram(text, program, parameters);
  std::string folder = WorkingFolder();
  speech::SpeechWaitWhileBusy();
  static constexpr const char* kFormNames[] = {"wait", "shown", "hidden", "captured"};
  std::string commandLine = program;
  if (!parameters.empty()) commandLine += " " + parameters;
  host::trace::Write("exec", std::string(kFormNames[static_cast<int>(form)]) + " " + commandLine);
  switch (form) {
    case ProgramForm::Captured:
      return ProcessStartCaptured(program, parameters);
    case ProgramForm::Hidden:
      return speech::ShellOpen(program, folder, SplitArguments(parameters),
                               speech::ShowMode::Hidden) > 31;
    case ProgramForm::Shown:
    case ProgramForm::ShownWaiting:
      break;
  }
  bool started =
      speech::ShellOpen(program, folder, SplitArguments(parameters), speech::ShowMode::Normal) > 31;
  if (form == ProgramForm::ShownWaiting) WaitForReturn();
  return started;
}

void WaitForReturn() {
  // Without a window of its own on the desktop there is nothing to come back to.
  if (OwnWindow() != 0) {
    // The started program has up to five seconds to come to the front...
    for (int i = 0; i < 50; ++i) {
      screen::PauseMs(100);
      if (!OwnWindowInFront()) break;
    }
    // ...and then the user brings the program's window back, whenever that is.
    while (!OwnWindowInFront()) screen::PauseMs(100);
  }
  int32_t pause = ReturnPause();
  if (pause > 0) screen::PauseMs(static_cast<uint16_t>(pause));
}

bool ProcessStartCaptured(std::string_view program, std::string_view parameters) {
  AutomationState& state = State();
  // Each start replaces the previous program's pipes, whether it works or not.
  state.captured.reset();
  state.heldOutput.clear();
  state.heldError.clear();
  std::string folder = WorkingFolder();
  std::string path = speech::ProgramPath(program, folder);
  if (path.empty()) return false;
  host::process::ChildOptions options;
  options.program = path;
  options.arguments = HostArguments(parameters);
  options.workingFolder = folder;
  options.input.mode = host::process::StreamMode::Pipe;
  options.output.mode = host::process::StreamMode::Pipe;
  options.error.mode = host::process::StreamMode::Pipe;
  options.ownSession = true;
  state.captured = host::process::Child::Start(options);
  return state.captured != nullptr;
}

std::string PipeReadAvailable(Pipe pipe) {
  AutomationState& state = State();
  if (!state.captured) return {};
  std::string& held = pipe == Pipe::Output ? state.heldOutput : state.heldError;
  host::process::ReapChildren();
  // One read, as much as the pipe holds up to the limit.
  std::string fresh(kPipeReadBytes, '\0');
  ptrdiff_t got = state.captured->Read(
      pipe == Pipe::Output ? host::process::Stream::Output : host::process::Stream::Error,
      fresh.data(), fresh.size());
  fresh.resize(got > 0 ? static_cast<size_t>(got) : 0);
  std::string bytes = std::move(held) + fresh;
  held.clear();
  size_t zero = bytes.find('\0');
  if (zero != std::string::npos) {
    bytes.resize(zero);
  } else if (!fresh.empty()) {
    // A character cut in two by the read waits for its other half; when nothing more
    // comes, the next read hands the bytes over as they are.
    size_t tail = IncompleteTail(bytes);
    held = bytes.substr(bytes.size() - tail);
    bytes.resize(bytes.size() - tail);
  }
  return base::Utf8ToCp1252(bytes);
}

std::string ProcessReadOutput() {
  std::string text = PipeReadAvailable(Pipe::Output);
  if (!text.empty())
    text += "\r\n" + PipeReadAvailable(Pipe::Error);
  else
    text = PipeReadAvailable(Pipe::Error);
  if (!text.empty()) text += "\r\n";
  return text;
}

bool ProcessExists(std::string_view name) {
  std::string host = speech::HostArgument(name);
  if (host::process::ProcessExists(host)) return true;
  // Scripts written for Windows name programs with their extension.
  if (host.size() > 4 && base::UpperLatin1(host.substr(host.size() - 4)) == ".EXE")
    return host::process::ProcessExists(host.substr(0, host.size() - 4));
  return false;
}

}  // namespace automation
