// Fuzz target: arbitrary text through DiphoneTranscribe with rules that use every context
// symbol, and its phonetic string through a dry run of the sound assembly.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engines/diphone/diphone.h"
#include "engines/diphone/diphone_state.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view kRules =
    "; every context symbol once\n"
    "#(S)#=z|\n%(C)+=s|\n](S)=x|\n_(R)=rr|\n|(T)=t|\nA(L)[=w|\n(E)&=e~|\n(O)*=o^|\n"
    "(A)\\%=A|\n(QU)+=k|\n(NH)=nh|\n(CH)=x|\n(')=|\n(~)=~|\n(^)=^|\n(X)%=ks/s|\n"
    "(A)=a|\n(E)=e|\n(I)=i|\n(O)=o|\n(U)=u|\n(B)=b|\n(C)=k|\n(D)=d|\n(G)=g|\n(L)=l|\n"
    "(M)=m|\n(N)=n|\n(P)=p|\n(R)=r|\n(S)=s|\n(T)=t|\n(V)=v|\n(Z)=z|\n(-)=_-|\n";
constexpr std::string_view kExceptions = "casa=kaza\nmesmo=mEzmu\nsem\n=\nx=\n";

using fuzz_support::LoadFromMemory;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    LoadFromMemory(kRules, diphone::internal::LoadRules);
    LoadFromMemory(kExceptions, diphone::internal::LoadExceptions);
    return true;
  }();
  (void)loaded;
  if (size > 16384) return 0;
  std::string phonetic =
      diphone::DiphoneTranscribe(std::string_view(reinterpret_cast<const char*>(data), size));
  diphone::DiphoneDryRun(
      phonetic, (size & 1) != 0 ? diphone::PunctSounds::Kept : diphone::PunctSounds::AsPauses);
  return 0;
}
