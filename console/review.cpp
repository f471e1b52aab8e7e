// The screen review: a review position over the grid, moved by character, word, line,
// field and screen, reading what it passes; search and the two-letter reading commands.
#include "console/review.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "console/console_state.h"
#include "screen/magnifier.h"
#include "screen/screen.h"
#include "speech/sound.h"
#include "speech/speech.h"

namespace console {
namespace {

// One past the last grid column: the review stands here after the end of a row, and KeepInRange
// accepts it as a column.
constexpr int kEndOfLine = screen::kColumns + 1;

// Special codes as HandleSpecial receives them, the byte KeyRead returns after a zero.
enum Code : uint8_t {
  kF1 = 59,
  kF5 = 63,
  kF6 = 64,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kCtrlF1 = 94,
  kCtrlF5 = 98,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlPageDown = 118,
  kCtrlPageUp = 132,
};

ReviewState& Review() {
  return State().review;
}

// Takes row before column, while ScreenCursorTo takes column before row.
unsigned char CharAt(int row, int column) {
  return screen::ScreenCharAtChecked(row, column);
}

bool IsWordChar(unsigned char c) {
  return base::IsAsciiLetter(c) || base::IsDigit(c);
}

// A field ends at these characters as well as at a change of attribute.
bool IsFieldSeparator(unsigned char c) {
  return c == '!' || c == ':' || c == '?' || c == '|' || (c >= 176 && c <= 223);
}

// Index i of the text holds column i + 1; Search, End and ShowRowEnlarged rely on that offset.
std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= screen::kColumns; ++column)
    text += static_cast<char>(CharAt(row, column));
  return text;
}

void BeepClickBeep() {
  speech::Beep();
  speech::Click();
  speech::Beep();
}

// Reads the word at the review position and leaves the column after it: spaces are
// skipped while the column is below startBelow, and the word runs up to the column limit.
void ReadWordAt(int startBelow, int limit) {
  ReviewState& r = Review();
  while (r.column < startBelow && CharAt(r.row, r.column) == ' ') ++r.column;
  // The skipped spaces carried the column to startBelow, so nothing is read and the column stays
  // there.
  if (r.column >= startBelow) return;
  std::string text;
  // The first character is taken whatever it is, so a lone symbol is read as a word of one; the
  // cursor follows each character read.
  do {
    screen::ScreenCursorTo(r.column, r.row);
    text += static_cast<char>(CharAt(r.row, r.column));
    ++r.column;
  } while (r.column <= limit && IsWordChar(CharAt(r.row, r.column)));
  // A run of one character is shortened: "-----" is spoken as "---", with the column moved past
  // all five.
  if (text.size() == 1) {
    // A symbol or a one-letter word: a run of it is read as at most three.
    while (r.column <= limit && CharAt(r.row, r.column) == static_cast<unsigned char>(text[0])) {
      if (text.size() < 3) text += text[0];
      ++r.column;
    }
    speech::Speak(text);
    return;
  }
  // A word whose every character passes base::IsConsonant is spelled rather than spoken.
  bool consonants = std::all_of(text.begin(), text.end(), [](char c) {
    return base::IsConsonant(static_cast<unsigned char>(c));
  });
  if (consonants)
    speech::SpellText(text);
  else
    speech::Speak(text);
}

// Leading spaces are dropped and the position shifted to match: with "   abc" at the row's start,
// column 5 ('b') becomes position 2 of "abc...". Columns within the dropped spaces give 1.
void ShowRowEnlarged(int row, int column) {
  std::string text = RowText(row);
  size_t lead = text.find_first_not_of(' ');
  text.erase(0, lead == std::string::npos ? text.size() : lead);
  int position = column - (screen::kColumns - static_cast<int>(text.size()));
  screen::MagnifierShowLine(text, position > 0 ? position : 1);
}

enum class Keep : uint8_t { No, Yes };

// Reads from (r1, c1) to (r2, c2), moving the review position as it goes; Keep::Yes puts it back
// afterwards. One row with c2 below c1, as IL gives at column 1, only beeps.
void ReadRange(int r1, int c1, int r2, int c2, Keep keep) {
  ReviewState& r = Review();
  if (r1 == r2 && c2 < c1) {
    speech::Beep();
    return;
  }
  int savedRow = r.row;
  int savedColumn = r.column;
  for (int row = r1; row <= r2; ++row) {
    int from = row == r1 ? c1 : 1;
    int to = row == r2 ? c2 : screen::kColumns;
    r.row = row;
    r.column = from;
    ShowRowEnlarged(row, from);
    // With external sound active, each row's stretch is spoken as one text instead of word by
    // word.
    if (speech::SoundExternalActive()) {
      std::string stretch;
      for (int column = from; column <= to; ++column)
        stretch += static_cast<char>(CharAt(row, column));
      speech::Speak(stretch);
    } else {
      // Word by word until the stretch ends or a key is waiting; ReadWordAt(to + 1, to) skips
      // spaces up to to and stops each word at to.
      while (r.column <= to && !screen::KeyAvailable()) {
        // A stretch is read to its last column, so every pass moves on.
        ReadWordAt(to + 1, to);
        while (r.column <= to && CharAt(row, r.column) == ' ') ++r.column;
      }
    }
    // A waiting key ends the whole range and is left unread for the review loop.
    if (screen::KeyAvailable()) break;
    r.column = 1;
    speech::Click();
  }
  // Applied even after a key stops the reading; Keep::Yes then overrides it.
  if (c2 == screen::kColumns) r.column = kEndOfLine;
  if (keep == Keep::Yes) {
    r.row = savedRow;
    r.column = savedColumn;
  }
}

