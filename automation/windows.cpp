// The desktop's top-level windows: titles, the foreground, finding by title, acting.
#include "automation/automation.h"
#include "automation/automation_state.h"
#include "base/bytes.h"
#include "base/cp1252.h"
#include "screen/screen.h"

namespace automation {
namespace {

constexpr size_t kSearchTitleChars = 143;
// How long a close request is given to take the window away.
constexpr int kCloseWaitSteps = 60;
constexpr uint16_t kCloseWaitStepMs = 50;

}  // namespace

WindowId ForegroundWindow() {
  return Desktop().Foreground();
}

std::string WindowTitle(WindowId window, size_t maxChars) {
  if (window == 0) return {};
  std::string title = base::Utf8ToCp1252(Desktop().Title(window));
  if (title.size() > maxChars) title.resize(maxChars);
  return title;
}

WindowId OwnWindow() {
  return screen::ScreenWindowId();
}

bool OwnWindowInFront() {
  WindowId own = OwnWindow();
  if (own == 0) return false;
  WindowId front = ForegroundWindow();
  return front != 0 && Desktop().Contains(front, own);
}

TitlePattern ParseTitlePattern(std::string_view upperPattern) {
  TitlePattern pattern;
  std::string_view text = upperPattern;
  if (!text.empty() && text.front() == '*') {
    text.remove_prefix(1);
    pattern.atBegin = true;
  }
  if (!text.empty() && text.back() == '*') {
    text.remove_suffix(1);
    pattern.atEnd = true;
  }
  pattern.text = text;
  return pattern;
}

bool TitleMatches(std::string_view upperTitle, const TitlePattern& pattern) {
  if (pattern.text.empty()) return false;
  // Only the first occurrence counts, for the end requirement too.
  size_t at = upperTitle.find(pattern.text);
  if (at == std::string_view::npos) return false;
  if (pattern.atBegin && at != 0) return false;
  if (pattern.atEnd && at != upperTitle.size() - pattern.text.size()) return false;
  return true;
}

WindowId FindWindowByTitle(const TitlePattern& pattern) {
  for (const host::desktop::WindowInfo& window : Desktop().Windows()) {
    if (window.disabled || (!window.visible && !window.minimised)) continue;
    std::string title = base::UpperLatin1(base::Utf8ToCp1252(window.title));
    if (title.size() > kSearchTitleChars) title.resize(kSearchTitleChars);
    if (title.empty()) continue;
    if (TitleMatches(title, pattern)) return window.id;
  }
  return 0;
}

void ActOnWindow(WindowId window, WindowAction action) {
  using host::desktop::WindowCommand;
  host::desktop::Desktop& desktop = Desktop();
  switch (action) {
    case WindowAction::Close:
      desktop.Act(window, WindowCommand::Close);
      // There is no answer to wait for on this desktop: the request counts as handled
      // once the window has gone, or after a few seconds (a window may ask first).
      for (int step = 0; step < kCloseWaitSteps && desktop.IsOpen(window); ++step)
        screen::PauseMs(kCloseWaitStepMs);
      break;
    case WindowAction::Normal:
      desktop.Act(window, WindowCommand::Normal);
      break;
    case WindowAction::Maximise:
      desktop.Act(window, WindowCommand::Maximise);
      break;
    case WindowAction::Minimise:
      desktop.Act(window, WindowCommand::Minimise);
      break;
  }
  AfterEvent();
}

}  // namespace automation
