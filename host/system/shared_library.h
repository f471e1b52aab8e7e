// Shared libraries bound at run time, so that the program starts without loading them and
// pays for one only when a facility first needs it, or where it may be missing.
//
// A facility lists the functions it calls once, in a header of lines
//   ORVALO_SYM(result type, function name, (parameter types))
// which it expands twice: into a struct of pointers named as the functions, and into a
// loader that binds each pointer through a SymbolBinder.
#pragma once

#include <initializer_list>

namespace host::system {

// The first of names that loads (symbols resolved at once, kept out of the global
// namespace); null when none does.
void* OpenSharedLibrary(std::initializer_list<const char*> names);

// Gives back a library OpenSharedLibrary opened; null is let be.
void CloseSharedLibrary(void* library);

// The address of name in library, or null.
void* SharedLibrarySymbol(void* library, const char* name);

// Points pointer at the function name of library; false when the library lacks it.
template <typename Pointer>
bool BindSymbol(void* library, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(SharedLibrarySymbol(library, name));
  return pointer != nullptr;
}

// Binds the functions of a list in turn.  The first one the library lacks is kept and
// stops the binding: the pointers after it stay as they were.  Without a library (null)
// the first function asked for is the one missing.
class SymbolBinder {
 public:
  explicit SymbolBinder(void* library) : library_(library) {}

  template <typename Pointer>
  void Bind(const char* name, Pointer& pointer) {
    if (missing_ == nullptr && !BindSymbol(library_, name, pointer)) missing_ = name;
  }

  // True when every function asked for so far was found.
  bool Complete() const { return missing_ == nullptr; }
  // The name of the first function not found; null when none is missing.
  const char* Missing() const { return missing_; }

 private:
  void* library_;
  const char* missing_ = nullptr;
};

}  // namespace host::system