void ReadLine(int row) {
  ReadRange(row, 1, row, screen::kColumns, Keep::Yes);
}

// The field is the run of cells around the review column with its attribute and no separator. With
// the position on a separator both walks stop at once, giving start = column + 1 and end = column
// - 1, which ReadRange answers with a beep.
void ComputeField(int& start, int& end) {
  ReviewState& r = Review();
  uint8_t attribute = screen::ScreenAttrAtChecked(r.row, r.column);
  auto inField = [&](int column) {
    return screen::ScreenAttrAtChecked(r.row, column) == attribute &&
           !IsFieldSeparator(CharAt(r.row, column));
  };
  int column = r.column;
  while (column > 0 && inField(column)) --column;
  start = column + 1;
  column = r.column;
  while (column <= screen::kColumns && inField(column)) ++column;
  end = column - 1;
}

void TwoLetterCommand(uint8_t first) {
  ReviewState& r = Review();
  uint8_t second = screen::KeyRead();
  // A zero means a special key: its code is read and dropped so it does not reach the review loop.
  if (second == 0) {
    screen::KeyRead();  // a special key's code is no part of a command
    BeepClickBeep();
    return;
  }
  char where = static_cast<char>(base::UpperByte(first));
  char what = static_cast<char>(base::UpperByte(second));
  if (where == 'L') where = 'T';
  if ((where != 'I' && where != 'T' && where != 'F') ||
      (what != 'T' && what != 'L' && what != 'C')) {
    BeepClickBeep();
    return;
  }
  int fieldStart = 0;
  int fieldEnd = 0;
  if (what == 'C') ComputeField(fieldStart, fieldEnd);
  int row = r.row;
  int column = r.column;
  const int last = screen::kColumns;
  // Both letters combined into one value, so each pair is its own case.
  switch (where * 256 + what) {
    case 'I' * 256 + 'T':
      // Keep::No leaves the review position where the reading ended.
      ReadRange(1, 1, row, column - 1, Keep::No);
      break;
    case 'I' * 256 + 'L':
      ReadRange(row, 1, row, column - 1, Keep::Yes);
      break;
    case 'I' * 256 + 'C':
      // Unlike IT and IL, this includes the position's own column.
      ReadRange(row, fieldStart, row, column, Keep::Yes);
      break;
    case 'T' * 256 + 'T':
      ReadRange(1, 1, screen::kRows, last, Keep::No);
      break;
    case 'T' * 256 + 'L':
      ReadRange(row, 1, row, last, Keep::Yes);
      break;
    case 'T' * 256 + 'C':
      ReadRange(row, fieldStart, row, fieldEnd, Keep::Yes);
      break;
    case 'F' * 256 + 'T':
      ReadRange(row, column, screen::kRows, last, Keep::No);
      break;
    case 'F' * 256 + 'L':
      ReadRange(row, column, row, last, Keep::Yes);
      break;
    case 'F' * 256 + 'C':
      ReadRange(row, column, row, fieldEnd, Keep::Yes);
      break;
  }
}

// Reads the text to search for; false when Escape abandons it.
bool ReadSearchText() {
  std::string text;
  while (true) {
    uint8_t k = screen::KeyRead();
    if (k == 27) return false;
    if (k == 13) break;
    if (k == 0) {
      screen::KeyRead();  // special keys type nothing
      continue;
    }
    if (k == 8) {
      if (!text.empty()) {
        unsigned char removed = static_cast<unsigned char>(text.back());
        text.pop_back();
        speech::PlaySoundName("_DEL");
        speech::SpeakChar(removed);
      }
      continue;
    }
    text += static_cast<char>(k);
    speech::SpeakChar(k);
  }
  Review().searchText = text;
  return true;
}

