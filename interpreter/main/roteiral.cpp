// roteiral SCRIPT [params...]: runs a script file.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/system/paths.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/run_program.h"
#include "interpreter/main/verify_files.h"
#include "interpreter/state.h"

#ifndef ORVALO_VERSION
// Fallback used when the build passes no version, so --version still prints a line.
#define ORVALO_VERSION "0"
#endif

namespace {

// What --help prints (UTF-8, for the terminal).
constexpr const char kUsage[] =
    "Uso: roteiral SCRIPT [parâmetros...]\n"
    "     roteiral --verifica SCRIPT...\n"
    "     roteiral --help | --version\n"
    "\n"
    "Executa um script Roteiral. O script pode estar em Windows-1252 ou em UTF-8\n"
    "(com ou sem a marca de ordem de bytes). Os parâmetros chegam ao script por\n"
    "SEJA v PARAMS. O guia da linguagem está em docs/roteiral.md.\n"
    "\n"
    "--verifica lê cada script como o interpretador o carrega, sem executá-lo, e\n"
    "escreve SCRIPT:LINHA: mensagem para: rótulo definido mais de uma vez (as duas\n"
    "linhas), DESVIA ou CHAMA para um @rótulo escrito que não existe, comando\n"
    "desconhecido, FIM SE, SENÃO, FIM ENQUANTO ou FIM REPETE sem o começo do bloco\n"
    "e começo de bloco sem o fim, e (aviso) linha depois de um DESVIA, RETORNA ou\n"
    "TERMINA sem condição que não tem rótulo e nunca executa, ou rótulo recuado.\n"
    "Sai com 1 quando acha algo. Rótulos feitos durante a execução (numa variável,\n"
    "por CMD) ficam fora do seu alcance. Ao carregar um script com um rótulo\n"
    "definido duas vezes, roteiral avisa na saída de erros e vale o primeiro.\n"
    "\n"
    "Teclas, na janela e no terminal:\n"
    "  Ctrl+Alt+S   termina o programa, como fechar a janela (no terminal, Ctrl+C,\n"
    "               Ctrl+D e Ctrl+\\ são teclas do programa, não o terminam)\n"
    "  Alt+F4       fecha a janela\n"
    "  Ctrl+Alt+R   revisão da tela (o mesmo que Ctrl+Alt+F9)\n"
    "  Ctrl+Alt+B   próximo modo Braille de seis teclas (o mesmo que Ctrl+Alt+F11)\n"
    "  Ctrl+Alt+N   desliga o Braille de seis teclas (o mesmo que Ctrl+Alt+F12)\n"
    "  (o sistema toma Ctrl+Alt+F1 a F12 para trocar de console)\n"
    "\n"
    "Saída: 0 quando o script termina, 1 quando termina com \"Erro de execução\"\n"
    "(a linha vai para a saída de erros como script:linha: texto) ou não pode ser lido.\n"
    "Tela: a janela quando há um ambiente gráfico, senão o terminal; ORVALO_DISPLAY\n"
    "escolhe (sdl, terminal, headless).\n";

// Says on standard error why the script cannot run and, for a user with no terminal
// (started from a desktop), also shows and speaks it in the window.
int RefuseScript(const char* argument, std::string_view programName, const char* english,
                 std::string_view portuguese) {
  // The English reason goes to standard error first, with the argument as the user typed it, so a
  // terminal or a calling program sees it.
  std::fprintf(stderr, "roteiral: %s: %s\n", argument, english);
  // With a terminal, that line is the whole report and the status is 1; the window opens only when
  // there is no terminal to read it.
  if (host::system::HasTerminal()) return 1;
  // This message is built from single-byte escapes, the Windows-1252 form that LoadScriptFile
  // gives the script's lines, not the UTF-8 that --help prints.
  std::string message = "N\xE3o foi poss\xEDvel ler o script ";
  message += host::fs::FromHostPath(argument);
  message += ": ";
  message += portuguese;
  return interpreter::ShowLoadFailure(programName, message);
}

}  // namespace

// Options are tested only in argv[1], so an option written after the script name reaches the
// script as a parameter.
int main(int argc, char** argv) {
  // No arguments gives status 2, kept apart from the 1 of a failed run or of a checker that found
  // something.
  if (argc < 2) {
    std::fprintf(stderr, "usage: roteiral SCRIPT [params...] (roteiral --help)\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::printf("%s", kUsage);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("roteiral %s\n", ORVALO_VERSION);
    return 0;
  }
  // Every later argument is a file to check; with none the list is empty, nothing is found and the
  // status is 0.
  if (std::strcmp(argv[1], "--verifica") == 0)
    return interpreter::VerifyScriptFiles(std::vector<std::string>(argv + 2, argv + argc));

  // The shown name is the part after the last '/': "dir/demo.txt" becomes "demo.txt", and a name
  // without '/' stays whole.
  std::string name = argv[1];
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // programName is the converted form used by the run and the window; name stays in host form for
  // the duplicate-label warning.
  const std::string programName = host::fs::FromHostPath(name);

  std::vector<std::string> lines;
  // Each case except Ok returns, so leaving the switch means lines hold the loaded script; each
  // refusal pairs an English reason for standard error with a Portuguese one for the window.
  switch (interpreter::LoadScriptFile(argv[1], lines)) {
    case interpreter::LoadResult::Ok:
      break;
    case interpreter::LoadResult::NotFound:
      return RefuseScript(argv[1], programName, "no such file", "arquivo n\xE3o encontrado");
    case interpreter::LoadResult::Folder:
      return RefuseScript(argv[1], programName, "is a folder, not a script",
                          "\xE9 uma pasta, n\xE3o um script");
    case interpreter::LoadResult::AccessDenied:
      return RefuseScript(argv[1], programName, "access denied (or not a regular file)",
                          "acesso negado");
    case interpreter::LoadResult::ReadError:
      return RefuseScript(argv[1], programName, "cannot be read", "erro de leitura");
    // The braces give the string its own scope inside the case; the English text takes its number
    // from kMaxLines.
    case interpreter::LoadResult::TooManyLines: {
      std::string english =
          "more than " + std::to_string(interpreter::kMaxLines) + " lines are not supported";
      return RefuseScript(argv[1], programName, english.c_str(), "tem mais de 500000 linhas");
    }
  }
  // Duplicate labels only warn on standard error; loading and running go on.
  interpreter::WarnDuplicateLabels(name, lines);
  std::vector<std::string> params;
  // argv[1] is the script itself, so parameters start at argv[2] and are converted from host form
  // like the name.
  for (int i = 2; i < argc; ++i) params.push_back(host::fs::FromHostPath(argv[i]));
  // The defaults give the full form with a window that stays after the run; RunProgram's status
  // becomes the process's.
  return interpreter::RunProgram(programName, lines, std::move(params));
}
