// tocalume [params...]: the media player, its script carried inside the executable.
// Built a second time as tocalume-reduzido (ORVALO_REDUCED_VARIANT), the same player on
// the reduced form of the support library.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/fs/path.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/run_program.h"
#include "screen/config.h"

namespace player {
extern const unsigned char kScriptBytes[];
extern const std::size_t kScriptSize;
}  // namespace player

#ifndef ORVALO_VERSION
#define ORVALO_VERSION "0"
#endif

namespace {
#ifdef ORVALO_REDUCED_VARIANT
constexpr screen::Variant kVariant = screen::Variant::Reduced;
constexpr const char* kName = "tocalume-reduzido";
#else
constexpr screen::Variant kVariant = screen::Variant::Full;
constexpr const char* kName = "tocalume";
#endif

// What --help prints (UTF-8, for the terminal); %s is the program's name.
constexpr const char kUsage[] =
    "Uso: %s [arquivo | pasta | lista | endereço]\n"
    "     %s --help | --version\n"
    "\n"
    "Tocador de mídia falado. Sem parâmetro, pergunta o que tocar; com um, toca o\n"
    "arquivo, a pasta, a lista de reprodução (M3U, PLS) ou o endereço indicado.\n"
    "Tudo o que mostra também fala; sua pasta é ~/tocalume.\n"
    "\n"
    "Teclas enquanto toca: F1 lê a ajuda, F9 abre o menu de todas as ações,\n"
    "espaço pausa, as setas avançam, voltam e mudam o volume, A fala o título,\n"
    "Esc volta à pergunta; Enter vazio na pergunta termina o programa.\n"
    "\n"
    "Teclas do sistema, na janela e no terminal:\n"
    "  Ctrl+Alt+S   termina o programa, como fechar a janela\n"
    "  Alt+F4       fecha a janela\n"
    "  Ctrl+Alt+R   revisão da tela (o mesmo que Ctrl+Alt+F9)\n"
    "  Ctrl+Alt+B   próximo modo Braille de seis teclas (o mesmo que Ctrl+Alt+F11)\n"
    "  Ctrl+Alt+N   desliga o Braille de seis teclas (o mesmo que Ctrl+Alt+F12)\n"
    "\n"
    "Saída: 0 quando o programa termina. Tela: a janela quando há um ambiente\n"
    "gráfico, senão o terminal; ORVALO_DISPLAY escolhe (sdl, terminal, headless).\n"
    "Configuração: ~/.config/Orvalo/Orvalo.ini; [TOCALUME] ANUNCIAFAIXA=N cala o\n"
    "título dito quando cada item começa.\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(kUsage, kName, kName);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", kName, ORVALO_VERSION);
    return 0;
  }
  std::string_view bytes(reinterpret_cast<const char*>(player::kScriptBytes), player::kScriptSize);
  std::vector<std::string> params;
  // A file manager opens files with their file URIs (the desktop entry's %U).
  for (int i = 1; i < argc; ++i)
    params.push_back(host::fs::FromHostPath(host::fs::LocalPathOfFileUri(argv[i])));
  // A blind user cannot see a window left open after the player has ended: it closes.
  return interpreter::RunProgram("tocalume", interpreter::SplitScriptLines(bytes),
                                 std::move(params), kVariant, screen::AtProgramEnd::WindowCloses);
}
