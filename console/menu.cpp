// Selection menus: drawing the visible options, moving, marking and reading aloud.
#include "console/menu.h"

#include <algorithm>
#include <cstdint>

#include "console/console_state.h"
#include "console/review.h"
#include "screen/magnifier.h"
#include "screen/screen.h"
#include "speech/sound.h"
#include "speech/speech.h"

namespace console {
namespace {

constexpr uint8_t kSelectedColour = 14;
constexpr uint8_t kMarkedColour = 2;

MenuState& Menu() {
  return State().menu;
}

int64_t Count() {
  return static_cast<int64_t>(Menu().options.size());
}

// The option row r of the box is drawn on this screen row: the box's rows that lie on the
// grid are the rows it shows (visible counts only them).
int ScreenRowOf(int64_t r) {
  return static_cast<int>(std::clamp<int64_t>(Menu().firstRow + r, 1, screen::kRows));
}

// The attribute of a highlighted row: its colour on the saved background, or the saved
// colours reversed where the colour would not show (it is the text's or the background's
// colour, or colour changes are ignored).
uint8_t Highlight(uint8_t colour, uint8_t saved) {
  uint8_t text = saved & 0x0F;
  uint8_t back = saved >> 4;
  if (colour == text || colour == back || screen::ScreenColoursFixed())
    return static_cast<uint8_t>(text << 4 | back);
  return static_cast<uint8_t>(back << 4 | colour);
}

void DrawRow(int64_t r) {
  MenuState& m = Menu();
  int64_t i = m.first + r;
  int64_t width =
      std::clamp<int64_t>(static_cast<int64_t>(m.right) - m.left + 1, 0,
                          screen::kColumns - std::clamp(m.left, 1, screen::kColumns) + 1);
  std::string text;
  uint8_t attribute = m.savedAttribute;
  if (i >= 0 && i < Count()) {
    text = m.options[static_cast<size_t>(i)].substr(0, static_cast<size_t>(width));
    if (i == m.selected)
      attribute = Highlight(kSelectedColour, m.savedAttribute);
    else if (m.marks[static_cast<size_t>(i)] != 0)
      attribute = Highlight(kMarkedColour, m.savedAttribute);
  } else if (i == m.selected) {
    attribute = Highlight(kSelectedColour, m.savedAttribute);
  }
  text.resize(static_cast<size_t>(width), ' ');
  screen::ScreenCursorTo(m.left, ScreenRowOf(r));
  screen::ScreenSetCurrentAttribute(attribute);
  screen::ScreenWrite(text);
}

void Draw(bool speak) {
  MenuState& m = Menu();
  for (int64_t r = 0; r < m.visible; ++r) DrawRow(r);
  screen::ScreenSetCurrentAttribute(m.savedAttribute);
  screen::ScreenFlush();

  int cursorRow = m.firstRow;
  bool onOption = m.selected >= 0 && m.selected < Count();
  if (m.selected >= m.first && m.selected < m.first + m.visible)
    cursorRow = ScreenRowOf(m.selected - m.first);
  if (speak && onOption) {
    const std::string& text = m.options[static_cast<size_t>(m.selected)];
    if (m.marks[static_cast<size_t>(m.selected)] != 0) speech::Beep();
    screen::MagnifierShowLine(text, 1);
    speech::Speak(text);
  }
  screen::ScreenCursorTo(m.left, cursorRow);
}

bool EndsRun(uint8_t code) {
  return (code >= 59 && code <= 70) || code == 75 || code == 77 || (code >= 94 && code <= 101) ||
         (code >= 103 && code <= 105);
}

}  // namespace

void MenuBegin(int left, int top, int right, int bottom) {
  MenuState& m = Menu();
  m = MenuState{};
  m.exists = true;
  m.left = left;
  m.top = top;
  m.right = right;
  m.bottom = bottom;
  // Only the box's rows on the grid show options, and the list scrolls within them (a
  // box of 61 rows on a grid of 25 shows 25).  A box with its bottom above its top, or
  // wholly outside the grid, still shows its selected option on one row.
  m.firstRow = std::clamp(top, 1, screen::kRows);
  m.visible =
      std::max<int64_t>(static_cast<int64_t>(std::min(bottom, screen::kRows)) - m.firstRow + 1, 1);
}

void MenuAdd(std::string_view text) {
  MenuState& m = Menu();
  m.options.emplace_back(text);
  m.marks.push_back(0);
}

bool MenuRun(int32_t start, int32_t& chosen, uint8_t& key, SpeakFirst speakFirst,
             uint8_t& special) {
  MenuState& m = Menu();
  m.savedAttribute = screen::ScreenCurrentAttribute();
  m.selected = std::max<int64_t>(static_cast<int64_t>(start) - 1, -1);
  bool speak = speakFirst == SpeakFirst::Yes;
  key = 0;
  special = 0;
  while (true) {
    if (m.selected < m.first)
      m.first = m.selected;
    else if (m.selected >= m.first + m.visible)
      m.first = m.selected - m.visible + 1;
    m.selected = std::max<int64_t>(m.selected, -1);
    m.first = std::max<int64_t>(m.first, 0);
    Draw(speak);
    speak = true;

    uint8_t k = screen::KeyRead();
    host::display::Modifiers mods = screen::KeyModifiers();
    if (k != 0) {
      bool onOption = m.selected >= 0 && m.selected < Count();
      if (k == ' ') {
        if (onOption) m.marks[static_cast<size_t>(m.selected)] ^= 1;
      } else if (k == '*' || k == '/') {
        std::fill(m.marks.begin(), m.marks.end(), k == '*' ? 1 : 0);
      } else if (k == '+' || k == '-') {
        if (onOption) m.marks[static_cast<size_t>(m.selected)] = k == '+' ? 1 : 0;
      } else {
        key = k;
        break;
      }
      continue;
    }
    uint8_t code = screen::KeyRead();
    speech::SpeechStopAll();
    bool review = IsReviewKey(code, mods);
    if (!review && (EndsRun(code) || code == 102)) {
      special = code;
      break;
    }
    switch (review ? 0 : code) {
      case 80:
        m.selected += 1;
        break;
      case 72:
        m.selected -= 1;
        break;
      case 81:
        m.selected += 10;
        break;
      case 73:
        m.selected -= 10;
        break;
      case 71:
      case 132:
        speech::Beep();
        m.selected = 0;
        break;
      case 79:
      case 118:
        speech::Beep();
        m.selected = Count() - 1;
        break;
      case 0:
        ScreenReview();
        break;
      default:
        break;  // other special keys are ignored
    }
    if (m.selected < 0) {
      m.selected = -1;
      speech::Beep();
    } else if (m.selected >= Count()) {
      m.selected = Count();
      speech::Beep();
    }
  }
  screen::ScreenSetCurrentAttribute(m.savedAttribute);
  chosen = static_cast<int32_t>(std::min<int64_t>(m.selected + 1, INT32_MAX));
  screen::WindowInvalidate();
  return chosen >= 1 && chosen <= Count();
}

void MenuItem(int32_t n, std::string& text, uint8_t& mark) {
  MenuState& m = Menu();
  if (n < 1 || n > Count()) {
    text.clear();
    mark = 0;
    return;
  }
  text = m.options[static_cast<size_t>(n - 1)];
  mark = m.marks[static_cast<size_t>(n - 1)];
}

void MenuClearBox() {
  MenuState& m = Menu();
  if (!m.exists) return;
  int width = std::clamp(m.right - m.left + 1, 0, 81);
  width = std::min(width, screen::kColumns - std::clamp(m.left, 1, screen::kColumns) + 1);
  // Rows outside the grid are written on its first or last row, so each screen row of
  // the box is cleared once.
  if (m.top <= m.bottom) {
    int from = std::clamp(m.top, 1, screen::kRows);
    int to = std::clamp(m.bottom, 1, screen::kRows);
    for (int row = from; row <= to; ++row) {
      screen::ScreenCursorTo(m.left, row);
      screen::ScreenWrite(std::string(static_cast<size_t>(width), ' '));
    }
  }
  screen::ScreenCursorTo(m.left, m.top);
}

void MenuEnd() {
  Menu() = MenuState{};
}

bool MenuExists() {
  return Menu().exists;
}

int32_t MenuCount() {
  return static_cast<int32_t>(std::min<int64_t>(Count(), INT32_MAX));
}

MenuProbe MenuRunProbe() {
  const MenuState& m = State().menu;
  return MenuProbe{m.selected, m.first, static_cast<int64_t>(m.options.size())};
}

}  // namespace console
