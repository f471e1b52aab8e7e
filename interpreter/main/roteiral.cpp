// roteiral SCRIPT [params...]: runs a script file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/fs/files.h"
#include "host/fs/path.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/run_program.h"
#include "interpreter/state.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: roteiral SCRIPT [params...]\n");
    return 2;
  }
  std::string bytes;
  errno = 0;
  if (host::fs::ReadWholeFile(argv[1], bytes) != host::fs::kIoOk) {
    // errno is left at 0 when the name opens but is no regular file.
    if (errno != 0)
      std::fprintf(stderr, "roteiral: cannot read %s: %s\n", argv[1], std::strerror(errno));
    else
      std::fprintf(stderr, "roteiral: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> lines = interpreter::SplitScriptLines(bytes);
  if (lines.size() > static_cast<size_t>(interpreter::kMaxLines)) {
    std::fprintf(stderr, "roteiral: %s has %zu lines; at most %d are supported\n", argv[1],
                 lines.size(), interpreter::kMaxLines);
    return 1;
  }
  std::vector<std::string> params;
  for (int i = 2; i < argc; ++i) params.push_back(host::fs::FromHostPath(argv[i]));

  std::string name = argv[1];
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return interpreter::RunProgram(host::fs::FromHostPath(name), lines, std::move(params));
}
