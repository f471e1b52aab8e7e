// The X11 desktop's keyboard map: which key and modifiers give each key symbol on the
// current XKB map, the keys of the virtual-key codes, and spare key codes bound for the
// moment to characters no key gives.
// The publishing symbols name the typographic quotes and dashes of Windows-1252.
#define XK_PUBLISHING
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "host/desktop/x11_private.h"

namespace host::desktop::x11 {
namespace {

// Virtual-key codes and the keys they name: by key symbol, or, for the keys that sit at
// a place of the keyboard whatever they print, by the XKB name of that place.
struct VirtualKeyEntry {
  uint8_t virtualKey;
  KeySym keysym;
  const char* place;
};

constexpr VirtualKeyEntry kVirtualKeys[] = {
    {8, XK_BackSpace, nullptr},
    {9, XK_Tab, nullptr},
    {12, XK_Clear, nullptr},
    {13, XK_Return, nullptr},
    {16, XK_Shift_L, nullptr},
    {17, XK_Control_L, nullptr},
    {18, XK_Alt_L, nullptr},
    {19, XK_Pause, nullptr},
    {20, XK_Caps_Lock, nullptr},
    {27, XK_Escape, nullptr},
    {32, XK_space, nullptr},
    {33, XK_Prior, nullptr},
    {34, XK_Next, nullptr},
    {35, XK_End, nullptr},
    {36, XK_Home, nullptr},
    {37, XK_Left, nullptr},
    {38, XK_Up, nullptr},
    {39, XK_Right, nullptr},
    {40, XK_Down, nullptr},
    {41, XK_Select, nullptr},
    {44, XK_Print, nullptr},
    {42, XK_Print, nullptr},
    {43, XK_Execute, nullptr},
    {45, XK_Insert, nullptr},
    {46, XK_Delete, nullptr},
    {47, XK_Help, nullptr},
    {91, XK_Super_L, "LWIN"},
    {92, XK_Super_R, "RWIN"},
    {93, XK_Menu, "COMP"},
    {95, XF86XK_Sleep, nullptr},
    {96, XK_KP_0, "KP0"},
    {97, XK_KP_1, "KP1"},
    {98, XK_KP_2, "KP2"},
    {99, XK_KP_3, "KP3"},
    {100, XK_KP_4, "KP4"},
    {101, XK_KP_5, "KP5"},
    {102, XK_KP_6, "KP6"},
    {103, XK_KP_7, "KP7"},
    {104, XK_KP_8, "KP8"},
    {105, XK_KP_9, "KP9"},
    {106, XK_KP_Multiply, "KPMU"},
    {107, XK_KP_Add, "KPAD"},
    {108, XK_KP_Separator, nullptr},
    {109, XK_KP_Subtract, "KPSU"},
    {110, XK_KP_Decimal, "KPDL"},
    {111, XK_KP_Divide, "KPDV"},
    {112, XK_F1, nullptr},
    {113, XK_F2, nullptr},
    {114, XK_F3, nullptr},
    {115, XK_F4, nullptr},
    {116, XK_F5, nullptr},
    {117, XK_F6, nullptr},
    {118, XK_F7, nullptr},
    {119, XK_F8, nullptr},
    {120, XK_F9, nullptr},
    {121, XK_F10, nullptr},
    {122, XK_F11, nullptr},
    {123, XK_F12, nullptr},
    {124, XK_F13, nullptr},
    {125, XK_F14, nullptr},
    {126, XK_F15, nullptr},
    {127, XK_F16, nullptr},
    {128, XK_F17, nullptr},
    {129, XK_F18, nullptr},
    {130, XK_F19, nullptr},
    {131, XK_F20, nullptr},
    {132, XK_F21, nullptr},
    {133, XK_F22, nullptr},
    {134, XK_F23, nullptr},
    {135, XK_F24, nullptr},
    {144, XK_Num_Lock, nullptr},
    {145, XK_Scroll_Lock, nullptr},
    {160, XK_Shift_L, "LFSH"},
    {161, XK_Shift_R, "RTSH"},
    {162, XK_Control_L, "LCTL"},
    {163, XK_Control_R, "RCTL"},
    {164, XK_Alt_L, "LALT"},
    {165, XK_Alt_R, "RALT"},
    {166, XF86XK_Back, nullptr},
    {167, XF86XK_Forward, nullptr},
    {168, XF86XK_Refresh, nullptr},
    {169, XF86XK_Stop, nullptr},
    {170, XF86XK_Search, nullptr},
    {171, XF86XK_Favorites, nullptr},
    {172, XF86XK_HomePage, nullptr},
    {173, XF86XK_AudioMute, nullptr},
    {174, XF86XK_AudioLowerVolume, nullptr},
    {175, XF86XK_AudioRaiseVolume, nullptr},
    {176, XF86XK_AudioNext, nullptr},
    {177, XF86XK_AudioPrev, nullptr},
    {178, XF86XK_AudioStop, nullptr},
    {179, XF86XK_AudioPlay, nullptr},
    {180, XF86XK_Mail, nullptr},
    {182, XF86XK_MyComputer, nullptr},
    {183, XF86XK_Calculator, nullptr},
    {186, NoSymbol, "AC10"},
    {187, NoSymbol, "AE12"},
    {188, NoSymbol, "AB08"},
    {189, NoSymbol, "AE11"},
    {190, NoSymbol, "AB09"},
    {191, NoSymbol, "AB10"},
    {192, NoSymbol, "TLDE"},
    {219, NoSymbol, "AD11"},
    {220, NoSymbol, "BKSL"},
    {221, NoSymbol, "AD12"},
    {222, NoSymbol, "AC11"},
    {226, NoSymbol, "LSGT"},
};

const VirtualKeyEntry* EntryOf(uint8_t virtualKey) {
  for (const VirtualKeyEntry& entry : kVirtualKeys)
    if (entry.virtualKey == virtualKey) return &entry;
  return nullptr;
}

// Windows-1252 characters outside Latin-1 and their X key symbols.
constexpr std::pair<char32_t, KeySym> kLegacyKeysyms[] = {
    {0x20AC, XK_EuroSign},
    {0x201A, XK_singlelowquotemark},
    {0x0192, 0x8f6 /* function */},
    {0x201E, XK_doublelowquotemark},
    {0x2026, XK_ellipsis},
    {0x2020, XK_dagger},
    {0x2021, XK_doubledagger},
    {0x2030, XK_permille},
    {0x0160, XK_Scaron},
    {0x0152, XK_OE},
    {0x017D, XK_Zcaron},
    {0x2018, XK_leftsinglequotemark},
    {0x2019, XK_rightsinglequotemark},
    {0x201C, XK_leftdoublequotemark},
    {0x201D, XK_rightdoublequotemark},
    {0x2022, XK_enfilledcircbullet},
    {0x2013, XK_endash},
    {0x2014, XK_emdash},
    {0x2122, XK_trademark},
    {0x0161, XK_scaron},
    {0x0153, XK_oe},
    {0x017E, XK_zcaron},
    {0x0178, XK_Ydiaeresis},
};

int BitCount(unsigned mask) {
  return __builtin_popcount(mask);
}

}  // namespace

// The key symbol that names a character: Latin-1 symbols are the code points themselves,
// a few others have symbols of their own, and every character has a Unicode symbol.
KeySym KeysymOf(char32_t character) {
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
    return character;
  for (const auto& [code, keysym] : kLegacyKeysyms)
    if (code == character) return keysym;
  return 0x1000000 | character;
}

void Keymap::TakeEvents() {
  Display* d = x_.display;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      keymapStale_ = true;
    } else if (x_.hasXkb && event.type == x_.xkbEvent) {
      keymapStale_ = true;
    }
  }
}

