// The field editor: typing with echo, moves that speak, deletions, selection with the
// clipboard, horizontal scrolling and the keys that reach the review, time and speed.
#include "console/field_editor.h"

#include <algorithm>
#include <string_view>

#include "base/bytes.h"
#include "console/console_state.h"
#include "console/review.h"
#include "screen/braille_display.h"
#include "screen/config.h"
#include "screen/magnifier.h"
#include "screen/screen.h"
#include "speech/numbers.h"
#include "speech/sound.h"
#include "speech/speech.h"

namespace console {
namespace {

// Special key codes the editor acts on.
enum Code : uint8_t {
  kF1 = 59,
  kF4 = 62,
  kF8 = 66,
  kF12 = 70,
  kHome = 71,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDelete = 83,
  kCtrlF1 = 94,
  kCtrlF4 = 97,
  kCtrlF8 = 101,
  kCtrlF9 = 102,
  kCtrlF11 = 104,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kPaste = 254,
  kCopy = 255,
};

// Every helper below works on this one shared field, which EditField resets on entry, so the
// helpers are only meaningful while an edit is running.
FieldState& Field() {
  return State().field;
}

// The character at a 1-based position; a space outside the text.
unsigned char At(int position) {
  // Positions past the padded text read as spaces, so moves can step one beyond maxLength without
  // a bounds check.
  const std::string& text = Field().text;
  if (position < 1 || position > static_cast<int>(text.size())) return ' ';
  return static_cast<unsigned char>(text[static_cast<size_t>(position - 1)]);
}

// The position just after the last non-space character (1 for an empty field).
int AfterLastNonSpace() {
  // Example: "ab  " has its last non-space at index 1, so this returns 3; an all-space or empty
  // text returns 1.
  const std::string& text = Field().text;
  size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? 1 : static_cast<int>(last) + 2;
}

void ClearSelection() {
  // HasSelection looks only at selectionEnd; anchor is cleared as well so the next Shift move
  // starts a fresh selection at the cursor.
  Field().anchor = 0;
  Field().selectionEnd = 0;
}

bool HasSelection() {
  return Field().selectionEnd != 0;
}

// Writes the visible part of the field, the selection on background colour 8 when it
// shows, and clears the rest of the screen line.
void DrawVisible(bool withSelection) {
  // start and end are 0-based offsets into the visible slice. Example: viewStart 5, anchor 7,
  // selectionEnd 10 gives start 2 and end 5, so visible characters 2 to 4 are drawn on colour 8.
  // When viewStart lies past the text, visible stays empty and only the clear runs.
  FieldState& f = Field();
  std::string_view visible;
  if (f.viewStart - 1 < static_cast<int>(f.text.size()))
    visible = std::string_view(f.text).substr(static_cast<size_t>(f.viewStart - 1),
                                              static_cast<size_t>(f.width));
  screen::ScreenCursorTo(f.column, f.row);
  int length = static_cast<int>(visible.size());
  int start = std::min(f.anchor, f.selectionEnd) - f.viewStart;
  int end = std::max(f.anchor, f.selectionEnd) - f.viewStart;
  if (withSelection && HasSelection() && start < f.width && end >= 0) {
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    // The attribute is saved before switching the background and restored afterwards, so the text
    // after the selection is drawn in the normal colours.
    uint8_t attribute = screen::ScreenCurrentAttribute();
    screen::ScreenWrite(visible.substr(0, static_cast<size_t>(start)));
    screen::ScreenSetBackColour(8);
    screen::ScreenWrite(
        visible.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    screen::ScreenSetCurrentAttribute(attribute);
    screen::ScreenWrite(visible.substr(static_cast<size_t>(end)));
  } else {
    screen::ScreenWrite(visible);
  }
  if (length < screen::kColumns) screen::ScreenClearToEol();
}

// Removes the character at the cursor, a space filling the end; the prompt first when
// asked for, then the removed character is spoken.
enum class Prompt : uint8_t { None, Del };
void DeleteAtCursor(Prompt prompt) {
  FieldState& f = Field();
  // A cursor past maxLength has no character under it, so nothing is removed and nothing is
  // spoken.
  if (f.cursor > f.maxLength) return;
  // The character is read before the erase, because the erase shifts the next one into its place.
  unsigned char removed = At(f.cursor);
  f.text.erase(static_cast<size_t>(f.cursor - 1), 1);
  // Appending a space keeps text exactly maxLength long.
  f.text += ' ';
  DrawVisible(false);
  if (prompt == Prompt::Del) speech::PlaySoundName("_DEL");
  speech::SpeakChar(removed);
}

// Skips the run at the cursor, digits as one run or else one character plus the word bytes after
// it, then any spaces. Example: "ab 12" with cursor 1 stops at 4 with a click; running past
// maxLength instead lands after the last non-space and beeps.
void NextWord() {
  FieldState& f = Field();
  int p = f.cursor;
  int length = f.maxLength;
  if (p <= length && At(p) != ' ') {
    if (base::IsDigit(At(p))) {
      while (p <= length && base::IsDigit(At(p))) ++p;
    } else {
      ++p;
      while (p <= length && base::IsWordByte(At(p))) ++p;
    }
  }
  if (p <= length && At(p) == ' ')
    while (p <= length && At(p) == ' ') ++p;
  if (p > length) {
    f.cursor = AfterLastNonSpace();
    speech::Beep();
  } else {
    f.cursor = p;
    speech::Click();
  }
}

void PreviousWord() {
  FieldState& f = Field();
  // Starts on the character before the cursor, skips spaces back, then the run, and lands on the
  // run's first character. Example: "ab cd" with cursor 6 stops at 4.
  int p = f.cursor - 1;
  while (p >= 1 && At(p) == ' ') --p;
  if (p >= 1) {
    if (base::IsDigit(At(p))) {
      while (p >= 1 && base::IsDigit(At(p))) --p;
    } else if (base::IsWordByte(At(p))) {
      while (p >= 1 && base::IsWordByte(At(p))) --p;
    } else {
      // A symbol is a word of its own; without this step the cursor would stay put.
      --p;
    }
  }
  if (p < 1) {
    f.cursor = 1;
    speech::Beep();
  } else {
    f.cursor = p + 1;
    speech::Click();
  }
}

void DeleteWord() {
  FieldState& f = Field();
  // A cursor inside a word first moves back to that word's start, so the whole word is removed.
  if (f.cursor > 1 && At(f.cursor - 1) != ' ') PreviousWord();
  int a = f.cursor;
  NextWord();
  int b = f.cursor;
  PreviousWord();
  // Removes b-a characters at the cursor: the word plus the spaces after it. Example: "ab cd" with
  // cursor 2 gives a=1 and b=4, deleting "ab ". Only the first removal plays the _DEL prompt.
  for (int i = 0; i < b - a; ++i) DeleteAtCursor(i == 0 ? Prompt::Del : Prompt::None);
}

// F1: reads the word after the cursor, spelling one made only of consonants.
void ReadNextWord() {
  FieldState& f = Field();
  // The appended NUL makes at() return 0 at the end of the text, and 0 also outside it, which
  // stops every scan below.
  std::string text = f.text + '\0';
  auto at = [&](int p) -> unsigned char {
    return p >= 1 && p <= static_cast<int>(text.size()) ? static_cast<unsigned char>(text[p - 1])
                                                        : 0;
  };
  int from = f.cursor;
  int p = f.cursor;
  while (at(p) == ' ') ++p;
  unsigned char c = base::UpperByte(at(p));
  if (c == 0) {
    speech::Beep();
    f.cursor = from;
    return;
  }
  int start = p;
  // A leading '-' is read as part of a number. Example: "-12 x" with cursor 1 speaks "-12" and
  // leaves the cursor at 4.
  if (base::IsDigit(c) || c == '-') {
    ++p;
    while (base::IsDigit(at(p))) ++p;
    speech::Speak(std::string_view(text).substr(static_cast<size_t>(start - 1),
                                                static_cast<size_t>(p - start)));
  } else if (base::IsWordByte(c)) {
    bool onlyConsonants = true;
    while (base::IsWordByte(at(p))) {
      if (!base::IsConsonant(at(p))) onlyConsonants = false;
      ++p;
    }
    std::string_view word = std::string_view(text).substr(static_cast<size_t>(start - 1),
                                                          static_cast<size_t>(p - start));
    if (onlyConsonants)
      speech::SpellText(word);
    else
      speech::Speak(word);
  } else {
    ++p;
    speech::SpellText(std::string_view(text).substr(static_cast<size_t>(start - 1), 1));
  }
  // The cursor can end no further than one past the field.
  f.cursor = std::min(p, f.maxLength + 1);
}

// F12: opens the word that holds the cursor, without the marks around it.
void OpenWordAtCursor() {
  FieldState& f = Field();
  std::string_view text = f.text;
  int p = std::clamp(f.cursor, 1, std::max(f.maxLength, 1));
  std::string_view word;
  // The word runs between the spaces around p. Marks from kStripped are then peeled off both ends,
  // so "<a.b>" opens "a.b" while inner dots stay.
  if (At(p) != ' ' && p <= f.maxLength) {
    size_t start = text.rfind(' ', static_cast<size_t>(p - 1));
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t end = text.find(' ', static_cast<size_t>(p - 1));
    if (end == std::string_view::npos) end = text.size();
    word = text.substr(start, end - start);
  }
  static constexpr std::string_view kStripped = "\"(*-.<=>[_{";
  while (!word.empty() && kStripped.find(word.front()) != std::string_view::npos)
    word.remove_prefix(1);
  while (!word.empty() && kStripped.find(word.back()) != std::string_view::npos)
    word.remove_suffix(1);
  if (word.empty())
    speech::Beep();
  else
    speech::OpenTarget(word);
}

void Copy() {
  FieldState& f = Field();
  // Without a selection, the whole text up to its last non-space is copied with a CR LF ending. A
  // selection is copied as is, with no line end.
  if (!HasSelection()) {
    std::string text = f.text.substr(0, static_cast<size_t>(AfterLastNonSpace() - 1));
    screen::ClipboardPutText(text + "\r\n");
    return;
  }
  int start = std::clamp(std::min(f.anchor, f.selectionEnd), 1, f.maxLength + 1);
  int end = std::clamp(std::max(f.anchor, f.selectionEnd), start, f.maxLength + 1);
  screen::ClipboardPutText(
      f.text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start)));
}

void Paste() {
  FieldState& f = Field();
  std::string clip = screen::ClipboardGetText();
  // Only the clipboard's first line is used, cut to maxLength.
  clip = clip.substr(0, static_cast<size_t>(f.maxLength));
  size_t lineEnd = clip.find_first_of("\r\n");
  if (lineEnd != std::string::npos) clip.resize(lineEnd);
  // As the first key, a paste replaces the offered value instead of inserting into it.
  if (f.firstKey) {
    speech::Click();
    speech::Click();
    f.text.assign(static_cast<size_t>(f.maxLength), ' ');
  }
  // Orders the selection so anchor <= selectionEnd; the selected range is then replaced by the
  // clip.
  if (f.anchor > f.selectionEnd && HasSelection()) std::swap(f.anchor, f.selectionEnd);
  if (HasSelection()) {
    f.anchor = std::clamp(f.anchor, 1, f.maxLength + 1);
    f.selectionEnd = std::clamp(f.selectionEnd, f.anchor, f.maxLength + 1);
    f.cursor = f.anchor;
  } else {
    f.anchor = f.cursor;
    f.selectionEnd = f.cursor;
  }
  // Example: maxLength 5, "abcde", cursor 3, no selection, clip "XY" gives "abXYcde", cut to
  // "abXYc". The pasted part, 3 to 5, becomes the selection.
  std::string result = f.text.substr(0, static_cast<size_t>(f.anchor - 1)) + clip +
                       f.text.substr(static_cast<size_t>(f.selectionEnd - 1));
  result.resize(static_cast<size_t>(f.maxLength), ' ');
  f.text = std::move(result);
  f.selectionEnd = std::min(f.anchor + static_cast<int>(clip.size()), f.maxLength + 1);
}

// Ctrl+F4: a new speech speed from the keys typed after the prompt.
void ChangeSpeed() {
  speech::PlaySoundName("_VELOC");
  // Every key already waiting is consumed and echoed; only the last one counts. Esc (27) or Enter
  // (13) leaves the speed unchanged.
  uint8_t last = speech::KeyReadEcho();
  while (screen::KeyAvailable()) last = speech::KeyReadEcho();
  if (last == 27 || last == 13) return;
  // The sound folder is read before the shutdown so the restart reuses it. Subtracting 48 turns an
  // ASCII digit into its value: '5' gives 5.
  std::string folder = speech::SoundFolder();
  speech::SpeechShutdown();
  speech::SpeechStart(static_cast<int>(last) - 48, folder);
}

void Type(uint8_t c) {
  FieldState& f = Field();
  // The offered value is replaced only when there is text at or after the cursor. A control key
  // still clicks here but keeps the text.
  if (f.firstKey &&
      f.text.find_first_not_of(' ', static_cast<size_t>(f.cursor - 1)) != std::string::npos &&
      f.cursor <= f.maxLength) {
    // The first key replaces an offered value.
    speech::Click();
    speech::Click();
    if (c >= 32) f.text.assign(static_cast<size_t>(f.maxLength), ' ');
  }
  if (c < 32) return;
  if (f.cursor > f.maxLength) {
    speech::Beep();
    return;
  }
  // Insert then pop_back keeps the length at maxLength; the last character of a full field is
  // dropped.
  f.text.insert(static_cast<size_t>(f.cursor - 1), 1, static_cast<char>(c));
  f.text.pop_back();
  // The character goes where it shows, even in a scrolled view.
  screen::ScreenCursorTo(f.column + f.cursor - f.viewStart, f.row);
  // A character typed past the visible width is stored but not drawn. The next pass of EditField's
  // loop scrolls the view to it.
  if (f.cursor - f.viewStart < f.width) screen::ScreenWriteChar(static_cast<char>(c));
  if (speech::EchoTypedCharacters()) speech::SpeakChar(c);
  ++f.cursor;
}

enum class Outcome : uint8_t { Continue, End };

Outcome HandleOrdinary(uint8_t k, uint8_t& result) {
  FieldState& f = Field();
  switch (k) {
    case 2:
    case 10:
    case 13:
    case 27:
    case 9:
      // These keys end the edit, and the key is handed back through result.
      result = k;
      return Outcome::End;
    case 3:
      Copy();
      break;
    case 22:
      Paste();
      break;
    case 4:
      // Blanks everything from the cursor to the end of the field.
      if (f.cursor <= f.maxLength)
        f.text.replace(static_cast<size_t>(f.cursor - 1), std::string::npos,
                       static_cast<size_t>(f.maxLength - f.cursor + 1), ' ');
      speech::PlaySoundName("_APFCPO");
      break;
    case 8:
      if (f.cursor <= 1) {
        speech::Beep();
      } else {
        --f.cursor;
        DeleteAtCursor(Prompt::Del);
      }
      break;
    case 11:
      speech::Speak(base::Decimal(f.cursor));
      break;
    case 19:
      // Deletes everything before the cursor, shifting the rest to the start and padding the end.
      f.text.erase(0, static_cast<size_t>(f.cursor - 1));
      f.text.resize(static_cast<size_t>(f.maxLength), ' ');
      f.cursor = 1;
      speech::PlaySoundName("_APICPO");
      break;
    case 21:
      // Restores the text as it was when editing began.
      f.text = f.startingText;
      f.cursor = 1;
      speech::Beep();
      speech::Beep();
      speech::Beep();
      break;
    case 25:
      f.text.assign(static_cast<size_t>(f.maxLength), ' ');
      speech::PlaySoundName("_CPOAPA");
      f.cursor = 1;
      break;
    case 28:
      speech::DialTones(f.text);
      break;
    case 127:
      DeleteWord();
      break;
    default:
      Type(k);
  }
  return Outcome::Continue;
}

Outcome HandleSpecial(uint8_t code, host::display::Modifiers mods, uint8_t& result) {
  FieldState& f = Field();
  switch (code) {
    case kF1:
      ReadNextWord();
      break;
    case kF4:
      speech::SetEchoTypedCharacters(!speech::EchoTypedCharacters());
      speech::PlaySoundName(speech::EchoTypedCharacters() ? "_FALACI" : "_FALDLG");
      break;
    case kF8:
      speech::SpeakTimeNow();
      break;
    case kF12:
      OpenWordAtCursor();
      break;
    case kHome:
      f.cursor = 1;
      break;
    case kLeft:
      if (f.cursor <= 1) {
        speech::Beep();
      } else {
        --f.cursor;
        speech::SpeakChar(At(f.cursor));
      }
      break;
    case kRight:
      if (f.cursor > f.maxLength) {
        speech::Beep();
      } else {
        unsigned char c = At(f.cursor);
        // With Alt held on a letter, a sound named after its code plays instead: 'A' plays
        // "_FON65".
        if (mods.alt && base::IsAsciiLetter(c))
          speech::PlaySoundName("_FON" + base::Decimal(c));
        else
          speech::SpeakChar(c);
        ++f.cursor;
      }
      break;
    case kEnd:
      f.cursor = AfterLastNonSpace();
      break;
    case kDelete:
      if (HasSelection()) {
        // Deletes end-start characters at start; each deletion shifts the next selected character
        // under the cursor.
        int start = std::clamp(std::min(f.anchor, f.selectionEnd), 1, f.maxLength + 1);
        int end = std::clamp(std::max(f.anchor, f.selectionEnd), start, f.maxLength + 1);
        f.cursor = start;
        speech::PlaySoundName("_DEL");
        for (int i = start; i < end; ++i) DeleteAtCursor(Prompt::None);
        f.selectionEnd = f.anchor;
      } else {
        DeleteAtCursor(Prompt::Del);
      }
      break;
    case kCtrlF1: {
      std::string_view text = f.text;
      speech::Speak(text.substr(0, static_cast<size_t>(AfterLastNonSpace() - 1)));
      break;
    }
    case kCtrlF4:
      ChangeSpeed();
      break;
    case kCtrlF8:
      speech::SpeakToday();
      break;
    case kCtrlF9:
      // This key ends the edit, returning its code, unless it is bound to the review.
      if (!IsReviewKey(code, mods)) {
        result = code;
        return Outcome::End;
      }
      ScreenReview();
      break;
    case kCtrlF11:
      // The reduced form has no battery report.
      if (screen::ConfigVariant() == screen::Variant::Full) speech::SpeakBatteryStatus();
      break;
    case kCtrlLeft:
      PreviousWord();
      break;
    case kCtrlRight:
      NextWord();
      break;
    case kPaste:
      Paste();
      break;
    case kCopy:
      Copy();
      break;
    default:
      // Ctrl+Alt+digit codes are swallowed. Any other unbound special key ends the edit with its
      // code.
      if (code >= 120 && code <= 129) break;  // Ctrl+Alt+digit
      if (IsReviewKey(code, mods)) {
        ScreenReview();
        break;
      }
      result = code;
      return Outcome::End;
  }
  return Outcome::Continue;
}

// Writes the visible part once more plainly and leaves the cursor at the field's start.
void Finish(std::string& text) {
  FieldState& f = Field();
  // The visible part is redrawn without the selection colour. The returned text has its trailing
  // padding trimmed.
  screen::WindowInvalidate();
  DrawVisible(false);
  screen::ScreenCursorTo(f.column, f.row);
  size_t last = f.text.find_last_not_of(' ');
  f.text.resize(last == std::string::npos ? 0 : last + 1);
  text = f.text;
}

}  // namespace