// Searches forward to the bottom row without wrapping. On the position's row it starts at index
// r.column, that is, the column after the position, so a second Ctrl+F5 finds the next match
// instead of the same one. Two beeps mean no match or no text.
void Search() {
  ReviewState& r = Review();
  const std::string& wanted = r.searchText;
  if (!wanted.empty()) {
    for (int row = std::max(r.row, 1); row <= screen::kRows; ++row) {
      std::string text = RowText(row);
      size_t from = row == r.row ? static_cast<size_t>(std::max(r.column, 0)) : 0;
      // From a column after the row's end the start index passes the text, and nothing is found on
      // that row.
      size_t at = from <= text.size() ? text.find(wanted, from) : std::string::npos;
      if (at != std::string::npos) {
        r.row = row;
        r.column = static_cast<int>(at) + 1;
        speech::Click();
        return;
      }
    }
  }
  speech::Beep();
  speech::Beep();
}

// Four digits, two for the row and two for the column: "0512" gives row 5, column 12. Any other
// key cancels with two beeps; out-of-grid values such as 00 are corrected afterwards by
// KeepInRange.
void GoToPosition() {
  ReviewState& r = Review();
  speech::Speak("Entre linha e coluna");
  int digits[4];
  for (int& digit : digits) {
    uint8_t k = screen::KeyRead();
    if (k == 0) screen::KeyRead();
    if (!base::IsDigit(k)) {
      speech::Beep();
      speech::Beep();
      return;
    }
    speech::SpeakChar(k);
    digit = k - '0';
  }
  r.row = digits[0] * 10 + digits[1];
  r.column = digits[2] * 10 + digits[3];
}

// Scans cells in reading order, or backwards from the bottom right, for the first ASCII letter;
// with 80 columns cell 85 is row 2, column 6.
void GoToFirstLetter(bool fromTop) {
  ReviewState& r = Review();
  for (int i = 0; i < screen::kRows * screen::kColumns; ++i) {
    int cell = fromTop ? i : screen::kRows * screen::kColumns - 1 - i;
    int row = cell / screen::kColumns + 1;
    int column = cell % screen::kColumns + 1;
    if (base::IsAsciiLetter(CharAt(row, column))) {
      r.row = row;
      r.column = column;
      ReadLine(row);
      return;
    }
  }
  speech::Beep();
}

// Back over spaces, then back over the word to its first character; with only spaces before it
// beeps and stays at column 1.
void PreviousWord() {
  ReviewState& r = Review();
  --r.column;
  while (r.column >= 1 && CharAt(r.row, r.column) == ' ') --r.column;
  if (r.column < 1) {
    speech::Beep();
    r.column = 1;
    return;
  }
  while (r.column >= 1 && CharAt(r.row, r.column) != ' ') --r.column;
  // A word reaching column 1 beeps, yet the increment still lands on its start.
  if (r.column < 1)
    speech::Beep();
  else
    speech::Click();
  ++r.column;
}

// Past the rest of this word and the spaces after it; with no further word it beeps and stands
// after the row's end.
void NextWord() {
  ReviewState& r = Review();
  while (r.column <= screen::kColumns && CharAt(r.row, r.column) != ' ') ++r.column;
  while (r.column <= screen::kColumns && CharAt(r.row, r.column) == ' ') ++r.column;
  if (r.column <= screen::kColumns) {
    speech::Click();
  } else {
    speech::Beep();
    r.column = kEndOfLine;
  }
}

// Each row keeps its trailing spaces and ends with CR LF.
void CopyScreen() {
  std::string text;
  for (int row = 1; row <= screen::kRows; ++row) text += RowText(row) + "\r\n";
  screen::ClipboardPutText(text);
}

