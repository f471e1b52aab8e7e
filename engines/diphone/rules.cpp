// Loading the letter-to-sound rules ("regras.rgr") and the exception words ("portug.exc").
#include <algorithm>

#include "engines/diphone/diphone_state.h"
#include "host/fs/files.h"
#include "host/fs/path.h"

namespace diphone {
namespace internal {

host::fs::File OpenRead(std::string_view text) {
  // Only regular files open: a folder or a device gives no usable bytes.
  host::fs::File file;
  file.Open(host::fs::ToHostPath(text), host::fs::File::Mode::Read);
  return file;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  if (rest_.empty()) return false;
  size_t end = rest_.find('\n');
  std::string_view text = rest_.substr(0, end);
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  // One byte beyond the limit is kept so that a CR before the line end can still be told
  // from text.
  line.assign(text.substr(0, kLineMax + 1));
  if (!text.empty() && text.back() == '\r' && line.back() == '\r') line.pop_back();
  if (line.size() > kLineMax) line.resize(kLineMax);
  return true;
}

namespace {

// The bytes of a language file, or false when it cannot be read.
bool ReadContent(std::string_view path, std::string& content) {
  return host::fs::ReadWholeFile(host::fs::ToHostPath(path), content) == host::fs::kIoOk;
}

}  // namespace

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

void LoadRules(std::string_view content) {
  DiphoneState& state = State();
  LineReader reader(content);
  std::string line;
  while (reader.Next(line)) {
    if (!line.empty() && line[0] == ';') continue;
    Rule rule;
    if (!ParseRule(line, rule)) continue;
    state.buckets[static_cast<unsigned char>(rule.target[0]) - kBucketFirst].push_back(
        std::move(rule));
  }
}

void LoadExceptions(std::string_view content) {
  base::ParseExceptionWords(content, base::kExceptionWordsMax, base::ExceptionCase::AsWritten,
                            State().exceptions);
}

}  // namespace internal

using namespace internal;

bool DiphoneLoadRules(std::string_view path) {
  DiphoneState& state = State();
  for (std::vector<Rule>& bucket : state.buckets) bucket.clear();
  state.exceptions.clear();
  std::string content;
  if (!ReadContent(path, content)) return false;
  LoadRules(content);
  return true;
}

bool DiphoneLoadExceptions(std::string_view path) {
  std::string content;
  if (!ReadContent(path, content)) return false;
  LoadExceptions(content);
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
