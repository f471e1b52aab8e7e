// Writes the diphone list of an MBROLA voice (the ".dfn" file of the Marela engine) from
// the diphone table in the voice database's header: one "left right" pair per line.
//   dfngen VOICE OUTPUT
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "engines/marela/marela.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dfngen VOICE OUTPUT\n");
    return 2;
  }
  marela::DiphoneTable table;
  std::string error;
  if (!marela::ReadDiphoneTable(argv[1], table, error)) {
    std::fprintf(stderr, "dfngen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string text = "; Diphones of the voice " + std::string(argv[1]) + " (version " +
                     table.version + ", " + std::to_string(table.sampleRate) + " Hz)\r\n";
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& pair : table.diphones) {
    if (!seen.insert(pair).second) continue;
    text += pair.first + " " + pair.second + "\r\n";
  }
  std::string temporary = std::string(argv[2]) + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
