// tocalume [params...]: the media player, its script carried inside the executable.
// Built a second time as tocalume-reduzido (ORVALO_REDUCED_VARIANT), the same player on
// the reduced form of the support library.
#include <cstddef>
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

namespace {
#ifdef ORVALO_REDUCED_VARIANT
constexpr screen::Variant kVariant = screen::Variant::Reduced;
#else
constexpr screen::Variant kVariant = screen::Variant::Full;
#endif
}  // namespace

int main(int argc, char** argv) {
  std::string_view bytes(reinterpret_cast<const char*>(player::kScriptBytes), player::kScriptSize);
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.push_back(host::fs::FromHostPath(argv[i]));
  // A blind user cannot see a window left open after the player has ended: it closes.
  return interpreter::RunProgram("tocalume", interpreter::SplitScriptLines(bytes),
                                 std::move(params), kVariant, screen::AtProgramEnd::WindowCloses);
}
