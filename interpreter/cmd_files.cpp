// File and folder commands: ABRE, FECHA, CHECA, REMOVE, RENOMEIA, REPLICA, DIR, BUSCA and
// TAMARQ. ioStatus takes the codes of host/fs/files.h (0 success).
#include <algorithm>

#include "base/bytes.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "interpreter/channel.h"
#include "interpreter/commands.h"
#include "interpreter/file_search.h"
#include "interpreter/readers.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

using host::fs::File;
using host::fs::kIoOk;

// Size of the buffer REPLICA reads into and writes from on each pass. A 70000-byte file is copied
// as blocks of 30000, 30000 and 10000, and then a read of 0 bytes ends the loop.
constexpr size_t kCopyBlock = 30000;

// Removes a final "&" and trims; true when there was one.
bool TakeAmpersand(std::string_view& rest) {
  // The text is trimmed before the test, so a trailing blank after the "&" still counts. For
  // example, " a.txt & " leaves "a.txt" and returns true.
  rest = base::TrimView(rest);
  if (rest.empty() || rest.back() != '&') return false;
  rest = base::TrimView(rest.substr(0, rest.size() - 1));
  return true;
}

// Speaks the message with the name appended and always returns false, so a command can report and
// fail in one return. With an empty name only the message is spoken.
bool FailWith(std::string_view message, std::string_view name) {
  std::string text(message);
  text += name;
  speech::WriteLineSpeak(text);
  return false;
}

}  // namespace

// ABRE takes a channel and a name. A trailing "&" opens the file for appending, otherwise for
// reading. The open's code goes to ioStatus for CHECA.
bool CmdAbre(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = argument;
  bool append = TakeAmpersand(rest);
  int channel = 0;
  std::string name;
  if (!ReadChannel(rest, channel)) return FailWith("Erro na abertura do arquivo ", "");
  // The name is cleared so that the message carries no part of a name that could not be read.
  if (!ReadOperand(rest, name) || name.empty()) {
    name.clear();
    return FailWith("Erro na abertura do arquivo ", name);
  }
  // A channel still open is closed first, so its file is never left behind.
  ChannelClose(channel);
  // The channel number is used directly as an index, so it must lie within state.channels.
  Channel& record = state.channels[static_cast<size_t>(channel)];
  int32_t code =
      record.file.Open(host::fs::ToHostPath(name), append ? File::Mode::Append : File::Mode::Read);
  state.ioStatus = code;
  if (code != kIoOk) return FailWith("Erro na abertura do arquivo ", name);
  // The kind and name are set only after a successful open. A failed ABRE leaves the record as
  // ChannelClose left it.
  record.kind = ChannelKind::File;
  record.name = name;
  return true;
}

bool CmdFecha(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = argument;
  int channel = 0;
  if (!ReadChannel(rest, channel)) return FailWith("Erro no fechamento do arquivo", "");
  // The kind is tested before ChannelClose, so the record is seen as it was while open. Closing a
  // network channel also drops a pending TLS request.
  if (state.channels[static_cast<size_t>(channel)].kind == ChannelKind::Network)
    state.tlsRequested = false;
  int32_t code = ChannelClose(channel);
  state.ioStatus = code;
  if (code != kIoOk) return FailWith("Erro no fechamento do arquivo", "");
  return true;
}

// CHECA stores the last ioStatus as decimal text in the target variable and fails if anything
// follows the target. It does not reset ioStatus, so a second CHECA gives the same number.
bool CmdCheca(std::string_view argument) {
  std::string_view rest = argument;
  int code = 0;
  if (!ReadTarget(rest, code) || !rest.empty()) return false;
  Variable(code) = base::Decimal(State().ioStatus);
  return true;
}

// With "&" a failed removal still returns true. ioStatus keeps the error code either way.
bool CmdRemove(std::string_view argument) {
  std::string_view rest = argument;
  bool ignore = TakeAmpersand(rest);
  std::string name;
  if (!ReadOperand(rest, name) || name.empty()) return false;
  int32_t code = host::fs::RemoveFile(host::fs::ToHostPath(name));
  State().ioStatus = code;
  if (code == kIoOk || ignore) return true;
  return FailWith("Erro no apagamento do arquivo ", name);
}

// Unlike REMOVE, a failure without "&" returns false without speaking.
bool CmdRenomeia(std::string_view argument) {
  std::string_view rest = argument;
  bool ignore = TakeAmpersand(rest);
  std::string oldName, newName;
  if (!ReadOperand(rest, oldName) || !ReadOperand(rest, newName) || !rest.empty()) return false;
  std::string oldPath = host::fs::ToHostPath(oldName);
  std::string newPath = host::fs::ToHostPath(newName);
  // When both names resolve to the same entry, for example "Dados.txt" renamed to "DADOS.TXT",
  // newPath would equal oldPath. Putting the last component back as written lets the rename change
  // the letter case.
  if (host::fs::IsSameEntry(oldPath, newPath)) {
    // The same entry in another letter case: the new name is taken as written.
    std::string written = host::fs::ToHostPathAsWritten(newName);
    // When there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole written name
    // is taken.
    newPath = host::fs::ReplaceLastComponent(newPath, written.substr(written.rfind('/') + 1));
  }
  // Identical paths count as success without calling RenameEntry.
  int32_t code = oldPath == newPath ? kIoOk : host::fs::RenameEntry(oldPath, newPath);
  State().ioStatus = code;
  return code == kIoOk || ignore;
}