uint8_t EditField(std::string& text, int column, int row, int width, int maxLength) {
  FieldState& f = Field();
  // All editing state starts fresh: cursor 1, no selection, firstKey set.
  f = FieldState{};
  f.maxLength = std::clamp(maxLength, 0, kFieldMaxLength);
  f.column = std::clamp(column, 1, screen::kColumns);
  f.row = std::clamp(row, 1, screen::kRows);
  f.width = std::min(width, f.maxLength);
  // On the bottom row, a field that would reach past the last column is made one character
  // narrower.
  if (f.row == screen::kRows && f.column + f.width > screen::kColumns) --f.width;
  // The visible part stays on its own row: it never wraps onto the next one.
  f.width = std::clamp(f.width, 0, screen::kColumns - f.column + 1);
  // The text is padded or cut to exactly maxLength, the invariant every helper relies on.
  f.text = text.substr(0, static_cast<size_t>(f.maxLength));
  f.text.resize(static_cast<size_t>(f.maxLength), ' ');
  f.startingText = f.text;

  uint8_t result = 0;
  while (true) {
    // Keeps viewStart <= cursor <= viewStart+width, so the cursor may sit just after the last
    // visible character. Example: width 10, viewStart 1, cursor 12 gives viewStart 2.
    if (f.cursor < f.viewStart) f.viewStart = f.cursor;
    if (f.viewStart + f.width < f.cursor) f.viewStart = f.cursor - f.width;
    screen::MagnifierShowLine(f.text, f.cursor - f.viewStart + 1);
    DrawVisible(true);
    screen::ScreenCursorTo(f.column + f.cursor - f.viewStart, f.row);
    screen::BrailleDisplayField(f.row, f.column, f.column + f.width);

    uint8_t k = screen::KeyRead();
    // Any key silences speech before it is handled.
    speech::SpeechStopAll();
    host::display::Modifiers mods = screen::KeyModifiers();
    uint8_t code = ' ';
    // A zero byte means a special key whose code follows. The code keeps its default ' ' when k is
    // not zero.
    while (k == 0) {
      code = screen::KeyRead();
      // Ctrl+Alt with Q, W or E is how some layouts type a character: the byte after it
      // is the key.
      if (code != 16 && code != 17 && code != 18) break;
      k = screen::KeyRead();
    }
    Outcome outcome;
    if (k == 0) {
      // Shift anchors a selection at the cursor before the move, and selectionEnd follows the
      // cursor after it. Example: cursor 4 and Shift+Right give anchor 4 and selectionEnd 5,
      // selecting one character.
      if (mods.shift) {
        if (f.anchor < 1) f.anchor = f.cursor;
      } else if (code != kCopy && code != kPaste && code != kDelete) {
        // Delete keeps the selection it removes.
        ClearSelection();
      }
      outcome = HandleSpecial(code, mods, result);
      if (mods.shift && outcome == Outcome::Continue) f.selectionEnd = f.cursor;
    } else {
      // Bytes 3 and 22, which copy and paste, keep the selection they act on.
      if (k != 3 && k != 22) ClearSelection();
      outcome = HandleOrdinary(k, result);
    }
    // Cleared after every key, so only the very first key can replace the offered value.
    f.firstKey = false;
    if (outcome == Outcome::End) break;
  }
  // All-zero bounds end the field shown on the braille display.
  screen::BrailleDisplayField(0, 0, 0);
  Finish(text);
  return result;
}

