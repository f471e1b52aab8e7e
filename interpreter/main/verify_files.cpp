// roteiral --verifica FILE...: the checker's findings, one line each, and the load warning.
#include "interpreter/main/verify_files.h"

#include <cstdio>

#include "base/cp1252.h"
#include "interpreter/main/run_program.h"
#include "interpreter/verify.h"

namespace interpreter {
namespace {

// The reasons are UTF-8 escapes because this text goes straight to the terminal; Ok maps to an
// empty string, which is never printed because VerifyScriptFiles calls this only on failure.
const char* LoadFailure(LoadResult result) {
  switch (result) {
    case LoadResult::Ok:
      return "";
    case LoadResult::NotFound:
      return "arquivo n\xC3\xA3o encontrado";
    case LoadResult::Folder:
      return "\xC3\xA9 uma pasta, n\xC3\xA3o um script";
    case LoadResult::AccessDenied:
      return "acesso negado";
    case LoadResult::ReadError:
      return "erro de leitura";
    case LoadResult::TooManyLines:
      return "tem mais de 500000 linhas";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace

int VerifyScriptFiles(const std::vector<std::string>& paths) {
  bool found = false;
  for (const std::string& path : paths) {
    std::vector<std::string> lines;
    LoadResult result = LoadScriptFile(path, lines);
    // A file that cannot be read counts as a finding, so the status becomes 1, and checking goes
    // on with the next file.
    if (result != LoadResult::Ok) {
      std::printf("%s: n\xC3\xA3o foi poss\xC3\xADvel ler o script: %s\n", path.c_str(),
                  LoadFailure(result));
      found = true;
      continue;
    }
    for (const Finding& finding : VerifyScript(lines)) {
      // Findings carry Windows-1252 text and are converted for the terminal.
      std::printf("%s:%d: %s\n", path.c_str(), finding.line,
                  base::Cp1252ToUtf8(finding.message).c_str());
      found = true;
    }
  }
  return found ? 1 : 0;
}

void WarnDuplicateLabels(std::string_view displayName, const std::vector<std::string>& lines) {
  // Copied so that fprintf gets a null-terminated name.
  std::string name(displayName);
  for (const Finding& finding : DuplicateLabels(lines))
    std::fprintf(stderr, "%s:%d: aviso: %s\n", name.c_str(), finding.line,
                 base::Cp1252ToUtf8(finding.message).c_str());
}

}  // namespace interpreter
