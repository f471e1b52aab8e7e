// Shared libraries bound at run time, so that the program starts without loading them and
// pays for one only when a facility first needs it, or where it may be missing.
#pragma once

#include <initializer_list>

namespace host::system {

// The first of names that loads (symbols resolved at once, kept out of the global
// namespace); null when none does.
void* OpenSharedLibrary(std::initializer_list<const char*> names);

// The address of name in library, or null.
void* SharedLibrarySymbol(void* library, const char* name);

// Points pointer at the function name of library; false when the library lacks it.
template <typename Pointer>
bool BindSymbol(void* library, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(SharedLibrarySymbol(library, name));
  return pointer != nullptr;
}

}  // namespace host::system
