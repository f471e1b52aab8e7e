// Loading the letter-to-sound rules ("regras.rgr") and the exception words ("portug.exc").
#include <algorithm>
#include <filesystem>

#include "engines/diphone/diphone_state.h"
#include "host/fs/path.h"

namespace diphone {
namespace internal {

File OpenRead(std::string_view text) {
  std::string path = host::fs::ToHostPath(text);
  // A folder opens for reading here but gives no bytes: it is no file.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return nullptr;
  return File(std::fopen(path.c_str(), "rb"));
}

bool LineReader::Next(std::string& line) {
  line.clear();
  int c = std::getc(file_);
  if (c == EOF) return false;
  bool lastWasCr = false;
  for (; c != EOF && c != '\n'; c = std::getc(file_)) {
    lastWasCr = c == '\r';
    // One byte beyond the limit is kept so that a CR before the line end can still be
    // told from text.
    if (line.size() <= kLineMax) line.push_back(static_cast<char>(c));
  }
  if (lastWasCr && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLineMax) line.resize(kLineMax);
  return true;
}

namespace {

// Splits "left(target)right=output|comment"; false for a line that is not a rule.
bool ParseRule(const std::string& line, Rule& rule) {
  size_t open = line.find('(');
  if (open == std::string::npos) return false;
  size_t close = line.find(')', open + 1);
  if (close == std::string::npos) return false;
  size_t equals = line.find('=', close + 1);
  if (equals == std::string::npos) return false;
  size_t bar = line.find('|', equals + 1);
  if (bar == std::string::npos) bar = line.size();

  rule.left = line.substr(0, std::min(open, kContextMax));
  rule.target = line.substr(open + 1, std::min(close - open - 1, kTargetMax));
  rule.right = line.substr(close + 1, std::min(equals - close - 1, kContextMax));
  rule.output = line.substr(equals + 1, std::min(bar - equals - 1, kOutputMax));
  if (rule.target.empty()) return false;
  unsigned char first = static_cast<unsigned char>(rule.target[0]);
  return first >= kBucketFirst && first < kBucketFirst + kBucketCount;
}

}  // namespace

void LoadRules(std::FILE* file) {
  DiphoneState& state = State();
  LineReader reader(file);
  std::string line;
  while (reader.Next(line)) {
    if (!line.empty() && line[0] == ';') continue;
    Rule rule;
    if (!ParseRule(line, rule)) continue;
    state.buckets[static_cast<unsigned char>(rule.target[0]) - kBucketFirst].push_back(
        std::move(rule));
  }
}

void LoadExceptions(std::FILE* file) {
  DiphoneState& state = State();
  LineReader reader(file);
  std::string line;
  while (state.exceptions.size() < kExceptionMax && reader.Next(line)) {
    if (line.empty()) continue;
    // A line without "=" gives a word ending in "|", which no word of a text can equal.
    line += "|=|";
    size_t equals = line.find('=');
    size_t bar = line.find('|', equals + 1);
    state.exceptions.push_back({line.substr(0, equals), line.substr(equals + 1, bar - equals - 1)});
  }
  std::sort(state.exceptions.begin(), state.exceptions.end(),
            [](const palavra_alias& a, const palavra_alias& b) { return a.word < b.word; });
}

}  // namespace internal

using namespace internal;

bool DiphoneLoadRules(std::string_view path) {
  DiphoneState& state = State();
  for (std::vector<Rule>& bucket : state.buckets) bucket.clear();
  state.exceptions.clear();
  File file = OpenRead(path);
  if (!file) return false;
  LoadRules(file.get());
  return true;
}

bool DiphoneLoadExceptions(std::string_view path) {
  File file = OpenRead(path);
  if (!file) return false;
  LoadExceptions(file.get());
  return true;
}

void DiphoneFreeRules() {
  for (std::vector<Rule>& bucket : State().buckets) bucket.clear();
}

int32_t DiphoneRuleCount() {
  size_t count = 0;
  for (const std::vector<Rule>& bucket : State().buckets) count += bucket.size();
  return static_cast<int32_t>(count);
}

int32_t DiphoneExceptionCount() {
  return static_cast<int32_t>(State().exceptions.size());
}

}  // namespace diphone
