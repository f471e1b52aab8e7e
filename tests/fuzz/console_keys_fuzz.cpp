// Fuzz target: arbitrary key bytes into the field editor, a selection menu and the screen
// review, through the headless display's key script and the window procedure, so that
// modifiers are held as a user holds them.  Each tool must end or wait consistent.
//
// Input: the first byte picks the tool and its shape, the rest are keys.  A byte below
// 0x20 is a special key: the next byte picks it (low five bits) and its modifiers (bit 5
// Shift, bit 6 Ctrl, bit 7 Alt).  Any other byte is typed as itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/cp1252.h"
#include "console/console.h"
#include "console/field_editor.h"
#include "console/menu.h"
#include "console/review.h"
#include "fuzz_support.h"
#include "interpreter/main/life_cycle.h"
#include "screen/screen.h"

namespace {

constexpr const char* kSpecialKeys[32] = {
    "Enter", "Esc",  "Tab", "Bksp", "Space", "Up", "Down", "Left", "Right", "Home", "End",
    "PgUp",  "PgDn", "Ins", "Del",  "F1",    "F4", "F5",   "F6",   "F8",    "F9",   "F11",
    "F12",   "A",    "Q",   "C",    "V",     "D",  "S",    "U",    "Y",     "5"};

std::string KeyScript(std::string_view keys) {
  std::string script;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto b = static_cast<uint8_t>(keys[i]);
    if (b >= 0x20) {
      if (b == '{')
        script += "{{}";
      else
        script += base::Cp1252ToUtf8(std::string_view(keys).substr(i, 1));
      continue;
    }
    if (++i >= keys.size()) break;
    auto pick = static_cast<uint8_t>(keys[i]);
    std::string name = kSpecialKeys[pick & 31];
    bool shift = (pick & 0x20) != 0, ctrl = (pick & 0x40) != 0, alt = (pick & 0x80) != 0;
    // F12 would hand a word to the desktop to open, and Ctrl+F4 restarts the voice,
    // which this program has not started: neither belongs in a fuzz run.
    if (name == "F12" && !ctrl) ctrl = true;
    if (name == "F4" && ctrl && !alt) ctrl = false;
    script += '{';
    if (shift) script += "Shift+";
    if (ctrl) script += "Ctrl+";
    if (alt) script += "Alt+";
    script += name + '}';
  }
  return script;
}

[[noreturn]] void Inconsistent(const char* what) {
  std::fprintf(stderr, "inconsistent %s\n", what);
  std::abort();
}

void CheckField() {
  console::FieldProbe f = console::FieldEditorProbe();
  if (f.textLength != static_cast<size_t>(f.maxLength)) Inconsistent("field length");
  if (f.cursor < 1 || f.cursor > f.maxLength + 1) Inconsistent("field cursor");
  if (f.viewStart < 1 || f.cursor - f.viewStart > f.width) Inconsistent("field view");
  if (f.anchor < 0 || f.anchor > f.maxLength + 1) Inconsistent("field anchor");
  if (f.selectionEnd < 0 || f.selectionEnd > f.maxLength + 1) Inconsistent("field selection");
}

void CheckMenu() {
  console::MenuProbe m = console::MenuRunProbe();
  if (m.selected < -1 || m.selected > m.count || m.first < 0) Inconsistent("menu item");
}

void CheckReview() {
  console::ReviewProbe r = console::ScreenReviewProbe();
  if (r.row < 1 || r.row > 25 || r.column < 1 || r.column > 81) Inconsistent("review position");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialised = [] {
    fuzz_support::PrepareHeadless();
    return true;
  }();
  (void)initialised;
  if (size < 1 || size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto shape = static_cast<uint8_t>(input[0]);
  std::string script = KeyScript(input.substr(1));
  setenv("ORVALO_KEYS", script.c_str(), 1);
  interpreter::ResetModules();
  fuzz_support::QuietSpeech();

  int tool = shape % 4;
  screen::RunEnd end = screen::ScreenRun([&] {
    screen::ScreenWrite("Nome: Maria | 12 ---- xpto\r\nvalor: ");
    if (tool == 0 || tool == 1) {
      std::string text = tool == 0 ? "" : "oferecido";
      int maxLength = tool == 0 ? 255 : (shape >> 2) % 40;
      int column = 1 + (shape >> 2) % 82;
      if (tool == 0)
        console::ReadLineSpoken(text);
      else
        console::EditField(text, column, 25, 80, maxLength);
      if (static_cast<int>(text.size()) > (tool == 0 ? 255 : maxLength)) Inconsistent("field text");
    } else if (tool == 2) {
      int options = shape >> 2;
      console::MenuBegin(2, 3, 30, 3 + (shape >> 5) * 4);
      for (int i = 0; i < options; ++i) console::MenuAdd("opcao " + std::to_string(i));
      int32_t chosen = 0;
      uint8_t key = 0, special = 0;
      bool result =
          console::MenuRun((shape >> 3) % 5, chosen, key, console::SpeakFirst::Yes, special);
      if (chosen < 0 || chosen > options + 1 || result != (chosen >= 1 && chosen <= options))
        Inconsistent("menu result");
    } else {
      console::ScreenReview();
    }
  });
  if (end == screen::RunEnd::Halted) {
    // The keys ran out while a tool waited for another.
    if (tool <= 1)
      CheckField();
    else if (tool == 2)
      CheckMenu();
    else
      CheckReview();
  }
  return 0;
}