void Keymap::LoadIfChanged() {
  TakeEvents();
  if (keyboard_ && !keymapStale_) return;
  keymapStale_ = false;
  choices_.clear();
  places_.clear();
  bool findSpares = spareKeycodes_.empty();
  keyboard_.reset();
  modifierMap_.reset(XGetModifierMapping(x_.display));
  if (!x_.hasXkb) return;
  keyboard_.reset(XkbGetMap(x_.display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
  if (!keyboard_) return;
  XkbGetNames(x_.display, XkbKeyNamesMask, keyboard_.get());
  XkbStateRec state{};
  XkbGetState(x_.display, XkbUseCoreKbd, &state);
  group_ = state.group;
  XkbDescPtr xkb = keyboard_.get();
  for (int keycode = xkb->max_key_code; keycode >= xkb->min_key_code; --keycode) {
    KeyCode code = static_cast<KeyCode>(keycode);
    if (xkb->names != nullptr && xkb->names->keys != nullptr) {
      std::string place(xkb->names->keys[keycode].name,
                        strnlen(xkb->names->keys[keycode].name, XkbKeyNameLength));
      if (!place.empty()) places_[place] = code;
    }
    int groups = XkbKeyNumGroups(xkb, code);
    bool bound = false;
    if (groups > 0) {
      int group = group_ % groups;
      XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, group);
      int width = XkbKeyGroupWidth(xkb, code, group);
      for (int level = 0; level < width; ++level) {
        KeySym keysym = XkbKeySymEntry(xkb, code, level, group);
        if (keysym == NoSymbol) continue;
        bound = true;
        unsigned mods = 0;
        if (!ModsOfLevel(type, level, mods)) continue;
        auto [at, added] = choices_.try_emplace(keysym, KeyChoice{code, mods, level});
        const KeyChoice& old = at->second;
        // Fewer modifiers win, then the lower level, then the lower key code.
        if (!added && (BitCount(mods) < BitCount(old.mods) ||
                       (BitCount(mods) == BitCount(old.mods) && level <= old.level)))
          at->second = KeyChoice{code, mods, level};
      }
    }
    if (findSpares && !bound && spareKeycodes_.size() < kSpareKeys && !IsInModifierMap(code))
      spareKeycodes_.push_back(code);
  }
}

// The modifiers that select a level of a key type, never with Lock: typing must not
// depend on Caps Lock's state.
bool Keymap::ModsOfLevel(XkbKeyTypePtr type, int level, unsigned& mods) {
  if (level == 0) {
    mods = 0;
    return true;
  }
  bool found = false;
  for (int i = 0; i < type->map_count; ++i) {
    const XkbKTMapEntryRec& entry = type->map[i];
    if (!entry.active || entry.level != level || (entry.mods.mask & LockMask)) continue;
    if (!found || BitCount(entry.mods.mask) < BitCount(mods)) mods = entry.mods.mask;
    found = true;
  }
  return found;
}

bool Keymap::IsInModifierMap(KeyCode keycode) {
  if (!modifierMap_) return false;
  int count = 8 * modifierMap_->max_keypermod;
  return std::find(modifierMap_->modifiermap, modifierMap_->modifiermap + count, keycode) !=
         modifierMap_->modifiermap + count;
}

KeySym Keymap::BaseKeysym(KeyCode keycode, int level) {
  XkbDescPtr xkb = keyboard_.get();
  if (xkb == nullptr) return NoSymbol;
  int groups = XkbKeyNumGroups(xkb, keycode);
  if (groups == 0) return NoSymbol;
  int group = group_ % groups;
  if (level >= XkbKeyGroupWidth(xkb, keycode, group)) return NoSymbol;
  return XkbKeySymEntry(xkb, keycode, level, group);
}

// The keys to hold for a modifier mask: for each bit, a key of the modifier map that
// is not Mode_switch (whose group change would select other symbols altogether).
bool Keymap::ModifierKeys(unsigned mods, std::vector<KeyCode>& keys) {
  if (mods == 0) return true;
  if (!modifierMap_) return false;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(mods & (1u << bit))) continue;
    KeyCode chosen = 0;
    for (int i = 0; i < modifierMap_->max_keypermod && chosen == 0; ++i) {
      KeyCode keycode = modifierMap_->modifiermap[bit * modifierMap_->max_keypermod + i];
      if (keycode != 0 && BaseKeysym(keycode, 0) != XK_Mode_switch) chosen = keycode;
    }
    if (chosen == 0) return false;
    keys.push_back(chosen);
  }
  return true;
}

