// Font lookup through fontconfig, with each handle in a wrapper of its own.
#include "host/display/font.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>

namespace host::display {
namespace {

class Pattern {
 public:
  explicit Pattern(FcPattern* pattern) : pattern_(pattern) {}
  ~Pattern() {
    if (pattern_ != nullptr) FcPatternDestroy(pattern_);
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  FcPattern* get() const { return pattern_; }

 private:
  FcPattern* pattern_;
};

}  // namespace

std::string FindFontFile(std::string_view face, int weight) {
  if (!FcInit()) return {};
  Pattern pattern(FcPatternCreate());
  if (pattern.get() == nullptr) return {};
  std::string family(face);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  int openType = std::clamp(weight, 1, 1000);
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(openType));
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (match.get() == nullptr || result != FcResultMatch) return {};
  // fontconfig always offers some font; only the asked-for family counts.
  FcChar8* matchedFamily = nullptr;
  bool sameFamily = false;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &matchedFamily) == FcResultMatch;
       ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) {
      sameFamily = true;
      break;
    }
  }
  if (!sameFamily) return {};
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
    return {};
  return reinterpret_cast<const char*>(file);
}

}  // namespace host::display
