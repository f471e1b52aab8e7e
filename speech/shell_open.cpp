// Opening programs, documents and addresses: programs directly, the rest through the
// configured program or xdg-open.
#include "speech/shell_open.h"

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/process/spawn.h"
#include "screen/config.h"

namespace speech {
namespace {

bool IsAddress(std::string_view text) {
  std::string upper = base::UpperLatin1(text.substr(0, 10));
  for (std::string_view prefix : {"HTTP://", "HTTPS://", "FTP://", "WWW.", "MAILTO:"})
    if (upper.rfind(prefix, 0) == 0) return true;
  return false;
}

// upperSuffix must already be upper case, because only the tail of text is upper-cased. A text
// shorter than the suffix gives false without comparing.
bool EndsWithUpper(std::string_view text, std::string_view upperSuffix) {
  return text.size() >= upperSuffix.size() &&
         base::UpperLatin1(text.substr(text.size() - upperSuffix.size())) == upperSuffix;
}

// An empty path, an absolute one (leading '/') or an empty folder comes back unchanged. Otherwise
// exactly one '/' joins them, e.g. "doc.txt" in "/home/a" or "/home/a/" gives "/home/a/doc.txt".
std::string Absolute(const std::string& hostPath, const std::string& folder) {
  if (hostPath.empty() || hostPath[0] == '/' || folder.empty()) return hostPath;
  return folder.back() == '/' ? folder + hostPath : folder + "/" + hostPath;
}

// Starts an opening program named by the configuration (or xdg-open) with one argument.
int OpenWith(std::string_view opener, const std::string& hostArgument,
             const std::string& workingFolder) {
  // The opener is looked up like any program. A name that finds nothing and a failed spawn both
  // give kShellNoAssociation.
  std::string program = host::process::FindProgram(host::fs::ToHostPath(opener), workingFolder);
  if (program.empty()) return kShellNoAssociation;
  return host::process::SpawnDetached(program, {hostArgument}, workingFolder) ? kShellOpened
                                                                              : kShellNoAssociation;
}

// The fallback is used only when the [ORVALO] value is empty.
std::string ConfiguredOr(std::string_view key, std::string_view fallback) {
  std::string value = screen::ConfigRead("ORVALO", key);
  return value.empty() ? std::string(fallback) : value;
}

}  // namespace

std::string HostArgument(std::string_view text) {
  // Text already holding multi-byte UTF-8 passes through unchanged; anything else is read as
  // Windows-1252 and converted.
  return base::IsMultiByteUtf8(text) ? std::string(text) : base::Cp1252ToUtf8(text);
}

std::string ProgramPath(std::string_view program, const std::string& workingFolder) {
  if (base::TrimView(program).empty()) return {};
  // The first search uses the name as given. For example, "Notas.EXE" not found there is searched
  // again as "Notas".
  std::string path = host::process::FindProgram(host::fs::ToHostPath(program), workingFolder);
  // Scripts written for Windows name programs with their extension.
  if (path.empty() && (EndsWithUpper(program, ".EXE") || EndsWithUpper(program, ".COM")))
    path = host::process::FindProgram(host::fs::ToHostPath(program.substr(0, program.size() - 4)),
                                      workingFolder);
  return path;
}

int ShellOpen(std::string_view program, const std::string& workingFolder,
              const std::vector<std::string>& arguments, ShowMode) {
  if (base::TrimView(program).empty()) return kShellNotFound;
  if (IsAddress(program))
    return OpenWith(ConfiguredOr("PROG.HTM", "xdg-open"), HostArgument(program), workingFolder);

  std::string path = ProgramPath(program, workingFolder);
  if (!path.empty()) {
    std::vector<std::string> hostArguments;
    for (const std::string& argument : arguments) hostArguments.push_back(HostArgument(argument));
    return host::process::SpawnDetached(path, hostArguments, workingFolder) ? kShellOpened
                                                                            : kShellNoAssociation;
  }

  // A relative document path is made absolute against the working folder. It must exist as a file
  // or folder, or the result is kShellNotFound.
  std::string document = Absolute(host::fs::ToHostPath(program), workingFolder);
  if (!host::fs::EntryExists(document)) return kShellNotFound;
  std::string name = host::fs::FromHostPath(document);
  // When there is no separator, npos + 1 wraps to 0, so the whole name is kept.
  name = name.substr(name.find_last_of("/\\") + 1);
  size_t dot = name.rfind('.');
  std::string opener;
  // The extension is whatever follows the last dot, upper-cased: "report.Pdf" reads PROG.PDF, and
  // "a.tar.gz" reads PROG.GZ. A name with no dot, or ending in a dot, goes to xdg-open.
  if (dot != std::string::npos && dot + 1 < name.size())
    opener = screen::ConfigRead("ORVALO", "PROG." + base::UpperLatin1(name.substr(dot + 1)));
  if (opener.empty()) opener = "xdg-open";
  // The document's absolute host path is the single argument. It is not passed through
  // HostArgument.
  return OpenWith(opener, document, workingFolder);
}

}  // namespace speech