void HandleSpecial(uint8_t code) {
  ReviewState& r = Review();
  switch (code) {
    case kLeft:
      // At column 1 it beeps and the column drops to 0, which KeepInRange sets back to 1.
      if (r.column <= 1)
        speech::Beep();
      else
        speech::SpeakChar(CharAt(r.row, r.column - 1));
      --r.column;
      break;
    case kRight:
      if (r.column > kEndOfLine) {
        speech::Beep();
      } else {
        speech::SpeakChar(CharAt(r.row, r.column));
        ++r.column;
      }
      break;
    case kF1:
      // The word is not read when a key is waiting and external sound is active; a column past
      // kColumns - 1 means the reading reached the row's end.
      if (!(screen::KeyAvailable() && speech::SoundExternalActive()))
        ReadWordAt(screen::kColumns, screen::kColumns);
      if (r.column > screen::kColumns - 1) {
        speech::Click();
        r.column = kEndOfLine;
      }
      break;
    case kF5:
      speech::Speak("Qual texto");
      if (ReadSearchText()) Search();
      break;
    case kCtrlF5:
      Search();
      break;
    case kF6:
      GoToPosition();
      break;
    case kHome:
      r.column = 1;
      break;
    // The column after the last non-space character: "abc" gives column 4, a blank row gives 1.
    case kEnd: {
      std::string text = RowText(r.row);
      size_t last = text.find_last_not_of(' ');
      r.column = last == std::string::npos ? 1 : static_cast<int>(last) + 2;
      break;
    }
    case kUp:
      if (r.row <= 1) {
        speech::Beep();
      } else {
        --r.row;
        r.column = 1;
        ReadLine(r.row);
      }
      break;
    // Clicks even on the bottom row, where it then beeps.
    case kDown:
      r.column = 1;
      speech::Click();
      if (r.row >= screen::kRows) {
        speech::Beep();
        r.row = screen::kRows;
      } else {
        ++r.row;
        ReadLine(r.row);
      }
      break;
    case kPageUp:
      r.row = 1;
      r.column = 1;
      ReadLine(r.row);
      break;
    case kPageDown:
      r.row = screen::kRows;
      r.column = 1;
      ReadLine(r.row);
      break;
    case kCtrlPageUp:
      GoToFirstLetter(true);
      break;
    case kCtrlPageDown:
      GoToFirstLetter(false);
      break;
    case kCtrlLeft:
      PreviousWord();
      break;
    case kCtrlRight:
      NextWord();
      break;
    case kCtrlF1: {
      int start = 0;
      int end = 0;
      ComputeField(start, end);
      ReadRange(r.row, start, r.row, end, Keep::Yes);
      break;
    }
    default:
      BeepClickBeep();
  }
}

enum class Outcome : uint8_t { Continue, Leave };

// Escape is the only key that ends the review.
Outcome HandleOrdinary(uint8_t k) {
  ReviewState& r = Review();
  switch (k) {
    case 27:
      return Outcome::Leave;
    case ' ':
      ReadLine(r.row);
      break;
    // Moves down without reading; one past the bottom row is corrected by KeepInRange.
    case 13:
      ++r.row;
      r.column = 1;
      speech::Click();
      break;
    case 8:
      HandleSpecial(kLeft);
      break;
    // Goes two columns past the field's end, skipping the cell that ended it: a field ending at
    // column 20 gives 22.
    case 9: {
      int start = 0;
      int end = 0;
      ComputeField(start, end);
      r.column = end + 2;
      if (r.column <= screen::kColumns)
        speech::Click();
      else
        r.column = kEndOfLine;
      break;
    }
    case 11:
    case 12:
      speech::Speak(base::Decimal(r.row) + " " + base::Decimal(r.column));
      break;
    case 3:
      CopyScreen();
      break;
    // A letter starts a two-letter command; anything else gives beep-click-beep.
    default:
      if (base::IsAsciiLetter(k))
        TwoLetterCommand(k);
      else
        BeepClickBeep();
  }
  return Outcome::Continue;
}

// Keeps the review position inside the grid (column 81 is after the end of a row).
void KeepInRange() {
  ReviewState& r = Review();
  // An out-of-range value gets its replacement and a beep; a column past kEndOfLine becomes the
  // last column, not kEndOfLine.
  auto correct = [](int& value, int low, int lowValue, int high, int highValue) {
    if (value < low)
      value = lowValue;
    else if (value > high)
      value = highValue;
    else
      return;
    speech::Beep();
  };
  correct(r.column, 1, 1, kEndOfLine, screen::kColumns);
  correct(r.row, 1, 1, screen::kRows, screen::kRows);
}

}  // namespace

// Starts at the write cursor and loops: place the cursor, show the row enlarged, handle one key,
// then correct the position. Escape leaves before any correction, with two beeps, and the write
// cursor is restored.
void ScreenReview() {
  ReviewState& r = Review();
  int savedRow = screen::ScreenRow();
  int savedColumn = screen::ScreenColumn();
  speech::Beep();
  r.row = savedRow;
  r.column = savedColumn;
  while (true) {
    screen::ScreenCursorTo(r.column, r.row);
    ShowRowEnlarged(r.row, r.column);
    uint8_t k = screen::KeyRead();
    Outcome outcome = Outcome::Continue;
    if (k == 0)
      HandleSpecial(screen::KeyRead());
    else
      outcome = HandleOrdinary(k);
    if (outcome == Outcome::Leave) break;
    // Handlers may leave the position off the grid (Enter on the bottom row, Left at column 1,
    // GoToPosition) and rely on this correction.
    KeepInRange();
  }
  speech::Beep();
  speech::Beep();
  screen::WindowInvalidate();
  screen::ScreenCursorRestore(savedColumn, savedRow);
}

// Needs both the code and Alt held; MenuRun checks it before its own keys.
bool IsReviewKey(uint8_t specialCode, host::display::Modifiers mods) {
  return specialCode == screen::kScreenReviewCode && mods.alt;
}

ReviewProbe ScreenReviewProbe() {
  return ReviewProbe{State().review.row, State().review.column};
}

}  // namespace console
