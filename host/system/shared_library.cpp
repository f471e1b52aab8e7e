/*
 * Thin wrappers over dlopen, dlsym and dlclose that pass null through; opening tries the names in
 * order and keeps the first that loads.
 */
#include "host/system/shared_library.h"

#include <dlfcn.h>

namespace host::system {

void* OpenSharedLibrary(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
  }
  return nullptr;
}

void CloseSharedLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return library != nullptr ? dlsym(library, name) : nullptr;
}

}  // namespace host::system
