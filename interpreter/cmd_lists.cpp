// LISTA: creating, filling, reading and deleting the script's named lists.
#include <algorithm>

#include "base/bytes.h"
#include "interpreter/commands.h"
#include "interpreter/readers.h"
#include "interpreter/script_list.h"
#include "interpreter/text_ops.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

// The small letter of a Windows-1252 byte: A-Z, the accented capitals 0xC0-0xDE (but not
// the sign 0xD7), and the capitals Š, Œ, Ž, Ÿ that the code page keeps at 0x8A-0x9F.
unsigned char LowerCp1252(unsigned char c) {
  // ASCII capitals move down by 32: 'A' (0x41) becomes 'a' (0x61).
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // Bytes from 0xDF up are left as they are, so an already small letter maps to itself.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  // These four capitals are not 32 bytes from their small letters, so each is mapped on its own.
  switch (c) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

// Unknown marks a word that is not in kWords.
enum class Sub : uint8_t { Cria, Apaga, Tamanho, Item, Adiciona, Deleta, Unknown };

Sub TakeSubcommand(std::string_view& rest) {
  struct Word {
    std::string_view text;
    Sub sub;
  };
  // The first prefix match wins, and no word here is a prefix of another. Since no space is
  // required, "CRIAR" matches CRIA and leaves "R", which then fails the rest.empty() test.
  static constexpr Word kWords[] = {{"CRIA", Sub::Cria},         {"APAGA", Sub::Apaga},
                                    {"TAMANHO", Sub::Tamanho},   {"ITEM", Sub::Item},
                                    {"ADICIONA", Sub::Adiciona}, {"DELETA", Sub::Deleta}};
  for (const Word& word : kWords) {
    if (base::StartsWithUpper(rest, word.text)) {
      rest = base::TrimView(rest.substr(word.text.size()));
      return word.sub;
    }
  }
  return Sub::Unknown;
}

// Lists are held in fixed slots, with nullptr marking a free one. Creation fails with a spoken
// message when the name already exists or no slot is free.
bool Create(const std::string& name) {
  if (FindScriptList(name) != nullptr) {
    speech::WriteLineSpeak("A lista especificada j\xE1 existe");
    return false;
  }
  auto& lists = State().lists;
  auto empty = std::find(lists.begin(), lists.end(), nullptr);
  if (empty == lists.end()) {
    speech::WriteLineSpeak("Muitas listas no programa (m\xE1ximo 20)");
    return false;
  }
  *empty = std::make_unique<ScriptList>();
  (*empty)->name = name;
  return true;
}

// Every slot holding that name is cleared. The result is false when none matched, and nothing is
// spoken.
bool Erase(const std::string& name) {
  bool found = false;
  for (auto& slot : State().lists) {
    if (slot && slot->name == name) {
      slot.reset();
      found = true;
    }
  }
  return found;
}

}  // namespace

// Compares byte by byte after lowering each byte. Strings of different lengths are never equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerCp1252(static_cast<unsigned char>(a[i])) !=
        LowerCp1252(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// CRIA and APAGA must have nothing after the subcommand and deal with a missing list themselves.
// Every other subcommand fails when the list does not exist.
bool CmdLista(std::string_view argument) {
  std::string_view rest = argument;
  std::string name;
  if (!ReadListName(rest, name)) return false;
  rest = base::TrimView(rest);
  Sub sub = TakeSubcommand(rest);
  switch (sub) {
    case Sub::Cria:
      return rest.empty() && Create(name);
    case Sub::Apaga:
      return rest.empty() && Erase(name);
    case Sub::Unknown:
      return false;
    default:
      break;
  }
  ScriptList* list = FindScriptList(name);
  if (list == nullptr) return false;
  switch (sub) {
    case Sub::Tamanho: {
      int code;
      if (!ReadTarget(rest, code)) return false;
      Variable(code) = base::Decimal(static_cast<int64_t>(list->items.size()));
      return true;
    }
    case Sub::Item: {
      std::string positionText;
      int32_t position;
      int code;
      if (!ReadOperand(rest, positionText) || !ToInteger(positionText, position) ||
          !ReadTarget(rest, code))
        return false;
      // Positions count from zero, so a list of 3 items accepts 0, 1 and 2 and rejects 3 and any
      // negative number.
      if (position < 0 || static_cast<size_t>(position) >= list->items.size()) return false;
      Variable(code) = list->items[static_cast<size_t>(position)];
      return true;
    }
    case Sub::Adiciona: {
      std::string value;
      if (!ReadOperand(rest, value)) return false;
      list->AddItem(std::move(value));
      return true;
    }
    case Sub::Deleta: {
      std::string value;
      if (!ReadOperand(rest, value)) return false;
      // Only the first item equal ignoring case is removed. The result is false when none matches.
      for (size_t i = 0; i < list->items.size(); ++i) {
        if (EqualIgnoringCase(list->items[i], value)) {
          list->RemoveItem(i);
          return true;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace interpreter