const KeyChoice* Keymap::ChoiceFor(char32_t character) {
  for (KeySym keysym : {KeysymOf(character), static_cast<KeySym>(0x1000000 | character)}) {
    auto found = choices_.find(keysym);
    if (found != choices_.end()) return &found->second;
  }
  return nullptr;
}

KeyCode Keymap::KeycodeOfVirtualKey(uint8_t virtualKey) {
  LoadIfChanged();
  KeySym keysym = NoSymbol;
  const char* place = nullptr;
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    keysym = XK_a + (virtualKey - 'A');
  } else if (virtualKey >= '0' && virtualKey <= '9') {
    keysym = XK_0 + (virtualKey - '0');
  } else if (const VirtualKeyEntry* entry = EntryOf(virtualKey)) {
    keysym = entry->keysym;
    place = entry->place;
  }
  if (keysym != NoSymbol) {
    auto found = choices_.find(keysym);
    if (found != choices_.end()) return found->second.keycode;
    if (!keyboard_) {
      if (KeyCode keycode = XKeysymToKeycode(x_.display, keysym)) return keycode;
    }
  }
  if (place != nullptr) {
    auto found = places_.find(place);
    if (found != places_.end()) return found->second;
  }
  return 0;
}

// The virtual key a key code stands for: its letter or digit, its named key, or the
// place it sits at.
uint8_t Keymap::VirtualKeyOfKeycode(KeyCode keycode) {
  for (int level = 0; level < 2; ++level) {
    KeySym keysym = BaseKeysym(keycode, level);
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<uint8_t>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<uint8_t>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<uint8_t>(keysym);
  }
  KeySym base = BaseKeysym(keycode, 0);
  for (const VirtualKeyEntry& entry : kVirtualKeys)
    if (entry.keysym != NoSymbol && entry.keysym == base) return entry.virtualKey;
  for (const VirtualKeyEntry& entry : kVirtualKeys) {
    if (entry.place == nullptr) continue;
    auto found = places_.find(entry.place);
    if (found != places_.end() && found->second == keycode) return entry.virtualKey;
  }
  return 0;
}

