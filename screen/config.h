// The shared configuration file "Orvalo.ini": where it is, reading values, and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/registry/registry.h"

namespace screen {

// The two forms of the support library, chosen once at start before anything reads the
// configuration.  The reduced form (the earlier library) finds its file "ORVALO.INI" in
// the installation's configuration folder, else in the folder that was current when the
// program started; it reads a leading "@" and "@\" as the program folder ([ORVALO]
// PGMORVALO, else that start folder) and has no per-user folder, no legacy fallback, no
// "@@\", no magnifier, no battery report and no fast-speech recordings.
enum class Variant : uint8_t { Full, Reduced };
// Choosing the reduced form takes note of the current folder as the start folder.
void ConfigSetVariant(Variant variant);
Variant ConfigVariant();

// The folder that holds "Orvalo.ini", as text without a trailing separator: the per-user
// folder ($XDG_CONFIG_HOME/Orvalo) when it holds the file, else the installation's
// configuration folder when that holds it, else the per-user folder.  In the reduced
// form: the installation's folder when it holds the file, else the start folder.
std::string ConfigFolder();

// A value with the folder substitutions applied; empty when absent.
std::string ConfigRead(std::string_view section, std::string_view key);

// Every read takes a key that the file in ConfigFolder leaves out from the installation's
// copy, so a per-user file need hold only the keys the user changed.

// The value as the settings hold it, without fallback or substitutions.
std::string ConfigReadRaw(std::string_view section, std::string_view key);

// The value as the settings hold it, or fallback when neither file has the key.
std::string ConfigReadRawOr(std::string_view section, std::string_view key,
                            std::string_view fallback);

// When on (the default), an empty value is looked up again in the installation's copy;
// the reduced form never does.
void ConfigSetLegacyFallback(bool on);
bool ConfigLegacyFallback();

bool RegistryReadString(host::registry::Root root, std::string_view path, std::string& value);

// The integer reading rule of configuration values.
struct ConfigNumber {
  int32_t value = 0;
  bool whole = false;  // the whole text was a number
};
ConfigNumber ConfigParseInt(std::string_view text);

// The program's own folder (the executable's), as text.
std::string ProgramFolder();

// Puts the module back to its start state; for tests.
void ConfigReset();

}  // namespace screen
