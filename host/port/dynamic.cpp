// The port-access library, loaded by name at run time.
#include "host/fs/files.h"
#include "host/port/port.h"
#include "host/system/paths.h"
#include "host/system/shared_library.h"

namespace host::port {
namespace {

void* Open(const std::string& path) {
  return host::system::OpenSharedLibrary({path.c_str()});
}

}  // namespace

PortLibrary::PortLibrary(void* handle, ReadFunction read, WriteFunction write)
    : handle_(handle), read_(read), write_(write) {}

PortLibrary::~PortLibrary() {
  host::system::CloseSharedLibrary(handle_);
}

std::unique_ptr<PortLibrary> PortLibrary::Load(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  void* handle = nullptr;
  if (name.find('/') == std::string::npos) {
    // The library the project builds is installed beside the program, not in a folder
    // the system searches.
    std::string beside = host::system::InstallPrefix() + "/lib/" + name;
    if (host::fs::IsRegularFile(beside)) handle = Open(beside);
  }
  if (handle == nullptr) handle = Open(name);
  if (handle == nullptr) return nullptr;
  ReadFunction read = nullptr;
  WriteFunction write = nullptr;
  int (*driverOpen)() = nullptr;
  using host::system::BindSymbol;
  BindSymbol(handle, "Inp32", read);
  BindSymbol(handle, "Out32", write);
  // Only some builds of the library say whether their driver is open.
  BindSymbol(handle, "IsInpOutDriverOpen", driverOpen);
  if (read == nullptr || write == nullptr || (driverOpen != nullptr && driverOpen() == 0)) {
    host::system::CloseSharedLibrary(handle);
    return nullptr;
  }
  return std::unique_ptr<PortLibrary>(new PortLibrary(handle, read, write));
}

void PortLibrary::Write(uint16_t port, uint8_t value) {
  write_(static_cast<int16_t>(port), static_cast<int16_t>(value));
}

uint8_t PortLibrary::Read(uint16_t port) {
  return static_cast<uint8_t>(read_(static_cast<int16_t>(port)) & 0xFF);
}

}  // namespace host::port