// REPLICA opens the source, refuses a destination that is the same file, and then opens the
// destination for replacement. It copies kCopyBlock bytes at a time until a read returns 0 bytes.
bool CmdReplica(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = argument;
  bool ignore = TakeAmpersand(rest);
  std::string sourceName, destinationName;
  if (!ReadOperand(rest, sourceName) || !ReadOperand(rest, destinationName) || !rest.empty())
    return false;
  File source, destination;
  int32_t code = source.Open(host::fs::ToHostPath(sourceName), File::Mode::Read);
  state.ioStatus = code;
  // Nothing can be copied without a source, "&" or not.
  if (code != kIoOk) return ignore;
  std::string destinationPath = host::fs::ToHostPath(destinationName);
  // Emptying the destination would destroy a source that is the same file.
  code = source.IsSameFileAs(destinationPath)
             ? host::fs::kIoSharingViolation
             : destination.Open(destinationPath, File::Mode::Replace);
  state.ioStatus = code;
  if (code != kIoOk) return ignore;

  // The buffer is allocated once and reused for every block.
  std::string block(kCopyBlock, '\0');
  while (true) {
    size_t count = 0;
    code = source.ReadBlock(block.data(), block.size(), count);
    if (code != kIoOk) {
      state.ioStatus = code;
      destination.Close();
      // On a read error the partial destination is removed as well, just as on a write error.
      host::fs::RemoveFile(destinationPath);
      if (ignore) return true;
      return FailWith("Erro no processamento de arquivo ", sourceName);
    }
    // A read of 0 bytes with success marks the end of the source.
    if (count == 0) break;
    code = destination.Write(std::string_view(block.data(), count));
    if (code != kIoOk) {
      // A copy cut short is removed rather than left to pass for the whole file.
      state.ioStatus = code;
      destination.Close();
      host::fs::RemoveFile(destinationPath);
      if (ignore) return true;
      return FailWith("Erro na escrita de arquivo ", destinationName);
    }
  }
  source.Close();
  // The destination's close code becomes the final ioStatus, so a failure while closing still
  // fails the command without "&". The result of the source's close is ignored.
  state.ioStatus = destination.Close();
  return state.ioStatus == kIoOk || ignore;
}

// DIR takes CRIA, REMOVE or TROCA and then a folder, with an optional "&" that turns a failure
// into success. ioStatus keeps the code.
bool CmdDir(std::string_view argument) {
  std::string_view rest = argument;
  bool ignore = TakeAmpersand(rest);
  enum class Action { Create, Remove, Change } action;
  if (base::StartsWithUpper(rest, "CRIA "))
    action = Action::Create;
  else if (base::StartsWithUpper(rest, "REMOVE "))
    action = Action::Remove;
  else if (base::StartsWithUpper(rest, "TROCA "))
    action = Action::Change;
  else
    return false;
  // Each keyword test requires a trailing space, so find never returns npos here. Only the keyword
  // is removed.
  rest.remove_prefix(rest.find(' '));
  std::string folder;
  if (!ReadOperand(rest, folder) || !rest.empty()) return false;
  std::string path = host::fs::ToHostPath(folder);
  int32_t code = action == Action::Create   ? host::fs::MakeFolder(path)
                 : action == Action::Remove ? host::fs::RemoveFolder(path)
                                            : host::fs::ChangeFolder(path);
  State().ioStatus = code;
  if (code == kIoOk || ignore) return true;
  return FailWith("Erro no processamento do diret\xF3rio ", folder);
}

bool CmdBusca(std::string_view argument) {
  InterpreterState& state = State();
  std::string_view rest = argument;
  int code = 0;
  if (!ReadTarget(rest, code)) return false;
  SearchClass searchClass = SearchClass::Files;
  if (base::StartsWithUpper(rest, "DIR")) {
    // The skip covers "DIR" and one following character. "DIR *.txt" leaves "*.txt", and a bare
    // "DIR" leaves an empty rest.
    rest = base::TrimView(rest.substr(std::min<size_t>(4, rest.size())));
    searchClass = SearchClass::Folders;
  }
  std::string name;
  // Both spellings are 7 bytes long, so substr(7) skips either one. A word followed by more text
  // fails the test and is read as a pattern.
  if ((base::StartsWithUpper(rest, "PR\xD3XIMO") || base::StartsWithUpper(rest, "PROXIMO")) &&
      base::TrimView(rest.substr(7)).empty()) {
    // Continues the search kept in state.search by an earlier pattern form. The variable always
    // gets the trimmed name, and the script learns through CHECA whether the search succeeded.
    state.ioStatus = SearchNext(state.search, name);
    Variable(code) = base::Trim(name);
    return true;
  }
  // With no pattern the variable gets the current folder, converted back from the host path form.
  if (rest.empty()) {
    std::string folder;
    state.ioStatus = host::fs::CurrentFolder(folder);
    Variable(code) = base::Trim(host::fs::FromHostPath(folder));
    return true;
  }
  std::string pattern;
  if (!ReadOperand(rest, pattern) || !rest.empty()) return false;
  // Starts a search kept in state.search, which later PRÓXIMO forms continue.
  state.ioStatus = SearchFirst(state.search, pattern, searchClass, name);
  Variable(code) = base::Trim(name);
  return true;
}

// TAMARQ takes a name and a variable. When the size cannot be read it returns false and leaves the
// variable untouched, with the code in ioStatus.
bool CmdTamArq(std::string_view argument) {
  std::string_view rest = argument;
  std::string name;
  int code = 0;
  if (!ReadOperand(rest, name) || !ReadTarget(rest, code)) return false;
  int64_t size = 0;
  int32_t status = host::fs::FileSize(host::fs::ToHostPath(name), size);
  State().ioStatus = status;
  if (status != kIoOk) return false;
  Variable(code) = base::Decimal(size);
  return true;
}

}  // namespace interpreter