int16_t Keymap::KeyScan(char32_t character) {
  LoadIfChanged();
  const KeyChoice* choice = ChoiceFor(character);
  if (choice == nullptr) return -1;
  uint8_t virtualKey = VirtualKeyOfKeycode(choice->keycode);
  if (virtualKey == 0) return -1;
  unsigned state = 0;
  if (choice->mods & ShiftMask) state |= 1;
  if (choice->mods & ControlMask) state |= 2;
  if (choice->mods & Mod1Mask) state |= 4;
  if (choice->mods & (Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask)) state |= 6;
  return static_cast<int16_t>(state << 8 | virtualKey);
}

bool Keymap::NumLockOn() {
  if (!x_.hasXkb) return false;
  XkbStateRec state;
  if (XkbGetState(x_.display, XkbUseCoreKbd, &state) != Success) return false;
  unsigned mask = XkbKeysymToModifiers(x_.display, XK_Num_Lock);
  return mask != 0 && (state.locked_mods & mask) != 0;
}

void Keymap::SetNumLock(bool on) {
  if (!x_.hasXkb) return;
  unsigned mask = XkbKeysymToModifiers(x_.display, XK_Num_Lock);
  if (mask == 0) return;
  XkbLockModifiers(x_.display, XkbUseCoreKbd, mask, on ? mask : 0);
  XSync(x_.display, False);
}

// A character no key gives is bound to one of the key codes at the top of the range that
// have no symbols. The symbol goes on both levels, or X would take it as a lower and
// upper case pair and type the capital small. A receiving program looks the symbol up
// when it handles the key, which may be well after the key was sent, so a binding stays
// until its key code is needed again (the spare keys are taken in turn) or until the
// connection closes.
KeyCode Keymap::BindSpareKey(KeySym keysym) {
  if (spareKeycodes_.empty()) return 0;
  KeyCode keycode = spareKeycodes_[nextSpare_];
  nextSpare_ = (nextSpare_ + 1) % spareKeycodes_.size();
  KeySym symbols[2] = {keysym, keysym};
  XChangeKeyboardMapping(x_.display, keycode, 2, symbols, 1);
  boundSpares_.insert(keycode);
  keymapStale_ = true;
  XSync(x_.display, False);
  return keycode;
}

void Keymap::UnbindSpareKeys() {
  if (x_.display == nullptr || boundSpares_.empty()) return;
  KeySym none[2] = {NoSymbol, NoSymbol};
  for (KeyCode keycode : boundSpares_) XChangeKeyboardMapping(x_.display, keycode, 2, none, 1);
  boundSpares_.clear();
  XSync(x_.display, False);
}

}  // namespace host::desktop::x11