uint8_t EditFieldToEol(std::string& text, int column, int row, int maxLength) {
  // The width runs from column to 79, and EditField clamps it further to the screen and maxLength.
  return EditField(text, column, row, 79 - column, maxLength);
}

void ReadLineSpoken(std::string& text) {
  int column = screen::ScreenColumn();
  int row = screen::ScreenRow();
  // Cleared first, so the line starts empty and no offered value can be replaced.
  text.clear();
  uint8_t result = EditFieldToEol(text, column, row, 255);
  // Esc (27) blanks the typed characters on screen and returns an empty line.
  if (result == 27) {
    screen::ScreenCursorTo(column, row);
    screen::ScreenWrite(std::string(text.size(), ' '));
    text.clear();
  }
  screen::ScreenWrite("\r\n");
  screen::ScreenFlush();
}

FieldProbe FieldEditorProbe() {
  const FieldState& f = State().field;
  FieldProbe probe;
  probe.maxLength = f.maxLength;
  probe.width = f.width;
  probe.cursor = f.cursor;
  probe.viewStart = f.viewStart;
  probe.anchor = f.anchor;
  probe.selectionEnd = f.selectionEnd;
  // textLength is the padded length, equal to maxLength while an edit runs.
  probe.textLength = f.text.size();
  return probe;
}

}  // namespace console
