// The list of system voices in its documented order, opening one, and cutting a text
// into the pieces that are synthesised one at a time.
#include "host/voices/voices.h"

#include <algorithm>
#include <tuple>

#include "base/cp1252.h"
#include "host/voices/backends.h"

namespace host::voices {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool ClosesClause(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

// 0: espeak-ng's Brazilian voice; 1: other Brazilian Portuguese; 2: other Portuguese;
// 3: the rest.
int Group(const VoiceInfo& voice) {
  bool brazilian = voice.language == "pt-br";
  if (brazilian && voice.engine == Engine::EspeakNg) return 0;
  if (brazilian) return 1;
  if (voice.language == "pt" || voice.language.starts_with("pt-")) return 2;
  return 3;
}

}  // namespace

void Voice::Start(std::string_view text) {
  text_.assign(text);
  at_ = 0;
}

void Voice::Stop() {
  text_.clear();
  at_ = 0;
}

bool Voice::Step(const PcmSink& sink) {
  if (!Pending()) return false;
  size_t end = PieceEnd(text_, at_);
  std::string piece = base::Cp1252ToUtf8(std::string_view(text_).substr(at_, end - at_));
  at_ = end;
  if (at_ >= text_.size()) Stop();
  bool whole = Synthesize(piece, sink);
  if (!whole) Stop();
  return whole;
}

size_t PieceEnd(std::string_view text, size_t at) {
  size_t limit = std::min(text.size(), at + kLongestPiece);
  size_t end = at;
  bool closed = false;
  for (; end < limit && !closed; ++end) {
    char c = text[end];
    bool next = end + 1 >= text.size() || IsBlank(text[end + 1]);
    closed = c == '\n' || (ClosesClause(c) && next);
  }
  if (!closed && limit < text.size()) {
    // No clause ends in reach: cut after the last blank, if there is one.
    size_t blank = text.substr(at, limit - at).find_last_of(" \t\r\n");
    if (blank != std::string_view::npos && blank > 0) end = at + blank + 1;
  }
  while (end < text.size() && IsBlank(text[end])) ++end;
  return end;
}

std::vector<VoiceInfo> ListVoices() {
  std::vector<VoiceInfo> voices = internal::EspeakListVoices();
  for (VoiceInfo& voice : internal::RhVoiceListVoices()) voices.push_back(std::move(voice));
  std::stable_sort(voices.begin(), voices.end(), [](const VoiceInfo& a, const VoiceInfo& b) {
    int ga = Group(a), gb = Group(b);
    // Portuguese voices go by name, the rest by identifier.
    const std::string& ka = ga < 3 ? a.name : a.id;
    const std::string& kb = gb < 3 ? b.name : b.id;
    return std::tie(ga, a.engine, ka) < std::tie(gb, b.engine, kb);
  });
  return voices;
}

std::unique_ptr<Voice> OpenVoice(const VoiceInfo& info, const VoiceSettings& settings) {
  switch (info.engine) {
    case Engine::EspeakNg:
      return internal::EspeakOpen(info, settings);
    case Engine::RhVoice:
      return internal::RhVoiceOpen(info, settings);
  }
  return nullptr;
}

void VoicesReset() {
  internal::EspeakReset();
  internal::RhVoiceReset();
}

}  // namespace host::voices
